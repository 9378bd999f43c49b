// The plug-in manager dialog over a real manager and real plug-in packages: the list and its
// colours, the details and settings pages, the pending-settings protocol, toggle, install and
// uninstall with every message they show.
#include "plugin_manager_dialog.h"
#include "plugins/plugin_manager.h"
#include "prompts.h"
#include "support/files.h"
#include "support/temp_settings.h"
#include "support/test_utils.h"
#include "support/widget_lookup.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

using namespace vellumark;
using namespace vellumark::test;

namespace {

// The fixture installs real packages into a temporary folder, opens the dialog over a manager that
// loads them, and works it through its widgets. A settings widget hands over its values as
// properties; when the user leaves it, the dialog gives them to the plug-in and stores them in the
// fixture's settings and in the file at ws.config(). The tests check all of these places. Answers
// to message boxes and file choosers are queued in prompts before the click that asks for them,
// and take_shown() then gives back what was shown.
const QString BIORXIV = QStringLiteral("biorxiv");
const QString BIORXIV_NAME = QStringLiteral("bioRxiv / medRxiv");
const QString NO_SETTINGS = QStringLiteral("This plugin has no configurable settings.");

// package("plain") gives plain.vmp in the folder that the build names.
QString package(const QString& id) {
    return QStringLiteral(DIALOG_PACKAGES_DIR "/") + id + QStringLiteral(".vmp");
}

// The last argument turns parse exceptions off: text that is not JSON gives a discarded value. The
// test of the ways to leave also reads when no file was written, and a throw would end it there.
Json read_json(const QString& path) {
    return Json::parse(read_all(path).toStdString(), nullptr, false);
}

// A missing key or another type counts as not listed, so an EXPECT_FALSE on this also passes when
// there is no list at all.
bool lists(const Json& array, const char* id) {
    return array.is_array() && std::find(array.begin(), array.end(), Json(id)) != array.end();
}

class PluginDialogTest : public ::testing::Test {
protected:
    void SetUp() override { prompts::begin_test_mode(); }

    // Installs the packages, then opens a fresh dialog over a manager that loads them.
    void open(const QStringList& packages) {
        for (const QString& path : packages) {
            // A manager of its own for each package, gone at the end of the turn. The manager made
            // below thus has to find the plug-ins in the folder, as after a restart.
            PluginManager installer(ws.path("plugins"), settings, [](const QString&) {});
            ASSERT_TRUE(installer.install_plugin(path).success) << to_std(path);
        }
        manager =
            std::make_unique<PluginManager>(ws.path("plugins"), settings, [](const QString&) {});
        dialog = std::make_unique<PluginManagerDialog>(QStringLiteral("en"), *manager, settings,
                                                       nullptr, ws.config());
        dialog->show();
    }

    // The accessors search the dialog anew on each call instead of keeping pointers, because tests
    // replace the dialog and the dialog replaces its settings widget.
    QListWidget* list() const { return dialog->findChild<QListWidget*>(); }
    QLabel* name_value() const { return dialog->findChild<QLabel*>("PluginName"); }
    QList<QLabel*> info_values() const { return dialog->findChildren<QLabel*>("InfoValue"); }
    // Found by its place after the "Status" caption, since its object name changes: empty at
    // first, then StatusEnabled or StatusDisabled.
    QLabel* status() const { return widget_after_as<QLabel>(label(dialog.get(), "Status")); }
    // Three steps on from the "Status" caption, the first of which is the status value. Neither
    // its text nor its object name would do, as both change with the plug-in's state.
    QPushButton* toggle_button() const {
        return widget_after_as<QPushButton>(
            widget_after(widget_after(label(dialog.get(), "Status"))));
    }
    QAbstractButton* uninstall_button() const { return button(dialog.get(), "Uninstall"); }
    QAbstractButton* info_tab() const { return button(dialog.get(), "Info & Status"); }
    QAbstractButton* settings_tab() const { return button(dialog.get(), "Settings"); }
    QStackedWidget* pages() const { return dialog->findChild<QStackedWidget*>(); }
    QScrollArea* scroll() const { return dialog->findChild<QScrollArea*>(); }
    // The hint is the first item in the layout of the second page, so a widget put above it there
    // would break this lookup.
    QLabel* hint() const {
        return qobject_cast<QLabel*>(pages()->widget(1)->layout()->itemAt(0)->widget());
    }
    // Null while no plug-in is selected or the selected one has no settings widget.
    QWidget* settings_widget() const { return scroll()->widget(); }

    // Goes by the id kept in the item's user role, not by the shown name: "biorxiv" is listed as
    // "bioRxiv / medRxiv". An id that is not in the list fails the test.
    void select(const QString& id) {
        for (int row = 0; row < list()->count(); ++row)
            if (list()->item(row)->data(Qt::UserRole).toString() == id)
                return list()->setCurrentRow(row);
        FAIL() << "no item for " << to_std(id);
    }
    QString current_id() const {
        QListWidgetItem* item = list()->currentItem();
        return item ? item->data(Qt::UserRole).toString() : QString();
    }
    QListWidgetItem* item_of(const QString& id) const {
        for (int row = 0; row < list()->count(); ++row)
            if (list()->item(row)->data(Qt::UserRole).toString() == id)
                return list()->item(row);
        return nullptr;
    }

    // Types a server choice into the sample plug-in's page and presses its Apply.
    void apply_biorxiv_server(const QString& api_base) {
        // Apply only makes the widget hand over its values. They reach the settings once the
        // widget is left.
        ASSERT_TRUE(settings_widget());
        auto* api = settings_widget()->findChild<QLineEdit*>("api_base");
        ASSERT_TRUE(api);
        api->setText(api_base);
        button(settings_widget(), "Apply")->click();
    }

    // Says nothing about whether the buttons are enabled, because that differs: they are disabled
    // in a dialog that just opened without plug-ins, but stay enabled after a selection is
    // cleared.
    void expect_details_cleared() const {
        EXPECT_EQ(name_value()->text(), "-");
        for (QLabel* value : info_values())
            EXPECT_EQ(value->text(), "-");
        EXPECT_EQ(status()->text(), "-");
        EXPECT_EQ(toggle_button()->text(), "Enable");
        EXPECT_FALSE(hint()->isHidden());
        EXPECT_EQ(hint()->text(), NO_SETTINGS);
        EXPECT_TRUE(scroll()->isHidden());
    }

    // Members are destroyed in reverse order: the dialog first, then the manager it uses, then the
    // settings and the folder that both work with. Keep this order.
    TempWorkspace ws;
    Settings settings = config::DEFAULTS();
    std::unique_ptr<PluginManager> manager;
    std::unique_ptr<PluginManagerDialog> dialog;
};

TEST_F(PluginDialogTest, WithoutPluginsEverythingShowsADashAndTheButtonsAreDisabled) {
    open({});
    EXPECT_EQ(dialog->windowTitle(), "Plugin Manager");
    EXPECT_EQ(dialog->minimumSize(), QSize(960, 640));
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(list()->count(), 0);
    // An ASSERT, so that the helper below, which loops over these labels, cannot pass by finding
    // none.
    ASSERT_EQ(info_values().size(), 3);
    expect_details_cleared();
    EXPECT_FALSE(toggle_button()->isEnabled());
    EXPECT_FALSE(uninstall_button()->isEnabled());
    EXPECT_EQ(pages()->currentIndex(), 0);
    EXPECT_TRUE(info_tab()->isChecked());
    EXPECT_FALSE(settings_tab()->isChecked());
    EXPECT_FALSE(QFileInfo::exists(ws.config())) << "opening writes nothing";
}

TEST_F(PluginDialogTest, LayoutCarriesTheObjectNamesTheStyleSheetsSelect) {
    open({});
    const std::vector<std::pair<QString, int>> named = {
        {"HeaderFrame", 1},  {"HeaderTitle", 1}, {"LeftTitle", 1},          {"DialogSep", 4},
        {"PluginTabBtn", 2}, {"InfoLabel", 4},   {"StatusLabel", 1},        {"DangerBtn", 1},
        {"PrimaryBtn", 2},   {"InfoValue", 3},   {"PluginDialogFooter", 1},
    };
    // The counts hold for a dialog without a selection. The two PrimaryBtn are "Install Plugin"
    // and the toggle button; with an enabled plug-in selected, the toggle is named
    // ToggleDisableBtn instead.
    for (const auto& [name, count] : named)
        EXPECT_EQ(dialog->findChildren<QWidget*>(name).size(), count) << to_std(name);
    EXPECT_EQ(label(dialog.get(), "Manage Plugins")->objectName(), "HeaderTitle");
    EXPECT_EQ(label(dialog.get(), "Installed Plugins")->objectName(), "LeftTitle");
    auto* install = button(dialog.get(), "Install Plugin");
    EXPECT_EQ(install->objectName(), "PrimaryBtn");
    EXPECT_EQ(install->minimumSize(), QSize(150, 40));
    EXPECT_EQ(button(dialog.get(), "Close")->minimumSize(), QSize(100, 40));
    EXPECT_EQ(toggle_button()->objectName(), "PrimaryBtn");
    EXPECT_TRUE(info_tab()->isCheckable() && settings_tab()->isCheckable());
    EXPECT_EQ(list()->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_TRUE(status()->objectName().isEmpty());
}

TEST_F(PluginDialogTest, ListShowsEveryPluginInItsStateColourWithoutSelection) {
    open({BIORXIV_VMP, package("plain")});
    manager->disable_plugin("plain");
    // The dialog from open() was built before the plug-in was disabled through the manager, so a
    // new one is made to show the list as it first appears in that state.
    dialog = std::make_unique<PluginManagerDialog>("en", *manager, settings, nullptr, ws.config());
    ASSERT_EQ(list()->count(), 2);
    EXPECT_EQ(item_of(BIORXIV)->text(), BIORXIV_NAME);
    EXPECT_EQ(item_of(BIORXIV)->foreground().color().name(), "#3fb950");
    EXPECT_EQ(item_of("plain")->text(), "Plain");
    EXPECT_EQ(item_of("plain")->foreground().color().name(), "#8b949e");
    // Opening selects nothing, so the details stay blank until the user picks a plug-in.
    EXPECT_EQ(list()->currentItem(), nullptr);
    EXPECT_TRUE(list()->selectedItems().isEmpty());
}

TEST_F(PluginDialogTest, SelectingShowsDetailsAndTheSettingsWidgetWhileTheInfoPageIsVisible) {
    open({BIORXIV_VMP, package("plain")});
    select(BIORXIV);
    EXPECT_EQ(name_value()->text(), BIORXIV_NAME);
    ASSERT_EQ(info_values().size(), 3);
    EXPECT_EQ(info_values()[0]->text(), "1.0.0");
    EXPECT_EQ(info_values()[1]->text(), "Vellumark");
    EXPECT_TRUE(info_values()[2]->text().contains("bioRxiv"));
    EXPECT_TRUE(info_values()[2]->wordWrap());
    EXPECT_EQ(status()->text(), "Enabled");
    EXPECT_EQ(status()->objectName(), "StatusEnabled");
    EXPECT_EQ(toggle_button()->text(), "Disable");
    EXPECT_EQ(toggle_button()->objectName(), "ToggleDisableBtn");
    EXPECT_TRUE(toggle_button()->isEnabled());
    EXPECT_TRUE(uninstall_button()->isEnabled());

    EXPECT_EQ(pages()->currentIndex(), 0);
    ASSERT_TRUE(settings_widget());
    // The widget carries the id of its plug-in, which shows whose settings are in the scroll area.
    EXPECT_EQ(settings_widget()->property("plugin_id").toString(), BIORXIV);
    EXPECT_FALSE(scroll()->isHidden());
    EXPECT_TRUE(hint()->isHidden());

    select("plain");
    EXPECT_EQ(name_value()->text(), "Plain");
    // The widget of the plug-in selected before must be gone, not just hidden, or its values could
    // be taken for those of this one.
    EXPECT_EQ(settings_widget(), nullptr);
    EXPECT_FALSE(hint()->isHidden());
    EXPECT_EQ(hint()->text(), NO_SETTINGS);
    EXPECT_TRUE(scroll()->isHidden());
}

TEST_F(PluginDialogTest, PageButtonsShowTheirPageAndOnlyTheirOwnIsChecked) {
    open({});
    settings_tab()->click();
    EXPECT_EQ(pages()->currentIndex(), 1);
    EXPECT_TRUE(settings_tab()->isChecked());
    EXPECT_FALSE(info_tab()->isChecked());
    settings_tab()->click(); // pressing the checked one keeps it checked
    EXPECT_EQ(pages()->currentIndex(), 1);
    EXPECT_TRUE(settings_tab()->isChecked());
    info_tab()->click();
    EXPECT_EQ(pages()->currentIndex(), 0);
    EXPECT_TRUE(info_tab()->isChecked());
    EXPECT_FALSE(settings_tab()->isChecked());
}

// Every way of leaving the settings widget stores what it handed over, except Escape and the
// window's close button, which drop it.
TEST_F(PluginDialogTest, PendingSettingsAreStoredOnEveryWayOfLeavingAndDroppedOnEscape) {
    // One way to leave the settings widget, and whether the values it handed over must be stored
    // afterwards.
    struct Way {
        const char* name;
        std::function<void()> leave;
        bool stored;
    };
    const std::vector<Way> ways = {
        {"select another", [this] { select("plain"); }, true},
        {"info button", [this] { info_tab()->click(); }, true},
        {"settings button", [this] { settings_tab()->click(); }, true},
        {"toggle", [this] { toggle_button()->click(); }, true},
        {"close button", [this] { button(dialog.get(), "Close")->click(); }, true},
        {"escape", [this] { QTest::keyClick(dialog.get(), Qt::Key_Escape); }, false},
        {"window close", [this] { dialog->close(); }, false},
    };
    bool installed = false;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // Each turn starts without a settings file and without stored plug-in settings, so that
        // what is found afterwards comes from this way alone.
        QFile::remove(ws.config());
        settings["plugin_configs"] = Json::object();
        // std::exchange returns the old value and sets the flag, so the packages are installed in
        // the first turn only: false opens, true skips.
        if (!std::exchange(installed, true))
            open({BIORXIV_VMP, package("plain")});
        // The toggle turn leaves the plug-in disabled, so it is enabled again here. This must not
        // write the settings file, since the turns that drop the values expect none.
        manager->enable_plugin(BIORXIV);
        // A fresh dialog for each turn, as some ways close it and the others leave a widget that
        // has already handed over its values.
        dialog =
            std::make_unique<PluginManagerDialog>("en", *manager, settings, nullptr, ws.config());
        dialog->show();
        select(BIORXIV);
        apply_biorxiv_server("http://127.0.0.1:9/api");
        EXPECT_FALSE(settings["plugin_configs"].contains("biorxiv")) << "stored only on leaving";

        way.leave();
        // The default is a null value, so a missing entry can be told from stored settings by
        // is_null().
        const Json stored = settings["plugin_configs"].value("biorxiv", Json());
        const Json in_file = read_json(ws.config());
        if (way.stored) {
            // Stored values must agree in three places: the shared settings, the file, and the
            // plug-in's own configuration in the manager.
            EXPECT_EQ(stored.value("api_base", ""), "http://127.0.0.1:9/api");
            EXPECT_EQ(in_file["plugin_configs"]["biorxiv"], stored);
            EXPECT_EQ(manager->get_plugin_config(BIORXIV)["api_base"], "http://127.0.0.1:9/api");
        } else {
            EXPECT_TRUE(stored.is_null());
            EXPECT_FALSE(QFileInfo::exists(ws.config()));
            EXPECT_EQ(dialog->result(), QDialog::Rejected);
        }
        // Clears boxes such as the one after toggling, so that they do not pile up from turn to
        // turn.
        prompts::take_shown();
    }
}

TEST_F(PluginDialogTest, CloseAcceptsAndAppliesTheSameValuesAgainOnEachApply) {
    open({BIORXIV_VMP});
    select(BIORXIV);
    apply_biorxiv_server("http://127.0.0.1:9/first");
    // The first leave stores the values. They are then wiped from the settings, so the check after
    // the next leave can pass only if the dialog stores them a second time.
    settings_tab()->click();
    settings["plugin_configs"] = Json::object(); // the widget keeps its properties
    info_tab()->click();
    EXPECT_EQ(settings["plugin_configs"]["biorxiv"]["api_base"], "http://127.0.0.1:9/first");
    button(dialog.get(), "Close")->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(PluginDialogTest, ToggleKeepsTheSelectionAndChangesStatusCaptionAndColour) {
    open({BIORXIV_VMP});
    // The names that the dialog swaps must restyle the widgets at once.
    dialog->setStyleSheet("#StatusEnabled { color: #010203; } #StatusDisabled { color: #040506; }");
    select(BIORXIV);
    EXPECT_EQ(status()->palette().color(QPalette::WindowText).name(), "#010203");

    // The id, status, button and list colour must all follow from one click, with the plug-in
    // still selected, or the second click would have nothing to act on.
    toggle_button()->click();
    EXPECT_EQ(current_id(), BIORXIV);
    EXPECT_EQ(status()->text(), "Disabled");
    EXPECT_EQ(status()->objectName(), "StatusDisabled");
    EXPECT_EQ(status()->palette().color(QPalette::WindowText).name(), "#040506");
    EXPECT_EQ(toggle_button()->text(), "Enable");
    EXPECT_EQ(toggle_button()->objectName(), "PrimaryBtn");
    EXPECT_EQ(item_of(BIORXIV)->foreground().color().name(), "#8b949e");
    EXPECT_FALSE(manager->get_plugin(BIORXIV)->enabled());
    // Read from the file, not from memory: toggling has to save at once, without waiting for the
    // dialog to close.
    EXPECT_FALSE(lists(read_json(ws.config())["enabled_plugins"], "biorxiv"));
    EXPECT_TRUE(settings_widget()) << "the settings page is filled again";

    toggle_button()->click();
    EXPECT_EQ(current_id(), BIORXIV);
    EXPECT_EQ(status()->text(), "Enabled");
    EXPECT_EQ(status()->palette().color(QPalette::WindowText).name(), "#010203");
    EXPECT_EQ(toggle_button()->objectName(), "ToggleDisableBtn");
    EXPECT_EQ(item_of(BIORXIV)->foreground().color().name(), "#3fb950");
    EXPECT_TRUE(lists(read_json(ws.config())["enabled_plugins"], "biorxiv"));

    const QList<prompts::Shown> shown = prompts::take_shown();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].kind, prompts::Kind::Information);
    EXPECT_EQ(shown[0].title, "Success");
    EXPECT_EQ(shown[0].text, "Plugin disabled");
    EXPECT_EQ(shown[1].text, "Plugin enabled");
}

TEST_F(PluginDialogTest, ToggleAndUninstallDoNothingWhileNoPluginIsCurrent) {
    open({BIORXIV_VMP});
    select(BIORXIV);
    // Row -1 leaves the list without a current item, which is how a user's cleared selection looks
    // to the dialog.
    list()->setCurrentRow(-1);
    expect_details_cleared();
    EXPECT_TRUE(toggle_button()->isEnabled()) << "they stay enabled";
    // The buttons can still be pressed here, so their handlers have to check for a current plug-in
    // themselves.
    toggle_button()->click();
    uninstall_button()->click();
    EXPECT_TRUE(prompts::take_shown().isEmpty());
    EXPECT_TRUE(manager->get_plugin(BIORXIV)->enabled());
    EXPECT_FALSE(QFileInfo::exists(ws.config()));
}

TEST_F(PluginDialogTest, UninstallAnsweredNoChangesNothing) {
    open({BIORXIV_VMP});
    select(BIORXIV);
    // Queued before the click, because the question is asked and answered while click() runs.
    prompts::queue_answer(QMessageBox::No);
    uninstall_button()->click();
    const QList<prompts::Shown> shown = prompts::take_shown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].kind, prompts::Kind::Question);
    EXPECT_EQ(shown[0].title, "Confirm");
    EXPECT_EQ(shown[0].text, "Uninstall " + BIORXIV_NAME + "?");
    EXPECT_TRUE(manager->get_plugin(BIORXIV));
    EXPECT_EQ(list()->count(), 1);
    EXPECT_EQ(current_id(), BIORXIV);
    EXPECT_EQ(name_value()->text(), BIORXIV_NAME);
    EXPECT_TRUE(settings_widget());
    EXPECT_FALSE(QFileInfo::exists(ws.config()));
}

TEST_F(PluginDialogTest, UninstallAnsweredYesRemovesThePluginAndClearsTheDetails) {
    open({BIORXIV_VMP, package("plain")});
    select(BIORXIV);
    prompts::queue_answer(QMessageBox::Yes);
    uninstall_button()->click();
    EXPECT_FALSE(manager->get_plugin(BIORXIV));
    EXPECT_EQ(list()->count(), 1);
    // The row that is left must not become current by itself: the next press of Uninstall would
    // then act on a plug-in the user did not choose.
    EXPECT_EQ(current_id(), "");
    expect_details_cleared();
    EXPECT_FALSE(lists(read_json(ws.config())["enabled_plugins"], "biorxiv"));
    const QList<prompts::Shown> shown = prompts::take_shown();
    // Two boxes in order: the question at index 0, the outcome at index 1.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1].kind, prompts::Kind::Information);
    EXPECT_EQ(shown[1].title, "Success");
    // Accepts the id or the display name, which differ only in letter case in this part.
    EXPECT_TRUE(shown[1].text.contains("biorxiv") || shown[1].text.contains("bioRxiv"))
        << to_std(shown[1].text);
    toggle_button()->click(); // nothing is current any more
    EXPECT_TRUE(prompts::take_shown().isEmpty());
}

TEST_F(PluginDialogTest, InstallAsksForAPackageAndReportsTheOutcome) {
    open({package("plain")});
    select("plain");

    // No file name is queued, which stands for a cancelled chooser: nothing is installed and no
    // message is shown.
    button(dialog.get(), "Install Plugin")->click(); // the user cancels the chooser
    const QList<prompts::Chooser> asked = prompts::take_choosers();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].caption, "Select Plugin File");
    EXPECT_EQ(asked[0].filter, "Vellumark Plugin (*.vmp);;All Files (*.*)");
    EXPECT_TRUE(prompts::take_shown().isEmpty());
    EXPECT_EQ(list()->count(), 1);

    const QString not_a_package = ws.path("notes.vmp");
    // The name ends in .vmp, so it matches the chooser's filter and the refusal has to come from
    // the content.
    write_file(not_a_package, "not a zip archive");
    prompts::queue_file_name(not_a_package);
    button(dialog.get(), "Install Plugin")->click();
    QList<prompts::Shown> shown = prompts::take_shown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].kind, prompts::Kind::Critical);
    EXPECT_EQ(shown[0].title, "Error");
    EXPECT_EQ(shown[0].text, "Invalid plugin file format");
    // Messages carry names and errors out of packages: markup in them must stay text.
    EXPECT_EQ(shown[0].format, Qt::PlainText);
    EXPECT_EQ(list()->count(), 1);
    EXPECT_EQ(current_id(), "plain") << "a failed install leaves the list as it was";

    prompts::queue_file_name(QStringLiteral(BIORXIV_VMP));
    button(dialog.get(), "Install Plugin")->click();
    shown = prompts::take_shown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].kind, prompts::Kind::Information);
    EXPECT_EQ(shown[0].title, "Success");
    EXPECT_EQ(shown[0].text, "Plugin 'bioRxiv / medRxiv' installed successfully");
    EXPECT_EQ(shown[0].format, Qt::PlainText);
    ASSERT_EQ(list()->count(), 2);
    // The list has no current item after an install, yet the dialog still holds "plain" as its
    // current plug-in. The details and the two buttons go by the dialog's own record, not by the
    // list, as the last click of this test shows.
    EXPECT_EQ(list()->currentItem(), nullptr);
    EXPECT_EQ(name_value()->text(), "Plain") << "the current plug-in stays shown";
    // The new plug-in is enabled in the shared settings in memory, while the file is left alone.
    EXPECT_TRUE(lists(settings["enabled_plugins"], "biorxiv"));
    EXPECT_FALSE(QFileInfo::exists(ws.config())) << "install writes no settings file";

    toggle_button()->click(); // still current although not selected
    EXPECT_FALSE(manager->get_plugin("plain")->enabled());
}

// The plug-in throws while it makes its widget. The dialog has to catch that, show the error in
// the hint and go on as with a plug-in that has no settings widget.
TEST_F(PluginDialogTest, ASettingsWidgetThatCannotBeMadeIsReportedOnTheSettingsPage) {
    open({package("broken_widget"), package("plain")});
    select("broken_widget");
    EXPECT_EQ(name_value()->text(), "Broken widget");
    EXPECT_EQ(status()->text(), "Enabled");
    EXPECT_EQ(settings_widget(), nullptr);
    EXPECT_FALSE(hint()->isHidden());
    EXPECT_EQ(hint()->text(), "The settings of this plugin cannot be shown: widget refused");
    EXPECT_TRUE(prompts::take_shown().isEmpty()) << "selection is not interrupted";
    select("plain");
    EXPECT_EQ(hint()->text(), NO_SETTINGS) << "the report belongs to that plug-in alone";
    select("broken_widget");
    // There is no widget that could have handed anything over, so Close accepts and writes no
    // file.
    button(dialog.get(), "Close")->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(QFileInfo::exists(ws.config()));
}

// The plug-in throws on the value "refuse" before it passes the settings to its base class. The
// dialog must then store nothing, either in memory or on disk, and stay open so that the user can
// correct the value.
TEST_F(PluginDialogTest, RefusedSettingsAreReportedStoreNothingAndKeepTheDialogOpen) {
    open({package("configurable")});
    select("configurable");
    ASSERT_TRUE(settings_widget());
    settings_widget()->findChild<QLineEdit*>("value")->setText("refuse");
    button(settings_widget(), "Save")->click();

    // Close stores the values before it accepts, and a refusal stops it there, which is why the
    // dialog is still visible below.
    button(dialog.get(), "Close")->click();
    QList<prompts::Shown> shown = prompts::take_shown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].kind, prompts::Kind::Critical);
    EXPECT_EQ(shown[0].title, "Error");
    EXPECT_EQ(shown[0].text, "Plugin settings not saved: value refused");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(settings["plugin_configs"].contains("configurable"));
    EXPECT_FALSE(QFileInfo::exists(ws.config()));

    // The same dialog and plug-in are used again: one refusal must not block a later value that
    // can be used.
    settings_widget()->findChild<QLineEdit*>("value")->setText("usable");
    button(settings_widget(), "Save")->click();
    button(dialog.get(), "Close")->click();
    EXPECT_TRUE(prompts::take_shown().isEmpty());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(read_json(ws.config())["plugin_configs"]["configurable"]["value"], "usable");
}

// The test plug-ins are really unmapped when their last reference goes: a widget that outlived
// its plug-in's code would crash here.
TEST_F(PluginDialogTest, APluginsCodeStaysLoadedWhileItsSettingsWidgetLives) {
    open({package("configurable"), package("plain")});
    select("configurable");
    ASSERT_TRUE(settings_widget());
    // The manager gives up its reference here, so only what the dialog still holds keeps the
    // plug-in's code loaded.
    ASSERT_TRUE(manager->uninstall_plugin("configurable").success); // behind the dialog's back

    settings_widget()->findChild<QLineEdit*>("value")->setText("after");
    // The click runs a lambda that lives in the plug-in's module, so it works only while that
    // module is still mapped.
    button(settings_widget(), "Save")->click(); // runs the plug-in's code
    EXPECT_EQ(settings_widget()->property("pending_config").toMap().value("value"), "after");
    // The order matters: deleting the widget runs its destructor, which is plug-in code, so the
    // reference to the plug-in has to go last.
    select("plain"); // drops the widget, then the plug-in
    EXPECT_EQ(name_value()->text(), "Plain");
    EXPECT_EQ(settings_widget(), nullptr);

    // The list still has the old row, as it was not told of the uninstall. The manager no longer
    // knows the id, so the dialog has to cope with finding no plug-in for it.
    select("configurable"); // no longer registered: the page stays as it was
    EXPECT_EQ(name_value()->text(), "Plain");
    dialog.reset();
}

// The same rule of order as in the test above, but for a dialog that is destroyed while the widget
// is still shown and no other plug-in was selected first.
TEST_F(PluginDialogTest, ClosingWithAWidgetShownDeletesItBeforeThePlugin) {
    open({package("configurable")});
    select("configurable");
    ASSERT_TRUE(settings_widget());
    ASSERT_TRUE(manager->uninstall_plugin("configurable").success);
    // Leaves values handed over but not stored, so the dialog is destroyed with settings still
    // pending for a plug-in that the manager no longer has.
    button(settings_widget(), "Save")->click();
    EXPECT_TRUE(settings_widget()->property("config_saved").toBool());
    dialog.reset(); // must not run the widget's destructor after the module is gone
    // Reached only if destroying the dialog did not crash, and the plug-in must not have been
    // registered again on the way.
    EXPECT_FALSE(manager->get_plugin("configurable"));
}

} // namespace
