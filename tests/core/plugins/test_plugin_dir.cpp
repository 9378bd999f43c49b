// Which folder holds the plug-ins.
#include "plugins/plugin_dir.h"
#include "support/temp_settings.h"
#include "support/test_utils.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace vellumark;
using namespace vellumark::test;

namespace {

TEST(PluginDir, TheFolderBesideTheProgramWhenItCanBeWritten) {
    TempWorkspace ws;
    const QString beside = ws.path("app/plugins");
    EXPECT_EQ(choose_plugins_dir(beside, ws.path("user/plugins")), beside);
    EXPECT_TRUE(QDir(beside).isEmpty()) << "the write probe leaves nothing behind";
}

TEST(PluginDir, ThePerUserFolderWhenTheProgramFolderCannotBeWritten) {
    TempWorkspace ws;
    QFile blocker(ws.path("app")); // a file where the program folder's "plugins" would go
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(choose_plugins_dir(ws.path("app/plugins"), ws.path("user/plugins")),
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
