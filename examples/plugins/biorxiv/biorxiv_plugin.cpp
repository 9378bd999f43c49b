#include "biorxiv_plugin.h"

#include "preprint_settings_widget.h"
#include "preprint_source.h"

namespace vellumark::biorxiv {

QString BiorxivPlugin::description() const {
    return QStringLiteral("Downloads the newest version of bioRxiv and medRxiv preprints "
                          "(DOIs beginning with 10.1101) from the preprint servers.");
}

QList<SourceEntry> BiorxivPlugin::get_sources() {
    // The configuration is read once per call, so one download sees one whole configuration
    // even while the user applies new settings.
    auto fetch = [this](const QString& doi, HttpSession& session) {
        return fetch_preprint(doi, session, PreprintConfig::from_json(*get_config()));
    };
    return {SourceEntry{QStringLiteral("bioRxiv/medRxiv"), fetch}};
}

Json BiorxivPlugin::get_default_config() const {
    return PreprintConfig::defaults();
}

QWidget* BiorxivPlugin::get_settings_widget(QWidget* parent) {
    return new PreprintSettingsWidget(*get_config(), parent);
}

} // namespace vellumark::biorxiv

VELLUMARK_PLUGIN(vellumark::biorxiv::BiorxivPlugin)
