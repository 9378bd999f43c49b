// The window's side of its dialogs: the settings dialog's values applied in order, the plug-in
// manager, About and the two texts, the folder of run logs and the product page.
#include "literature_detail_panel.h"
#include "plugin_manager_dialog.h"
#include "settings_dialog.h"
#include "style.h"
#include "support/fake_server.h"
#include "support/files.h"
#include "support/test_utils.h"
#include "support/widget_lookup.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>
#include <QTextBrowser>

#include <algorithm>
#include <functional>
#include <vector>

using namespace vellumark;
using namespace vellumark::test;

namespace {

// The dialog's field right under the caption of key.
template <class T> T* field(QDialog& dialog, const char* caption_key) {
    // The lookup goes by the English caption, so it works only while the dialog's texts are in
    // English. The widget after the caption may be the T itself or a container holding it, in
    // which case its first T descendant is taken. With no T in either place the result is null,
    // and callers dereference it unchecked.
    QWidget* next = widget_after(label(&dialog, t("en", caption_key)));
    auto* direct = qobject_cast<T*>(next);
    return direct ? direct : next->findChild<T*>();
}

// Each test queues a handler with prompts::queue_dialog first and only then triggers the action
// that opens the dialog. The handler acts inside the dialog and closes it, and the test reads the
// outcome from the window, the settings file or the recorded prompts.
class WindowDialogsTest : public WindowTest {
protected:
    // The style sheet belongs to the application, not to the window, so a theme applied by one
    // test would otherwise still be set when the next one starts.
    void TearDown() override { qApp->setStyleSheet(QString()); }

    // Finds the action by its English text, so it must be called while the menu is in English;
    // after a switch to German the same key would look for the wrong text.
    QAction* entry(const char* key) const { return menu_action(t("en", key)); }
    LiteratureDetailPanel* detail_panel() const {
        return window->findChild<LiteratureDetailPanel*>();
    }
    QString panel_page() const { return detail_panel()->findChild<QTextBrowser*>()->toPlainText(); }

    // Opens the settings dialog from its menu entry, lets `user` act in it and confirms.
    void confirm_settings(std::function<void(QDialog&)> user = {}) {
        // The handler holds its own copy of `user`, and it has to be queued before the trigger
        // below, which is what brings the dialog up.
        prompts::queue_dialog([user](QDialog& dialog) {
            ASSERT_TRUE(dynamic_cast<SettingsDialog*>(&dialog));
            // An empty function means confirming the dialog untouched; calling an empty
            // std::function would throw.
            if (user)
                user(dialog);
            vellumark::test::button(&dialog, t("en", "btn_ok"))->click();
        });
        entry("menu_settings_open")->trigger();
    }
};

TEST_F(WindowDialogsTest, CancellingTheSettingsDialogChangesAndWritesNothing) {
    open_window();
    // The raw bytes are compared, so even a rewrite with equal values in another layout would
    // count as a change.
    const QByteArray before = read_all(ws.config());
    const std::vector<std::function<void()>> openers = {
        [this] { entry("menu_settings_open")->trigger(); },
        [this] { button("menu_settings_open")->click(); }, // the side panel's button
    };
    for (const auto& open_dialog : openers) {
        prompts::queue_dialog([](QDialog& dialog) {
            // A value is edited before cancelling, so that a dialog which applied its fields
            // anyway would show up in both the file and the live settings.
            field<QLineEdit>(dialog, "save_folder")->setText("/elsewhere");
            vellumark::test::button(&dialog, t("en", "btn_cancel"))->click();
        });
        open_dialog();
        EXPECT_EQ(read_all(ws.config()), before);
        EXPECT_EQ(SettingsView(window->settings()).out_dir(), ws.out_dir());
    }
}

TEST_F(WindowDialogsTest, ConfirmingWithoutChangesReappliesThemeAndTextsAndWritesTheFile) {
    open_window();
    // With the file gone, whatever saved_settings() reads below must have been written by the
    // confirmation.
    QFile::remove(ws.config());
    // Style sheet, status text and panel page are each spoiled first; without that, the values
    // left from opening the window would satisfy the checks even if nothing were reapplied.
    qApp->setStyleSheet(QString());
    window->statusBar()->showMessage("a run's status");
    detail_panel()->findChild<QTextBrowser*>()->clear();

    confirm_settings();
    EXPECT_EQ(qApp->styleSheet(), STYLE_DARK());
    EXPECT_EQ(window->statusBar()->currentMessage(), t("en", "status_ready"));
    EXPECT_EQ(panel_page(), t("en", "detail_empty")) << "the panel was told the theme again";
    const Json saved = saved_settings();
    EXPECT_EQ(saved["theme"], "dark");
    EXPECT_EQ(saved["out_dir"], to_std(ws.out_dir()));
    EXPECT_EQ(saved["email"], "me@lab.org");
}

TEST_F(WindowDialogsTest, ChangedValuesAreMergedAppliedAndStored) {
    open_window();
    confirm_settings([this](QDialog& dialog) {
        auto* lang = field<QComboBox>(dialog, "language_lbl");
        // Selection goes by the stored code, not the visible text, so it does not depend on the
        // order or wording of the entries.
        lang->setCurrentIndex(lang->findData("de"));
        auto* theme = field<QComboBox>(dialog, "menu_theme");
        theme->setCurrentIndex(theme->findData("light"));
        // The blanks around the path are deliberate: the stored out_dir is expected without them,
        // while the space inside "new out" must survive.
        field<QLineEdit>(dialog, "save_folder")->setText(" " + ws.path("new out") + " ");
        field<QLineEdit>(dialog, "s2_key_lbl")->setText("s2-secret");
    });
    EXPECT_EQ(window->statusBar()->currentMessage(), t("de", "status_ready"));
    EXPECT_EQ(without_mnemonic(window->menuBar()->actions().first()->text()), t("de", "menu_file"));
    EXPECT_EQ(qApp->styleSheet(), STYLE_LIGHT());
    int checked = 0;
    for (QAction* a : window->menuBar()->findChildren<QAction*>()) {
        const QString code = a->data().toString(); // the language entries carry their codes
        if (a->isCheckable() && !code.isEmpty()) {
            // Checks both directions: the "de" entry must be ticked and the other language entries
            // must not be.
            EXPECT_EQ(a->isChecked(), code == "de") << to_std(code);
            checked += a->isChecked();
        }
    }
    // Guards against a loop that matched no entry at all, which would otherwise pass without
    // checking anything.
    EXPECT_EQ(checked, 1);
    const Json saved = saved_settings();
    EXPECT_EQ(saved["lang"], "de");
    EXPECT_EQ(saved["theme"], "light");
    EXPECT_EQ(saved["out_dir"], to_std(ws.path("new out")));
    EXPECT_EQ(saved["s2_key"], "s2-secret");
    EXPECT_EQ(saved["threads"], 1);
    EXPECT_EQ(saved["pacing"], false) << "keys the dialog does not edit stay";
}

TEST_F(WindowDialogsTest, TheDetailPanelFetchesThroughTheConfirmedProxy) {
    FakeServer proxy;
    // The pattern spells out the whole URL because a client sends a plain HTTP proxy the absolute
    // address, not just the path.
    proxy.route("http://crossref\\.invalid/works/.*",
                Reply::json(R"({"status": "ok", "message": {"title": ["Proxied"]}})"));
    open_window();
    confirm_settings([&proxy](QDialog& dialog) {
        field<QLineEdit>(dialog, "proxy_lbl")->setText(proxy.base());
    });
    EXPECT_EQ(saved_settings()["proxy"], to_std(proxy.base()));

    // Only the proxy knows this address, so the page can come from nowhere else.
    Endpoints behind_proxy = world.endpoints();
    behind_proxy.set("crossref", "http://crossref.invalid");
    detail_panel()->set_endpoints(behind_proxy);
    detail_panel()->set_literature("10.1000/proxied");
    // The page is filled in asynchronously, so the panel is polled until the title from the
    // proxy's reply appears.
    ASSERT_TRUE(wait_until([&] { return panel_page().startsWith("Proxied"); }))
        << to_std(panel_page());
    EXPECT_FALSE(proxy.requests().empty());
}

TEST_F(WindowDialogsTest, ThePluginManagerWorksOnTheWindowsManagerAndSettingsFile) {
    open_window();
    bool shown = false;
    prompts::queue_dialog([&](QDialog& dialog) {
        shown = dynamic_cast<PluginManagerDialog*>(&dialog) && dialog.isModal() &&
                dialog.parentWidget() == window.get();
        // The file choice must be waiting before Install Plugin is clicked, since the click asks
        // for it.
        prompts::queue_file_name(QStringLiteral(BIORXIV_VMP));
        vellumark::test::button(&dialog, "Install Plugin")->click();
        auto* list = dialog.findChild<QListWidget*>();
        ASSERT_EQ(list->count(), 1);
        list->setCurrentRow(0);
        vellumark::test::button(&dialog, "Disable")->click();
        vellumark::test::button(&dialog, "Close")->click();
    });
    entry("menu_plugins")->trigger();
    EXPECT_TRUE(shown);
    const QList<prompts::Shown> boxes = prompts::take_shown();
    // One box comes from installing and one from disabling, in that order; the size is asserted
    // because index 1 is read next.
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[1].text, "Plugin disabled");
    // Disabling takes the plug-in out of the enabled list but leaves its installed files in place.
    EXPECT_TRUE(QFileInfo::exists(ws.path("plugins/biorxiv/manifest.json")));
    const Json enabled = saved_settings()["enabled_plugins"];
    // A missing key would read as null and count zero matches, so the array check keeps the next
    // line from passing on a list that was never written.
    ASSERT_TRUE(enabled.is_array());
    EXPECT_EQ(std::count(enabled.begin(), enabled.end(), Json("biorxiv")), 0);
}

TEST_F(WindowDialogsTest, AboutAndTheTwoTextsOpenModallyOverTheWindow) {
    open_window();
    struct Case {
        const char* entry_key;
        QString title;
        QString text; // a label the dialog shows
    };
    const std::vector<Case> cases = {
        {"menu_about", t("en", "menu_about"), "VELLUMARK"},
        {"menu_help_usage", t("en", "usage_title"), t("en", "usage_content")},
        {"menu_help_sources", t("en", "sources_title"), t("en", "sources_content")},
    };
    for (const Case& c : cases) {
        // These start out empty or false for each case, so a dialog that never opens fails the
        // checks after the trigger.
        QString title;
        bool modal_over_window = false;
        bool closed_by_its_button = false;
        prompts::queue_dialog([&](QDialog& dialog) {
            title = dialog.windowTitle();
            modal_over_window = dialog.isModal() && dialog.parentWidget() == window.get();
            EXPECT_NO_THROW(label(&dialog, c.text)) << c.entry_key;
            vellumark::test::button(&dialog, t("en", "about_close"))->click();
            closed_by_its_button = !dialog.isVisible();
        });
        entry(c.entry_key)->trigger();
        EXPECT_EQ(title, c.title) << c.entry_key;
        EXPECT_TRUE(modal_over_window) << c.entry_key;
        EXPECT_TRUE(closed_by_its_button) << c.entry_key;
    }
}

TEST_F(WindowDialogsTest, TheLogFolderIsCreatedBeforeItIsOpened) {
    open_window();
    const QString logs = QDir(ws.out_dir()).filePath("logs");
    // Confirms that opening the window does not create the folder, so its existence later is due
    // to the menu entry.
    ASSERT_FALSE(QFileInfo::exists(logs));
    entry("menu_open_log_dir")->trigger();
    EXPECT_TRUE(QFileInfo(logs).isDir());
    EXPECT_TRUE(QDir(logs).isEmpty());
    EXPECT_EQ(prompts::take_opened(), QList<QUrl>{QUrl::fromLocalFile(logs)});
}

TEST_F(WindowDialogsTest, WithoutAnOutputFolderNoLogFolderIsMadeAnywhere) {
    write_settings({{"out_dir", ""}});
    open_window();
    // An empty folder name resolves to the current directory, so that is where a stray "logs"
    // would turn up.
    const QString here_logs = QDir::current().filePath("logs");
    // The directory may already hold a "logs" from elsewhere, so the test compares before and
    // after instead of demanding absence.
    const bool existed = QFileInfo::exists(here_logs);
    entry("menu_open_log_dir")->trigger();
    EXPECT_EQ(QFileInfo::exists(here_logs), existed);
    EXPECT_TRUE(prompts::take_opened().isEmpty());
    EXPECT_EQ(window->statusBar()->currentMessage(), "No output folder is set");
}

TEST_F(WindowDialogsTest, TheProductPageComesFromTheEndpointsTable) {
    write_file(ws.config(), R"({"lang": "en", "pacing": false})"); // the public addresses
    open_window();
    entry("menu_check_update")->trigger();
    EXPECT_EQ(prompts::take_opened(), QList<QUrl>{QUrl("https://vellumark.app")});

    Json settings = config::load(ws.config());
    settings["endpoints"]["product_page"] = "http://127.0.0.1:9/product";
    // The changed address is saved before the window is opened again, so that the new window
    // starts from it.
    config::save(settings, ws.config());
    open_window();
    entry("menu_check_update")->trigger();
    EXPECT_EQ(prompts::take_opened(), QList<QUrl>{QUrl("http://127.0.0.1:9/product")});
}

} // namespace
