// The modal dialog in which the user sees the installed plug-ins, enables and disables them,
// edits their settings through the widget each plug-in may provide, installs packages and
// uninstalls plug-ins. Everything it changes lives in the plug-in manager and the settings.
#pragma once

#include "config.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

QT_BEGIN_NAMESPACE
class QBoxLayout;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QWidget;
QT_END_NAMESPACE

namespace vellumark {

class PluginBase;
class PluginManager;

class PluginManagerDialog : public QDialog {
public:
    // config_file is where the settings are written after an action changed them.
    PluginManagerDialog(QString lang, PluginManager& plugin_manager, Settings& config,
                        QWidget* parent = nullptr, QString config_file = config::config_path());
    ~PluginManagerDialog() override;

private:
    QString _tr(const QString& key, const QString& fallback) const;
    // The table's text for a failed action, the error as {error}.
    QString _error_text(const char* key, const QString& error) const;

    QWidget* _build_header();
    QBoxLayout* _build_content();
    QWidget* _build_left_panel();
    QWidget* _build_right_panel();
    QWidget* _build_info_page();
    QWidget* _build_settings_page();
    QWidget* _build_footer();
    QPushButton* _page_button(const QString& text, int page);

    void _refresh_list();
    void _on_current_changed(QListWidgetItem* current);
    void _show_plugin(const QString& plugin_id);
    void _show_settings_widget(const QString& plugin_id, std::shared_ptr<PluginBase> plugin);
    void _drop_settings_widget(const QString& hint);
    void _clear_details();
    void _switch_page(int page);
    bool _apply_pending_settings();
    void _select_item(const QString& plugin_id);

    void _toggle();
    void _uninstall();
    void _install();
    void _close();

    void _save();

    QString _lang;
    PluginManager& _manager;
    Settings& _config;
    QString _config_file;
    std::optional<QString> _current_id;
    // The widget of the current plug-in and that plug-in: holding it keeps the plug-in's code
    // loaded for as long as the widget lives, also after an uninstall.
    QPointer<QWidget> _settings_widget;
    std::shared_ptr<PluginBase> _settings_owner;

    QListWidget* _list = nullptr;
    QPushButton* _info_tab = nullptr;
    QPushButton* _settings_tab = nullptr;
    QStackedWidget* _pages = nullptr;
    QLabel* _name = nullptr;
    QLabel* _version = nullptr;
    QLabel* _author = nullptr;
    QLabel* _description = nullptr;
    QLabel* _status = nullptr;
    QPushButton* _toggle_btn = nullptr;
    QPushButton* _uninstall_btn = nullptr;
    QLabel* _hint = nullptr;
    QScrollArea* _scroll = nullptr;
};

} // namespace vellumark
