// bioRxiv and medRxiv: the newest version of a preprint with a 10.1101 DOI, as a PDF.
#pragma once

#include <vellumark/plugin.h>

namespace vellumark::biorxiv {

class BiorxivPlugin : public PluginBase {
public:
    QString name() const override { return QStringLiteral("bioRxiv / medRxiv"); }
    QString version() const override { return QStringLiteral("1.0.0"); }
    QString description() const override;
    QString author() const override { return QStringLiteral("Vellumark"); }

    QList<SourceEntry> get_sources() override;
    Json get_default_config() const override;
    QWidget* get_settings_widget(QWidget* parent) override;
};

} // namespace vellumark::biorxiv
