/*
 * Gathers facts about a paper's open copies while answers pass by, then matches them to the PDF
 * that was saved. observe stores the latest usable answer of each of two services, and kind_of
 * looks for the PDF's addresses among Unpaywall's locations before falling back to what the source
 * implies. observe must therefore have seen an answer before kind_of can draw on it. Each known
 * fact carries the name of whoever stated it.
 */
#include "engine/copy_kind.h"

#include "engine/source_support.h"

namespace vellumark {

namespace {

const QString UNPAYWALL = QStringLiteral("Unpaywall");

// Without a value the origin is dropped too, so an unknown fact never names a source.
CopyFact fact(const QString& value, const QString& from) {
    return value.isEmpty() ? CopyFact{} : CopyFact{value, from};
}

// Unpaywall's publishedVersion, acceptedVersion and submittedVersion; another text as it is.
QString version_word(const QString& version) {
    // "publishedVersion" loses its last 7 characters and becomes "published".
    if (version.endsWith(QLatin1String("Version")))
        return version.chopped(7).toLower();
    return version;
}

// Gives nothing instead of throwing, so an unusable answer neither disturbs the download nor
// replaces what observe stored earlier.
std::optional<Json> json_answer(const HttpResponse& response) {
    if (response.status != 200)
        return std::nullopt;
    try {
        return parse_json_object(response);
    } catch (...) {
        return std::nullopt;
    }
}

// The comparison is on the exact text, and a match on one of the three members is enough.
bool names_address(const Json& location, const QStringList& addresses) {
    for (const char* key : {"url_for_pdf", "url", "url_for_landing_page"}) {
        const QString url = json_text(location, key);
        if (!url.isEmpty() && addresses.contains(url))
            return true;
    }
    return false;
}

} // namespace

CopyWitness::CopyWitness(Endpoints endpoints)
    : _endpoints(std::move(endpoints)) {}

void CopyWitness::observe(const QString& url, const HttpResponse& response) {
    const QString service = _endpoints.service_of(url);
    if (service == QLatin1String("unpaywall")) {
        if (auto answer = json_answer(response))
            _unpaywall = std::move(*answer);
    } else if (service == QLatin1String("semantic_scholar") &&
               url.startsWith(_endpoints.url(service, QStringLiteral("graph/v1/paper/")))) {
        if (auto answer = json_answer(response))
            _open_access_pdf = json_object(*answer, "openAccessPdf");
    }
}

CopyKind CopyWitness::kind_of(const QString& source, const QStringList& addresses) const {
    QStringList known = addresses;
    known.removeAll(QString());
    if (_unpaywall.is_object()) {
        Json locations = json_list(_unpaywall, "oa_locations");
        // The best location goes first, so its version and license win when several entries name
        // the same address.
        locations.insert(locations.begin(), json_object(_unpaywall, "best_oa_location"));
        for (const Json& location : locations)
            if (names_address(location, known))
                return _from_unpaywall(location);
        // Its own PDF came from one of its locations, though not one named at these addresses.
        if (source == UNPAYWALL)
            return {fact(json_text(_unpaywall, "oa_status"), UNPAYWALL), {}, {}, {}};
    }
    return _from_source(source, known);
}

CopyKind CopyWitness::_from_unpaywall(const Json& location) const {
    return {fact(json_text(_unpaywall, "oa_status"), UNPAYWALL),
            fact(version_word(json_text(location, "version")), UNPAYWALL),
            fact(json_text(location, "license"), UNPAYWALL),
            fact(json_text(location, "host_type"), UNPAYWALL)};
}

CopyKind CopyWitness::_from_source(const QString& source, const QStringList& addresses) const {
    // The version is not set on this path, so it stays unknown.
    CopyKind kind;
    if (source == QLatin1String("Semantic Scholar") && _open_access_pdf.is_object()) {
        kind.oa_status = fact(json_text(_open_access_pdf, "status").toLower(), source);
        kind.license = fact(json_text(_open_access_pdf, "license"), source);
    } else if (source == QLatin1String("DOAJ")) {
        // The directory lists only journals that publish every article openly.
        kind.oa_status = fact(QStringLiteral("gold"), source);
    }
    // A file served by arXiv or by PubMed Central's two sites is a repository's copy.
    for (const QString& address : addresses) {
        const QString service = _endpoints.service_of(address);
        if (service == QLatin1String("arxiv") || service == QLatin1String("ncbi") ||
            service == QLatin1String("europepmc_site")) {
            // The fact is credited to the delivering source, even when the address belongs to
            // another service: a Semantic Scholar PDF at arXiv gets "repository" from Semantic
            // Scholar. One such address settles it.
            kind.host_type = fact(QStringLiteral("repository"), source);
            break;
        }
    }
    return kind;
}

} // namespace vellumark
