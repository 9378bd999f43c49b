// Shows the settings dialog, the plug-in manager (with the sample plug-in), the About box and
// the usage text in real windows and saves a screenshot of each: dialogs_shot THEME FOLDER
// (run under Xvfb by scripts/screenshots.sh). Not a test: it makes the pictures in docs/.
#include "application.h"
#include "i18n.h"
#include "info_dialogs.h"
#include "net/session.h"
#include "plugin_manager_dialog.h"
#include "plugins/plugin_manager.h"
#include "settings_dialog.h"
#include "style.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QListWidget>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace vellumark;

namespace {

// Each picture goes through save_shot(), which shows the dialog, runs the event loop for 300 ms,
// grabs the window from the screen and hides it before the next one. main() prepares the
// application and the theme sheet before it builds the first dialog. The results gather in one
// flag with &=, which does not short-circuit, so a failed picture does not stop the later ones but
// makes the exit code 1. Wrong arguments end with 2 before anything is set up.
bool save_shot(QDialog& dialog, const QString& path) {
    dialog.show();
    QTest::qWait(300); // let the window manager-less server paint the mapped window
    const bool saved = dialog.screen()->grabWindow(dialog.winId()).save(path);
    dialog.hide();
    return saved;
}

// Clicks the first button whose text matches exactly. Without a match it does nothing, and the
// next picture shows the page that was already open.
void click_text(QWidget* root, const QString& text) {
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
        if (button->text() == text)
            return button->click();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: dialogs_shot dark|light FOLDER\n");
        return 2;
    }
    init_http();
    QApplication app(argc, argv);
    prepare_application();
    const QString theme = QString::fromLocal8Bit(argv[1]);
    const QDir out(QString::fromLocal8Bit(argv[2]));
    install_theme_sheet(theme);
    // For the theme "dark", file("about") gives about_dark.png in the output folder, so both
    // themes can share one folder.
    const auto file = [&](const char* name) {
        return out.filePath(QStringLiteral("%1_%2.png").arg(QLatin1String(name), theme));
    };
    const QString lang = QStringLiteral("en");
    bool ok = true;

    Settings settings = config::DEFAULTS();
    settings["theme"] = to_std(theme);
    settings["lang"] = "en";
    settings["core_key"] = "a-core-api-key";
    SettingsDialog settings_dialog(lang, settings);
    ok &= save_shot(settings_dialog, file("settings_general"));
    settings_dialog.findChild<QTabWidget*>()->setCurrentIndex(1);
    ok &= save_shot(settings_dialog, file("settings_network"));

    // Declared before the manager, so the folder is removed only after the manager that works in
    // it is gone.
    QTemporaryDir plugins;
    PluginManager manager(plugins.path(), settings, [](const QString&) {});
    ok &= manager.install_plugin(QStringLiteral(BIORXIV_VMP)).success;
    PluginManagerDialog plugin_dialog(lang, manager, settings, nullptr,
                                      QDir(plugins.path()).filePath("config.json"));
    // Selecting the row fills the details and the settings page, which both pictures below need.
    plugin_dialog.findChild<QListWidget*>()->setCurrentRow(0);
    ok &= save_shot(plugin_dialog, file("plugin_manager_info"));
    click_text(&plugin_dialog, t(lang, "plugin_tab_settings", {{"default", "Settings"}}));
    ok &= save_shot(plugin_dialog, file("plugin_manager_settings"));

    ok &= save_shot(*make_about_dialog(lang, nullptr), file("about"));
    ok &= save_shot(
        *make_text_dialog(lang, t(lang, "usage_title"), t(lang, "usage_content"), nullptr),
        file("usage"));
    return ok ? 0 : 1;
}
