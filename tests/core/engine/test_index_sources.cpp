/*
 * Runs the Unpaywall, Semantic Scholar, PubMed Central, Europe PMC and arXiv sources against fake
 * web services and checks the PDF or the reason each one returns. Most checks are table rows: a
 * row's setup installs answers in a FakeWorld, and run_cases calls the source on that world and
 * compares the SourceResult with the row. The fake PDFs differ in size, so an expected size also
 * shows which address the source picked. After the tables, single calls are followed by a look at
 * the world's recorded requests, which pins paths, queries and request counts. The last test feeds
 * malformed bodies to all five sources.
 */
#include "engine/paper_downloader.h"
#include "engine/sources.h"
#include "support/fake_search.h"
#include "support/fake_world.h"
#include "support/source_pdf.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

using namespace vellumark;
using vellumark::test::FakeSearchIndex;
using vellumark::test::FakeWorld;
using vellumark::test::IndexedPaper;
using vellumark::test::Reply;

namespace {

const QString DOI = QStringLiteral("10.1000/xyz");
const QString EMAIL = QStringLiteral("reader@uni.example.org");

using SourceCall = std::function<SourceResult(const QString&, HttpSession&, const Endpoints&)>;

using WorldSetup = std::function<void(FakeWorld&)>;

// One row: the world's answers, then what the source must say.
struct SourceCase {
    // The helpers below fill this struct by position, so a field added or moved here must be
    // matched in each of their brace lists.
    const char* name;
    // May be empty: run_cases then adds no routes to the world, which suits rows about a closed
    // port or an address that does not answer.
    WorldSetup setup;
    std::string expect;  // the exact reason; for an error row the start of its description
    // Any value but 0 makes this a found row, and run_cases tests it before looking at error or
    // expect.
    size_t pdf_size = 0; // a found row: the size of the PDF that must come back
    bool error = false;
    QString doi = DOI;
    bool service_down = false; // every service on a closed port
};

// A plain reason is an orderly "nothing here" and is compared in full, unlike the description of
// an error row.
SourceCase reason(const char* name, WorldSetup setup, std::string text, QString doi = DOI) {
    return {name, std::move(setup), std::move(text), 0, false, std::move(doi)};
}
// The text is just the start of the description, because the rest can hold the fake server's
// address, as in "HTTP error 429 from" followed by a URL.
SourceCase error(const char* name, WorldSetup setup, std::string start) {
    return {name, std::move(setup), std::move(start), 0, true};
}
SourceCase found(const char* name, WorldSetup setup, size_t size, QString doi = DOI) {
    return {name, std::move(setup), "", size, false, std::move(doi)};
}
// The expected start is empty and so matches any description. What such a row checks is that there
// is no PDF and that the reason is non-empty and at most 80 characters long.
SourceCase service_down() {
    return {"service down", nullptr, "", 0, true, DOI, true};
}

Endpoints all_down() {
    // Pacing is switched off here because these endpoints are built from scratch and do not come
    // from a FakeWorld.
    Endpoints e = Endpoints().set_pacing(false);
    // Both Europe PMC hosts are listed: the search and the article site are separate services. A
    // service left out of this list would keep its default endpoint, and a "service down" row
    // could then reach it.
    for (const char* name : {"crossref", "unpaywall", "semantic_scholar", "ncbi", "europepmc",
                             "europepmc_site", "arxiv"})
        e.set(QString::fromLatin1(name), QStringLiteral("http://127.0.0.1:1"));
    return e;
}

// An answer that is the same on every path of a service.
std::function<void(FakeWorld&)> answers(const std::string& service, Reply reply) {
    // The captures are copies because the returned setup runs later, from run_cases, when the
    // parameters of this function are gone.
    return [=](FakeWorld& w) {
        w.route(service, ".*", reply);
    };
}

// A JSON answer in which "@name/path" stands for the address of that path on that service.
std::string with_addresses(const FakeWorld& w, std::string body) {
    // For {"url":"@arxiv/files/a.pdf"} the marker is at 8, the first slash at 14 and the closing
    // quote at 26, which gives the service "arxiv" and the path "files/a.pdf". An '@' in a body
    // must therefore begin such a marker and be the start of a whole JSON string; a body with an
    // e-mail address does not fit.
    for (size_t at = body.find('@'); at != std::string::npos; at = body.find('@', at)) {
        const size_t slash = body.find('/', at);
        const size_t end = body.find('"', at);
        const std::string service = body.substr(at + 1, slash - at - 1);
        const std::string path = body.substr(slash + 1, end - slash - 1);
        const std::string url = to_std(w.url(service, path));
        body.replace(at, end - at, url);
        // Steps over the inserted address, so that the next search begins behind it and does not
        // scan the replacement again.
        at += url.size();
    }
    return body;
}

// The body is the same as that of a good PDF answer, so a source that turns it down must have gone
// by the status.
Reply status_pdf(int status, size_t size = 3000) {
    Reply r = Reply::pdf(size);
    r.status = status;
    return r;
}

// Each row gets its own world and session, so routes, recorded requests and session state do not
// carry over to the next row. The rows can be reordered or removed freely.
void run_cases(const std::vector<SourceCase>& cases, const SourceCall& call) {
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWorld world;
        if (c.setup)
            c.setup(world);
        const auto session = PaperDownloader::_session({}, {});
        const SourceResult r =
            call(c.doi, *session, c.service_down ? all_down() : world.endpoints());
        // ASSERT_TRUE returns from run_cases when the PDF is absent, which also keeps the
        // dereference below it valid; the remaining rows of that table then do not run. The EXPECT
        // checks let the loop go on.
        if (c.pdf_size) {
            const std::optional<QByteArray> pdf = test::pdf_of(r);
            ASSERT_TRUE(pdf.has_value()) << r.reason.toStdString();
            EXPECT_EQ(pdf->size(), qsizetype(c.pdf_size));
            // Success and a reason exclude each other: a result with a PDF must carry an empty
            // reason.
            EXPECT_EQ(r.reason, "");
            continue;
        }
        EXPECT_FALSE(r.has_pdf());
        if (c.error) {
            // The length limit of 80 is checked here because error descriptions can contain text
            // from outside, such as a long URL.
            EXPECT_TRUE(r.reason.startsWith(to_qstring(c.expect))) << r.reason.toStdString();
            EXPECT_LE(r.reason.size(), 80);
            EXPECT_FALSE(r.reason.isEmpty());
        } else {
            EXPECT_EQ(r.reason, to_qstring(c.expect));
        }
    }
}

// Unpaywall needs an e-mail address as an additional argument. Binding EMAIL here gives it the
// three-argument shape of SourceCall, which the other sources have already.
SourceResult unpaywall(const QString& doi, HttpSession& s, const Endpoints& e) {
    return Sources::_try_unpaywall(doi, s, EMAIL, e);
}

// Candidate files on the fake arXiv site, used as the addresses the index services name.
void candidate_files(FakeWorld& w) {
    // The sizes 2000, 2100 and 2200 tell a, b and c apart in the rows. The paths are regular
    // expressions, hence the escaped dots. "files/missing" is deliberately given no route, as rows
    // use it for an address that yields nothing.
    w.route("arxiv", "files/a\\.pdf", Reply::pdf(2000));
    w.route("arxiv", "files/b\\.pdf", Reply::pdf(2100));
    w.route("arxiv", "files/c\\.pdf", Reply::pdf(2200));
    // More than 3000 bytes with status 200, so larger than the good PDFs here: neither the status
    // nor the size gives it away as a web page.
    w.route("arxiv", "files/html", Reply::html("<html>" + std::string(3000, 'h') + "</html>"));
    w.route("arxiv", "files/forbidden\\.pdf", status_pdf(403));
}

// A world whose service answers this JSON on the given path, "@service/path" filled in.
WorldSetup says(const std::string& service, const std::string& path_regex, std::string body,
                int status = 200) {
    return [=](FakeWorld& w) {
        // The markers are filled in when the setup runs, not when the row is written, because the
        // addresses of the services come from the world, which does not exist before that.
        w.route(service, path_regex, Reply::json(with_addresses(w, body), status));
        candidate_files(w);
    };
}

} // namespace

// A 404 is a plain reason although its body is HTML, so the status is weighed before the JSON is
// parsed; 422 and 503 are errors. After that is_oa has to be the JSON value true: absent, false
// and the text "true" all count as closed.
TEST(Unpaywall, ReasonsErrorsAndCandidates) {
    auto up = [](std::string body) {
        return says("unpaywall", "v2/.*", std::move(body));
    };
    // In a location url_for_pdf goes before url, and the best location goes before the list; list
    // entries such as 7 and null are passed over. In "later location after failing ones" the HTML
    // page and the 403 fail in turn, and c.pdf with its 2200 bytes is returned. A file: address
    // ends as an unreachable link, not as the content of a local file.
    run_cases(
        {
            reason("unknown DOI", answers("unpaywall", Reply::html("<html>404</html>", 404)),
                   "DOI not in Unpaywall"),
            error("bad e-mail", answers("unpaywall", Reply::json(R"({"message":"x"})", 422)),
                  "HTTP error 422"),
            error("server error", answers("unpaywall", Reply::text("oops", 503)), "HTTP error 503"),
            error("not JSON", answers("unpaywall", Reply::html("<html>hi</html>")),
                  "answer is not valid JSON"),
            error("JSON list", answers("unpaywall", Reply::json("[]")),
                  "answer is not a JSON object"),
            service_down(),
            reason("closed", up(R"({"is_oa":false,"best_oa_location":null,"oa_locations":[]})"),
                   "not open access"),
            reason("is_oa absent", up(R"({"doi":"10.1000/xyz"})"), "not open access"),
            reason("is_oa text", up(R"({"is_oa":"true"})"), "not open access"),
            reason("open without addresses",
                   up(R"({"is_oa":true,"best_oa_location":{"url_for_pdf":null,"url":null},
                          "oa_locations":[{"url_for_pdf":null,"url":""}, 7, null]})"),
                   "no PDF URL in OA locations"),
            reason("open, best null, no list", up(R"({"is_oa":true,"best_oa_location":null})"),
                   "no PDF URL in OA locations"),
            found("best PDF address",
                  up(R"({"is_oa":true,"best_oa_location":{"url_for_pdf":"@arxiv/files/a.pdf",
                         "url":"@arxiv/files/b.pdf"}})"),
                  2000),
            found("best general address",
                  up(R"({"is_oa":true,"best_oa_location":{"url_for_pdf":null,
                         "url":"@arxiv/files/b.pdf"}})"),
                  2100),
            found("later location after failing ones",
                  up(R"({"is_oa":true,"best_oa_location":{"url_for_pdf":"@arxiv/files/html"},
                         "oa_locations":[{"url_for_pdf":"@arxiv/files/html"},
                                         {"url":"@arxiv/files/forbidden.pdf"},
                                         {"url_for_pdf":"@arxiv/files/c.pdf"}]})"),
                  2200),
            reason("nothing reachable",
                   up(R"({"is_oa":true,"best_oa_location":{"url_for_pdf":"@arxiv/files/missing"},
                          "oa_locations":[{"url_for_pdf":"@arxiv/files/html"}]})"),
                   "PDF link unreachable"),
            reason("local file address",
                   up(R"({"is_oa":true,"oa_locations":[{"url_for_pdf":"file:///etc/hostname"}]})"),
                   "PDF link unreachable"),
        },
        unpaywall);
}

// The DOI holds '#', '?', '%' and '+', each with a meaning of its own in a URL. Unless the source
// encodes them, the path would end early or be decoded to something else.
TEST(Unpaywall, AsksWithTheDoiUnchangedAndFetchesADuplicateOnce) {
    FakeWorld world;
    // The setup is called at once on this world, because the test needs the world afterwards to
    // read its requests.
    says("unpaywall", "v2/.*",
         R"({"is_oa":true,"best_oa_location":{"url_for_pdf":"@arxiv/files/missing"},
             "oa_locations":[{"url_for_pdf":"@arxiv/files/missing"},{"url":"@arxiv/files/missing"}]})")(
        world);
    const auto session = PaperDownloader::_session({}, {});
    const SourceResult r = Sources::_try_unpaywall("10.1000/a#b?c%d+e", *session,
                                                   "me+papers@uni.org", world.endpoints());
    EXPECT_EQ(r.reason, "PDF link unreachable");
    // The address is named three times, once as the best location and twice in the list, under
    // url_for_pdf and under url. One request shows that duplicates are dropped across both
    // members.
    EXPECT_EQ(world.requests("arxiv", "files/missing").size(), 1u);
    const auto ask = world.requests("unpaywall", "v2/.*");
    ASSERT_EQ(ask.size(), 1u);
    // The recorded path is the decoded one, so equality with the original DOI shows that the
    // encoding lost nothing.
    EXPECT_EQ(ask[0].path, "/unpaywall/v2/10.1000/a#b?c%d+e");
    // The plus sign has to travel as %2B, since a bare '+' in a query is commonly read as a space
    // and would change the address. The '@' may stay as it is.
    EXPECT_EQ(ask[0].raw_query, "email=me%2Bpapers@uni.org");
    EXPECT_EQ(ask[0].param("email"), "me+papers@uni.org");
}

// The 404 means the paper is unknown, while the 429 is an error. A null, absent or empty address
// gives the same reason. The status text beside the address has no say: a "GREEN" address that
// serves HTML fails, and a "CLOSED" one that serves a PDF is accepted.
TEST(SemanticScholar, ReasonsErrorsAndTheAddress) {
    auto s2 = [](std::string body) {
        return says("semantic_scholar", "graph/.*", std::move(body));
    };
    run_cases(
        {
            reason("unknown DOI",
                   answers("semantic_scholar",
                           Reply::json(R"({"error":"Paper with id DOI:x not found"})", 404)),
                   "not indexed"),
            error("rate limited",
                  answers("semantic_scholar",
                          Reply::json(R"({"message":"Too Many Requests","code":"429"})", 429)),
                  "HTTP error 429"),
            error("not JSON", answers("semantic_scholar", Reply::text("<html>")),
                  "answer is not valid JSON"),
            service_down(),
            reason("null", s2(R"({"paperId":"p","openAccessPdf":null})"), "no open-access PDF"),
            reason("absent", s2(R"({"paperId":"p"})"), "no open-access PDF"),
            reason("empty address",
                   s2(R"({"paperId":"p","openAccessPdf":{"url":"","status":null}})"),
                   "no open-access PDF"),
            reason(
                "address unreachable",
                s2(R"({"paperId":"p","openAccessPdf":{"url":"@arxiv/files/html","status":"GREEN"}})"),
                "PDF link unreachable"),
            found(
                "PDF, even when marked closed",
                s2(R"({"paperId":"p","openAccessPdf":{"url":"@arxiv/files/b.pdf","status":"CLOSED"}})"),
                2100),
        },
        &Sources::_try_semantic_scholar);

    FakeWorld world;
    world.route("semantic_scholar", ".*", Reply::json(R"({"message":"slow down"})", 429));
    const auto session = PaperDownloader::_session({}, {});
    // The DOI is 108 characters long, so the message with the URL in it is sure to pass the limit
    // of 80 and has to be shortened.
    const QString long_doi = "10.1000/" + QString(100, 'q');
    const SourceResult r = Sources::_try_semantic_scholar(long_doi, *session, world.endpoints());
    const auto ask = world.requests("semantic_scholar");
    // One recorded request means that the 429 was not followed by a second try.
    ASSERT_EQ(ask.size(), 1u);
    EXPECT_EQ(ask[0].path, "/semantic_scholar/graph/v1/paper/DOI:" + to_std(long_doi));
    EXPECT_EQ(ask[0].raw_query, "fields=openAccessPdf");
    // The expected text is built in full and shortened with cut, so this pins the wording and the
    // limit without spelling out where the text breaks off.
    EXPECT_EQ(r.reason,
              cut("HTTP error 429 from " + world.url("semantic_scholar", "graph/v1/paper/DOI:") +
                      long_doi + "?fields=openAccessPdf",
                  80));
}

// The source works in two steps: the identifier converter turns the DOI into a pmcid, then the
// article PDF at NCBI is tried, then the render at Europe PMC. A 404 from the converter is an
// error here, unlike in the two tests above, and an unknown paper shows as an empty or absent
// record list or a record without a pmcid.
TEST(PubMedCentral, ReasonsErrorsAndTheTwoCandidates) {
    // Installs the converter's answer first and then the optional extra routes, which is where a
    // row puts the PDF candidates.
    auto idconv = [](std::string body, WorldSetup more = {}) {
        return [=](FakeWorld& w) {
            says("ncbi", "pmc/utils/idconv/v1\\.0/", body)(w);
            if (more)
                more(w);
        };
    };
    const std::string found_record =
        R"({"status":"ok","records":[{"pmcid":"PMC1234567","pmid":"1"}]})";
    // The byte E9 is "é" in Latin-1 but is not valid UTF-8 when a quote follows it, so parsing
    // succeeds only if the source converts the body by its declared charset. The escape is
    // followed by a backslash, which ends it; a hex digit there would be taken into the escape.
    Reply latin1 =
        Reply::json("{\"status\":\"ok\",\"records\":[{\"pmcid\":\"PMC7\",\"note\":\"caf\xe9\"}]}");
    // Replaces the content type after Reply::json has built the answer, as the charset declaration
    // is the point of this row.
    latin1.content_type = "application/json; charset=ISO-8859-1";
    run_cases(
        {
            error("server error", answers("ncbi", Reply::text("down", 500)), "HTTP error 500"),
            error("404 with a message",
                  answers("ncbi", Reply::json(R"({"message":"bad%20id"})", 404)), "HTTP error 404"),
            error("not JSON", answers("ncbi", Reply::html("<html>")), "answer is not valid JSON"),
            service_down(),
            reason("no records", idconv(R"({"status":"ok","records":[]})"), "not in PubMed"),
            reason("records absent", idconv(R"({"status":"error"})"), "not in PubMed"),
            reason("record without pmcid",
                   idconv(R"({"status":"ok","records":[{"doi":"10.1000/xyz","status":"error",
                              "errmsg":"Identifier not found in PMC"}]})"),
                   "no PMC record"),
            reason("empty pmcid", idconv(R"({"records":[{"pmcid":""}]})"), "no PMC record"),
            found("NCBI article PDF",
                  idconv(found_record,
                         [](FakeWorld& w) {
                             w.route("ncbi", "pmc/articles/PMC1234567/pdf/", Reply::pdf(2300));
                         }),
                  2300),
            found("Europe PMC render after a captcha page",
                  idconv(found_record,
                         [](FakeWorld& w) {
                             // The page comes with status 200, so the first candidate has to be
                             // rejected by its content before the second one is tried.
                             w.route("ncbi", "pmc/articles/.*",
                                     Reply::html("<html>reCAPTCHA</html>"));
                             w.route("europepmc_site", "articles/PMC1234567/pdf/render",
                                     Reply::pdf(2400));
                         }),
                  2400),
            reason("neither reachable", idconv(found_record),
                   "PMC1234567 found but PDF unreachable"),
            found(
                "declared Latin-1",
                [latin1](FakeWorld& w) {
                    // The prepared reply is routed directly, because says would build a new one
                    // and lose the changed content type.
                    w.route("ncbi", "pmc/utils/.*", latin1);
                    w.route("ncbi", "pmc/articles/PMC7/pdf/", Reply::pdf(2500));
                },
                2500),
        },
        &Sources::_try_pmc);

    // No routes are needed, since just the outgoing request is examined and the result is dropped.
    // The single request to NCBI also shows that no article is asked for when the converter gives
    // no record.
    FakeWorld world;
    const auto session = PaperDownloader::_session({}, {});
    Sources::_try_pmc(DOI, *session, world.endpoints());
    const auto ask = world.requests("ncbi");
    ASSERT_EQ(ask.size(), 1u);
    EXPECT_EQ(ask[0].path, "/ncbi/pmc/utils/idconv/v1.0/");
    EXPECT_EQ(ask[0].raw_query,
              "ids=10.1000/xyz&format=json&tool=quillor&email=idconv@vellumark.app");
}

// This source reports a status such as 500, 404 or even 204 as a plain reason, "HTTP 500", where
// the others above treat a 500-class answer as an error. For each result it tries the render of
// the pmcid and then the full-text entries, before it moves on to the next result.
TEST(EuropePmc, ReasonsErrorsAndResultOrder) {
    auto search = [](std::string body, WorldSetup more = {}) {
        return [=](FakeWorld& w) {
            says("europepmc", "europepmc/webservices/rest/search", body)(w);
            if (more)
                more(w);
        };
    };
    // Answers the render address of one pmcid with a chosen reply, so a row can make the render
    // succeed or fail.
    auto render = [](const char* pmcid, Reply reply) {
        return [=](FakeWorld& w) {
            w.route("europepmc_site", std::string("articles/") + pmcid + "/pdf/render", reply);
        };
    };
    // The style has to be exactly "pdf": "html" and "PDF" are skipped although their address would
    // deliver a.pdf. In "second result" the first hit offers nothing and the 2000 bytes come from
    // the second. An entry of style "pdf" without an address is an error that names the absent
    // member, not a skipped entry.
    run_cases(
        {
            reason("server error", answers("europepmc", Reply::text("busy", 500)), "HTTP 500"),
            reason("not found", answers("europepmc", Reply::text("no", 404)), "HTTP 404"),
            reason("redirect not followed to a page", answers("europepmc", Reply::text("", 204)),
                   "HTTP 204"),
            error("not JSON", answers("europepmc", Reply::html("<html>")),
                  "answer is not valid JSON"),
            service_down(),
            reason("only a version", search(R"({"version":"6.9"})"), "not indexed"),
            reason("no hits", search(R"({"hitCount":0,"resultList":{"result":[]}})"),
                   "not indexed"),
            found("render of the pmcid",
                  search(R"({"resultList":{"result":[{"id":"1","pmcid":"PMC42"}]}})",
                         render("PMC42", Reply::pdf(2600))),
                  2600),
            found("full-text entry of style pdf",
                  search(R"({"resultList":{"result":[{"id":"1","fullTextUrlList":{"fullTextUrl":[
                             {"documentStyle":"html","url":"@arxiv/files/a.pdf"},
                             {"documentStyle":"pdf","url":"@arxiv/files/b.pdf"}]}}]}})"),
                  2100),
            found(
                "entry after a failing render",
                search(
                    R"({"resultList":{"result":[{"pmcid":"PMC42","fullTextUrlList":{"fullTextUrl":[
                             {"documentStyle":"pdf","url":"@arxiv/files/c.pdf"}]}}]}})",
                    render("PMC42", status_pdf(500))),
                2200),
            found("second result", search(R"({"resultList":{"result":[{"id":"1"},
                             {"id":"2","fullTextUrlList":{"fullTextUrl":[
                                 {"documentStyle":"pdf","url":"@arxiv/files/a.pdf"}]}}]}})"),
                  2000),
            reason("only other styles",
                   search(R"({"resultList":{"result":[{"fullTextUrlList":{"fullTextUrl":[
                              {"documentStyle":"html","url":"@arxiv/files/a.pdf"},
                              {"documentStyle":"PDF","url":"@arxiv/files/a.pdf"},
                              {"documentStyle":"pdf","url":"@arxiv/files/html"}]}}]}})"),
                   "no PDF in results"),
            error("pdf entry without address",
                  search(R"({"resultList":{"result":[{"fullTextUrlList":{"fullTextUrl":[
                             {"documentStyle":"pdf"}]}}]}})"),
                  "answer lacks the text member 'url'"),
        },
        &Sources::_try_europepmc);

    FakeWorld world;
    const auto session = PaperDownloader::_session({}, {});
    Sources::_try_europepmc(DOI, *session, world.endpoints());
    const auto ask = world.requests("europepmc");
    ASSERT_EQ(ask.size(), 1u);
    EXPECT_EQ(ask[0].path, "/europepmc/europepmc/webservices/rest/search");
    // The DOI is sent as a quoted phrase, with the quotes as %22 while the colon and the slash
    // stay bare.
    EXPECT_EQ(ask[0].raw_query, "query=DOI:%2210.1000/xyz%22&format=json&resultType=core");
    EXPECT_EQ(ask[0].param("query"), R"(DOI:"10.1000/xyz")");
}

// Europe PMC's search as the service runs it, each hit a PMC article whose render is a PDF of
// the hit's own size: another paper's PDF is told apart from the requested one by its size.
void europepmc_search(FakeWorld& w, const FakeSearchIndex& index) {
    // The index is captured by copy, since the caller passes a temporary that is gone by the time
    // a request arrives. The answer is computed from the query actually sent, so the wording of
    // the query decides which papers come back.
    w.route(
        "europepmc", "europepmc/webservices/rest/search", [index](const test::RecordedRequest& r) {
            const std::vector<IndexedPaper> hits = index.search(r.param("query"), false).value();
            // Made an array explicitly, so a search without hits answers with an empty list and
            // not with null.
            Json results = Json::array();
            for (const IndexedPaper& hit : hits)
                results.push_back({{"id", hit.id},
                                   {"source", "PMC"},
                                   {"pmcid", hit.id},
                                   {"doi", hit.doi},
                                   {"isOpenAccess", "Y"}});
            return Reply::json(Json{{"version", "6.9"},
                                    {"hitCount", results.size()},
                                    {"resultList", {{"result", results}}}}
                                   .dump());
        });
    w.route("europepmc_site", "articles/PMC([0-9]+)/pdf/render",
            [](const test::RecordedRequest& r) {
                // For "articles/PMC2222/pdf/render" the number is read from behind "PMC" up to the
                // next slash, giving a PDF of 2222 bytes. The service name at the front of the
                // path is in lower case, so the search does not stop there.
                return Reply::pdf(std::stoul(r.path.substr(r.path.find("PMC") + 3)));
            });
}

// A source that took the top hit would return the wrong paper here, so it has to compare the DOI
// of each hit with the one asked for. When none agrees, the result is "not indexed" and not the
// nearest match.
TEST(EuropePmc, TheRequestedPaperOrNoneWhenTheSearchRanksOthersFirst) {
    // Sharing the word 10.1000, and the DOI's phrase followed by one more word: both match the
    // requested DOI's words and are far more cited.
    const IndexedPaper other{"10.1000/abc", "xyz and more", 900, "PMC3001"};
    const IndexedPaper supplement{"10.1000/xyz/suppl", "Supplement", 500, "PMC3002"};
    // The index has this DOI in capitals while the test asks for "10.1000/xyz", so the comparison
    // must disregard letter case.
    const IndexedPaper requested{"10.1000/XYZ", "The paper", 3, "PMC2222"};
    // The quote would end the quoted phrase in the query and the backslash would act as an escape,
    // so both must be escaped for the search to find this paper.
    const IndexedPaper quoted{"10.1000/a\"b\\c", "Odd DOI", 1, "PMC2444"};
    struct Case {
        const char* name;
        std::vector<IndexedPaper> papers;
        QString doi;
        size_t pdf_size; // 0: no PDF
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"requested among more cited matches", {other, supplement, requested}, DOI, 2222, ""},
        {"only other papers match", {other, supplement}, DOI, 0, "not indexed"},
        {"quote and backslash inside the DOI", {other, quoted}, R"(10.1000/a"b\c)", 2444, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWorld world;
        europepmc_search(world, FakeSearchIndex(c.papers));
        const auto session = PaperDownloader::_session({}, {});
        const SourceResult r = Sources::_try_europepmc(c.doi, *session, world.endpoints());
        const std::optional<QByteArray> pdf = test::pdf_of(r);
        // An absent PDF counts as size 0, which lets one comparison cover both kinds of case.
        EXPECT_EQ(pdf ? size_t(pdf->size()) : 0u, c.pdf_size);
        EXPECT_EQ(r.reason, c.reason);
        // The identifiers of the two unwanted papers begin with PMC300 and those of the wanted
        // ones do not. This catches a source that fetches a wrong PDF and then discards it, which
        // the result alone would not show.
        EXPECT_TRUE(world.requests("europepmc_site", "articles/PMC300.*").empty())
            << "another paper's PDF was fetched";
    }
}

TEST(Arxiv, IdentifierFromTheDoiOrCrossrefAndTheTwoCandidates) {
    // The identifier goes into a regular expression, so callers escape its dot. A wrongly
    // extracted identifier, for instance one with its version still attached, asks for another
    // path and the row fails.
    auto pdf_of = [](const std::string& id, size_t size = 2700) {
        return [=](FakeWorld& w) {
            w.route("arxiv", "pdf/" + id, Reply::pdf(size));
        };
    };
    // Wraps the given message in the envelope Crossref uses, so that the rows contain just the
    // part that matters.
    auto crossref = [](std::string message, WorldSetup more = {}) {
        return [=](FakeWorld& w) {
            w.route("crossref", "works/.*",
                    Reply::json(R"({"status":"ok","message":)" + message + "}"));
            if (more)
                more(w);
        };
    };
    // An identifier in the DOI itself wins; otherwise Crossref's links are read, and then its
    // preprint relations. "link before preprint relation" routes just the PDF of the link, with
    // 2800 bytes. A Crossref answer of 500 counts as no preprint even though its body holds a
    // usable link, while a 200 that is not JSON is an error. Versions are dropped, but the letter
    // case of an old-style identifier is kept, as in COND-MAT/0211034.
    run_cases(
        {
            found("arXiv DOI", pdf_of("2301\\.01234"), 2700, "10.48550/arXiv.2301.01234"),
            found("any letter case, version dropped", pdf_of("2301\\.01234"), 2700,
                  "10.9999/ARXIV:2301.01234v2"),
            found("five digits", pdf_of("2301\\.12345"), 2700, "10.48550/arxiv.2301.12345"),
            reason("crossref 404", answers("crossref", Reply::text("Resource not found.", 404)),
                   "no arXiv preprint found"),
            reason("crossref 500 is no identifier",
                   answers("crossref", Reply::json(R"({"message":{"link":[
                       {"URL":"https://arxiv.org/abs/2105.01234"}]}})",
                                                   500)),
                   "no arXiv preprint found"),
            reason("no links", crossref(R"({"title":["x"]})"), "no arXiv preprint found"),
            reason("links elsewhere", crossref(R"({"link":[{"URL":"https://pub.example/x.pdf"}],
                                "relation":{"has-preprint":[{"id-type":"doi","id":"10.1101/1"}]}})"),
                   "no arXiv preprint found"),
            found("abs link",
                  crossref(R"({"link":[{"URL":"https://pub.example/x"},
                                                   {"URL":"http://ARXIV.org/abs/2105.01234v1"}]})",
                           pdf_of("2105\\.01234")),
                  2700),
            found("pdf link ending in .pdf",
                  crossref(R"({"link":[{"URL":"https://arxiv.org/pdf/2105.01234.pdf"}]})",
                           pdf_of("2105\\.01234")),
                  2700),
            found("link before preprint relation",
                  crossref(R"({"link":[{"URL":"https://arxiv.org/abs/2105.01234"}],
                               "relation":{"has-preprint":[{"id":"https://arxiv.org/abs/2201.00001"}]}})",
                           pdf_of("2105\\.01234", 2800)),
                  2800),
            found("preprint relation",
                  crossref(R"({"relation":{"has-preprint":[{"id-type":"doi","id":"10.1101/1"},
                               {"id-type":"uri","id":"https://arxiv.org/abs/2201.00001"}]}})",
                           pdf_of("2201\\.00001")),
                  2700),
            found("preprint named by its arXiv DOI, as Crossref names it",
                  crossref(R"({"relation":{"has-preprint":[{"id-type":"doi",
                               "id":"10.48550/arXiv.2302.05555","asserted-by":"subject"}]}})",
                           pdf_of("2302\\.05555")),
                  2700),
            found("old-style identifier in the DOI", pdf_of("hep-th/9901001"), 2700,
                  "10.48550/arXiv.hep-th/9901001"),
            found("old-style identifier in a link",
                  crossref(R"({"link":[{"URL":"https://arxiv.org/abs/math.AG/0101001v2"}]})",
                           pdf_of("math\\.AG/0101001")),
                  2700),
            found("old-style preprint DOI",
                  crossref(R"({"relation":{"has-preprint":[{"id-type":"doi",
                               "id":"10.48550/ARXIV.COND-MAT/0211034"}]}})",
                           pdf_of("COND-MAT/0211034")),
                  2700),
            reason("old-style identifier unreachable", nullptr,
                   "arXiv:hep-th/9901001 PDF unreachable", "10.48550/arXiv.hep-th/9901001"),
            found(
                "second candidate",
                [](FakeWorld& w) {
                    // The plain address fails and the one ending in ".pdf" answers with 2900
                    // bytes, which fixes both the existence and the order of the two candidates.
                    w.route("arxiv", "pdf/2301\\.01234", Reply::text("gone", 404));
                    w.route("arxiv", "pdf/2301\\.01234\\.pdf", Reply::pdf(2900));
                },
                2900, "10.48550/arXiv.2301.01234"),
            reason("neither candidate", answers("arxiv", Reply::html("<html>")),
                   "arXiv:2301.01234 PDF unreachable", "10.48550/arXiv.2301.01234"),
            error("crossref answer not JSON", answers("crossref", Reply::html("<html>")),
                  "answer is not valid JSON"),
            service_down(),
        },
        &Sources::_try_arxiv);

    FakeWorld world;
    const auto session = PaperDownloader::_session({}, {});
    Sources::_try_arxiv("10.48550/arXiv.2301.01234", *session, world.endpoints());
    // Has to come before the second call, which uses the same world and does ask Crossref.
    EXPECT_TRUE(world.requests("crossref").empty());
    Sources::_try_arxiv(DOI, *session, world.endpoints());
    const auto ask = world.requests("crossref");
    ASSERT_EQ(ask.size(), 1u);
    EXPECT_EQ(ask[0].path, "/crossref/works/10.1000/xyz");
    EXPECT_EQ(ask[0].raw_query, "");
}

// Whatever a service sends, a source ends with a reason and never throws.
TEST(IndexSources, HostileAnswersEndInAReason) {
    // Shapes meant for different services share one list, as each body is sent to each source.
    // They cover deep nesting, wrong types at each level and null entries. The garbage text states
    // its length of 12 because it begins with a zero byte, at which the plain constructor would
    // stop. The pmcid of 332 characters is far beyond the limit of 80, so a reason that names it
    // must be shortened.
    const std::vector<std::string> bodies = {
        std::string(100000, '[') + std::string(100000, ']'),
        std::string("\x00\xff\xfe garbage", 12),
        "null",
        "\"text\"",
        R"({"is_oa":true,"best_oa_location":"x","oa_locations":{"a":1}})",
        R"({"is_oa":true,"oa_locations":[[],{"url_for_pdf":5},{"url":{"x":1}}]})",
        R"({"openAccessPdf":{"url":["x"]}})",
        R"({"records":{"pmcid":"PMC1"}})",
        R"({"records":[null,{"pmcid":"PMC1"}]})",
        R"({"resultList":{"result":[1,"x",null,{"pmcid":7,"fullTextUrlList":[]}]}})",
        R"({"resultList":{"result":[{"fullTextUrlList":{"fullTextUrl":[{"documentStyle":"pdf","url":3}]}}]}})",
        R"({"message":{"link":"x","relation":{"has-preprint":[1,{"id":null}]}}})",
        R"({"message":[]})",
        // A number beyond a double, and nesting that copying the list would recurse through.
        R"({"is_oa":true,"message":{"volume":1e999},"records":[{"pmcid":1e999}]})",
        R"({"is_oa":true,"oa_locations":)" + std::string(1000000, '[') + std::string(1000000, ']') +
            "}",
        // Identifiers of any length reach the reasons that name them.
        R"({"records":[{"pmcid":"PMC)" + std::string(329, '7') + R"("}]})",
        R"({"message":{"link":[{"URL":"https://arxiv.org/abs/1)" + std::string(300, '1') +
            R"("}]}})",
    };
    const std::vector<std::pair<const char*, SourceCall>> sources = {
        {"Unpaywall", unpaywall},
        {"Semantic Scholar", &Sources::_try_semantic_scholar},
        {"PubMed Central", &Sources::_try_pmc},
        {"Europe PMC", &Sources::_try_europepmc},
        {"arXiv", &Sources::_try_arxiv},
    };
    for (const std::string& body : bodies) {
        FakeWorld world;
        // The route is set on the server itself and matches any path, so the follow-up requests
        // for a PDF get the same body and no source can end with a PDF.
        world.server.route(".*", Reply::json(body));
        const auto session = PaperDownloader::_session({}, {});
        for (const auto& [name, call] : sources) {
            // Declared outside the macro, because the assignment runs in a block of its own and
            // the result is needed after it.
            SourceResult r;
            ASSERT_NO_THROW(r = call(DOI, *session, world.endpoints())) << name;
            EXPECT_FALSE(r.has_pdf()) << name;
            // Prints the first 40 characters of the body, as the largest ones here exceed two
            // million.
            EXPECT_FALSE(r.reason.isEmpty()) << name << " " << body.substr(0, 40);
            EXPECT_LE(r.reason.size(), 80) << name;
        }
    }
}
