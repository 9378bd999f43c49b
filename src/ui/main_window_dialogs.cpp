// The window's dialogs (settings, plug-ins, information) and what the menus hand to the desktop
// or write to a file: the output and log folders, the product page, the exports.
#include "engine/exports.h"
#include "info_dialogs.h"
#include "literature_detail_panel.h"
#include "log_view.h"
#include "main_window.h"
#include "net/endpoints.h"
#include "plugin_manager_dialog.h"
#include "plugins/plugin_manager.h"
#include "prompts.h"
#include "results_table.h"
#include "settings_dialog.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QStatusBar>
#include <QUrl>

namespace vellumark {

namespace {

QList<DownloadResult> failed_only(const QList<DownloadResult>& results) {
    QList<DownloadResult> failed;
    for (const DownloadResult& result : results)
        if (!result.success)
            failed.append(result);
    return failed;
}

} // namespace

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

void MainWindow::_show_text_dialog(const QString& title_key, const QString& content_key) {
    const std::unique_ptr<QDialog> dialog =
        make_text_dialog(_lang, _tr(title_key), _tr(content_key), this);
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

void MainWindow::_open_dir() {
    const QString out_dir = SettingsView(_settings).out_dir();
    if (QFileInfo(out_dir).isDir()) {
        prompts::open_url(QUrl::fromLocalFile(out_dir));
        return;
    }
    prompts::warning(this, _tr(QStringLiteral("msg_not_found")),
                     _tr(QStringLiteral("msg_not_found_body"), {{QStringLiteral("d"), out_dir}}));
}

void MainWindow::_export_csv() {
    const QList<DownloadResult> results = _table->results();
    if (results.isEmpty()) {
        prompts::information(this, _tr(QStringLiteral("msg_no_data")),
                             _tr(QStringLiteral("msg_no_results")));
        return;
    }
    const QString path = prompts::save_file_name(this, _tr(QStringLiteral("export_dialog")),
                                                 QStringLiteral("results.csv"),
                                                 _tr(QStringLiteral("export_filter")));
    if (path.isEmpty())
        return;
    if (const QString error = write_csv_export(path, results); !error.isEmpty()) {
        _log->append_line(_tr(QStringLiteral("log_export_failed"),
                              {{QStringLiteral("path"), path}, {QStringLiteral("error"), error}}),
                          QStringLiteral("error"));
        return;
    }
    _log->append_line(_tr(QStringLiteral("log_exported"), {{QStringLiteral("path"), path}}),
                      QStringLiteral("success"));
}

void MainWindow::_tools_export_failed() {
    const QList<DownloadResult> failed = failed_only(_table->results());
    if (failed.isEmpty()) {
        prompts::information(this, _tr(QStringLiteral("msg_no_data")),
                             QStringLiteral("No failed items."));
        return;
    }
    const QString path =
        prompts::save_file_name(this, QStringLiteral("Export failed DOIs"), QString(),
                                QStringLiteral("Text (*.txt);;CSV (*.csv)"));
    if (path.isEmpty())
        return;
    if (const QString error = write_failed_doi_list(path, failed); !error.isEmpty()) {
        statusBar()->showMessage(QStringLiteral("Could not write ") + path + QStringLiteral(": ") +
                                 error);
        return;
    }
    statusBar()->showMessage(QStringLiteral("Exported ") + QString::number(failed.size()) +
                             QStringLiteral(" failed DOIs to ") + path);
}

} // namespace vellumark
