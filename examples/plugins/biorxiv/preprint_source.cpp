/*
 * Turns a DOI into a PDF in two requests per server: the details API names the versions that
 * exist, and the highest one completes the PDF's address. fetch_preprint tries the configured
 * servers in order and stops at the first PDF. Each failure becomes a short reason, and the
 * reasons are joined when no server delivers.
 */
#include "preprint_source.h"

#include <optional>

namespace vellumark::biorxiv {

namespace {

constexpr int API_TIMEOUT_S = 20;
constexpr int PDF_TIMEOUT_S = 30;
constexpr qsizetype REASON_LIMIT = 80;

// Leaves exactly one slash at the seam however many the base ends with: "host//" and "details/x"
// give "host/details/x". The path must not start with a slash itself.
QString join(const QString& base, const QString& path) {
    QString left = base;
    while (left.endsWith('/'))
        left.chop(1);
    return left + '/' + path;
}

// The highest "version" in the answer's collection, or nothing when it lists no preprint.
std::optional<long long> newest_version(const Json& answer) {
    // Versions are accepted as integers or as numeric text and compared as numbers, so 1, "10" and
    // "9" give 10. Entries without a usable version are skipped rather than failing the whole
    // answer, and zero or negative values never count.
    std::optional<long long> newest;
    const auto collection = answer.find("collection");
    if (collection == answer.end() || !collection->is_array())
        return newest;
    for (const Json& item : *collection) {
        if (!item.is_object())
            continue;
        bool ok = true;
        long long version = 0;
        const auto value = item.find("version");
        if (value == item.end())
            continue;
        if (value->is_number_integer())
            version = value->get<long long>();
        else if (value->is_string())
            version = to_qstring(value->get<std::string>()).trimmed().toLongLong(&ok);
        else
            ok = false;
        if (ok && version > 0 && (!newest || version > *newest))
            newest = version;
    }
    return newest;
}

SourceResult try_server(const QString& doi, const QString& server, HttpSession& session,
                        const PreprintConfig& config) {
    RequestOptions api_options;
    api_options.timeout_s = API_TIMEOUT_S;
    const HttpResponse details = session.get(
        join(config.api_base, QStringLiteral("details/%1/%2").arg(server, doi)), api_options);
    if (details.status != 200)
        return SourceResult::fail(
            QStringLiteral("%1 API returned HTTP %2").arg(server).arg(details.status));
    const std::optional<Json> parsed =
        parse_json(std::string_view(details.body.constData(), details.body.size()));
    if (!parsed || !parsed->is_object())
        return SourceResult::fail(QStringLiteral("%1 API answer is not JSON").arg(server));
    const std::optional<long long> version = newest_version(*parsed);
    if (!version)
        return SourceResult::fail(QStringLiteral("not found on %1").arg(server));

    // An address without the placeholder stays as it is, so both servers then share one site.
    QString site = config.site_base;
    site.replace(QStringLiteral("{server}"), server);
    RequestOptions pdf_options;
    pdf_options.timeout_s = PDF_TIMEOUT_S;
    // Streamed to disk: a preprint's PDF may be large, and it never needs to sit in memory.
    FileResponse pdf = session.get_file(
        join(site, QStringLiteral("content/%1v%2.full.pdf").arg(doi).arg(*version)), pdf_options);
    if (pdf.answer.status != 200)
        return SourceResult::fail(
            QStringLiteral("%1 PDF returned HTTP %2").arg(server).arg(pdf.answer.status));
    // A status of 200 may still carry an HTML page, so the first bytes decide. On this and the
    // earlier return, the temporary file is removed when pdf goes out of scope.
    if (!pdf.body.head().startsWith("%PDF"))
        return SourceResult::fail(QStringLiteral("%1 answered no PDF").arg(server));
    // BodyFile is move-only: the move passes on the duty to remove the temporary file.
    return SourceResult::found(std::move(pdf.body));
}

} // namespace

Json PreprintConfig::defaults() {
    return Json{{"server", "both"},
                {"api_base", "https://api.biorxiv.org"},
                {"site_base", "https://www.{server}.org"}};
}

// A text setting; a missing, mistyped or blank value means the default.
static QString setting(const Json& config, const char* key) {
    const QString value = json_text(config, key).trimmed();
    return value.isEmpty() ? json_text(PreprintConfig::defaults(), key) : value;
}

// The server name must match exactly, including case. Anything else selects both, so the list is
// never empty.
PreprintConfig PreprintConfig::from_json(const Json& config) {
    const QString server = json_text(config, "server", QStringLiteral("both"));
    PreprintConfig parsed;
    if (server == QLatin1String("biorxiv") || server == QLatin1String("medrxiv"))
        parsed.servers = {server};
    else
        parsed.servers = {QStringLiteral("biorxiv"), QStringLiteral("medrxiv")};
    parsed.api_base = setting(config, "api_base");
    parsed.site_base = setting(config, "site_base");
    return parsed;
}

SourceResult fetch_preprint(const QString& doi, HttpSession& session,
                            const PreprintConfig& config) {
    if (!doi.startsWith(QLatin1String("10.1101/")))
        return SourceResult::fail(QStringLiteral("not a bioRxiv/medRxiv DOI"));
    QStringList reasons;
    for (const QString& server : config.servers) {
        SourceResult result;
        // NetworkError and other standard exceptions are caught per server, so an unreachable
        // bioRxiv does not keep medRxiv from being tried.
        try {
            result = try_server(doi, server, session, config);
        } catch (const std::exception& e) {
            result = SourceResult::fail(
                QStringLiteral("%1: %2").arg(server, QString::fromUtf8(e.what())));
        }
        if (result.has_pdf())
            return result;
        reasons << result.reason;
    }
    // The cut applies to the joined text: two "not found on ..." reasons take 42 characters and
    // fit, while a long first reason can push out the second.
    return SourceResult::fail(reasons.join(QStringLiteral("; ")).left(REASON_LIMIT));
}

} // namespace vellumark::biorxiv
