// CORE, OA Button, CrossRef and DOAJ against fake services answering as the real ones do.
#include "repository_fixture.h"

#include "support/fake_search.h"

using namespace vellumark;
using namespace vellumark::test;

namespace {

// Checks what four source lookups make of the answers their services can give, with one fake
// server standing in for the services and the file hosts. The wrappers bind the test DOI, session
// and endpoints, so a test varies the served reply and, for CORE, the key. Three tests hand a
// table of replies to run_cases with one of the wrappers, as does the first CORE test; the CORE
// key and ranking tests set their routes by hand. What counts is the outcome, its reason text and
// the candidate files requested under /files/. The server records requests across runs, so the
// hand-written tests clear them before counting.
class RepositoryServices : public RepositorySourcesTest {
protected:
    // The key defaults to a null string, so the table asks CORE without one;
    // CoreSendsTheKeyWithTheSearchOnly passes its own.
    SourceResult core(const QString& key = {}) {
        return Sources::_try_core(DOI, session, key, endpoints);
    }
    SourceResult oa_button() { return Sources::_try_oa_button(DOI, session, endpoints); }
    SourceResult crossref() { return Sources::_try_crossref_direct(DOI, session, endpoints); }
    SourceResult doaj() { return Sources::_try_doaj(DOI, session, endpoints); }
};

// A 401 turns into a reason about the key, while 429 and 500 keep their number in the reason. A
// result offers at most one candidate: its downloadUrl when not empty, otherwise the first entry
// of sourceFulltextUrls. With stub.pdf first and ok.pdf second in that list the source fails,
// although ok.pdf is a file it could have saved. A result with neither is passed over, and a
// missing results member counts as an empty one.
TEST_F(RepositoryServices, CoreReasonsAndCandidates) {
    // A row holds its name, the reply to the search, the expected reason, whether a PDF is
    // expected, and the file paths requested in order. A redirect shows as two paths, so the
    // single candidate at moved gives moved and ok.pdf. In the row on repeated addresses four
    // results yield two requests, denied.pdf and short.pdf, since an address that failed once is
    // not tried again.
    run_cases(
        "core", "v3/search/works",
        {
            {"no key", json(R"({"message": "Unauthorized"})", 401), "API key required", false, {}},
            {"rate limited",
             json(R"({"message": "Too many requests"})", 429),
             "HTTP 429",
             false,
             {}},
            {"server error", Reply::text("oops", 500), "HTTP 500", false, {}},
            {"no hits",
             json(R"({"totalHits": 0, "limit": 5, "offset": 0, "results": []})"),
             "not indexed",
             false,
             {}},
            {"results absent", json(R"({"totalHits": 0})"), "not indexed", false, {}},
            {"download address first",
             json(R"({"totalHits": 2, "results": [
                       {"id": 1, "downloadUrl": "$BASE/files/html.pdf", "sourceFulltextUrls": []},
                       {"id": 2, "downloadUrl": "", "links": [],
                        "sourceFulltextUrls": ["$BASE/files/ok.pdf", "$BASE/files/other.pdf"]}]})"),
             "",
             true,
             {"/files/html.pdf", "/files/ok.pdf"}},
            {"only the first source address, results with neither passed over",
             json(R"({"results": [
                       {"downloadUrl": "", "sourceFulltextUrls": []},
                       {"downloadUrl": "", "sourceFulltextUrls": ["$BASE/files/stub.pdf",
                                                                  "$BASE/files/ok.pdf"]},
                       {"title": "no addresses at all"}]})"),
             "indexed but PDF unreachable",
             false,
             {"/files/stub.pdf"}},
            {"each address once",
             json(R"({"results": [{"downloadUrl": "$BASE/files/denied.pdf"},
                                        {"downloadUrl": "$BASE/files/denied.pdf"},
                                        {"downloadUrl": "", "sourceFulltextUrls": ["$BASE/files/short.pdf"]},
                                        {"downloadUrl": "$BASE/files/short.pdf"}]})"),
             "indexed but PDF unreachable",
             false,
             {"/files/denied.pdf", "/files/short.pdf"}},
            {"redirected candidate",
             json(R"({"results": [{"downloadUrl": "$BASE/files/moved"}]})"),
             "",
             true,
             {"/files/moved", "/files/ok.pdf"}},
            {"not JSON",
             Reply::html("<html>maintenance</html>"),
             "answer is not valid JSON",
             false,
             {}},
        },
        [&] { return core(); });
}

// Candidate addresses come out of the answer and can point at other hosts, so the key must stay
// out of those requests.
TEST_F(RepositoryServices, CoreSendsTheKeyWithTheSearchOnly) {
    // html.pdf fails and ok.pdf succeeds, so a run makes two file requests, and the header check
    // covers a refused candidate as well as the saved one.
    world.route("core", "v3/search/works",
                json(R"({"results": [{"downloadUrl": "$BASE/files/html.pdf"},
                                     {"downloadUrl": "$BASE/files/ok.pdf"}]})"));
    // Without a key there must be no Authorization header at all, not one with an empty Bearer
    // value.
    for (const QString& key : {QString(), QStringLiteral("s3cr3t")}) {
        SCOPED_TRACE(to_std(key));
        // Without this the second pass would count two searches and four file requests instead of
        // one and two.
        world.server.clear_requests();
        expect_outcome(core(key), true, {});
        const auto search = world.requests("core");
        ASSERT_EQ(search.size(), 1u);
        // Checked raw and decoded: the quotes must arrive as %22 with colon and slash left bare,
        // and decoding must give back the DOI as a quoted phrase.
        EXPECT_EQ(search[0].raw_query, "q=doi:%2210.1000/xyz%22&limit=5");
        EXPECT_EQ(search[0].param("q"), R"(doi:"10.1000/xyz")");
        if (key.isEmpty())
            EXPECT_FALSE(search[0].has_header("Authorization"));
        else
            EXPECT_EQ(search[0].header("Authorization"), "Bearer s3cr3t");
        // The files belong to none of the named services, so their requests are picked out by
        // path.
        const auto candidates = world.server.requests_matching("/files/.*");
        // Fixes the count first, because the loop below would pass on an empty list without
        // checking anything.
        ASSERT_EQ(candidates.size(), 2u);
        for (const RecordedRequest& r : candidates)
            EXPECT_FALSE(r.has_header("Authorization")) << r.path;
    }
}

// CORE's search as the service runs it: an unquoted "/" is a syntax error, a quoted DOI also
// finds works whose DOI holds the same words, ranked by popularity; each hit's file is named
// after it.
TEST_F(RepositoryServices, CoreSavesTheRequestedWorkOrNoneWhenOthersRankFirst) {
    // Its DOI extends the requested one, and with 500 citations against 3 it ranks first, so
    // taking the first hit blindly would save other.pdf.
    const IndexedPaper supplement{"10.1000/xyz/suppl", "Supplement", 500, "other.pdf"};
    // The capital X matters: the expected search is for 10.1000/xyz, so this hit is accepted only
    // if DOIs are compared without regard to case.
    const IndexedPaper requested{"10.1000/Xyz", "The paper", 3, "ok.pdf"};
    struct Case {
        const char* name;
        std::vector<IndexedPaper> papers;
        const char* reason;
        // Its size also gives the expected outcome: one entry means a saved PDF, an empty list
        // means a failure with no download attempted.
        std::vector<std::string> fetched;
    };
    // In the second case the search does return a hit, yet the reason is that of an empty answer:
    // a work with another DOI counts as not found, and its file is not requested.
    const std::vector<Case> cases = {
        {"requested after a more cited match", {supplement, requested}, "", {"/files/ok.pdf"}},
        {"only another work matches", {supplement}, "not indexed", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The route owns its index: a server thread may still hold the handler when the case
        // ends.
        world.route("core", "v3/search/works",
                    [this, index = FakeSearchIndex(c.papers)](const RecordedRequest& r) {
                        // A query the index rejects gives no list at all and is answered with a
                        // 400; an empty list would be a valid search without hits.
                        const auto hits = index.search(r.param("q"), true);
                        if (!hits)
                            return json(R"({"message": "Invalid query syntax"})", 400);
                        // Starts as an array so that a search without hits is sent as [] and not
                        // as null.
                        Json results = Json::array();
                        for (const IndexedPaper& hit : *hits)
                            results.push_back({{"id", hit.cited},
                                               {"doi", hit.doi},
                                               {"title", hit.title},
                                               {"downloadUrl", with_base("$BASE/files/" + hit.id)},
                                               {"sourceFulltextUrls", Json::array()}});
                        // Because each inner list is a pair led by a text key, the braces build a
                        // JSON object and not an array of arrays.
                        return Reply::json(Json{
                            {"totalHits", results.size()},
                            {"limit", 5},
                            {"offset", 0},
                            {"results",
                             results}}.dump());
                    });
        // Both cases use the same server, so the file request of the first would otherwise show up
        // in fetched() for the second.
        world.server.clear_requests();
        expect_outcome(core(), c.fetched.size() == 1, QString::fromUtf8(c.reason));
        EXPECT_EQ(fetched(), c.fetched);
    }
}

// The answer names one address, so there is a single candidate and no next one to fall back on. An
// absent, empty or null url gives one common reason, and so do a challenge page, a stub declared
// as PDF and a missing file. A body that parses but is an array gets a reason of its own, apart
// from text that does not parse, and the address inside it is not fetched.
TEST_F(RepositoryServices, OaButtonReasons) {
    run_cases(
        "oa_works", "find",
        {
            {"found",
             json(R"({"url": "$BASE/files/ok.pdf", "metadata": {"doi": "10.1000/xyz"}})"),
             "",
             true,
             {"/files/ok.pdf"}},
            {"url absent", json(R"({"metadata": {}})"), "no URL in response", false, {}},
            {"url empty",
             json(R"({"url": "", "metadata": {"doi": "10.1000/xyz"}})"),
             "no URL in response",
             false,
             {}},
            {"url null", json(R"({"url": null})"), "no URL in response", false, {}},
            {"challenge page",
             json(R"({"url": "$BASE/files/html.pdf"})"),
             "PDF link unreachable",
             false,
             {"/files/html.pdf"}},
            {"declared PDF but HTML",
             json(R"({"url": "$BASE/files/stub.pdf"})"),
             "PDF link unreachable",
             false,
             {"/files/stub.pdf"}},
            {"gone",
             json(R"({"url": "$BASE/files/missing.pdf"})"),
             "PDF link unreachable",
             false,
             {"/files/missing.pdf"}},
            {"not found status", json(R"({"error": "not found"})", 404), "HTTP 404", false, {}},
            {"not JSON", Reply::text("Bad Gateway"), "answer is not valid JSON", false, {}},
            {"JSON but no object",
             json(R"(["$BASE/files/ok.pdf"])"),
             "answer is not a JSON object",
             false,
             {}},
        },
        [&] { return oa_button(); });
    // The query is built from the DOI, which is the same for all rows, so one recorded request
    // stands for the rest. The slash of the DOI stays unescaped.
    EXPECT_EQ(world.requests("oa_works")[0].raw_query, "id=10.1000/xyz");
}

// Content types are compared exactly: application/pdf and unspecified count, while
// Application/PDF, the text types and a missing type do not. A link's URL is read when its turn
// comes. The link without URL does no harm behind ok.pdf, where the search has already ended, but
// behind html.pdf, which fails, it ends the source with a reason that replaces the one about
// unreachable links. A 404 means here that the DOI is unknown, where OA Button reports the bare
// status.
TEST_F(RepositoryServices, CrossrefReasonsAndLinkTypes) {
    // The route is a regular expression, hence the escaped dot. The DOI is part of the path, not
    // of the query.
    run_cases(
        "crossref", "works/10\\.1000/xyz",
        {
            {"unknown DOI", Reply::text("Resource not found.", 404), "DOI not found", false, {}},
            {"rate limited", json(R"({"status": "error"})", 429), "HTTP 429", false, {}},
            {"no links",
             json(R"({"status": "ok", "message-type": "work", "message": {"title": ["T"]}})"),
             "no PDF link in metadata",
             false,
             {}},
            {"only other types or case",
             json(R"({"status": "ok", "message": {"link": [
                 {"URL": "$BASE/files/ok.pdf", "content-type": "text/html"},
                 {"URL": "$BASE/files/ok.pdf", "content-type": "text/xml"},
                 {"URL": "$BASE/files/ok.pdf", "content-type": "Application/PDF"},
                 {"URL": "$BASE/files/ok.pdf"}]}})"),
             "no PDF link in metadata",
             false,
             {}},
            {"pdf and unspecified in order, html skipped",
             json(R"({"status": "ok", "message": {"link": [
                 {"URL": "$BASE/files/other.pdf", "content-type": "text/html",
                  "content-version": "vor", "intended-application": "text-mining"},
                 {"URL": "$BASE/files/denied.pdf", "content-type": "application/pdf"},
                 {"URL": "$BASE/files/ok.pdf", "content-type": "unspecified"}]}})"),
             "",
             true,
             {"/files/denied.pdf", "/files/ok.pdf"}},
            {"all unreachable, each once",
             json(R"({"status": "ok", "message": {"link": [
                 {"URL": "$BASE/files/html.pdf", "content-type": "application/pdf"},
                 {"URL": "$BASE/files/html.pdf", "content-type": "unspecified"},
                 {"URL": "$BASE/files/short.pdf", "content-type": "application/pdf"}]}})"),
             "PDF links unreachable",
             false,
             {"/files/html.pdf", "/files/short.pdf"}},
            {"a PDF before a link without URL",
             json(
                 R"({"message": {"link": [{"URL": "$BASE/files/ok.pdf", "content-type": "application/pdf"},
                                           {"content-type": "application/pdf"}]}})"),
             "",
             true,
             {"/files/ok.pdf"}},
            {"link without URL reached",
             json(
                 R"({"message": {"link": [{"URL": "$BASE/files/html.pdf", "content-type": "unspecified"},
                                           {"content-type": "application/pdf"}]}})"),
             "answer lacks the text member 'URL'",
             false,
             {"/files/html.pdf"}},
            {"message absent",
             json(R"({"status": "ok"})"),
             "answer lacks the object member 'message'",
             false,
             {}},
            {"not JSON",
             Reply::html("<html>Bad gateway</html>"),
             "answer is not valid JSON",
             false,
             {}},
        },
        [&] { return crossref(); });
    EXPECT_EQ(world.requests("crossref")[0].raw_query, "") << "the record is asked for bare";
}

// The link types fulltext, PDF and pdf count; Fulltext, full text and an absent type do not, so
// the comparison does not ignore case in general. content_type is not consulted: a link marked
// HTML is fetched too and fails on what it serves before ok.pdf is tried. Results without bibjson
// or link are passed over, as is a homepage entry without url. A fulltext entry without url, in
// contrast, ends the source with an error.
TEST_F(RepositoryServices, DoajReasonsAndExactTypes) {
    // Two reasons must stay apart: no results, or no results member, means the article is not in
    // DOAJ, while results whose links are all of the wrong type mean it is indexed without a PDF.
    run_cases(
        "doaj", "api/search/articles/doi:10\\.1000/xyz",
        {
            {"no hits",
             json(R"({"total": 0, "page": 1, "pageSize": 1, "results": []})"),
             "not in DOAJ",
             false,
             {}},
            {"results absent", json(R"({"total": 0})"), "not in DOAJ", false, {}},
            {"full text links in order",
             json(R"({"total": 1, "results": [{"id": "a1", "bibjson": {"link": [
                 {"type": "fulltext", "url": "$BASE/files/html.pdf", "content_type": "HTML"},
                 {"type": "fulltext", "url": "$BASE/files/ok.pdf", "content_type": "PDF"}]}}]})"),
             "",
             true,
             {"/files/html.pdf", "/files/ok.pdf"}},
            {"PDF and pdf types count, Fulltext does not",
             json(R"({"results": [{"bibjson": {"link": [
                 {"type": "Fulltext", "url": "$BASE/files/ok.pdf"},
                 {"type": "PDF", "url": "$BASE/files/denied.pdf"},
                 {"type": "pdf", "url": "$BASE/files/other.pdf"}]}}]})"),
             "",
             true,
             {"/files/denied.pdf", "/files/other.pdf"}},
            {"only wrong types and missing parts",
             json(R"({"results": [{"id": "no bibjson"}, {"bibjson": {"title": "no links"}},
                                  {"bibjson": {"link": [{"type": "Fulltext", "url": "$BASE/files/ok.pdf"},
                                                        {"type": "full text", "url": "$BASE/files/ok.pdf"},
                                                        {"url": "$BASE/files/ok.pdf"},
                                                        {"type": "homepage"}]}}]})"),
             "indexed but no PDF",
             false,
             {}},
            {"full text entry without url",
             json(
                 R"({"results": [{"bibjson": {"link": [{"type": "fulltext", "content_type": "PDF"}]}}]})"),
             "answer lacks the text member 'url'",
             false,
             {}},
            {"bad request",
             json(R"({"status": "bad_request", "error": "Query is malformed"})", 400),
             "HTTP 400",
             false,
             {}},
            {"not JSON", Reply::text("Service Unavailable"), "answer is not valid JSON", false, {}},
        },
        [&] { return doaj(); });
    // The DOI travels in the path, so the page size is the whole query.
    EXPECT_EQ(world.requests("doaj")[0].raw_query, "pageSize=1");
}

} // namespace
