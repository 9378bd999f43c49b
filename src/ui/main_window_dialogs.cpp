// The window's dialogs (settings, plug-ins, information) and what the menus hand to the desktop:
// the output and log folders, the product page.
#include "choice_menu.h"
#include "engine/run_report.h"
#include "input_panel.h"
#include "literature_detail_panel.h"
#include "log_view.h"
#include "main_window.h"
#include "plugin_manager_dialog.h"
#include "plugins/plugin_manager.h"
#include "prompts.h"
#include "results_pane.h"
#include "run_controller.h"
#include "settings_dialog.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QStatusBar>
#include <QUrl>

namespace vellumark {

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
        _languages->check(_lang);
    }
    _apply_theme(merged.theme());
    _apply_lang();
    _apply_out_dir();
    _detail_panel->set_proxy(merged.proxy());
    _apply_library();
    _save_settings();
}

// The file choosers open in the output folder.
void MainWindow::_apply_out_dir() {
    const QString out_dir = SettingsView(_settings).out_dir();
    _pane->set_out_dir(out_dir);
    _input->set_start_folder(out_dir);
}

void MainWindow::_open_plugin_manager() {
    // The dialog keeps what it changes in the manager and the settings; runs collect the
    // sources again when they start.
    PluginManagerDialog dialog(_lang, *_plugin_manager, _settings, this, _options.config_file);
    prompts::run_dialog(dialog);
}

void MainWindow::_tools_open_log_dir() {
    const QString out_dir = SettingsView(_settings).out_dir();
    if (out_dir.isEmpty()) {
        // Never "logs" in whatever folder the program was started from.
        statusBar()->showMessage(t(_lang, QStringLiteral("status_no_out_dir")));
        return;
    }
    const QString logs = QDir(out_dir).filePath(QStringLiteral("logs"));
    QDir().mkpath(logs);
    _open_address(QUrl::fromLocalFile(logs));
}

// The report of the current or last run, written beside its provenance file (again each time,
// so a report asked for during a run holds what has been recorded so far) and opened.
void MainWindow::_run_report() {
    const QString provenance = _run->provenance_path();
    if (provenance.isEmpty()) {
        statusBar()->showMessage(_tr(QStringLiteral("status_no_run")));
        return;
    }
    const QString html = run_report_path(provenance);
    const WrittenReport written = write_run_report(provenance, html);
    const auto tell = [this](const QString& text, const QString& level) {
        statusBar()->showMessage(text);
        _log->append_line(text, level);
    };
    if (!written.error.isEmpty()) {
        tell(
            _tr(QStringLiteral("status_report_failed"), {{QStringLiteral("error"), written.error}}),
            QStringLiteral("error"));
        return;
    }
    const TrArgs path = {{QStringLiteral("path"), html}};
    if (!prompts::open_url(QUrl::fromLocalFile(html))) {
        tell(_tr(QStringLiteral("status_report_open_failed"), path), QStringLiteral("warn"));
        return;
    }
    tell(_tr(QStringLiteral("status_report_written"), path), QStringLiteral("dim"));
}

void MainWindow::_open_address(const QUrl& address) {
    if (prompts::open_url(address))
        return;
    const QString failed = prompts::could_not_open(_lang, address);
    statusBar()->showMessage(failed);
    _log->append_line(failed, QStringLiteral("error"));
}

void MainWindow::_open_dir() {
    const QString out_dir = SettingsView(_settings).out_dir();
    if (QFileInfo(out_dir).isDir()) {
        _open_address(QUrl::fromLocalFile(out_dir));
        return;
    }
    prompts::warning(this, _tr(QStringLiteral("msg_not_found")),
                     _tr(QStringLiteral("msg_not_found_body"), {{QStringLiteral("d"), out_dir}}));
}

} // namespace vellumark
