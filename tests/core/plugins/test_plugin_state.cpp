// Enabling, disabling, configuring and collecting the sources of loaded plug-ins.
#include "plugin_test_support.h"
#include "support/temp_settings.h"
#include "support/test_utils.h"

#include "net/session.h"

#include <gtest/gtest.h>

using namespace vellumark;
using namespace vellumark::test;

namespace {

// Runs the plug-in manager on a throwaway plug-in folder and checks what enabling, disabling,
// configuring, collecting and uninstalling do to the settings and the log. SetUp fills the folder
// first, because a manager built later has to find the five plug-ins there. Each test builds its
// own manager, which writes into the fixture's settings, so stored lists and maps are read back
// from that object. A test that needs another starting list sets it before building the manager.
class PluginState : public testing::Test {
protected:
    void SetUp() override {
        // None of the five plug-ins has this id, so the tests also show that an entry without a
        // loaded plug-in survives enabling and disabling.
        settings["enabled_plugins"] = Json::array({"scihub"});
        place_plugin(plugins(), "alpha", manifest({{"id", "alpha"}}), "alpha");
        place_plugin(plugins(), "beta", manifest({{"id", "beta"}}), "beta");
        place_plugin(plugins(), "enable_fails", manifest({{"id", "enable_fails"}}), "throw_enable");
        place_plugin(plugins(), "disable_fails", manifest({{"id", "disable_fails"}}),
                     "throw_disable");
        place_plugin(plugins(), "sources_fail", manifest({{"id", "sources_fail"}}),
                     "throw_sources");
    }
    QString plugins() const { return ws.path(QStringLiteral("plugins")); }
    Json enabled_list() const { return settings["enabled_plugins"]; }

    TempWorkspace ws;
    Settings settings = config::DEFAULTS();
    DiagnosticLog log;
};

QStringList names_of(const QList<SourceEntry>& sources) {
    QStringList names;
    for (const SourceEntry& s : sources)
        names << s.name;
    return names;
}

TEST_F(PluginState, EnableAndDisableKeepTheListAndCallTheHooks) {
    PluginManager manager(plugins(), settings, log.sink());
    const auto alpha = manager.get_plugin("alpha");
    ASSERT_TRUE(alpha);
    EXPECT_FALSE(alpha->enabled());

    EXPECT_TRUE(manager.enable_plugin("alpha"));
    // The second call succeeds and runs on_enable again, hence two hook calls, but the list gains
    // alpha only once.
    EXPECT_TRUE(manager.enable_plugin("alpha"));
    EXPECT_TRUE(alpha->enabled());
    EXPECT_EQ(hook_calls(alpha, "on_enable"), 2);
    EXPECT_EQ(enabled_list(), Json::array({"scihub", "alpha"})) << "appended once";

    EXPECT_TRUE(manager.disable_plugin("alpha"));
    EXPECT_FALSE(alpha->enabled());
    EXPECT_EQ(hook_calls(alpha, "on_disable"), 1);
    EXPECT_EQ(enabled_list(), Json::array({"scihub"}));

    EXPECT_FALSE(manager.enable_plugin("unknown"));
    EXPECT_FALSE(manager.disable_plugin("unknown"));
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST_F(PluginState, EnableMakesTheListWhenTheKeyIsMissing) {
    settings.erase("enabled_plugins");
    PluginManager manager(plugins(), settings, log.sink());
    EXPECT_TRUE(manager.enable_plugin("beta"));
    EXPECT_EQ(enabled_list(), Json::array({"beta"}));
}

TEST_F(PluginState, FailingHooksAreReportedAndLeaveTheListAlone) {
    settings["enabled_plugins"] = Json::array({"disable_fails"});
    PluginManager manager(plugins(), settings, log.sink());

    // The flag changes even when the hook throws, but the list changes only after the hook
    // succeeds: enable_fails ends up marked enabled yet unlisted, disable_fails unmarked yet still
    // listed.
    EXPECT_FALSE(manager.enable_plugin("enable_fails"));
    EXPECT_TRUE(manager.get_plugin("enable_fails")->enabled()) << "stays marked enabled";
    EXPECT_FALSE(manager.disable_plugin("disable_fails"));
    EXPECT_FALSE(manager.get_plugin("disable_fails")->enabled());

    EXPECT_EQ(enabled_list(), Json::array({"disable_fails"}));
    EXPECT_EQ(log.lines, (QStringList{"Error enabling plugin enable_fails: enable refused",
                                      "Error disabling plugin disable_fails: disable refused"}));
}

TEST_F(PluginState, SourcesOfEnabledPluginsInOrderSkippingAFailingOne) {
    // Alpha comes out before Beta although beta is listed first, so the result does not follow the
    // order of this list.
    settings["enabled_plugins"] = Json::array({"beta", "sources_fail", "alpha"});
    PluginManager manager(plugins(), settings, log.sink());
    const QList<SourceEntry> sources = manager.get_all_sources();
    EXPECT_EQ(names_of(sources), (QStringList{"Alpha Source", "Beta Source"}));
    // Hook errors name the plug-in by its id, this one by its display name. The log is compared
    // before the second collection because sources_fail is still enabled then.
    EXPECT_EQ(log.lines,
              QStringList{"Error getting sources from Throws in get_sources: sources refused"});

    manager.disable_plugin("beta");
    EXPECT_EQ(names_of(manager.get_all_sources()), QStringList{"Alpha Source"});
}

// A running batch keeps the entries it collected: they work after a reconfigure, a reload and an
// uninstall, and see the configuration of their own instance.
TEST_F(PluginState, SourceEntriesOutliveUninstallAndKeepTheirInstance) {
    settings["enabled_plugins"] = Json::array({"alpha"});
    PluginManager manager(plugins(), settings, log.sink());
    manager.set_plugin_config("alpha", {{"a", 42}});
    const QList<SourceEntry> sources = manager.get_all_sources();
    ASSERT_EQ(sources.size(), 1);

    ASSERT_TRUE(manager.uninstall_plugin("alpha").success);
    EXPECT_FALSE(QFileInfo::exists(QDir(plugins()).filePath("alpha")));
    EXPECT_EQ(manager.get_plugin("alpha"), nullptr);

    Session session;
    // The manager has dropped the plug-in and its folder is gone, so the entry itself must keep
    // the instance alive. The 42 at the end of the reason is the value configured before the
    // entries were collected.
    const SourceResult result = sources[0].fetch("10.1/x", session);
    EXPECT_FALSE(result.has_pdf());
    EXPECT_EQ(result.reason, QStringLiteral("Alpha|10.1/x|42"));
}

TEST_F(PluginState, SetPluginConfigStoresTheResultingLiveMap) {
    PluginManager manager(plugins(), settings, log.sink());
    // Erased after the manager is built, so set_plugin_config has to create the map. Beta already
    // holds a = 1; passing only b = 2 stores both keys, not just the change.
    settings.erase("plugin_configs");
    manager.set_plugin_config("beta", {{"b", 2}});
    EXPECT_EQ(settings["plugin_configs"], (Json{{"beta", {{"a", 1}, {"b", 2}}}}));
    EXPECT_EQ(manager.get_plugin_config("beta"), (Json{{"a", 1}, {"b", 2}}));

    manager.set_plugin_config("unknown", {{"b", 3}});
    EXPECT_FALSE(settings["plugin_configs"].contains("unknown"));

    // A second manager on the same settings plays the next start: b = 2 can only come from the
    // stored map.
    PluginManager next_start(plugins(), settings, log.sink());
    EXPECT_EQ(next_start.get_plugin_config("beta"), (Json{{"a", 1}, {"b", 2}}));
}

TEST_F(PluginState, UninstallOfAnUnknownIdChangesNothing) {
    PluginManager manager(plugins(), settings, log.sink());
    const PluginActionResult result = manager.uninstall_plugin("nothing");
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message, QStringLiteral("Plugin not found"));
    EXPECT_EQ(manager.list_plugins().size(), 5);
}

} // namespace
