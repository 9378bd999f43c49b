// One Crossref work record per DOI: the title lookup, the arXiv step and the CrossRef step read
// the same answer, kept only with the members they use. Counted where it matters, in the fake
// services' log of requests.
#include "engine/crossref_record.h"
#include "engine/download_worker.h"
#include "engine/paper_downloader.h"
#include "net/service_session.h"
#include "net/session.h"
#include "support/fake_world.h"
#include "support/temp_settings.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace vellumark;
using vellumark::test::FakeWorld;
using vellumark::test::RecordedRequest;
using vellumark::test::Reply;
using vellumark::test::TempWorkspace;

namespace {

// These names are also the first path segment of the requests the fake logs, which is how the
// counting test sorts them by service.
const char* const SERVICES[] = {
    "crossref", "unpaywall", "semantic_scholar", "ncbi",         "europepmc",
    "arxiv",    "core",      "oa_works",         "doi_resolver", "doaj"};

// extra is put inside the message object after its last member, so it has to be empty or start
// with a comma.
std::string work_record(const std::string& doi, const std::string& extra = {}) {
    return R"({"status":"ok","message-type":"work","message-version":"1.0.0","message":{"DOI":")" +
           doi + R"(","title":["Paper )" + doi +
           R"("],"type":"journal-article","reference-count":0,"abstract":"<jats:p>Long.</jats:p>")" +
           extra + "}}";
}

// Every service answers "nothing" the way the real ones do, and Crossref knows each paper; one
// paper's record names its arXiv preprint by its DataCite DOI, and arXiv serves it.
void add_world_of_nothing(FakeWorld& world) {
    // The title found differs from the one asked for only in the capital C of "Cold", and it still
    // has to be accepted as the match. Other titles find nothing.
    world.route("crossref", "works", [](const RecordedRequest& r) {
        if (r.param("query.title") != "Cells in the cold")
            return Reply::json(R"({"status":"ok","message":{"items":[]}})");
        return Reply::json(R"({"status":"ok","message-type":"work-list","message":{"items":[)"
                           R"({"DOI":"10.5555/titled","title":["Cells in the Cold"],)"
                           R"("score":46.9}]}})");
    });
    world.route("crossref", "works/(.+)", [](const RecordedRequest& r) {
        // Cuts off the prefix, so "/crossref/works/10.5555/none-a" gives "10.5555/none-a"; the
        // slash inside the DOI stays because the rest of the path is taken whole.
        const std::string doi = r.path.substr(std::string("/crossref/works/").size());
        if (doi == "10.5555/preprinted")
            return Reply::json(
                work_record(doi, R"(,"relation":{"has-preprint":[{"id-type":"doi",)"
                                 R"("id":"10.48550/arXiv.2302.05555","asserted-by":"subject"}]})"));
        return Reply::json(work_record(doi));
    });
    world.route("unpaywall", "v2/.*", Reply::html("<html><body>Not found</body></html>", 404));
    world.route("semantic_scholar", "graph/v1/paper/.*",
                Reply::json(R"({"paperId":"649def34f8be52c8b662","openAccessPdf":{"url":"",)"
                            R"("status":null,"license":null,"disclaimer":"Notice: ..."}})"));
    world.route("ncbi", "pmc/utils/idconv/v1.0/", [](const RecordedRequest& r) {
        return Reply::json(R"({"status":"ok","responseDate":"2026-01-05 10:00:00","request":"x",)"
                           R"("records":[{"doi":")" +
                           r.param("ids") +
                           R"(","status":"error","errmsg":"Identifier not found in PMC"}]})");
    });
    world.route("europepmc", "europepmc/webservices/rest/search",
                Reply::json(R"({"version":"6.9","hitCount":0,"resultList":{"result":[]}})"));
    // A request to the ".pdf" address would be logged besides the one it redirects to, so the
    // count of one for arXiv below holds only if the bare address is asked at once.
    world.route("arxiv", "pdf/2302\\.05555\\.pdf", Reply::redirect("/arxiv/pdf/2302.05555", 301));
    world.route("arxiv", "pdf/2302\\.05555", Reply::pdf(4096));
    world.route("core", "v3/search/works",
                Reply::json(R"({"totalHits":0,"limit":5,"offset":0,"results":[]})"));
    world.route("oa_works", "find", [](const RecordedRequest& r) {
        return Reply::json(R"({"metadata":{"doi":")" + r.param("id") + R"("}})");
    });
    world.route("doi_resolver", ".*", Reply::html("<html>DOI Not Found</html>", 404));
    world.route("doaj", "api/search/articles/.*",
                Reply::json(R"({"total":0,"page":1,"pageSize":1,"results":[]})"));
}

// The DOI a request was about: named in its path or query, or, for arXiv, by the preprint's id.
std::string doi_of(const RecordedRequest& r, const std::vector<std::string>& dois) {
    // Needs a case of its own because an arXiv path such as "/arxiv/pdf/2302.05555" holds none of
    // the DOIs in the list.
    if (r.path.find("2302.05555") != std::string::npos)
        return "10.5555/preprinted";
    // Path and parameter values are joined with spaces, so that two neighbours cannot form a DOI
    // by chance. The first DOI found in the text wins, which is enough here because none of the
    // DOIs used is part of another.
    std::string text = r.path;
    for (const auto& [key, value] : r.params)
        text += " " + value;
    for (const std::string& doi : dois)
        if (text.find(doi) != std::string::npos)
            return doi;
    return "(search)";
}

TEST(CrossrefRecord, EachServiceIsAskedOncePerDoi) {
    FakeWorld world;
    add_world_of_nothing(world);
    const std::vector<std::string> dois = {"10.5555/none-a", "10.5555/none-b", "10.5555/titled",
                                           "10.5555/preprinted"};
    TempWorkspace ws;
    // One of the four entries is a title, so the worker has to look up its DOI before the sources
    // can be tried for it.
    DownloadWorker worker(
        {"10.5555/none-a", "10.5555/none-b", "Cells in the cold", "10.5555/preprinted"},
        {.out_dir = ws.out_dir(),
         .email = QStringLiteral("me@lab.org"),
         .endpoints = world.endpoints(),
         .source_pause = {}});
    // run is called directly, and the log is read once it has returned, so the counts cover the
    // whole job.
    worker.run();

    std::map<std::string, std::map<std::string, int>> asked; // DOI -> service -> requests
    for (const RecordedRequest& r : world.server.requests()) {
        // The service is the segment between the first two slashes: in "/crossref/works" the
        // second slash is at 9, so 8 characters are taken from position 1.
        const std::string service = r.path.substr(1, r.path.find('/', 1) - 1);
        ++asked[doi_of(r, dois)][service];
    }
    // The search names no DOI, so it is counted apart and does not raise Crossref's count for the
    // paper it finds.
    EXPECT_EQ(asked["(search)"], (std::map<std::string, int>{{"crossref", 1}}))
        << "one title search";
    // Without arXiv this leaves nine services with one request each. Crossref's single request is
    // the one to watch, as a step that fetched the record for itself would raise it to two.
    std::map<std::string, int> every_source;
    for (const char* service : SERVICES)
        if (std::string(service) != "arxiv") // no preprint named
            every_source[service] = 1;
    for (const char* doi : {"10.5555/none-a", "10.5555/none-b", "10.5555/titled"})
        EXPECT_EQ(asked[doi], every_source) << doi;
    // Found at arXiv, at the bare address that its ".pdf" one moves to: the chain ends there.
    EXPECT_EQ(asked["10.5555/preprinted"], (std::map<std::string, int>{{"arxiv", 1},
                                                                       {"crossref", 1},
                                                                       {"europepmc", 1},
                                                                       {"ncbi", 1},
                                                                       {"semantic_scholar", 1},
                                                                       {"unpaywall", 1}}));
}

// The reduced record is compared as text, so the order of members and the lack of spaces count
// too. Only the first title is kept, a mistyped "title" or "link" becomes an empty list instead of
// vanishing, and a missing member is not added. JSON that is no object gives "null", while a body
// that is no JSON gives an empty text.
TEST(CrossrefRecord, TheRecordKeepsOnlyWhatItsReadersUse) {
    const struct {
        const char* name;
        const char* body;
        const char* kept;
    } cases[] = {
        {"a full record",
         R"({"status":"ok","message-type":"work","message":{"title":["T","Sub"],"abstract":"A",)"
         R"("publisher":"P","issued":{"date-parts":[[2019,5]]},"published-print":{"date-parts":)"
         R"([[2018]],"date-time":"x"},"author":[{"family":"F"}],)"
         R"("reference":[{"key":"r1"}],"link":[{"URL":"https://x/pdf","content-type":)"
         R"("application/pdf","content-version":"vor","intended-application":"text-mining"}],)"
         R"("relation":{"has-preprint":[{"id-type":"doi","id":"10.48550/arXiv.1","asserted-by":)"
         R"("subject"}],"is-review-of":[{"id":"x"}]}}})",
         R"({"status":"ok","message":{"title":["T"],"publisher":"P","issued":{"date-parts":)"
         R"([[2019,5]]},"published-print":{"date-parts":[[2018]]},"link":[{"URL":"https://x/pdf",)"
         R"("content-type":"application/pdf"}],"relation":{"has-preprint":[{"id":)"
         R"("10.48550/arXiv.1"}]}}})"},
        {"missing keys stay missing", R"({"status":"ok","message":{"DOI":"10.1/x"}})",
         R"({"status":"ok","message":{}})"},
        {"mistyped members keep their kind", R"({"message":{"title":"Plain","link":{"URL":"u"}}})",
         R"({"message":{"title":[],"link":[]}})"},
        {"a message that is no object", R"({"status":"ok","message":[1]})",
         R"({"status":"ok","message":[1]})"},
        {"JSON of another kind", R"([{"title":["T"]}])", "null"},
        {"no JSON", "<html>busy</html>", ""},
    };
    for (const auto& c : cases) {
        HttpResponse answer;
        answer.status = 200;
        answer.body = c.body;
        EXPECT_EQ(reduced_work_record(answer).toStdString(), c.kept) << c.name;
    }
}

TEST(CrossrefRecord, TheRecordIsAskedOnceAndAFailureIsNotAskedAgain) {
    FakeWorld world;
    world.route("crossref", "works/10\\.5555/a", Reply::json(work_record("10.5555/a")));
    world.route("crossref", "works/10\\.5555/b", Reply::json(work_record("10.5555/b")));
    const Endpoints endpoints = world.endpoints().set_contact("me@lab.org");
    // session works through inner, so inner is declared first and, as locals are destroyed in
    // reverse order, goes last.
    ServiceSession inner(std::make_unique<Session>(), endpoints);
    CrossrefRecordSession session(inner, endpoints, QStringLiteral("10.5555/a"));
    const QString record = endpoints.url("crossref", "works/10.5555/a");
    // The "mailto" query does not make it another record: all three calls succeed, yet the
    // service's log shows a single request.
    for (const QString& url : {record, record + "?mailto=me@lab.org", record})
        EXPECT_EQ(session.get(url).status, 200) << url.toStdString();
    EXPECT_EQ(world.requests("crossref", "works/10\\.5555/a").size(), 1u);
    const QString other = endpoints.url("crossref", "works/10.5555/b");
    // The session keeps only the record of the DOI it was made for, so both of these calls reach
    // the service.
    session.get(other);
    session.get(other);
    EXPECT_EQ(world.requests("crossref", "works/10\\.5555/b").size(), 2u)
        << "another DOI's record passes through";

    // No server is set up on this port, so the connection is expected to fail, which gives a
    // NetworkError without a fake that has to misbehave.
    const Endpoints down = Endpoints().set_pacing(false).set("crossref", "http://127.0.0.1:1");
    ServiceSession dead(std::make_unique<Session>(), down);
    CrossrefRecordSession failing(dead, down, QStringLiteral("10.5555/a"));
    // A kept failure has to come back as the same kind of exception, not as an empty answer that a
    // source could take for a missing record.
    EXPECT_THROW(failing.get(down.url("crossref", "works/10.5555/a")), NetworkError);
    EXPECT_THROW(failing.get(down.url("crossref", "works/10.5555/a")), NetworkError)
        << "the same failure, not a second attempt";
}

// A plug-in may read any member of the record: it gets Crossref's whole answer.
TEST(CrossrefRecord, APlugInSourceGetsTheWholeRecord) {
    FakeWorld world;
    world.route("crossref", "works/.*", Reply::json(work_record("10.5555/p")));
    // The source below writes to this through a reference, so it is declared before the downloader
    // and still exists after the download.
    QByteArray seen;
    // The source asks for the record through the session it is given and then reports a failure,
    // as only the body it saw matters here.
    const SourceEntry plugin{QStringLiteral("Reader"), [&](const QString& doi, HttpSession& s) {
                                 seen =
                                     s.get(world.endpoints().url("crossref", "works/" + doi)).body;
                                 return SourceResult::fail(QStringLiteral("nothing"));
                             }};
    TempWorkspace ws;
    PaperDownloader downloader(ws.out_dir(), QStringLiteral("me@lab.org"), {}, {}, {}, {plugin},
                               world.endpoints(), {});
    downloader.download(QStringLiteral("10.5555/p"));
    // The abstract is one of the members reduced_work_record drops, so finding it shows that the
    // plug-in did not get the reduced form.
    EXPECT_TRUE(seen.contains("<jats:p>Long.</jats:p>")) << seen.toStdString();
}

} // namespace
