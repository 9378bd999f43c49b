// End to end: the sample plug-in package installed through `vellumark-cli plugins`, then used by
// fetch and download as the source after the ten built-in ones.
#include "support/cli_process.h"
#include "support/fake_world.h"
#include "support/temp_settings.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace vellumark;
using namespace vellumark::test;

namespace {

// Also goes unescaped into a route pattern, where its dots match any character, themselves
// included.
const char* const DOI = "10.1101/2023.02.02.526000";

// Every command is a new process, so state passes from one to the next only through the
// workspace's settings file and plug-in folder. Installing changes both, and the later commands of
// a test build on that.
class CliPlugins : public testing::Test {
protected:
    void SetUp() override {
        // Nothing of the ten built-in services has a PDF; the preprint server has version 2.
        world.server.route("/preprints/api/details/biorxiv/.*", [](const RecordedRequest&) {
            // Two versions are listed but only the second has a PDF route, so a download succeeds
            // only if the plug-in picks version 2.
            return Reply::json(Json{{"messages", Json::array({{{"status", "ok"}}})},
                                    {"collection", Json::array({{{"doi", DOI}, {"version", "1"}},
                                                                {{"doi", DOI}, {"version", "2"}}})}}
                                   .dump());
        });
        world.server.route(std::string("/preprints/site/content/") + DOI + "v2.full.pdf",
                           Reply::pdf(5000));
        // The plug-in's addresses are set before it is installed. Installation must leave them in
        // place, or the plug-in would not reach the fake server.
        world.write_settings(
            ws.config(), Json{{"enabled_plugins", Json::array()},
                              {"plugin_configs",
                               {{"biorxiv",
                                 {{"server", "biorxiv"},
                                  {"api_base", to_std(world.server.url("/preprints/api"))},
                                  {"site_base", to_std(world.server.url("/preprints/site"))}}}}}});
    }

    // Puts --config after the caller's arguments, so a call starts with its subcommand. The
    // plug-in folder is moved into the workspace, which keeps tests apart from each other and from
    // installed plug-ins.
    CliRun run(QStringList args, const QByteArray& input = {}) const {
        args << QStringLiteral("--config") << ws.config();
        return run_cli(args, {.stdin_bytes = input,
                              .environment = {{QStringLiteral("VELLUMARK_PLUGIN_DIR"),
                                               ws.path(QStringLiteral("plugins"))}}});
    }

    // Read from disk at each call, so it shows what the last process wrote. A file that cannot be
    // opened gives null.
    Json settings_file() const {
        QFile file(ws.config());
        return file.open(QIODevice::ReadOnly) ? Json::parse(file.readAll().toStdString()) : Json();
    }

    // Returns nothing because ASSERT_ needs a void function. The package's path comes from a macro
    // defined outside the code.
    void install() const {
        const CliRun installed = run({"plugins", "install", QStringLiteral(BIORXIV_VMP)});
        ASSERT_EQ(installed.code, 0) << installed.err.toStdString();
        ASSERT_EQ(installed.out, "Plugin 'bioRxiv / medRxiv' installed successfully\n");
    }

    TempWorkspace ws;
    FakeWorld world;
};

TEST_F(CliPlugins, InstalledSamplePluginDeliversThePdfAfterTheTenBuiltIns) {
    install();
    // The list was written empty in SetUp, so installing a plug-in also enables it.
    EXPECT_EQ(settings_file()["enabled_plugins"], Json::array({"biorxiv"}));

    const CliRun listed = run({"plugins", "list"});
    EXPECT_EQ(listed.code, 0);
    // The parser accepts a single JSON value, so this also shows that just one plug-in is listed.
    const Json info = Json::parse(listed.out.trimmed().toStdString());
    EXPECT_EQ(info["id"], "biorxiv");
    EXPECT_EQ(info["name"], "bioRxiv / medRxiv");
    EXPECT_EQ(info["enabled"], true);

    const CliRun fetched = run({"fetch", "--out", ws.out_dir(), DOI});
    ASSERT_EQ(fetched.code, 0) << fetched.err.toStdString();
    const Json result = Json::parse(fetched.out.trimmed().toStdString());
    EXPECT_EQ(result["success"], true);
    // The source's label has no spaces around the slash, unlike the plug-in's display name above.
    EXPECT_EQ(result["source"], "bioRxiv/medRxiv");
    const Json& attempts = result["attempts"];
    // Ten built-in sources and the plug-in make eleven. The count is asserted because the checks
    // below index up to 10.
    ASSERT_EQ(attempts.size(), 11u) << attempts.dump();
    for (size_t i = 0; i < 10; ++i)
        EXPECT_NE(attempts[i]["status"], "OK") << attempts[i].dump();
    EXPECT_EQ(attempts[10], (Json{{"source", "bioRxiv/medRxiv"},
                                  {"status", "OK"},
                                  {"detail", "10.1101_2023.02.02.526000.pdf"}}));
    QFile pdf(to_qstring(result["path"].get<std::string>()));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // The same size as in the route gives the same bytes, so the file must have been saved
    // unchanged.
    EXPECT_EQ(pdf.readAll(), QByteArray::fromStdString(pdf_bytes(5000)));
}

TEST_F(CliPlugins, DisabledPluginAddsNoSourceAndUninstallKeepsItsSettings) {
    install();
    const CliRun disabled = run({"plugins", "disable", "biorxiv"});
    EXPECT_EQ(disabled.code, 0);
    EXPECT_EQ(disabled.out, "Plugin disabled\n");
    EXPECT_EQ(settings_file()["enabled_plugins"], Json::array());

    // The dash makes download read its lines from standard input. The DOI is sent without a
    // newline, so an unterminated last line has to count too.
    const CliRun downloaded = run({"download", "--out", ws.out_dir(), "-"}, DOI);
    EXPECT_EQ(downloaded.code, 1);
    const Json result = Json::parse(downloaded.out.trimmed().toStdString());
    EXPECT_EQ(result["success"], false);
    // Ten attempts and no eleventh: the package is still installed, but being disabled keeps it
    // out of the sources.
    EXPECT_EQ(result["attempts"].size(), 10u);

    const CliRun removed = run({"plugins", "uninstall", "biorxiv"});
    EXPECT_EQ(removed.code, 0);
    EXPECT_EQ(removed.out, "Plugin 'biorxiv' uninstalled successfully\n");
    // Uninstalling removes the plug-in's folder but leaves its settings, so the addresses from
    // SetUp are still there.
    EXPECT_EQ(settings_file()["plugin_configs"]["biorxiv"]["api_base"],
              to_std(world.server.url("/preprints/api")));
    EXPECT_FALSE(QFile::exists(ws.path(QStringLiteral("plugins/biorxiv"))));
}

TEST_F(CliPlugins, FailuresGiveTheManagersMessagesOnStandardError) {
    // An empty err means the message is not compared; the exit status and the empty standard
    // output are still checked.
    struct Case {
        QStringList args;
        QByteArray err;
        int code;
    };
    // A known command that the manager turns down ends with 1, while an unknown subcommand is a
    // usage error and ends with 2.
    const QList<Case> cases = {
        {{"plugins", "install", ws.path("absent.vmp")}, "Plugin file not found\n", 1},
        {{"plugins", "uninstall", "nothing"}, "Plugin not found\n", 1},
        {{"plugins", "enable", "nothing"}, "Plugin not found\n", 1},
        {{"plugins", "frobnicate"}, {}, 2},
    };
    for (const Case& c : cases) {
        const CliRun r = run(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        if (!c.err.isEmpty()) {
            EXPECT_EQ(r.err, c.err);
        }
    }
}

} // namespace

TEST_F(CliPlugins, ASettingsFileThatCannotBeWrittenIsAnErrorNamingIt) {
    install();
    // A settings path below a regular file: readable as absent, never writable.
    const QString unwritable = ws.config() + QStringLiteral("/config.json");
    // Calls run_cli directly, since run() would add the workspace's own --config. Reading the
    // settings must succeed as if there were none, so that the command gets as far as saving them
    // and fails there.
    const CliRun disabled =
        run_cli({"plugins", "disable", "biorxiv", "--config", unwritable},
                {.environment = {{QStringLiteral("VELLUMARK_PLUGIN_DIR"), ws.path("plugins")}}});
    EXPECT_EQ(disabled.code, 2);
    EXPECT_EQ(disabled.out, "");
    EXPECT_TRUE(disabled.err.contains("cannot write the settings file '" + unwritable + "'"))
        << disabled.err.toStdString();

    // The plug-in folder exists because install() created it, which makes it a settings path that
    // is a folder. Even list, which has nothing to save, must refuse it.
    const CliRun listed =
        run_cli({"plugins", "list", "--config", ws.path("plugins")},
                {.environment = {{QStringLiteral("VELLUMARK_PLUGIN_DIR"), ws.path("plugins")}}});
    EXPECT_EQ(listed.code, 2);
    EXPECT_TRUE(listed.err.contains("cannot use the settings file '" + ws.path("plugins") +
                                    "': it is a folder"))
        << listed.err.toStdString();
}
