// The web pages a result can be looked up on: the search sites for its DOI or title, and its
// DOI's own page, each at the address the endpoints table gives.
#pragma once

#include "engine/records.h"
#include "net/endpoints.h"

#include <QString>
#include <QUrl>

namespace vellumark {

QUrl scholar_url(const Endpoints& endpoints, const QString& value);
QUrl pubmed_url(const Endpoints& endpoints, const QString& value);
QUrl doi_page_url(const Endpoints& endpoints, const QString& doi);
// What the search sites are asked for a result: its DOI, or its title when it has none.
QString search_value(const DownloadResult& result);

} // namespace vellumark
