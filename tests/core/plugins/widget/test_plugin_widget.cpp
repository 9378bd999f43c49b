// The sample plug-in's settings widget hands its values over through the dynamic properties
// the plug-in manager dialog reads.
#include "plugins/plugin_manager.h"
#include "support/temp_settings.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QVariantMap>

#include <memory>

using namespace vellumark;
using namespace vellumark::test;

namespace {

// Installs the sample plug-in into a fresh workspace, works its settings widget as a user would
// and checks that the values end up in the stored configuration. Clicking apply leaves them in two
// properties of the widget; the test then takes the dialog's part, converts the map here by way of
// JSON text and passes it to set_plugin_config. The widget needs a running application object, so
// main creates one before the tests start.
Json to_json(const QVariantMap& map) {
    return Json::parse(QJsonDocument::fromVariant(map).toJson().toStdString());
}

TEST(BiorxivSettingsWidget, ApplySetsPendingConfigThatTheManagerStores) {
    TempWorkspace ws;
    Settings settings = config::DEFAULTS();
    PluginManager manager(ws.path("plugins"), settings, [](const QString&) {});
    ASSERT_TRUE(manager.install_plugin(QStringLiteral(BIORXIV_VMP)).success);
    // The test finds no field for note, so it can only reach the pending map if the widget carries
    // over keys it does not edit.
    manager.set_plugin_config("biorxiv", {{"server", "medrxiv"}, {"note", "kept"}});
    const std::shared_ptr<PluginBase> plugin = manager.get_plugin("biorxiv");

    // Without a parent the widget belongs to the test. It is declared after plugin and manager and
    // is therefore destroyed before them.
    std::unique_ptr<QWidget> widget(plugin->get_settings_widget(nullptr));
    ASSERT_TRUE(widget);
    auto* server = widget->findChild<QComboBox*>("server");
    auto* api = widget->findChild<QLineEdit*>("api_base");
    auto* site = widget->findChild<QLineEdit*>("site_base");
    auto* apply = widget->findChild<QPushButton*>("apply");
    ASSERT_TRUE(server && api && site && apply);
    EXPECT_EQ(server->currentData().toString(), QStringLiteral("medrxiv"));
    EXPECT_EQ(api->text(), QStringLiteral("https://api.biorxiv.org"));
    EXPECT_FALSE(widget->property("config_saved").toBool()) << "nothing confirmed yet";

    server->setCurrentIndex(server->findData(QStringLiteral("both")));
    api->setText(QStringLiteral("  http://127.0.0.1:9/api "));
    // The click runs the connected slots before it returns, so the properties can be read without
    // an event loop. The blanks typed around the address are gone from the expected value.
    apply->click();

    EXPECT_TRUE(widget->property("config_saved").toBool());
    const QVariant pending = widget->property("pending_config");
    ASSERT_EQ(pending.typeId(), QMetaType::QVariantMap);
    const Json expected = {{"server", "both"},
                           {"api_base", "http://127.0.0.1:9/api"},
                           {"site_base", "https://www.{server}.org"},
                           {"note", "kept"}};
    // A QVariantMap keeps no member order, so compare as an unordered object.
    EXPECT_EQ(nlohmann::json::parse(to_json(pending.toMap()).dump()),
              nlohmann::json::parse(expected.dump()));

    manager.set_plugin_config("biorxiv", to_json(pending.toMap()));
    EXPECT_EQ(settings["plugin_configs"]["biorxiv"], expected);
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // A platform that is already set wins. The variable must be set before QApplication is built,
    // because its constructor chooses the platform plug-in.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) // test discovery runs without a display
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
