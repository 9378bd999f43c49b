/*
 * Builds request addresses from text and hides or drops secrets in them. encode_query joins the
 * encoded pairs and with_query appends them to an address. redact_address does the matching for
 * the rest: carries_secret compares its result with the input, and without_secrets and referer_for
 * act on that answer.
 */
#include "net/url_query.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

namespace vellumark {

namespace {

QByteArray encode_part(const QString& text) {
    return text.toUtf8().toPercentEncoding(QByteArrayLiteral("/:@,|"));
}

} // namespace

QByteArray encode_query(const QueryList& query) {
    QByteArrayList parts;
    for (const auto& [key, value] : query)
        parts << encode_part(key) + '=' + encode_part(value);
    return parts.join('&');
}

QString with_query(const QString& url, const QueryList& query) {
    if (query.empty())
        return url;
    return url + (url.contains('?') ? '&' : '?') + QString::fromLatin1(encode_query(query));
}

QString encode_path_segment(const QString& text) {
    return QString::fromLatin1(text.toUtf8().toPercentEncoding());
}

QString doi_for_path(const QString& doi) {
    QString out;
    out.reserve(doi.size());
    for (const QChar c : doi) {
        // "%" is included so that a literal "%2F" in a DOI becomes "%252F" and decodes back to the
        // same text. toUpper turns "%3f" into "%3F".
        if (c == '%' || c == '#' || c == '?')
            out += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

QString redact_address(const QString& url) {
    static const QRegularExpression secret(QStringLiteral(R"(([?&]api_key=)[^&#]*)"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression user_info(
        QStringLiteral(R"(\b([A-Za-z][A-Za-z0-9+.-]*://)[^/?#@\s]*@)"));
    return QString(url)
        .replace(secret, QStringLiteral("\\1***"))
        .replace(user_info, QStringLiteral("\\1***@"));
}

bool carries_secret(const QString& url) {
    return redact_address(url) != url;
}

QString without_secrets(const QString& url) {
    if (!carries_secret(url))
        return url;
    QUrl address(url);
    QUrlQuery query(address);
    // queryItems returns a copy, so the loop may remove from the query. Removal goes by exact
    // spelling, so "api_key" and "API_KEY" each go in their own round.
    for (const auto& item : query.queryItems(QUrl::FullyEncoded))
        if (item.first.compare(QLatin1String("api_key"), Qt::CaseInsensitive) == 0)
            query.removeAllQueryItems(item.first);
    // A null string drops the "?" too, where an empty one would leave it.
    address.setQuery(query.isEmpty() ? QString() : query.query(QUrl::FullyEncoded));
    return QString::fromUtf8(address.toEncoded());
}

QString referer_for(const QString& page_url, const QString& target) {
    const QUrl page(page_url);
    const QUrl next(target);
    const bool same_server = page.host().compare(next.host(), Qt::CaseInsensitive) == 0 &&
                             page.port() == next.port() && page.scheme() == next.scheme();
    if (carries_secret(page_url) && !same_server)
        return {};
    return QString::fromUtf8(page.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toEncoded());
}

} // namespace vellumark
