// The plug-in's settings page: which server, and the addresses of the API and the site.
// "Apply" hands the complete new configuration to the plug-in manager dialog through the
// dynamic properties config_saved and pending_config.
#pragma once

#include <vellumark/json.h>

#include <QWidget>

class QComboBox;
class QLineEdit;

namespace vellumark::biorxiv {

class PreprintSettingsWidget : public QWidget {
public:
    PreprintSettingsWidget(const Json& config, QWidget* parent = nullptr);

private:
    void _apply();

    Json _config; // the configuration shown; keys this page does not edit are kept
    QComboBox* _server;
    QLineEdit* _api_base;
    QLineEdit* _site_base;
};

} // namespace vellumark::biorxiv
