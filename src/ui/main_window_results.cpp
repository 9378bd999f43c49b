// Working with the results of a run: retrying the failed rows (all of them or one), clearing the
// table, and exporting the results as CSV and the failed DOIs as a list.
//
// A retry remembers each row it sends by the row's identity, never by its number: rows removed
// or a table cleared while the retry runs cannot make a result land on another paper's row; a
// result whose row is gone is not placed. A line whose title lookup failed before and now
// succeeds comes back under its resolved DOI with the line in `original`, so results are looked
// up by the line they were sent as first.
#include "engine/download_worker.h"
#include "engine/exports.h"
#include "log_view.h"
#include "main_window.h"
#include "prompts.h"
#include "results_table.h"
#include "stat_card.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QThread>

namespace vellumark {

namespace {

const QString RETRY_ALL_COLOUR = QStringLiteral("#f0ad4e");
const QString RETRY_ONE_COLOUR = QStringLiteral("#c9a227");

QList<DownloadResult> failed_only(const QList<DownloadResult>& results) {
    QList<DownloadResult> failed;
    for (const DownloadResult& result : results)
        if (!result.success)
            failed.append(result);
    return failed;
}

} // namespace

void MainWindow::_connect_results() {
    connect(_retry_btn, &QPushButton::clicked, this, &MainWindow::_retry_failed);
    connect(_export_btn, &QPushButton::clicked, this, &MainWindow::_export_csv);
    connect(_clear_results_btn, &QPushButton::clicked, this, &MainWindow::_clear_results);
    for (QPushButton* b : {_retry_btn, _export_btn, _clear_results_btn})
        b->setEnabled(true);
    _enable_entry(QStringLiteral("menu_export"), [this] { _export_csv(); });
    _enable_entry(QStringLiteral("ctx_retry_one"), [this] { _results_retry_selected(); });
    _enable_entry(QStringLiteral("btn_retry_failed"), [this] { _retry_failed(); });
    _enable_entry(QStringLiteral("menu_export_failed"), [this] { _tools_export_failed(); });
}

void MainWindow::_retry_failed() {
    if (run_active())
        return;
    QList<int> rows;
    QStringList texts;
    QMap<QString, quint64> row_ids;
    for (int row = 0; row < _table->rowCount(); ++row) {
        const std::optional<DownloadResult>& result = _table->result(row);
        if (!result || result->success)
            continue;
        rows.append(row);
        texts.append(result->doi);
        row_ids.insert(result->doi, _table->row_id(row)); // of two rows with one text, the later
    }
    if (rows.isEmpty())
        return;
    // A retry that cannot keep its log is not started, and no row is marked.
    if (!_open_journal(RunKind::Retry, texts))
        return;
    _retrying_indices = row_ids;
    const int n = static_cast<int>(texts.size());
    _log_write(_tr(QStringLiteral("log_retrying"), {{QStringLiteral("n"), n}}),
               QStringLiteral("info"));
    for (const int row : rows)
        _table->show_status(row, _tr(QStringLiteral("retrying_text")), RETRY_ALL_COLOUR);
    _progress_bar->setValue(0);
    _progress_bar->setMaximum(n);
    _progress_text->setText(QStringLiteral("0 / ") + QString::number(n));
    _start_btn->setEnabled(false);
    _set_run_buttons(true, false, true);

    DownloadWorker* worker = _prepare_worker(texts, SettingsView(_settings).threads());
    connect(worker, &DownloadWorker::progress, this, &MainWindow::_on_progress);
    connect(worker, &DownloadWorker::item_done, this, &MainWindow::_on_retry_item_done);
    _thread->start();
}

// One row, one download, and no progress, folder or log file of its own: its block goes to the
// log of the last run.
void MainWindow::_retry_single(int row, const QString& text) {
    if (run_active()) {
        _log_write(_tr(QStringLiteral("log_stop_req")), QStringLiteral("warn"));
        return;
    }
    _retrying_indices = {{text, _table->row_id(row)}};
    _table->show_status(row, _tr(QStringLiteral("retrying_text")), RETRY_ONE_COLOUR);
    _log_write(_tr(QStringLiteral("log_retrying"), {{QStringLiteral("n"), 1}}),
               QStringLiteral("info"));
    _start_btn->setEnabled(false);

    DownloadWorker* worker = _prepare_worker({text}, 1);
    connect(worker, &DownloadWorker::item_done, this, &MainWindow::_on_retry_item_done);
    _thread->start();
}

void MainWindow::_results_retry_selected() {
    const QList<int> rows = _table->selected_rows();
    if (rows.isEmpty()) {
        _log_write(_tr(QStringLiteral("log_stop_req")), QStringLiteral("warn"));
        return;
    }
    for (const int row : rows) {
        const std::optional<DownloadResult>& result = _table->result(row);
        if (result && !result->success) {
            _retry_single(row, result->doi);
            return;
        }
    }
}

void MainWindow::_on_retry_item_done(const DownloadResult& result) {
    auto sent = _retrying_indices.constFind(result.original);
    if (result.original.isEmpty() || sent == _retrying_indices.constEnd())
        sent = _retrying_indices.constFind(result.doi);
    const int row = sent == _retrying_indices.constEnd() ? -1 : _table->row_of(*sent);
    if (row >= 0) {
        _table->show_result(row, result, _status_word(result));
        _journal.record(result);
    }
    _stat_success->set_value(_table->success_count());
    _stat_failed->set_value(_table->failure_count());
}

void MainWindow::_clear_results() {
    _table->clear_rows();
    _progress_bar->setValue(0);
    _progress_text->setText(QStringLiteral("0 / 0"));
    _update_stats();
    _log->clear();
}

void MainWindow::_update_stats() {
    _stat_total->set_value(_table->rowCount());
    _stat_success->set_value(_table->success_count());
    _stat_failed->set_value(_table->failure_count());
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
        _log_write(_tr(QStringLiteral("log_export_failed"),
                       {{QStringLiteral("path"), path}, {QStringLiteral("error"), error}}),
                   QStringLiteral("error"));
        return;
    }
    _log_write(_tr(QStringLiteral("log_exported"), {{QStringLiteral("path"), path}}),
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
    if (const QString error =
            write_failed_doi_list(path, failed, LibraryAccess::from_settings(_settings));
        !error.isEmpty()) {
        statusBar()->showMessage(QStringLiteral("Could not write ") + path + QStringLiteral(": ") +
                                 error);
        return;
    }
    statusBar()->showMessage(QStringLiteral("Exported ") + QString::number(failed.size()) +
                             QStringLiteral(" failed DOIs to ") + path);
}

} // namespace vellumark
