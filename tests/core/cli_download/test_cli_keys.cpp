// The optional service keys of the settings: each goes to its own service, as that service wants
// it, and never into standard output, standard error or the run log, even where a failure names
// an address that carried it.
#include "support/cli_process.h"
#include "support/fake_world.h"
#include "support/files.h"
#include "support/temp_settings.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace vellumark;
using vellumark::test::CliRun;
using vellumark::test::FakeWorld;
using vellumark::test::read_all;
using vellumark::test::RecordedRequest;
using vellumark::test::Reply;
using vellumark::test::run_cli;
using vellumark::test::TempWorkspace;

namespace {

// These strings repeat the three key values that SetUp writes. Change them in both places
// together, or expect_no_secret would search for text the run does not hold and pass without
// checking anything.
const QStringList SECRETS = {QStringLiteral("S2SECRETKEY"), QStringLiteral("OPENALEXSECRET"),
                             QStringLiteral("NCBISECRETKEY")};

class CliKeys : public ::testing::Test {
protected:
    void SetUp() override {
        world.write_settings(ws.config(), Json{{"email", "me@lab.org"},
                                               {"enabled_plugins", Json::array()},
                                               {"s2_key", "S2SECRETKEY"},
                                               {"openalex_key", "OPENALEXSECRET"},
                                               {"ncbi_key", "NCBISECRETKEY"}});
        // Failures whose texts name the addresses asked: a refused move that keeps the query
        // (the key with it), error statuses.
        world.route("ncbi", "pmc/utils/idconv/v1\\.0/", [](const RecordedRequest& r) {
            // The query that came in goes back out in the target, so for the download test the
            // address holds api_key=NCBISECRETKEY, and a message quoting it would show the key.
            return Reply::redirect("ftp://127.0.0.1:1/idconv?" + r.raw_query);
        });
        world.route("semantic_scholar", ".*",
                    Reply::json(R"({"message":"Too Many Requests","code":"429"})", 429));
        // The single reference W1 is what makes meta ask a second time, on the bare works path,
        // which answers 400 below. Without it the meta test would see one OpenAlex request instead
        // of two.
        world.route("openalex", "works/.*",
                    Reply::json(R"({"id":"https://openalex.org/W9","title":"A title",
                                    "referenced_works":["https://openalex.org/W1"]})"));
        world.route("openalex", "works", Reply::json(R"({"error":"Invalid query"})", 400));
    }

    // Takes the run log as a further text for download; meta passes none. EXPECT rather than
    // ASSERT lets the loop go on, so one run names each key that leaked.
    void expect_no_secret(const CliRun& run, const QString& also = {}) const {
        const QString everything = run.out + run.err + also;
        for (const QString& secret : SECRETS)
            EXPECT_FALSE(everything.contains(secret)) << to_std(secret);
    }

    TempWorkspace ws;
    FakeWorld world;
};

TEST_F(CliKeys, DownloadSendsEachKeyToItsServiceAndPrintsNone) {
    const CliRun run = run_cli({QStringLiteral("download"), QStringLiteral("--config"), ws.config(),
                                QStringLiteral("--out"), ws.out_dir(), QStringLiteral("-")},
                               {.stdin_bytes = "10.5555/keyed\n"});
    // The only DOI given finds no PDF, so the run ends with 1.
    EXPECT_EQ(run.code, 1) << to_std(run.err);
    // The service has to be named in the output, which shows that its failure was reported.
    // Otherwise the search for secrets could pass on an output that says nothing.
    ASSERT_TRUE(run.out.contains("Semantic Scholar")) << to_std(run.out);
    const QStringList logs = QDir(ws.out_dir() + "/logs").entryList({"download_*.log"});
    ASSERT_EQ(logs.size(), 1);
    const QString log = QString::fromUtf8(read_all(ws.out_dir() + "/logs/" + logs.first()));
    expect_no_secret(run, log);

    const auto s2 = world.requests("semantic_scholar");
    // One request also means that the 429 answer brought no second attempt. The assert guards the
    // index below.
    ASSERT_EQ(s2.size(), 1u);
    EXPECT_EQ(s2[0].header("x-api-key"), "S2SECRETKEY");
    EXPECT_EQ(s2[0].param("api_key"), "");
    const auto idconv = world.requests("ncbi");
    ASSERT_EQ(idconv.size(), 1u);
    EXPECT_EQ(idconv[0].param("api_key"), "NCBISECRETKEY");
    for (const RecordedRequest& r : world.server.requests()) {
        // rfind with position 0 tests for a prefix: "/ncbi/pmc/..." gives a non-zero result here,
        // so its headers are checked.
        if (r.path.rfind("/semantic_scholar/", 0) != 0) {
            EXPECT_FALSE(r.has_header("x-api-key")) << r.path;
        }
        // OpenAlex paths fall under this check too, so download may not send the OpenAlex key in
        // api_key.
        if (r.path.rfind("/ncbi/", 0) != 0) {
            EXPECT_EQ(r.param("api_key"), "") << r.path;
        }
    }
}

TEST_F(CliKeys, MetaSendsTheSemanticScholarAndOpenAlexKeysAndPrintsNone) {
    const CliRun run = run_cli({QStringLiteral("meta"), QStringLiteral("--config"), ws.config(),
                                QStringLiteral("10.5555/keyed")});
    // Success is expected although Semantic Scholar answers 429 and the OpenAlex batch 400, since
    // the OpenAlex work alone supplies the title.
    EXPECT_EQ(run.code, 0) << to_std(run.err);
    EXPECT_TRUE(run.out.contains("A title")) << to_std(run.out);
    expect_no_secret(run);
    const auto s2 = world.requests("semantic_scholar");
    ASSERT_EQ(s2.size(), 1u);
    EXPECT_EQ(s2[0].header("x-api-key"), "S2SECRETKEY");
    const auto openalex = world.requests("openalex");
    ASSERT_EQ(openalex.size(), 2u) << "the work and the batch of its references";
    for (const RecordedRequest& r : openalex)
        EXPECT_EQ(r.param("api_key"), "OPENALEXSECRET") << r.path;
    const auto crossref = world.requests("crossref");
    ASSERT_EQ(crossref.size(), 1u);
    EXPECT_EQ(crossref[0].param("api_key"), "");
    // Crossref gets the email of the settings but no key.
    EXPECT_EQ(crossref[0].param("mailto"), "me@lab.org");
}

} // namespace
