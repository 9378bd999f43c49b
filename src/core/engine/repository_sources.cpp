// The repository and publisher links of the chain: CORE, the OA.Works finder, the Crossref
// record's own links, the landing page behind the DOI resolver, and DOAJ.
#include "engine/landing_page.h"
#include "engine/paper_downloader.h"
#include "engine/source_support.h"
#include "engine/sources.h"

#include <QSet>

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace vellumark {

namespace {

SourceResult fail(const char* reason) {
    return SourceResult::fail(QString::fromLatin1(reason));
}

SourceResult http_failure(long status) {
    return SourceResult::fail(QStringLiteral("HTTP %1").arg(status));
}

// A CORE result's full text: its download address, else the first of its source addresses.
QString core_candidate(const Json& result) {
    const QString download = json_text(result, "downloadUrl");
    if (!download.isEmpty())
        return download;
    // The empty test must come first, since front() on an empty array is undefined. Only the first
    // address counts: when it is not a string the result is empty, even if a later one is.
    const Json sources = json_list(result, "sourceFulltextUrls");
    if (sources.empty() || !sources.front().is_string())
        return {};
    return to_qstring(sources.front().get<std::string>());
}

// Crossref's record is useless without its "message"; a 200 lacking it is a broken answer.
Json crossref_message(const Json& answer) {
    // contains() guards the [] that follows, because [] on a const object with a missing key is
    // undefined.
    if (!answer.contains("message") || !answer["message"].is_object())
        throw std::runtime_error("answer lacks the object member 'message'");
    return answer.at("message");
}

// "unspecified" is let through because such a link may still lead to a PDF, which the fetch then
// has to prove. The test is case-sensitive: "application/pdf" passes, "text/html" does not.
bool is_crossref_pdf_link(const Json& link) {
    const QString type = json_text(link, "content-type");
    return type.contains(QLatin1String("pdf")) || type.contains(QLatin1String("unspecified"));
}

// The lookup is exact and case-sensitive, which is why both spellings of "pdf" are listed; "Pdf"
// would not match.
bool is_doaj_full_text(const Json& link) {
    static const QSet<QString> types = {QStringLiteral("fulltext"), QStringLiteral("PDF"),
                                        QStringLiteral("pdf")};
    return types.contains(json_text(link, "type"));
}

} // namespace

// Asks for at most five works and tries one address from each, in the order results_for_doi leaves
// them, until one yields a PDF. The failure texts tell how far it came: refused, not indexed, or
// indexed without a reachable file.
SourceResult Sources::_try_core(const QString& doi, HttpSession& session,
                                const QString& core_api_key, const Endpoints& endpoints) {
    return guard_source([&] {
        const QString url = with_query(endpoints.url("core", "v3/search/works"),
                                       {{QStringLiteral("q"), "doi:" + quoted_doi(doi)},
                                        {QStringLiteral("limit"), QStringLiteral("5")}});
        RequestOptions options = service_request();
        // The key is optional: without one the request still goes out, just without the header.
        if (!core_api_key.isEmpty())
            options.headers = {{QStringLiteral("Authorization"), "Bearer " + core_api_key}};
        const HttpResponse response = session.get(url, options);
        // Tested before the general status check, which would otherwise report a plain "HTTP 401"
        // and hide that a key is what is needed.
        if (response.status == 401)
            return fail("API key required");
        if (response.status != 200)
            return http_failure(response.status);
        const Json results =
            results_for_doi(json_list(parse_json_object(response), "results"), doi);
        // Judged on what results_for_doi returns, not on the raw list, so an answer with results
        // can still end as "not indexed".
        if (results.empty())
            return fail("not indexed");
        CandidateFetcher candidates(session);
        for (const Json& result : results)
            if (auto pdf = candidates.fetch(core_candidate(result)))
                return SourceResult::found(std::move(*pdf));
        return fail("indexed but PDF unreachable");
    });
}

// The finder names a single address, so there is one attempt and no list of candidates. It goes
// through _fetch_pdf, which hands back only a PDF: an HTML page at that address ends as "PDF link
// unreachable".
SourceResult Sources::_try_oa_button(const QString& doi, HttpSession& session,
                                     const Endpoints& endpoints) {
    return guard_source([&] {
        const QString url =
            with_query(endpoints.url("oa_works", "find"), {{QStringLiteral("id"), doi}});
        const HttpResponse response = session.get(url, service_request());
        if (response.status != 200)
            return http_failure(response.status);
        const QString pdf_url = json_text(parse_json_object(response), "url");
        if (pdf_url.isEmpty())
            return fail("no URL in response");
        if (auto pdf = PaperDownloader::_fetch_pdf(pdf_url, session))
            return SourceResult::found(std::move(*pdf));
        return fail("PDF link unreachable");
    });
}

// Looks up the work's own record and tries the links that may be PDFs, in the order the record
// lists them. The first body that proves to be a PDF ends the search.
SourceResult Sources::_try_crossref_direct(const QString& doi, HttpSession& session,
                                           const Endpoints& endpoints) {
    return guard_source([&] {
        const HttpResponse response =
            session.get(endpoints.url("crossref", "works/" + doi_for_path(doi)), service_request());
        // A 404 here means that Crossref has no record of the DOI, so it gets its own reason ahead
        // of the general status check.
        if (response.status == 404)
            return fail("DOI not found");
        if (response.status != 200)
            return http_failure(response.status);
        // Filtered before anything is fetched, so that a record without a suitable link and a
        // record whose links all fail give different reasons.
        std::vector<Json> kept;
        for (const Json& link : json_list(crossref_message(parse_json_object(response)), "link"))
            if (is_crossref_pdf_link(link))
                kept.push_back(link);
        if (kept.empty())
            return fail("no PDF link in metadata");
        CandidateFetcher candidates(session);
        for (const Json& link : kept)
            if (auto pdf = candidates.fetch(required_text(link, "URL")))
                return SourceResult::found(std::move(*pdf));
        return fail("PDF links unreachable");
    });
}

// One answer from the resolver serves twice: first as a possible PDF, then as a landing page whose
// links are tried in turn. Only a status other than 200 gives a reason; a page without a usable
// link and an exception both end in the empty one.
SourceResult Sources::_try_doi_redirect(const QString& doi, HttpSession& session,
                                        const Endpoints& endpoints) {
    // Unlike the others this source never explains an error: a landing page that cannot be
    // read is just a page without a PDF.
    try {
        // Streamed: the resolver often leads straight to the PDF itself.
        FileResponse answer =
            session.get_file(endpoints.url("doi_resolver", doi_for_path(doi)), service_request());
        if (answer.answer.status != 200)
            return http_failure(answer.answer.status);
        // The body is moved out only when it is a PDF and the function returns, so page_of below
        // still has the file to read.
        if (PaperDownloader::_is_pdf(answer.body))
            return SourceResult::found(std::move(answer.body));
        const HttpResponse page = page_of(answer);
        // The page's final address is passed on, not the resolver's, because the links belong to
        // the site where the redirects ended. The fetcher below gets the same address.
        const LandingPageLinks links = read_landing_page(page.body, page.charset, page.final_url);
        CandidateFetcher candidates(session, page.final_url);
        for (const QString& url : links.candidates())
            if (auto pdf = candidates.fetch(url))
                return SourceResult::found(std::move(*pdf));
    } catch (...) {
        // falls through to the empty reason
    }
    return SourceResult::fail({});
}

// Asks for a single article and tries the links in its "bibjson" that are marked as full text. The
// loops return at the first PDF, so later links are not requested once one is found.
SourceResult Sources::_try_doaj(const QString& doi, HttpSession& session,
                                const Endpoints& endpoints) {
    return guard_source([&] {
        const QString url =
            with_query(endpoints.url("doaj", "api/search/articles/doi:" + doi_for_path(doi)),
                       {{QStringLiteral("pageSize"), QStringLiteral("1")}});
        const HttpResponse response = session.get(url, service_request());
        if (response.status != 200)
            return http_failure(response.status);
        const Json results = json_list(parse_json_object(response), "results");
        if (results.empty())
            return fail("not in DOAJ");
        // A link of type "fulltext" can name an article page instead of the file, so this fetcher
        // is told to follow pages, unlike the other fetchers here.
        CandidateFetcher candidates(session, {}, CandidateFetcher::Pages::FOLLOW);
        for (const Json& result : results)
            for (const Json& link : json_list(json_object(result, "bibjson"), "link"))
                if (is_doaj_full_text(link))
                    if (auto pdf = candidates.fetch(required_text(link, "url")))
                        return SourceResult::found(std::move(*pdf));
        // Reached both when no link has a full-text type and when those that do yield no PDF.
        return fail("indexed but no PDF");
    });
}

} // namespace vellumark
