// `vellumark-cli fetch` run as a process against a fake world, compared with the library call.
#include "config.h"
#include "engine/paper_downloader.h"
#include "engine/provenance.h"
#include "support/cli_process.h"
#include "support/fake_world.h"
#include "support/files.h"
#include "support/temp_settings.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFileInfo>

using namespace vellumark;
using vellumark::test::CliRun;
using vellumark::test::FakeWorld;
using vellumark::test::Reply;
using vellumark::test::run_cli;
using vellumark::test::TempWorkspace;

namespace {

// The slash of a DOI becomes an underscore in the saved file's name, so this one is expected on
// disk as 10.48550_arXiv.2301.01234.pdf.
const QString ARXIV_DOI = QStringLiteral("10.48550/arXiv.2301.01234");
const QString EMAIL = QStringLiteral("reader@uni.example.org");

// Each test runs the command as a process and then makes the library call against the same fake
// services, so the two records can be compared field by field. Workspace and fake world are new
// for each test.
class CliFetchTest : public ::testing::Test {
protected:
    // Cases that pass no --config depend on the environment set here: it moves the default
    // settings folder into the workspace.
    CliRun fetch(const QStringList& args) {
        return run_cli(QStringList{"fetch"} + args, // never the user's own settings
                       {.environment = {{"XDG_CONFIG_HOME", ws.path("xdg")}}});
    }
    // The library's record of the same download, without what only the check and the clock add.
    Json library_result(const QString& doi, const QString& out_dir, const QString& email) {
        // The output folder must be the one the process was given, because the path stays in the
        // compared record. The e-mail has to match the process's settings for the same reason:
        // both sides should ask the services alike.
        const PaperDownloader downloader(out_dir, email, {}, {}, {}, {}, world.endpoints(), [] {});
        return without_check_and_time(
            provenance_record(downloader.download(doi), QDateTime::currentDateTimeUtc()));
    }
    // The printed result, which must be one JSON object on one line, without the record's
    // facts of the file and the time.
    static Json printed(const CliRun& run) {
        // Checked with EXPECT_ because ASSERT_ cannot be used in a function that returns a value.
        // With exceptions turned off, malformed text parses to a discarded value, and no output at
        // all gives null.
        const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        EXPECT_EQ(lines.size(), 1) << run.out.toStdString();
        Json record = lines.isEmpty() ? Json() : Json::parse(to_std(lines.first()), nullptr, false);
        // Erasing by key throws on anything but an object, so other values go back untouched and
        // the caller's comparisons fail on them.
        return record.is_object() ? without_check_and_time(record) : record;
    }
    // Works on its own copy. Erasing a key that is absent does nothing, so a failed download's
    // record can pass through as well.
    static Json without_check_and_time(Json record) {
        for (const char* key : {"verification", "url", "size", "sha256", "time"})
            record.erase(key);
        return record;
    }
    // Four index services that know the paper but hold no copy; arXiv has it.
    void arxiv_has_the_paper() {
        // This title is the only one served, so a record that carries it shows that metadata from
        // one service is kept when the PDF comes from another.
        world.route("crossref", "works/.*",
                    Reply::json(R"({"message":{"title":["Worms of the deep"]}})"));
        world.route("unpaywall", "v2/.*", Reply::json(R"({"is_oa":false})"));
        world.route("ncbi", "pmc/utils/.*", Reply::json(R"({"status":"ok","records":[]})"));
        world.route("europepmc", ".*", Reply::json(R"({"hitCount":0})"));
        world.route("arxiv", "pdf/2301\\.01234", Reply::pdf(5000));
    }

    TempWorkspace ws;
    FakeWorld world;
};

} // namespace

TEST_F(CliFetchTest, SuccessPrintsTheSameResultAsTheLibrary) {
    arxiv_has_the_paper();
    // The settings name a different folder from --out. The option has to win, and the folder from
    // the settings must not even be created.
    world.write_settings(ws.config(), {{"email", to_std(EMAIL)},
                                       {"out_dir", to_std(ws.path("from-settings"))},
                                       {"enabled_plugins", Json::array()}});
    const QString out = ws.path("given");
    const CliRun run = fetch({"--config", ws.config(), "--out", out, ARXIV_DOI});

    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    Json cli = printed(run);
    EXPECT_EQ(cli["original"], to_std(ARXIV_DOI));
    // The text as typed is checked on the process's side alone and then left out of the
    // comparison.
    cli.erase("original");
    Json lib = library_result(ARXIV_DOI, out, EMAIL);
    lib.erase("original");
    EXPECT_EQ(cli, lib) << json_dump(cli) << "\n" << json_dump(lib);
    // Four index services without a copy plus arXiv, which delivers, make five attempts; the
    // remaining sources are not tried.
    EXPECT_EQ(cli["attempts"].size(), 5u);
    EXPECT_EQ(cli["source"], "arXiv");
    EXPECT_EQ(cli["title"], "Worms of the deep");
    EXPECT_EQ(QFileInfo(out + "/10.48550_arXiv.2301.01234.pdf").size(), 5000);
    EXPECT_FALSE(QFileInfo::exists(ws.path("from-settings")));

    // Progress goes to standard error, which keeps standard output to the one JSON line. The
    // bracket after the outcome holds the reason for a failure or the name of the saved file.
    EXPECT_TRUE(run.err.contains("[10.48550/arXiv.2301.01234] Unpaywall: trying\n"));
    EXPECT_TRUE(
        run.err.contains("[10.48550/arXiv.2301.01234] Unpaywall: failed (not open access)\n"));
    EXPECT_TRUE(run.err.contains(
        "[10.48550/arXiv.2301.01234] arXiv: success (10.48550_arXiv.2301.01234.pdf)\n"));
    EXPECT_EQ(run.err.count(": trying"), 5);
    EXPECT_FALSE(run.err.contains("placeholder"));
}

TEST_F(CliFetchTest, FailureExitsOneWithTenAttemptsAndThePlaceholderNote) {
    // No e-mail is set, so the process falls back to the placeholder address, and the library call
    // below is given that same address. No route is added either, which leaves every source
    // without a PDF.
    world.write_settings(ws.config(),
                         {{"out_dir", to_std(ws.out_dir())}, {"enabled_plugins", Json::array()}});
    // Covers the joined --config= form and a DOI padded with spaces, which must come back trimmed
    // in the record.
    const CliRun run = fetch({"--config=" + ws.config(), " 10.1000/xyz "});

    EXPECT_EQ(run.code, 1) << run.err.toStdString();
    Json cli = printed(run);
    EXPECT_EQ(cli["error"], "All sources exhausted");
    EXPECT_EQ(cli["doi"], "10.1000/xyz");
    cli.erase("original");
    Json lib =
        library_result("10.1000/xyz", ws.out_dir(), QString::fromLatin1(config::PLACEHOLDER_EMAIL));
    lib.erase("original");
    EXPECT_EQ(cli, lib) << json_dump(cli) << "\n" << json_dump(lib);
    EXPECT_EQ(cli["attempts"].size(), 10u);
    EXPECT_EQ(run.err.count(": failed ("), 10);
    // The note about the placeholder appears once per run, not once per source.
    EXPECT_EQ(run.err.count("placeholder"), 1);
    EXPECT_TRUE(run.err.contains(ws.config()));
}

TEST_F(CliFetchTest, BadUsageExitsTwoAndPrintsNothing) {
    world.write_settings(ws.config(), {{"enabled_plugins", Json::array()}});
    // A regular file standing where --out needs a parent folder, so a-file/sub cannot be created.
    vellumark::test::write_file(ws.path("a-file"), {});
    const QList<QStringList> cases = {
        {},
        {"10.1/a", "10.1/b"},
        {"   "},
        {"--bogus", "10.1/a"},
        {"10.1/a", "--out"},
        {"--config", ws.config(), "--out", ws.path("a-file/sub"), "10.1/a"},
    };
    for (const QStringList& args : cases) {
        const CliRun run = fetch(args);
        EXPECT_EQ(run.code, 2) << args.join(' ').toStdString();
        EXPECT_EQ(run.out, "") << args.join(' ').toStdString();
        EXPECT_FALSE(run.err.isEmpty());
    }
    // The last case is the one that uses the fake world's settings: its folder must be found
    // unusable before any service is asked.
    EXPECT_TRUE(world.server.requests().empty());
}
