// Finds the newest version of a bioRxiv or medRxiv preprint through the servers' details API
// and fetches its full-text PDF.
#pragma once

#include <vellumark/json.h>
#include <vellumark/source.h>

#include <QString>
#include <QStringList>

namespace vellumark::biorxiv {

struct PreprintConfig {
    QStringList servers; // tried in order: "biorxiv", "medrxiv"
    QString api_base;    // details API
    QString site_base;   // the site serving content/...; "{server}" becomes the server's name

    static Json defaults();
    static PreprintConfig from_json(const Json& config); // unknown "server" values try both
};

SourceResult fetch_preprint(const QString& doi, HttpSession& session, const PreprintConfig& config);

} // namespace vellumark::biorxiv
