#include "search_links.h"

#include <QUrlQuery>

namespace vellumark {

namespace {

// A search site's address for one query value. The value is encoded here rather than by
// QUrlQuery, which leaves "+" as it is, and a site reads a bare "+" as a space.
QUrl search_url(const Endpoints& endpoints, const QString& service, const QString& path,
                const QString& key, const QString& value) {
    QUrl url(endpoints.url(service, path));
    QUrlQuery query;
    query.setQuery(key + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value)));
    url.setQuery(query);
    return url;
}

} // namespace

QUrl scholar_url(const Endpoints& endpoints, const QString& value) {
    return search_url(endpoints, QStringLiteral("google_scholar"), QStringLiteral("scholar"),
                      QStringLiteral("q"), value);
}

QUrl pubmed_url(const Endpoints& endpoints, const QString& value) {
    return search_url(endpoints, QStringLiteral("pubmed"), QString(), QStringLiteral("term"),
                      value);
}

// The DOI stays readable ("/" and parentheses as they are); only what would end the path ("?",
// "#") or is not allowed in one is encoded, so the resolver gets the whole DOI.
QUrl doi_page_url(const Endpoints& endpoints, const QString& doi) {
    QUrl url(endpoints.url(QStringLiteral("doi_resolver"), QString()));
    url.setPath(url.path(QUrl::FullyDecoded) + doi, QUrl::DecodedMode);
    return url;
}

QString search_value(const DownloadResult& result) {
    return result.doi.isEmpty() ? result.title : result.doi;
}

} // namespace vellumark
