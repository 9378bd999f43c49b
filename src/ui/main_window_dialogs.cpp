// The window's settings, plug-in, information and tools dialogs: opening them from the menus and
// the side panel, and applying what the settings dialog returns.
#include "info_dialogs.h"
#include "literature_detail_panel.h"
#include "main_window.h"
#include "net/endpoints.h"
#include "plugin_manager_dialog.h"
#include "plugins/plugin_manager.h"
#include "prompts.h"
#include "settings_dialog.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QPushButton>
#include <QStatusBar>
#include <QUrl>

namespace vellumark {

void MainWindow::_connect_dialogs() {
    const auto wire = [this](const char* key, void (MainWindow::*handler)()) {
        QAction* entry = _menu_entry(QLatin1String(key));
        entry->setEnabled(true);
        connect(entry, &QAction::triggered, this, handler);
    };
    wire("menu_settings_open", &MainWindow::_open_settings);
    wire("menu_plugins", &MainWindow::_open_plugin_manager);
    wire("menu_help_usage", &MainWindow::_show_usage);
    wire("menu_help_sources", &MainWindow::_show_sources);
    wire("menu_about", &MainWindow::_show_about);
    wire("menu_check_update", &MainWindow::_tools_check_update);
    wire("menu_open_log_dir", &MainWindow::_tools_open_log_dir);
    connect(_settings_btn, &QPushButton::clicked, this, &MainWindow::_open_settings);
}

void MainWindow::_open_settings() {
    SettingsDialog dialog(_lang, _settings, this);
    if (prompts::run_dialog(dialog) != QDialog::Accepted)
        return;
    const Settings values = dialog.get_values();
    for (const auto& [key, value] : values.items())
        _settings[key] = value;
    const SettingsView merged(_settings);
    if (merged.lang() != _lang) {
        _lang = merged.lang();
        _check_lang_entry(_lang);
    }
    _apply_theme(merged.theme());
    _apply_lang();
    _detail_panel->set_proxy(merged.proxy());
    _save_settings();
}

void MainWindow::_open_plugin_manager() {
    // The dialog keeps what it changes in the manager and the settings; runs collect the
    // sources again when they start.
    PluginManagerDialog dialog(_lang, *_plugin_manager, _settings, this, _options.config_file);
    prompts::run_dialog(dialog);
}

void MainWindow::_show_about() {
    const std::unique_ptr<QDialog> about = make_about_dialog(_lang, this);
    prompts::run_dialog(*about);
}

void MainWindow::_show_usage() {
    _show_text_dialog(_tr(QStringLiteral("usage_title")), _tr(QStringLiteral("usage_content")));
}

void MainWindow::_show_sources() {
    _show_text_dialog(_tr(QStringLiteral("sources_title")), _tr(QStringLiteral("sources_content")));
}

void MainWindow::_show_text_dialog(const QString& title, const QString& content) {
    const std::unique_ptr<QDialog> dialog = make_text_dialog(_lang, title, content, this);
    prompts::run_dialog(*dialog);
}

void MainWindow::_tools_open_log_dir() {
    const QString out_dir = SettingsView(_settings).out_dir();
    if (out_dir.isEmpty()) {
        // Never "logs" in whatever folder the program was started from.
        statusBar()->showMessage(QStringLiteral("No output folder is set"));
        return;
    }
    const QString logs = QDir(out_dir).filePath(QStringLiteral("logs"));
    QDir().mkpath(logs);
    prompts::open_url(QUrl::fromLocalFile(logs));
}

void MainWindow::_tools_check_update() {
    const QString page = Endpoints::from_settings(_settings).base(QStringLiteral("product_page"));
    prompts::open_url(QUrl(page));
}

} // namespace vellumark
