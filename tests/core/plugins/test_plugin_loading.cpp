// Loading the plug-in directory: order, skips and diagnostics.
#include "plugin_test_support.h"
#include "support/temp_settings.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

using namespace vellumark;
using namespace vellumark::test;

namespace {

// Checks what a PluginManager makes of a plug-in folder when it starts: which folders it loads, in
// what order, which it passes over silently and which it reports. Loading happens in the manager's
// constructor, so each test first lays out folders and settings and only then creates the manager,
// often as a local variable so that a second one can stand for the next program start. Diagnostics
// go through the log's sink, one line per failed folder. The last tests cover uninstalling where
// the folder is not simply the one named by the id.
class PluginLoading : public testing::Test {
protected:
    QString plugins() const { return ws.path(QStringLiteral("plugins")); }
    // The folder name and the manifest's id are separate on purpose, since several tests need them
    // to differ. An empty kind places a manifest without a module.
    void place(const QString& folder, const Json& manifest_members, const QString& kind) {
        place_plugin(plugins(), folder, manifest(manifest_members), kind);
    }

    TempWorkspace ws;
    Settings settings = config::DEFAULTS();
    DiagnosticLog log;
};

TEST_F(PluginLoading, FirstStartCreatesTheDirectoryAndLoadsNothing) {
    PluginManager manager(plugins(), settings, log.sink());
    // Nothing has created the folder before this point, so the constructor must have done it.
    EXPECT_TRUE(QFileInfo(plugins()).isDir());
    EXPECT_TRUE(manager.list_plugins().isEmpty());
    EXPECT_TRUE(manager.get_all_sources().isEmpty());
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST_F(PluginLoading, SkipsSilentlyWhatIsNoPlugin) {
    place(QStringLiteral("_hidden"), {{"id", "hidden"}}, QStringLiteral("alpha"));
    place(QStringLiteral("no_code"), {{"id", "no_code"}}, {});
    place(QStringLiteral("no_factory"), {{"id", "no_factory"}}, QStringLiteral("no_factory"));
    write_file(QDir(plugins()).filePath(QStringLiteral("a_plain_file")), "not a folder");
    QDir().mkpath(QDir(plugins()).filePath(QStringLiteral("no_manifest")));
    // A working module is copied in so that the lack of a manifest is the only reason to skip the
    // folder. QFile::copy does not create folders, hence the mkpath first.
    QFile::copy(module_path(QStringLiteral("alpha")),
                QDir(plugins()).filePath(QStringLiteral("no_manifest/")) +
                    PluginModule::file_name());

    PluginManager manager(plugins(), settings, log.sink());
    EXPECT_TRUE(manager.list_plugins().isEmpty());
    EXPECT_EQ(log.lines, QStringList());
}

TEST_F(PluginLoading, BrokenFoldersGiveOneDiagnosticEachAndTheRestLoads) {
    place(QStringLiteral("a_good"), {{"id", "good"}}, QStringLiteral("alpha"));
    place_plugin(plugins(), QStringLiteral("bom"), fixture(QStringLiteral("bom.json")),
                 QStringLiteral("alpha"));
    place_plugin(plugins(), QStringLiteral("broken"), fixture(QStringLiteral("syntax_error.json")),
                 QStringLiteral("alpha"));
    place(QStringLiteral("ctor"), {{"id", "ctor"}}, QStringLiteral("throw_construct"));
    place(QStringLiteral("enable"), {{"id", "enable"}}, QStringLiteral("throw_enable"));
    place(QStringLiteral("no_abi"), {{"id", "no_abi"}}, QStringLiteral("no_abi"));
    place(QStringLiteral("not_elf"), {{"id", "not_elf"}}, {});
    // Puts plain text where the module is expected, so the folder counts as having code and fails
    // in the library loader instead of being skipped silently.
    write_file(QDir(plugins()).filePath(QStringLiteral("not_elf/")) + PluginModule::file_name(),
               "this is no shared library");
    place(QStringLiteral("unsafe"), {{"id", "../victim"}}, QStringLiteral("alpha"));
    place(QStringLiteral("wrong_qt"), {{"id", "wrong_qt"}}, QStringLiteral("wrong_qt"));
    place(QStringLiteral("wrong_sdk"), {{"id", "wrong_sdk"}}, QStringLiteral("wrong_sdk"));
    // "enable" has to be listed: its module throws from the enable hook, which is called at load
    // only for enabled ids.
    settings["enabled_plugins"] = Json::array({"good", "enable"});

    PluginManager manager(plugins(), settings, log.sink());

    EXPECT_EQ(ids_of(manager.list_plugins()), QStringList{QStringLiteral("good")});
    // Ten folders, one of them good, leave nine diagnostics.
    ASSERT_EQ(log.lines.size(), 9) << log.lines.join('\n').toStdString();
    const QStringList exact = {
        QStringLiteral("Failed to load plugin bom: manifest.json starts with a byte-order mark"),
        QStringLiteral("Failed to load plugin ctor: constructor refused"),
        QStringLiteral("Failed to load plugin enable: enable refused"),
        QStringLiteral("Failed to load plugin no_abi: module was not built with the Vellumark "
                       "plug-in SDK (it has no vellumark_plugin_abi record)"),
        QStringLiteral("Failed to load plugin unsafe: manifest.json holds an id that cannot name "
                       "a plug-in folder"),
        QStringLiteral("Failed to load plugin wrong_qt: module was built for plug-in SDK %1 and "
                       "Qt 5, but this application provides plug-in SDK %1 and Qt 6")
            .arg(PLUGIN_SDK_VERSION),
        QStringLiteral("Failed to load plugin wrong_sdk: module was built for plug-in SDK %1 and "
                       "Qt 6, but this application provides plug-in SDK %2 and Qt 6")
            .arg(PLUGIN_SDK_VERSION - 1)
            .arg(PLUGIN_SDK_VERSION),
    };
    for (const QString& line : exact)
        EXPECT_TRUE(log.lines.contains(line)) << line.toStdString();
    // The rest of these two lines comes from the JSON parser and the system's library loader,
    // whose wording can vary, so only the stable parts are compared. The positions follow the
    // folder names: bom 0, broken 1, ctor 2, enable 3, no_abi 4, not_elf 5.
    EXPECT_TRUE(log.lines[1].startsWith(QStringLiteral("Failed to load plugin broken: ")));
    EXPECT_TRUE(log.lines[5].startsWith(QStringLiteral("Failed to load plugin not_elf: ")));
    EXPECT_TRUE(log.lines[5].contains(QStringLiteral("plugin.so")));
}

TEST_F(PluginLoading, DiagnosticsGoToStandardOutputByDefault) {
    place(QStringLiteral("ctor"), {{"id", "ctor"}}, QStringLiteral("throw_construct"));
    // Capturing must begin before the manager exists, because its constructor already prints the
    // diagnostic.
    testing::internal::CaptureStdout();
    PluginManager manager(plugins(), settings);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Failed to load plugin ctor: constructor refused\n");
}

// The error's text is read while the module that raised it is still loaded.
TEST_F(PluginLoading, AnErrorTypeOfThePluginsOwnIsReported) {
    place(QStringLiteral("own"), {{"id", "own"}}, QStringLiteral("throw_own_error"));
    PluginManager manager(plugins(), settings, log.sink());
    EXPECT_EQ(log.lines, QStringList{QStringLiteral("Failed to load plugin own: own error type")});
}

TEST_F(PluginLoading, OrderIsByFolderNameAndStateComesFromSettings) {
    place(QStringLiteral("b_folder"), {{"id", "zeta"}}, QStringLiteral("beta"));
    place(QStringLiteral("a_folder"), {{"id", "omega"}}, QStringLiteral("alpha"));
    place(QStringLiteral("c_folder"), Json::object(), QStringLiteral("alpha")); // id: folder name
    settings["enabled_plugins"] = Json::array({"zeta", "c_folder"});
    // Laid over the module's default {a: 1}, this gives zeta {a: 9, extra: "x"}, while omega, with
    // nothing saved, keeps {a: 1}.
    settings["plugin_configs"] = {{"zeta", {{"a", 9}, {"extra", "x"}}}};

    PluginManager manager(plugins(), settings, log.sink());

    const QList<PluginInfo> infos = manager.list_plugins();
    // The order follows a_folder, b_folder, c_folder and not the ids, which would sort
    // differently. An empty manifest is accepted here and takes its id from the folder, whereas an
    // install refuses a manifest without one.
    ASSERT_EQ(ids_of(infos), (QStringList{"omega", "zeta", "c_folder"}));
    // The manifest holds only an id, so the name is the one the module itself reports.
    EXPECT_EQ(infos[0].name, QStringLiteral("Alpha"));
    EXPECT_EQ(infos[0].version, QStringLiteral("2.5.0"));
    EXPECT_EQ(infos[0].author, QStringLiteral("Tests"));
    EXPECT_EQ(infos[0].description, QStringLiteral("test plug-in"));
    EXPECT_FALSE(infos[0].enabled);
    EXPECT_TRUE(infos[1].enabled);
    EXPECT_TRUE(infos[2].enabled);
    EXPECT_EQ(hook_calls(manager.get_plugin(QStringLiteral("zeta")), "on_enable"), 1);
    EXPECT_EQ(hook_calls(manager.get_plugin(QStringLiteral("omega")), "on_enable"), 0);
    EXPECT_EQ(manager.get_plugin_config(QStringLiteral("zeta")), (Json{{"a", 9}, {"extra", "x"}}));
    EXPECT_EQ(manager.get_plugin_config(QStringLiteral("omega")), (Json{{"a", 1}}));
    // An unknown id gives an empty object for the configuration and null for the plug-in, with no
    // diagnostic.
    EXPECT_EQ(manager.get_plugin_config(QStringLiteral("unknown")), Json::object());
    EXPECT_EQ(manager.get_plugin(QStringLiteral("unknown")), nullptr);
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST_F(PluginLoading, TwoFoldersWithOneIdTheLaterFolderWins) {
    place(QStringLiteral("first"), {{"id", "same"}}, QStringLiteral("alpha"));
    place(QStringLiteral("second"), {{"id", "same"}}, QStringLiteral("beta"));
    PluginManager manager(plugins(), settings, log.sink());
    const QList<PluginInfo> infos = manager.list_plugins();
    // "second" is loaded after "first" and replaces its entry, so the id is listed once and runs
    // the beta module.
    ASSERT_EQ(infos.size(), 1);
    EXPECT_EQ(infos[0].name, QStringLiteral("Beta"));
}

TEST_F(PluginLoading, FolderNamedOtherThanItsIdIsUninstalledButNotDeleted) {
    place(QStringLiteral("elsewhere"), {{"id", "gamma"}}, QStringLiteral("alpha"));
    {
        PluginManager manager(plugins(), settings, log.sink());
        ASSERT_EQ(ids_of(manager.list_plugins()), QStringList{QStringLiteral("gamma")});
        // Uninstalling deletes only a folder that bears the id's name. "elsewhere" does not, so
        // the plug-in leaves the running list but its files remain.
        const PluginActionResult result = manager.uninstall_plugin(QStringLiteral("gamma"));
        EXPECT_TRUE(result.success);
        EXPECT_EQ(result.message, QStringLiteral("Plugin 'gamma' uninstalled successfully"));
        EXPECT_TRUE(manager.list_plugins().isEmpty());
    }
    EXPECT_TRUE(
        QFileInfo(QDir(plugins()).filePath(QStringLiteral("elsewhere/manifest.json"))).isFile());
    // The scope above has ended the first manager, so this is a fresh scan; it finds the untouched
    // folder and loads gamma again.
    PluginManager next_start(plugins(), settings, log.sink());
    EXPECT_EQ(ids_of(next_start.list_plugins()), QStringList{QStringLiteral("gamma")});
}

// A developer may link a folder of their own into the plug-in directory; uninstalling removes
// the link and leaves the linked folder alone.
TEST_F(PluginLoading, UninstallingALinkedFolderRemovesOnlyTheLink) {
    place_plugin(ws.path(QStringLiteral("own_work")), QStringLiteral("delta"),
                 manifest({{"id", "delta"}}), QStringLiteral("alpha"));
    // No manager has run yet to create the plug-in folder, and a link cannot be made in a folder
    // that does not exist.
    QDir().mkpath(plugins());
    ASSERT_TRUE(QFile::link(ws.path(QStringLiteral("own_work/delta")),
                            QDir(plugins()).filePath(QStringLiteral("delta"))));
    PluginManager manager(plugins(), settings, log.sink());
    ASSERT_EQ(ids_of(manager.list_plugins()), QStringList{QStringLiteral("delta")});

    EXPECT_TRUE(manager.uninstall_plugin(QStringLiteral("delta")).success);
    // Asks about the link itself; exists() would follow it and so speak about the target.
    EXPECT_FALSE(QFileInfo(QDir(plugins()).filePath(QStringLiteral("delta"))).isSymLink());
    EXPECT_TRUE(QFileInfo(ws.path(QStringLiteral("own_work/delta/manifest.json"))).isFile());
}

} // namespace
