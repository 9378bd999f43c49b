// Unpaywall, DOAJ and Europe PMC often name an article page where a PDF should be: the page's
// citation_pdf_url is tried once, with the page as Referer; otherwise the source's own reason
// stands.
#include "engine/paper_downloader.h"
#include "engine/sources.h"
#include "support/fake_world.h"
#include "support/source_pdf.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vellumark;
using vellumark::test::FakeServer;
using vellumark::test::FakeWorld;
using vellumark::test::RecordedRequest;
using vellumark::test::Reply;

namespace {

// The Unpaywall and Europe PMC answers below spell this DOI out again, so a change here has to be
// repeated there.
const QString DOI = QStringLiteral("10.1000/xyz");

// The service's answer naming the candidate address, shaped as the service really answers
// when its link is an article page.
using Answer = std::function<std::string(const std::string& candidate)>;

// One row ties a faked answer to the source function that reads it. The row is used with each page
// case, so its answer is built anew around the address that case names.
struct Service {
    const char* name;
    std::string service;
    std::string path_regex;
    Answer answer;
    std::function<SourceResult(HttpSession&, const Endpoints&)> call;
    // Compared with the result's reason word for word in the cases that find no PDF.
    const char* reason_without_pdf;
};

std::vector<Service> services() {
    return {
        {"Unpaywall, a repository landing page as url when url_for_pdf is null", "unpaywall",
         "v2/.*",
         [](const std::string& page) {
             // With url_for_pdf null, the page's address is all that the source can take from this
             // location, and nothing in the answer offers a file.
             const Json location = {{"url", page},
                                    {"url_for_pdf", nullptr},
                                    {"url_for_landing_page", page},
                                    {"host_type", "repository"},
                                    {"version", "acceptedVersion"},
                                    {"license", nullptr},
                                    {"evidence", "oa repository (via OAI-PMH doi match)"},
                                    {"is_best", true}};
             return Json{{"doi", "10.1000/xyz"},
                         {"is_oa", true},
                         {"oa_status", "green"},
                         {"best_oa_location", location},
                         {"first_oa_location", location},
                         {"oa_locations", Json::array({location})},
                         {"journal_issns", "1234-5678,8765-4321"}}
                 .dump();
         },
         [](HttpSession& s, const Endpoints& e) {
             return Sources::_try_unpaywall(DOI, s, QStringLiteral("me@uni.org"), e);
         },
         "PDF link unreachable"},
        {"DOAJ, a full-text link to the article page", "doaj", "api/search/articles/.*",
         [](const std::string& page) {
             // The link is declared as HTML, so the source has to open it as a page to get any
             // further.
             const Json link = {{"type", "fulltext"}, {"url", page}, {"content_type", "HTML"}};
             return Json{
                 {"total", 1},
                 {"page", 1},
                 {"pageSize", 1},
                 {"results",
                  Json::array({{{"id", "abc"},
                                {"bibjson", {{"title", "T"}, {"link", Json::array({link})}}}}})}}
                 .dump();
         },
         [](HttpSession& s, const Endpoints& e) { return Sources::_try_doaj(DOI, s, e); },
         "indexed but no PDF"},
        {"Europe PMC, a pdf-style full-text link that is a page", "europepmc",
         "europepmc/webservices/rest/search",
         [](const std::string& page) {
             // This entry claims the style pdf although its address is a page, so only the fetched
             // content can show what it is.
             const Json entry = {{"availability", "Open access"},
                                 {"availabilityCode", "OA"},
                                 {"documentStyle", "pdf"},
                                 {"site", "Unpaywall"},
                                 {"url", page}};
             const Json result = {{"id", "123"},
                                  {"source", "MED"},
                                  {"doi", "10.1000/xyz"},
                                  {"isOpenAccess", "Y"},
                                  {"inPMC", "N"},
                                  {"hasPDF", "Y"},
                                  {"fullTextUrlList", {{"fullTextUrl", Json::array({entry})}}}};
             return Json{{"version", "6.9"},
                         {"hitCount", 1},
                         {"resultList", {{"result", Json::array({result})}}}}
                 .dump();
         },
         [](HttpSession& s, const Endpoints& e) { return Sources::_try_europepmc(DOI, s, e); },
         "no PDF in results"},
    };
}

// Head and body are separate so that a case can name the PDF in a meta tag, in a visible link, or
// in neither.
std::string page_with(const std::string& head, const std::string& body = "") {
    return "<!DOCTYPE html><html><head><title>Article</title>" + head + "</head><body>" + body +
           "</body></html>";
}

// The address is relative on purpose. Seen from /publisher/article/7 it gives
// /publisher/files/paper.pdf, but from /publisher/landing it would give /files/paper.pdf, so it
// has to be resolved against the address reached after the redirect.
const std::string META_TO_PDF = R"(<meta name="citation_pdf_url" content="../files/paper.pdf">)";

// The publisher's pages, under "/publisher/": the page a service names redirects to the
// article page proper, whose relative citation_pdf_url leads to the file.
void publisher(FakeWorld& w) {
    FakeServer& s = w.server;
    s.route("/publisher/landing", Reply::redirect(to_std(s.url("/publisher/article/7"))));
    s.route("/publisher/article/7", Reply::html(page_with(META_TO_PDF)));
    // The odd size is read back in the test to show that the bytes kept are those of this file.
    s.route("/publisher/files/paper\\.pdf", Reply::pdf(3333));
    // The link in the body leads to the real PDF, so a source that followed it would both succeed
    // and add a request to the list.
    s.route("/publisher/bare",
            Reply::html(page_with("", R"(<a href="files/paper.pdf">Download PDF</a>)")));
    // Here citation_pdf_url names a second page instead of a file, and the expected requests end
    // with that one.
    s.route(
        "/publisher/chain",
        Reply::html(page_with(R"(<meta name="citation_pdf_url" content="/publisher/chain2">)")));
    s.route("/publisher/chain2", Reply::html(page_with(META_TO_PDF)));
    // Only the status tells this page from a usable one, since its markup carries the same meta
    // tag as the article.
    s.route("/publisher/challenge", Reply::html(page_with(META_TO_PDF), 403));
    // White space before the doctype and a content type that is not HTML leave only the body to
    // show that this is a page. Its path lies under article/, so the relative PDF address still
    // leads to the served file.
    Reply undeclared = Reply::text("\n  " + page_with(META_TO_PDF));
    undeclared.content_type = "application/octet-stream";
    s.route("/publisher/article/undeclared", undeclared);
}

struct PageCase {
    const char* name;
    std::string named; // the path the service names
    bool found;
    std::vector<std::string> fetched; // the publisher's paths requested, in order
};

// The pattern leaves out the request to the service itself, which goes to the same server under
// another path. Redirect targets count as requests of their own.
std::vector<std::string> publisher_paths(const FakeWorld& w) {
    std::vector<std::string> paths;
    for (const RecordedRequest& r : w.server.requests_matching("/publisher/.*"))
        paths.push_back(r.path);
    return paths;
}

// Runs each service against each page case, three by five, and compares the exact list of
// requests, so an extra fetch fails the test just as a missing one does.
TEST(LandingPageCandidates, ThePagesCitationPdfUrlIsTriedOnceWithThePageAsReferer) {
    const std::vector<PageCase> cases = {
        {"page leading to its PDF",
         "/publisher/landing",
         true,
         {"/publisher/landing", "/publisher/article/7", "/publisher/files/paper.pdf"}},
        {"page declared as something else",
         "/publisher/article/undeclared",
         true,
         {"/publisher/article/undeclared", "/publisher/files/paper.pdf"}},
        {"page without citation_pdf_url: its links are not followed",
         "/publisher/bare",
         false,
         {"/publisher/bare"}},
        {"a page leading to another page: not followed further",
         "/publisher/chain",
         false,
         {"/publisher/chain", "/publisher/chain2"}},
        {"a challenge page (403) is no landing page",
         "/publisher/challenge",
         false,
         {"/publisher/challenge"}},
    };
    for (const Service& service : services()) {
        for (const PageCase& c : cases) {
            SCOPED_TRACE(std::string(service.name) + ": " + c.name);
            // A new world for each pair keeps the recorded requests of one case out of the next.
            FakeWorld world;
            publisher(world);
            // The answer is built only now because it must hold the full address of this world's
            // server.
            world.route(service.service, service.path_regex,
                        Reply::json(service.answer(to_std(world.server.url(c.named)))));
            // Declared after the world, the session is destroyed before it, so the server is still
            // there for as long as the session lives.
            const auto session = PaperDownloader::_session({}, {});
            // The source is called directly, without the downloader's chain, so the result holds
            // its own reason and no later source can step in.
            const SourceResult r = service.call(*session, world.endpoints());
            EXPECT_EQ(publisher_paths(world), c.fetched);
            if (!c.found) {
                EXPECT_FALSE(r.has_pdf());
                EXPECT_EQ(r.reason, service.reason_without_pdf);
                continue;
            }
            const std::optional<QByteArray> saved = test::pdf_of(r);
            ASSERT_TRUE(saved.has_value()) << to_std(r.reason);
            EXPECT_EQ(saved->size(), 3333);
            const auto pdf = world.server.requests_matching("/publisher/files/paper\\.pdf");
            ASSERT_EQ(pdf.size(), 1u);
            // The page just before the file is the one expected as Referer. For the landing case
            // this is the second of three paths, /publisher/article/7, and not the address the
            // service named. A case with found set needs at least two paths, or the index wraps
            // around.
            const std::string page = c.fetched[c.fetched.size() - 2];
            EXPECT_EQ(pdf[0].header("Referer"), to_std(world.server.url(page)));
        }
    }
}

} // namespace
