/*
 * Runs downloads against fake servers to check the limits on what a service's answer may cause.
 * The fake services in world answer with addresses, publisher plays the host those addresses point
 * to or a proxy, and the requests they log tell what the downloader really asked for. The subjects
 * are the number of candidates tried, addresses inside local networks, the key in a recorded
 * address, and the Referer header. Routes have to be set before the download starts, since it runs
 * to its end inside one call.
 */
#include "engine/paper_downloader.h"
#include "support/fake_world.h"
#include "support/files.h"
#include "support/temp_settings.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

#include <string>

using namespace vellumark;
using vellumark::test::FakeServer;
using vellumark::test::FakeWorld;
using vellumark::test::RecordedRequest;
using vellumark::test::Reply;
using vellumark::test::TempWorkspace;

namespace {

const QString DOI = QStringLiteral("10.1000/xyz");

// n addresses on a server of their own, as JSON objects made by shape from each address.
template <typename Shape> std::string addresses(const FakeServer& at, int n, Shape shape) {
    // The comma goes before each item but the first, so the result fits straight between the
    // brackets of a JSON array; n of 0 gives an empty text.
    std::string items;
    for (int i = 0; i < n; ++i)
        items += (i ? "," : "") + shape(to_std(at.url("/f/" + std::to_string(i) + ".pdf")));
    return items;
}

class AnswerBoundsTest : public ::testing::Test {
protected:
    // Each call makes a new downloader for the one DOI. The tests pass endpoints that lead to the
    // fakes, because default ones would name the services' own addresses.
    DownloadResult run(const QString& proxy = {}, const Endpoints& endpoints = {}) {
        return PaperDownloader(ws.out_dir(), QStringLiteral("me@lab.org"), proxy, {}, {}, {},
                               endpoints, [] {})
            .download(DOI);
    }

    TempWorkspace ws;
    FakeWorld world;
    FakeServer publisher; // where the answers point: no service's address
};

} // namespace

// Four services list the same 50 addresses each, and every one answers 404, so no success ends the
// run early. Ten per source would make 40 requests, but the total stops at 30. The last loop
// checks that each service was still asked, even though the total leaves no room for all their
// candidates.
TEST_F(AnswerBoundsTest, OnePaperCostsAtMostTenCandidatesPerSourceAndThirtyInAll) {
    const auto pdf_location = [](const std::string& url) {
        return R"({"url_for_pdf": ")" + url + R"("})";
    };
    world.route("unpaywall", "v2/.*",
                Reply::json(R"({"is_oa": true, "oa_locations": [)" +
                            addresses(publisher, 50, pdf_location) + "]}"));
    world.route("europepmc", ".*",
                Reply::json(R"({"resultList": {"result": [{"doi": "10.1000/xyz",
                    "fullTextUrlList": {"fullTextUrl": [)" +
                            addresses(publisher, 50,
                                      [](const std::string& url) {
                                          return R"({"documentStyle": "pdf", "url": ")" + url +
                                                 R"("})";
                                      }) +
                            "]}}]}}"));
    world.route("crossref", "works/.*",
                Reply::json(R"({"message": {"link": [)" +
                            addresses(publisher, 50,
                                      [](const std::string& url) {
                                          return R"({"content-type": "application/pdf", "URL": ")" +
                                                 url + R"("})";
                                      }) +
                            "]}}"));
    world.route("doaj", ".*",
                Reply::json(R"({"results": [{"bibjson": {"link": [)" +
                            addresses(publisher, 50,
                                      [](const std::string& url) {
                                          return R"({"type": "fulltext", "url": ")" + url + R"("})";
                                      }) +
                            "]}}]}"));
    publisher.route("/f/.*", Reply::text("gone", 404));

    const DownloadResult result = run({}, world.endpoints());
    EXPECT_FALSE(result.success);
    EXPECT_EQ(publisher.requests().size(), 30u);
    for (const char* service : {"unpaywall", "europepmc", "crossref", "doaj"})
        EXPECT_FALSE(world.requests(service).empty()) << service;
}

TEST_F(AnswerBoundsTest, AnAnswerOfAPublicServiceCannotLeadIntoTheUsersNetworks) {
    // The proxy plays the public services; what reaches it names every address asked.
    FakeServer& proxy = publisher;
    // This address really serves a PDF from the fake server, so following it would turn the run
    // into a success and be noticed.
    const std::string local_pdf = to_std(world.url("unpaywall", "paper.pdf"));
    world.route("unpaywall", "paper\\.pdf", Reply::pdf(2048));
    const std::string answer = R"({"is_oa": true, "oa_locations": [
        {"url_for_pdf": ")" + local_pdf +
                               R"("},
        {"url_for_pdf": "http://10.0.0.7/b.pdf"},
        {"url_for_pdf": "http://169.254.169.254/latest/meta-data"},
        {"url_for_pdf": "http://[::1]:631/c.pdf"},
        {"url_for_pdf": "http://localhost:8080/d.pdf"},
        {"url_for_pdf": "http://2130706433/e.pdf"},
        {"url_for_pdf": "http://pub.example/hop"}]})";
    proxy.route("http://unpaywall\\.example/v2/.*", Reply::json(answer));
    // The one public address in the list leads on to a private one, so the rule has to hold for
    // the target of a redirect too, not just for the addresses in the answer.
    proxy.route("http://pub\\.example/hop", Reply::redirect("http://192.168.0.1/f.pdf"));
    Endpoints endpoints = world.endpoints();
    // Gives each service a public-looking name, such as core.example, so its answers count as
    // those of a public service. The requests go to the proxy, so none of these names has to
    // resolve.
    for (const char* name : {"crossref", "unpaywall", "semantic_scholar", "ncbi", "europepmc",
                             "europepmc_site", "arxiv", "core", "oa_works", "doi_resolver", "doaj"})
        endpoints.set(name, QStringLiteral("http://%1.example").arg(name));

    const DownloadResult result = run(proxy.base(), endpoints);
    EXPECT_FALSE(result.success);
    ASSERT_FALSE(result.attempts.isEmpty());
    // Candidates that were refused show up as an ordinary unreachable link in the first attempt.
    EXPECT_EQ(result.attempts[0].detail, "PDF link unreachable");
    std::vector<std::string> candidates;
    // A request through the proxy carries the whole address as its target. Dropping those to the
    // services' own names leaves the candidates; pub.example is kept by name because it ends in
    // .example as well.
    for (const RecordedRequest& r : proxy.requests())
        if (r.target.find(".example/") == std::string::npos ||
            r.target.find("pub.example") != std::string::npos)
            candidates.push_back(r.target);
    EXPECT_EQ(candidates, std::vector<std::string>({"http://pub.example/hop"}));
    // The local PDF must not be fetched around the proxy either, which the proxy's own log could
    // not show.
    EXPECT_TRUE(world.server.requests().empty());

    // The same answer from a service on the local network (a mirror, a fake) is followed.
    world.route("unpaywall", "v2/.*", Reply::json(answer));
    // The answer is unchanged, but now the service itself has a local address, so the local PDF it
    // lists may be fetched and the run succeeds.
    const DownloadResult local = run({}, world.endpoints());
    EXPECT_TRUE(local.success);
    EXPECT_EQ(local.source, "Unpaywall");
}

TEST_F(AnswerBoundsTest, TheRecordedAddressHidesTheKeyItWasFetchedWith) {
    world.route("ncbi", "pmc/utils/idconv/v1\\.0/", Reply::json(R"({"records": [{"pmcid":
                "PMC7"}]})"));
    world.route("ncbi", "pmc/articles/PMC7/pdf/", Reply::pdf(4096));
    Endpoints endpoints = world.endpoints();
    // The key has to reach the service, which its request log shows, and yet be masked in the
    // address kept with the result, where only the parameter's name stays readable.
    endpoints.set_key("ncbi", "SECRET-KEY");
    const DownloadResult result = run({}, endpoints);
    ASSERT_TRUE(result.success);
    EXPECT_EQ(result.source, "PubMed Central");
    EXPECT_EQ(world.requests("ncbi", "pmc/articles/.*").at(0).param("api_key"), "SECRET-KEY");
    EXPECT_FALSE(result.origin.url.contains("SECRET")) << result.origin.url.toStdString();
    EXPECT_TRUE(result.origin.url.contains("api_key=***")) << result.origin.url.toStdString();
}

TEST_F(AnswerBoundsTest, TheRefererCarriesNoQueryAndNoKeyToAnotherServer) {
    world.route("arxiv", "p\\.pdf", Reply::pdf(2000));
    publisher.route("/p\\.pdf", Reply::pdf(2000));
    const QString page = world.url("arxiv", "land");
    // To the same server the page goes without its query, even if that held a key. To another
    // server a query without a key is cut off in the same way, but one with a key means that no
    // Referer is sent at all.
    const struct {
        QString referer;
        QString target;
        bool sent; // the page's address without its query; else no Referer
    } cases[] = {
        {page + "?session=42#top", world.url("arxiv", "p.pdf"), true},
        {page + "?session=42", publisher.url("/p.pdf"), true},
        {page + "?id=1&api_key=K", world.url("arxiv", "p.pdf"), true},
        {page + "?id=1&api_key=K", publisher.url("/p.pdf"), false},
    };
    const auto session = PaperDownloader::_session({}, {});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.referer.toStdString() + " -> " + c.target.toStdString());
        // The cases share the servers, so both logs are emptied to let the count of one below
        // belong to this case alone.
        world.server.clear_requests();
        publisher.clear_requests();
        ASSERT_TRUE(PaperDownloader::_fetch_pdf(c.target, *session, c.referer));
        // A target is on one of the two servers, so whichever log is not empty holds the request.
        const auto seen =
            world.server.requests().empty() ? publisher.requests() : world.server.requests();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].header("Referer"), c.sent ? to_std(page) : std::string());
    }
}
