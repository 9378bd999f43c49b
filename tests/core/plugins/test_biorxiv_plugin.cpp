// The sample bioRxiv/medRxiv plug-in, installed from the .vmp the build makes, against a fake
// preprint server.
#include "plugin_test_support.h"
#include "support/fake_server.h"
#include "support/source_pdf.h"
#include "support/temp_settings.h"
#include "support/test_utils.h"

#include "net/session.h"

#include <gtest/gtest.h>

using namespace vellumark;
using namespace vellumark::test;

namespace {

// Builds an answer of the details API: one collection record per version, in the order given, or
// an empty collection with the status "no posts found". Each record has the same DOI whatever the
// test asks for; the PDF path has to carry the requested DOI, as the medRxiv test shows.
std::string details(const std::vector<std::string>& versions) {
    Json collection = Json::array();
    for (const auto& v : versions)
        collection.push_back({{"doi", "10.1101/2020.01.01.000001"}, {"version", v}});
    const char* status = versions.empty() ? "no posts found" : "ok";
    return Json{{"messages", Json::array({{{"status", status}}})}, {"collection", collection}}
        .dump();
}

class BiorxivPlugin : public testing::Test {
protected:
    void SetUp() override {
        manager = std::make_unique<PluginManager>(ws.path("plugins"), settings, log.sink());
        const PluginActionResult installed = manager->install_plugin(QStringLiteral(BIORXIV_VMP));
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on an
        // installed plug-in.
        ASSERT_TRUE(installed.success) << installed.message.toStdString();
        ASSERT_EQ(installed.message,
                  QStringLiteral("Plugin 'bioRxiv / medRxiv' installed successfully"));
    }
    // Has to run before fetch, since the defaults point at the public servers. The {server} part
    // is left for the plug-in to fill: "/{server}-site/" becomes "/biorxiv-site/" or
    // "/medrxiv-site/", so the request paths tell which site was asked. The slash at the end must
    // not be doubled when "content/" follows.
    void configure(const char* server) {
        manager->set_plugin_config("biorxiv", {{"server", server},
                                               {"api_base", to_std(fake.url("/api"))},
                                               {"site_base", to_std(fake.url("/{server}-site/"))}});
    }
    SourceResult fetch(const QString& doi) {
        const QList<SourceEntry> sources = manager->get_all_sources();
        // EXPECT and not ASSERT, which compiles only in functions that return void.
        EXPECT_EQ(sources.size(), 1);
        EXPECT_EQ(sources.value(0).name, QStringLiteral("bioRxiv/medRxiv"));
        Session session;
        return sources.value(0).fetch(doi, session);
    }
    std::vector<std::string> paths() const {
        std::vector<std::string> seen;
        for (const auto& r : fake.requests())
            seen.push_back(r.path);
        return seen;
    }

    TempWorkspace ws;
    Settings settings = config::DEFAULTS();
    // The sink handed to the manager captures a pointer to this object, so the log is declared
    // before the manager and destroyed after it.
    DiagnosticLog log;
    std::unique_ptr<PluginManager> manager;
    FakeServer fake;
};

// Does not call configure, so it reads the settings that the package itself brings, with {server}
// still unfilled.
TEST_F(BiorxivPlugin, MetadataAndPublicDefaults) {
    const QList<PluginInfo> infos = manager->list_plugins();
    ASSERT_EQ(infos.size(), 1);
    EXPECT_EQ(infos[0].name, QStringLiteral("bioRxiv / medRxiv"));
    EXPECT_EQ(infos[0].version, QStringLiteral("1.0.0"));
    EXPECT_TRUE(infos[0].enabled);
    EXPECT_EQ(manager->get_plugin_config("biorxiv"),
              (Json{{"server", "both"},
                    {"api_base", "https://api.biorxiv.org"},
                    {"site_base", "https://www.{server}.org"}}));
}

TEST_F(BiorxivPlugin, FetchesTheHighestVersion) {
    configure("biorxiv");
    const std::string doi = "10.1101/2020.01.01.000001";
    // The highest version stands in the middle, so taking the first or the last record would miss
    // v3, the only PDF routed.
    fake.route("/api/details/biorxiv/" + doi, Reply::json(details({"1", "3", "2"})));
    fake.route("/biorxiv-site/content/" + doi + "v3.full.pdf", Reply::pdf(4096));
    const SourceResult result = fetch(to_qstring(doi));
    ASSERT_TRUE(result.file) << result.reason.toStdString(); // streamed, not held in memory
    EXPECT_EQ(pdf_of(result), QByteArray::fromStdString(pdf_bytes(4096)));
    EXPECT_TRUE(result.reason.isEmpty());
    EXPECT_EQ(paths(), (std::vector<std::string>{"/api/details/biorxiv/" + doi,
                                                 "/biorxiv-site/content/" + doi + "v3.full.pdf"}));
}

TEST_F(BiorxivPlugin, BothTriesMedrxivWhenBiorxivHasNoPreprint) {
    configure("both");
    const std::string doi = "10.1101/2021.05.05.21256000";
    fake.route("/api/details/biorxiv/.*", Reply::json(details({})));
    fake.route("/api/details/medrxiv/" + doi, Reply::json(details({"2"})));
    fake.route("/medrxiv-site/content/" + doi + "v2.full.pdf", Reply::pdf());
    const SourceResult result = fetch(to_qstring(doi));
    ASSERT_TRUE(result.has_pdf()) << result.reason.toStdString();
    EXPECT_EQ(paths().size(), 3u);
}

struct FailCase {
    const char* label;
    const char* server;
    const char* doi;
    int api_status;
    const char* api_body;
    const char* reason;
    // Requests the fake server must have seen in all. The 0 for the foreign DOI shows that it is
    // refused before anything is sent; a 1 shows that no PDF was tried after the API gave nothing
    // usable.
    size_t requests;
};

void PrintTo(const FailCase& c, std::ostream* os) {
    *os << c.label;
}

// WithParamInterface adds the parameter to a fixture that already derives from testing::Test;
// TestWithParam would bring in a second Test base.
class BiorxivFailure : public BiorxivPlugin, public testing::WithParamInterface<FailCase> {};

TEST_P(BiorxivFailure, GivesNoContentAndItsReason) {
    const FailCase& c = GetParam();
    configure(c.server);
    fake.route("/api/details/.*", Reply::json(c.api_body, c.api_status));
    // Refuses each PDF request, which only pdf_refused gets as far as making: its 2 requests are
    // one for the details and this one. In not_found_both the 2 are details requests, one to each
    // server.
    fake.route("/.*-site/content/.*", Reply::html("<html>challenge</html>", 403));
    const SourceResult result = fetch(QString::fromUtf8(c.doi));
    EXPECT_FALSE(result.has_pdf());
    EXPECT_EQ(result.reason, QString::fromUtf8(c.reason));
    EXPECT_EQ(fake.requests().size(), c.requests);
}

// The labels become part of the test names, so they have to be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Plugin, BiorxivFailure,
    testing::Values(FailCase{"other_prefix", "both", "10.1038/nature12373", 200, "{}",
                             "not a bioRxiv/medRxiv DOI", 0},
                    FailCase{"not_found_both", "both", "10.1101/x", 200,
                             R"({"messages":[{"status":"no posts found"}],"collection":[]})",
                             "not found on biorxiv; not found on medrxiv", 2},
                    FailCase{"medrxiv_only", "medrxiv", "10.1101/x", 200, R"({"collection":[]})",
                             "not found on medrxiv", 1},
                    FailCase{"api_error", "biorxiv", "10.1101/x", 500, R"({"error":"x"})",
                             "biorxiv API returned HTTP 500", 1},
                    FailCase{"api_not_json", "biorxiv", "10.1101/x", 200, "<html></html>",
                             "biorxiv API answer is not JSON", 1},
                    FailCase{"pdf_refused", "biorxiv", "10.1101/x", 200,
                             R"({"collection":[{"version":"1"}]})", "biorxiv PDF returned HTTP 403",
                             2}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
