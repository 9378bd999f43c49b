#include "net/url_query.h"

#include <QRegularExpression>
#include <QStringList>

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

} // namespace vellumark
