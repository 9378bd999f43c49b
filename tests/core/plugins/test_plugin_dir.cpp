// Which folder holds the plug-ins.
#include "plugins/plugin_dir.h"
#include "support/temp_settings.h"
#include "support/test_utils.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace vellumark;
using namespace vellumark::test;

namespace {

TEST(PluginDir, TheFolderBesideTheProgramWhenItExistsAndCanBeWritten) {
    TempWorkspace ws;
    const QString beside = ws.path("app/plugins");
    ASSERT_TRUE(QDir().mkpath(beside));
    EXPECT_EQ(choose_plugins_dir(beside, ws.path("user/plugins")), beside);
    EXPECT_TRUE(QDir(beside).isEmpty()) << "the write probe leaves nothing behind";
}

// An installed program has no "plugins" folder beside it: it never gets one, whoever runs it
// (root could create one in /usr/bin), and uses the per-user folder.
TEST(PluginDir, ThePerUserFolderWhenTheProgramHasNone) {
    TempWorkspace ws;
    ASSERT_TRUE(QDir().mkpath(ws.path("bin")));
    EXPECT_EQ(choose_plugins_dir(ws.path("bin/plugins"), ws.path("user/plugins")),
              ws.path("user/plugins"));
    EXPECT_FALSE(QFileInfo::exists(ws.path("bin/plugins")));
}

TEST(PluginDir, ThePerUserFolderWhenTheProgramsOneIsNoFolder) {
    TempWorkspace ws;
    QFile blocker(ws.path("plugins")); // a file where the program folder's "plugins" would be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(choose_plugins_dir(ws.path("plugins"), ws.path("user/plugins")),
              ws.path("user/plugins"));
}

TEST(PluginDir, PerUserFolderFollowsXdgDataHome) {
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", "/tmp/xdg-data");
    EXPECT_EQ(user_plugins_dir(), QStringLiteral("/tmp/xdg-data/Vellumark/plugins"));
    qputenv("XDG_DATA_HOME", saved);
}

TEST(PluginDir, EnvironmentOverridesTheChoice) {
    const QByteArray saved = qgetenv("VELLUMARK_PLUGIN_DIR");
    qputenv("VELLUMARK_PLUGIN_DIR", "/tmp/forced-plugins");
    EXPECT_EQ(default_plugins_dir(), QStringLiteral("/tmp/forced-plugins"));
    qputenv("VELLUMARK_PLUGIN_DIR", saved);
}

} // namespace
