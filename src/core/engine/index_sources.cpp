// The first five links of the chain: scholarly index services that say where an open-access
// copy lives.
#include "engine/id_converter.h"
#include "engine/paper_downloader.h"
#include "engine/source_support.h"
#include "engine/sources.h"

#include <QRegularExpression>

namespace vellumark {

namespace {

// Takes plain literals only; reasons that carry an identifier or a status are built with
// SourceResult::fail directly, as in _try_pmc.
SourceResult fail(const char* reason) {
    return SourceResult::fail(QString::fromLatin1(reason));
}

// The services' own interfaces are asked through here with the options of service_request(), while
// the PDFs themselves are fetched by CandidateFetcher or _fetch_pdf.
HttpResponse get_service(HttpSession& session, const QString& url) {
    return session.get(url, service_request());
}

// A location's PDF address, or its general address when it names no PDF.
QString location_address(const Json& location) {
    const QString pdf = json_text(location, "url_for_pdf");
    return pdf.isEmpty() ? json_text(location, "url") : pdf;
}

// Keeps the order of arrival, which is the order of trying, and drops empty and repeated addresses
// so that no address is requested twice from one list. The comparison is exact: two spellings of
// one address both stay.
void add_candidate(QStringList& candidates, const QString& url) {
    if (!url.isEmpty() && !candidates.contains(url))
        candidates << url;
}

// The old form of an arXiv identifier: an archive with an optional subject class, a slash and
// seven digits (hep-th/9901001, math.AG/0101001).
constexpr const char* OLD_ARXIV_ID = R"([a-z-]+(?:\.[a-z]{2})?/[0-9]{7})";

// A case-insensitive pattern whose "%1" stands for the old form.
QRegularExpression arxiv_pattern(const char* shape) {
    // The option matters for the old form too: OLD_ARXIV_ID spells its classes in lower case, and
    // only case-insensitive matching lets "[a-z]{2}" accept the "AG" of math.AG/0101001.
    return QRegularExpression(QString::fromLatin1(shape).arg(QLatin1String(OLD_ARXIV_ID)),
                              QRegularExpression::CaseInsensitiveOption);
}

// "arXiv", "." or ":", then the new form (2301.01234, a version suffix not included) or the old
// one; DataCite's arXiv DOIs (10.48550/arXiv.2302.05555) have this shape.
QString arxiv_id_in_doi(const QString& doi) {
    // Static, so the pattern is compiled on the first call and then reused. Without a match
    // captured(1) is empty, which the callers take as "no identifier".
    static const QRegularExpression re = arxiv_pattern(R"(arxiv[.:]([0-9]{4}\.[0-9]{4,5}|%1))");
    return re.match(doi).captured(1);
}

// The new form ends at its last digit, so "abs/2301.01234.pdf" gives 2301.01234.
QString arxiv_id_in_link(const QString& url) {
    // Only "abs" and "pdf" addresses count. In "abs/2301.01234v2" the digits end before the "v",
    // so the version is left out and the plain 2301.01234 comes back.
    static const QRegularExpression re =
        arxiv_pattern(R"(arxiv\.org/(?:abs|pdf)/([0-9]+(?:\.[0-9]+)*|%1))");
    return re.match(url).captured(1);
}

// A preprint relation names a link or, for arXiv, a DataCite DOI (10.48550/arXiv.2302.05555).
QString arxiv_id_in_preprint(const QString& id) {
    // The two patterns do not overlap: a link has "arxiv.org/abs/" before the number, which the
    // DOI pattern cannot cross, and a DOI has no "arxiv.org/" for the link pattern. A DOI written
    // as a link of the DOI resolver still works, because the DOI pattern may match anywhere in the
    // text.
    const QString from_link = arxiv_id_in_link(id);
    return from_link.isEmpty() ? arxiv_id_in_doi(id) : from_link;
}

// The first identifier found wins. The record's own links are read before its preprint relations,
// and entries without an arXiv address are passed over.
QString arxiv_id_in_crossref(const Json& message) {
    for (const Json& link : json_list(message, "link"))
        if (const QString id = arxiv_id_in_link(json_text(link, "URL")); !id.isEmpty())
            return id;
    for (const Json& preprint : json_list(json_object(message, "relation"), "has-preprint"))
        if (const QString id = arxiv_id_in_preprint(json_text(preprint, "id")); !id.isEmpty())
            return id;
    return {};
}

// The way for a DOI that does not show an arXiv number itself. An answer other than 200 gives an
// empty identifier, so _try_arxiv reports "no arXiv preprint found" for it just as for a record
// that names none.
QString arxiv_id_from_crossref(const QString& doi, HttpSession& session,
                               const Endpoints& endpoints) {
    const HttpResponse response =
        get_service(session, endpoints.url("crossref", "works/" + doi_for_path(doi)));
    if (response.status != 200)
        return {};
    return arxiv_id_in_crossref(json_object(parse_json_object(response), "message"));
}

} // namespace

// Asks for the DOI's open-access locations, gathers their addresses into one list and tries them
// in turn; the first PDF ends the search. The email goes along as a query parameter.
SourceResult Sources::_try_unpaywall(const QString& doi, HttpSession& session, const QString& email,
                                     const Endpoints& endpoints) {
    return guard_source([&] {
        const QString url = with_query(endpoints.url("unpaywall", "v2/" + doi_for_path(doi)),
                                       {{QStringLiteral("email"), email}});
        const HttpResponse response = get_service(session, url);
        // Tested before require_success_status, so that an unknown DOI ends with its own reason
        // and not as a general HTTP error.
        if (response.status == 404)
            return fail("DOI not in Unpaywall");
        require_success_status(response, url);
        const Json answer = parse_json_object(response);
        // Only the JSON value true passes: a missing key becomes null, and a text such as "true"
        // is not equal to it either.
        if (answer.value("is_oa", Json()) != Json(true))
            return fail("not open access");

        QStringList candidates;
        // The best location goes in first and is therefore tried first. The full list may name it
        // again, which add_candidate drops.
        add_candidate(candidates, location_address(json_object(answer, "best_oa_location")));
        for (const Json& location : json_list(answer, "oa_locations"))
            add_candidate(candidates, location_address(location));
        if (candidates.isEmpty())
            return fail("no PDF URL in OA locations");
        // location_address may have fallen back to a location's general address, which can be a
        // landing page, hence FOLLOW.
        if (auto pdf =
                CandidateFetcher(session, {}, CandidateFetcher::Pages::FOLLOW).first(candidates))
            return SourceResult::found(std::move(*pdf));
        return fail("PDF link unreachable");
    });
}

// This service names at most one address, so there is no candidate list. _fetch_pdf hands on
// nothing but a PDF, so a landing page behind the address ends as "PDF link unreachable".
SourceResult Sources::_try_semantic_scholar(const QString& doi, HttpSession& session,
                                            const Endpoints& endpoints) {
    return guard_source([&] {
        const QString url =
            with_query(endpoints.url("semantic_scholar", "graph/v1/paper/DOI:" + doi_for_path(doi)),
                       {{QStringLiteral("fields"), QStringLiteral("openAccessPdf")}});
        const HttpResponse response = get_service(session, url);
        if (response.status == 404)
            return fail("not indexed");
        require_success_status(response, url);
        const QString pdf_url =
            json_text(json_object(parse_json_object(response), "openAccessPdf"), "url");
        if (pdf_url.isEmpty())
            return fail("no open-access PDF");
        if (auto pdf = PaperDownloader::_fetch_pdf(pdf_url, session))
            return SourceResult::found(std::move(*pdf));
        return fail("PDF link unreachable");
    });
}

// Works in two steps: the identifier converter turns the DOI into a PMCID, and two PDF addresses
// are built from that, NCBI's first and Europe PMC's as the second chance.
SourceResult Sources::_try_pmc(const QString& doi, HttpSession& session,
                               const Endpoints& endpoints) {
    return guard_source([&] {
        const QString url = id_converter_url(endpoints, {doi});
        const HttpResponse response = get_service(session, url);
        require_success_status(response, url);
        const Json records = json_list(parse_json_object(response), "records");
        // Must come before records[0]: indexing an empty constant JSON array is undefined
        // behaviour.
        if (records.empty())
            return fail("not in PubMed");
        const QString pmcid = json_text(records[0], "pmcid");
        if (pmcid.isEmpty())
            return fail("no PMC record");
        const QStringList candidates = {
            endpoints.url("ncbi", "pmc/articles/" + pmcid + "/pdf/"),
            endpoints.url("europepmc_site", "articles/" + pmcid + "/pdf/render"),
        };
        if (auto pdf = CandidateFetcher(session).first(candidates))
            return SourceResult::found(std::move(*pdf));
        return SourceResult::fail(pmcid + QStringLiteral(" found but PDF unreachable"));
    });
}

// Searches by DOI and walks through the matching results until one yields a PDF. Within a result
// the address built from the PMCID comes before the listed full-text addresses.
SourceResult Sources::_try_europepmc(const QString& doi, HttpSession& session,
                                     const Endpoints& endpoints) {
    return guard_source([&] {
        const QString url =
            with_query(endpoints.url("europepmc", "europepmc/webservices/rest/search"),
                       {{QStringLiteral("query"), "DOI:" + quoted_doi(doi)},
                        {QStringLiteral("format"), QStringLiteral("json")},
                        {QStringLiteral("resultType"), QStringLiteral("core")}});
        const HttpResponse response = get_service(session, url);
        if (response.status != 200)
            return SourceResult::fail(QStringLiteral("HTTP %1").arg(response.status));
        // A search can return other papers as well, so the list goes through results_for_doi with
        // the DOI before anything is downloaded.
        const Json results = results_for_doi(
            json_list(json_object(parse_json_object(response), "resultList"), "result"), doi);
        if (results.empty())
            return fail("not indexed");
        // Made once, ahead of the loop, so that one fetcher serves all results.
        CandidateFetcher candidates(session, {}, CandidateFetcher::Pages::FOLLOW);
        for (const Json& result : results) {
            if (const QString pmcid = json_text(result, "pmcid"); !pmcid.isEmpty()) {
                const QString render =
                    endpoints.url("europepmc_site", "articles/" + pmcid + "/pdf/render");
                if (auto pdf = candidates.fetch(render))
                    return SourceResult::found(std::move(*pdf));
            }
            for (const Json& entry :
                 json_list(json_object(result, "fullTextUrlList"), "fullTextUrl")) {
                // The list also holds entries of other styles, such as web pages; only those
                // marked exactly "pdf" are tried.
                if (json_text(entry, "documentStyle") != QLatin1String("pdf"))
                    continue;
                if (auto pdf = candidates.fetch(required_text(entry, "url")))
                    return SourceResult::found(std::move(*pdf));
            }
        }
        return fail("no PDF in results");
    });
}

SourceResult Sources::_try_arxiv(const QString& doi, HttpSession& session,
                                 const Endpoints& endpoints) {
    return guard_source([&] {
        QString id = arxiv_id_in_doi(doi);
        if (id.isEmpty())
            id = arxiv_id_from_crossref(doi, session, endpoints);
        if (id.isEmpty())
            return fail("no arXiv preprint found");
        // The bare address first: arXiv answers the ".pdf" one with a move to it, a second
        // request where its published rule allows one every 3 seconds.
        const QStringList candidates = {
            endpoints.url("arxiv", "pdf/" + id),
            endpoints.url("arxiv", "pdf/" + id + ".pdf"),
        };
        if (auto pdf = CandidateFetcher(session).first(candidates))
            return SourceResult::found(std::move(*pdf));
        return SourceResult::fail("arXiv:" + id + QStringLiteral(" PDF unreachable"));
    });
}

} // namespace vellumark
