/*
 * Turns a DOI into an address the user can open through a library, and checks the two settings
 * this depends on. library_address is the entry: it refuses text that is no DOI, then picks
 * between openurl_address and proxied_address, using the same problem checks that yield the
 * message keys. The functions here only build and test text; they send no request.
 */
#include "engine/library_access.h"

#include "engine/resolver.h"

#include <QRegularExpression>
#include <QUrl>

namespace vellumark {

namespace {

// Characters a DOI keeps in the resolver's path: its separators and the punctuation of old
// DOIs; "&", "?", "#", "%", "<", ">" and blanks are encoded, so no proxy or browser cuts there.
constexpr const char* DOI_PATH_KEEPS = "/:;()";

// Blanks are refused before parsing, and the host test turns away addresses such as "http:" that
// have a scheme but lead nowhere.
bool is_web_address(const QString& text) {
    if (text.isEmpty() || text.contains(QRegularExpression(QStringLiteral("\\s"))))
        return false;
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QString encoded(const QString& value, const QByteArray& keep = {}) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value, keep));
}

} // namespace

LibraryAccess LibraryAccess::from_settings(const Settings& settings) {
    const SettingsView view(settings);
    return {view.link_resolver(), view.proxy_prefix(),
            Endpoints::from_settings(settings).base(QStringLiteral("doi_resolver"))};
}

QString link_resolver_problem(const QString& link_resolver) {
    if (link_resolver.isEmpty() || is_web_address(link_resolver))
        return {};
    return QStringLiteral("msg_link_resolver_invalid");
}

QString proxy_prefix_problem(const QString& proxy_prefix) {
    if (proxy_prefix.isEmpty())
        return {};
    if (!is_web_address(proxy_prefix))
        return QStringLiteral("msg_proxy_prefix_invalid");
    if (!proxy_prefix.endsWith(QLatin1Char('=')))
        return QStringLiteral("msg_proxy_prefix_no_target");
    return {};
}

QString openurl_address(const QString& link_resolver, const QString& doi, const QString& title) {
    // A query has to stand before the fragment, so the fragment is cut off here and put back last:
    // "base?sid=a#top" becomes "base?sid=a&url_ver=...#top".
    const qsizetype hash = link_resolver.indexOf(QLatin1Char('#'));
    const QString base = hash < 0 ? link_resolver : link_resolver.left(hash);
    const QString fragment = hash < 0 ? QString() : link_resolver.mid(hash);
    QString query = QStringLiteral("url_ver=Z39.88-2004&rft_id=") +
                    encoded(QStringLiteral("info:doi/") + doi, "/:");
    if (!title.isEmpty())
        query += QStringLiteral("&rft_val_fmt=") +
                 encoded(QStringLiteral("info:ofi/fmt:kev:mtx:journal"), "/:") +
                 QStringLiteral("&rft.atitle=") + encoded(title);
    // "base" is joined with "?", "base?sid=a" with "&", and "base?" or "base?sid=a&" with nothing.
    QString joint = QStringLiteral("?");
    if (base.contains(QLatin1Char('?')))
        joint = base.endsWith(QLatin1Char('?')) || base.endsWith(QLatin1Char('&'))
                    ? QString()
                    : QStringLiteral("&");
    return base + joint + query + fragment;
}

QString proxied_address(const QString& proxy_prefix, const QString& doi_resolver,
                        const QString& doi) {
    const QString target = join_url(doi_resolver, encoded(doi, DOI_PATH_KEEPS));
    // Here the DOI is encoded twice: "<" is "%3C" in the target and "%253C" after the prefix, so
    // one decoding by the login page gives back the valid target.
    if (proxy_prefix.endsWith(QLatin1String("qurl="), Qt::CaseInsensitive))
        return proxy_prefix + encoded(target);
    return proxy_prefix + target;
}

QString library_address(const LibraryAccess& library, const QString& doi, const QString& title) {
    if (!is_doi(doi))
        return {};
    const QString trimmed = doi.trimmed();
    // An unusable link resolver does not end the search; the proxy prefix still gets its turn.
    if (!library.link_resolver.isEmpty() && link_resolver_problem(library.link_resolver).isEmpty())
        return openurl_address(library.link_resolver, trimmed, title);
    if (!library.proxy_prefix.isEmpty() && proxy_prefix_problem(library.proxy_prefix).isEmpty())
        return proxied_address(library.proxy_prefix, library.doi_resolver, trimmed);
    return {};
}

} // namespace vellumark
