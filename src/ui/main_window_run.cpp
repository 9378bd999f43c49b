// Batch runs: filling the input box, starting, pausing, resuming and stopping a run, and turning
// the worker's reports into rows, progress, statistics, the log and the run log file.
#include "engine/download_worker.h"
#include "engine/resolver.h"
#include "engine/verification.h"
#include "log_view.h"
#include "main_window.h"
#include "net/endpoints.h"
#include "plugins/plugin_manager.h"
#include "prompts.h"
#include "results_table.h"
#include "stat_card.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTextEdit>
#include <QThread>

namespace vellumark {

namespace {

// The comma-separated cells of a CSV text, in order: comma separator, double-quote quoting (a
// doubled quote inside quotes is one quote), rows ended by LF or CR LF.
QStringList csv_cells(const QString& text) {
    // Goes through the text once, with quoted telling whether separators count as text. The input
    // a,"b,""c""",d gives three cells: a, then b,"c" and then d. Row boundaries are not kept,
    // since the caller wants one flat list.
    QStringList cells;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // The doubled quote has to be tested before the single one, which would otherwise end
            // the quoting at its first half. The second quote is skipped, and the length test
            // keeps the look ahead inside the text.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                cell += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            // CR and LF each end a cell, so a CR LF pair adds an empty one, which import_entries
            // drops.
            cells.append(cell);
            cell.clear();
        } else {
            cell += c;
        }
    }
    // The last cell has no separator after it and is added here. A quote that is never closed
    // makes the rest of the text one cell.
    cells.append(cell);
    return cells;
}

// The entries of an imported file: every CSV cell, or every line, trimmed, empty ones skipped.
QStringList import_entries(const QString& path, const QString& text) {
    // The name's ending alone decides, in either case, so "LIST.CSV" is read as cells. Other files
    // are split at LF, and the CR of a CR LF ending goes with the trimming below.
    const QStringList pieces = path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)
                                   ? csv_cells(text)
                                   : text.split(QLatin1Char('\n'));
    QStringList entries;
    for (const QString& piece : pieces)
        if (const QString entry = piece.trimmed(); !entry.isEmpty())
            entries.append(entry);
    return entries;
}

} // namespace

void MainWindow::_paste_dois() {
    const QString pasted = QApplication::clipboard()->text();
    if (pasted.isEmpty())
        return;
    // The outer trim removes the newline put in front when the box was empty. setPlainText
    // replaces the whole document, which also clears the box's undo history.
    _doi_input->setPlainText(
        (_doi_input->toPlainText().trimmed() + QLatin1Char('\n') + pasted).trimmed());
}

void MainWindow::_import_file() {
    const QString path = prompts::open_file_name(this, _tr(QStringLiteral("import_dialog")),
                                                 _tr(QStringLiteral("import_filter")));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        prompts::warning(this, _tr(QStringLiteral("msg_import_err")), file.errorString());
        return;
    }
    const QStringList entries = import_entries(path, QString::fromUtf8(file.readAll()));
    _doi_input->setPlainText(
        (_doi_input->toPlainText().trimmed() + QLatin1Char('\n') + entries.join(QLatin1Char('\n')))
            .trimmed());
    // The number logged counts the entries found in this file, not the lines now in the box.
    // Duplicates are kept and counted.
    _log_write(_tr(QStringLiteral("log_importing"), {{QStringLiteral("n"), entries.size()}}),
               QStringLiteral("info"));
}

QStringList MainWindow::_input_lines() const {
    QStringList lines;
    for (const QString& line : _doi_input->toPlainText().trimmed().split(QLatin1Char('\n')))
        if (const QString cleaned = clean_input_line(line); !cleaned.isEmpty())
            lines.append(cleaned);
    return lines;
}

void MainWindow::_start_download() {
    // Going on would make _prepare_worker replace the worker and thread of the run still going,
    // and Qt aborts the program when a running QThread is destroyed.
    if (run_active())
        return;
    const QStringList lines = _input_lines();
    if (lines.isEmpty()) {
        prompts::information(this, _tr(QStringLiteral("msg_no_doi_title")),
                             _tr(QStringLiteral("msg_no_doi")));
        return;
    }
    // The folders and the run log come first, so that a run that cannot keep its files never
    // starts and the table of the last run stays as it was.
    if (!_open_journal(RunKind::Download, lines))
        return;
    // Comes before the log lines below because it clears the log. The placeholder address only
    // brings a warning; the run goes on.
    _reset_display(lines);
    if (SettingsView(_settings).email() == QLatin1String(config::PLACEHOLDER_EMAIL))
        _log_write(_tr(QStringLiteral("log_email_placeholder")), QStringLiteral("warn"));
    _log_write(_tr(QStringLiteral("log_starting"), {{QStringLiteral("n"), lines.size()}}),
               QStringLiteral("info"));
    // Start stays disabled until _on_finished enables it again, also after a stop request.
    _start_btn->setEnabled(false);
    _set_run_buttons(true, false, true);
    _launch_worker(lines);
}

bool MainWindow::_open_journal(RunKind kind, const QStringList& lines) {
    // An empty string means the journal is open. Otherwise the user has already seen the error
    // when this returns false, and the caller only has to leave without starting.
    const QString error =
        _journal.open(SettingsView(_settings).out_dir(), kind, QDateTime::currentDateTime(), lines);
    if (error.isEmpty())
        return true;
    prompts::critical(
        this, _tr(QStringLiteral("msg_run_not_started")),
        _tr(QStringLiteral("msg_run_not_started_body"), {{QStringLiteral("error"), error}}));
    return false;
}

void MainWindow::_reset_display(const QStringList& lines) {
    _table->clear_rows();
    _progress_bar->setValue(0);
    // The maximum must not be 0, which together with a minimum of 0 makes a QProgressBar show a
    // busy indicator; _start_download turns an empty list away beforehand.
    _progress_bar->setMaximum(static_cast<int>(lines.size()));
    _progress_text->setText(QStringLiteral("0 / ") + QString::number(lines.size()));
    _stat_total->set_value(static_cast<int>(lines.size()));
    _stat_success->set_value(0);
    _stat_failed->set_value(0);
    _log->clear();
    const QString pending = _tr(QStringLiteral("pending_text"),
                                {{QStringLiteral("default"), QStringLiteral("Pending")}});
    // One waiting row for each line, in input order and before the worker starts, so its first
    // reports already find their rows.
    for (const QString& line : lines)
        _table->append_pending(line, pending);
}

void MainWindow::_launch_worker(const QStringList& lines) {
    DownloadWorker* worker = _prepare_worker(lines, SettingsView(_settings).threads());
    // These reports are connected before the thread starts, since a signal sent while nothing is
    // connected is lost.
    connect(worker, &DownloadWorker::progress, this, &MainWindow::_on_progress);
    connect(worker, &DownloadWorker::item_started, this, &MainWindow::_on_item_started);
    connect(worker, &DownloadWorker::item_done, this, &MainWindow::_on_item_done);
    _thread->start();
}

// A worker on a new thread with what every run connects (checks, log, status bar, end); the
// caller connects the reports its kind of run uses and starts the thread.
DownloadWorker* MainWindow::_prepare_worker(const QStringList& lines, int threads) {
    RunOptions options = RunOptions::from_settings(_settings, _plugin_manager->get_all_sources());
    // The caller's number is used so that a different kind of run can choose its own instead of
    // the setting.
    options.threads = threads;
    options.source_pause = _options.source_pause;
    // Replaces the pointers of the last run, so no run may be active here.
    _worker = std::make_unique<DownloadWorker>(lines, std::move(options));
    _thread = std::make_unique<QThread>();
    // Once moved, run() executes in the new thread when that thread starts. Reports to the window
    // are queued, because it lives in another thread, so its slots run in the interface thread and
    // may touch widgets.
    _worker->moveToThread(_thread.get());
    DownloadWorker* worker = _worker.get();
    connect(_thread.get(), &QThread::started, worker, &DownloadWorker::run);
    connect(worker, &DownloadWorker::item_checked, this, &MainWindow::_on_item_checked);
    connect(worker, &DownloadWorker::log_msg, this, &MainWindow::_log_write);
    connect(worker, &DownloadWorker::status_msg, statusBar(),
            [this](const QString& text) { statusBar()->showMessage(text); });
    connect(worker, &DownloadWorker::finished, this, &MainWindow::_on_finished);
    return worker;
}

// The states in use are running (true, false, true), paused (false, true, Stop unchanged) and
// stopping or idle, where all three are off.
void MainWindow::_set_run_buttons(bool pause, bool resume, bool stop) {
    _pause_btn->setEnabled(pause);
    _resume_btn->setEnabled(resume);
    _stop_btn->setEnabled(stop);
}

// Pause, resume and stop only set the worker's flags; they are called directly, since the
// worker's own thread is busy waiting for its pool and would never see a queued call.
void MainWindow::_pause_download() {
    if (_worker)
        _worker->pause();
    // Stop's present state is passed back in, so that pausing or resuming does not change it.
    _set_run_buttons(false, true, _stop_btn->isEnabled());
    _log_write(_tr(QStringLiteral("log_paused")), QStringLiteral("dim"));
}

void MainWindow::_resume_download() {
    if (_worker)
        _worker->resume();
    _set_run_buttons(true, false, _stop_btn->isEnabled());
    _log_write(_tr(QStringLiteral("log_resumed")), QStringLiteral("dim"));
}

void MainWindow::_stop_download() {
    if (_worker)
        _worker->stop();
    // The run is not over yet: items already at work can still report, and the window leaves this
    // state only in _on_finished.
    _set_run_buttons(false, false, false);
    _log_write(_tr(QStringLiteral("log_stop_req")), QStringLiteral("error"));
}

void MainWindow::_on_progress(int done, int total) {
    _progress_bar->setValue(done);
    _progress_text->setText(QString::number(done) + QStringLiteral(" / ") + QString::number(total));
}

void MainWindow::_on_item_started(const QString& doi) {
    // The lookup goes by the DOI text. A negative row means there is no row to mark, and the
    // report is ignored.
    const int row = _table->row_for_started(doi);
    if (row >= 0)
        _table->show_downloading(row,
                                 _tr(QStringLiteral("downloading_text"),
                                     {{QStringLiteral("default"), QStringLiteral("Downloading")}}));
}

void MainWindow::_on_item_done(const DownloadResult& result) {
    int row = _table->row_for_result(result);
    // A result is never dropped for lack of a row: it gets a new one at this point. The waiting
    // text can be empty because show_result fills the row right after.
    if (row < 0)
        row = _table->append_pending(result.doi, QString());
    _table->show_result(row, result, _status_word(result));
    // The counts are read from the table and not added up here, so the cards agree with the rows
    // after removals too.
    _stat_success->set_value(_table->success_count());
    _stat_failed->set_value(_table->failure_count());
    _journal.record(result);
}

QString MainWindow::_status_word(const DownloadResult& result) const {
    return _tr(result.success ? QStringLiteral("ok_text") : QStringLiteral("fail_text"));
}

void MainWindow::_on_item_checked(const DownloadResult& result) {
    // Recorded before the row is looked up, so the check reaches the journal even if no row awaits
    // it.
    _journal.record_check(result);
    const int row = _table->row_awaiting_check(result);
    // The tooltip dereferences the verification, so a result without one must not get past this
    // test.
    if (row >= 0 && result.verification)
        _table->show_check(row, result,
                           _tr(QStringLiteral("tip_verification"),
                               {{QStringLiteral("result"), *result.verification}}));
    // An optional without a value compares unequal to any text, so a result without a verification
    // brings no warning. This does not depend on a row having been found.
    if (result.verification == QLatin1String(verification::UNVERIFIED))
        _log_write(_tr(QStringLiteral("log_unverified"),
                       {{QStringLiteral("file"), QFileInfo(result.path).fileName()}}),
                   QStringLiteral("warn"));
}

void MainWindow::_on_finished() {
    _start_btn->setEnabled(true);
    _set_run_buttons(false, false, false);
    const int ok = _table->success_count();
    const int bad = _table->failure_count();
    const QString out_dir = SettingsView(_settings).out_dir();
    statusBar()->showMessage(
        _tr(QStringLiteral("status_finished"), {{QStringLiteral("ok"), ok},
                                                {QStringLiteral("bad"), bad},
                                                {QStringLiteral("path"), out_dir}}));
    _log_write(
        _tr(QStringLiteral("log_done"), {{QStringLiteral("ok"), ok}, {QStringLiteral("bad"), bad}}),
        QStringLiteral("success"));
    // finish() closes the run in the journal and returns the lines to show. The log file's path is
    // announced after it, and only if that file exists.
    for (const QString& line : _journal.finish())
        _log_write(line, QStringLiteral("info"));
    const QString log_file = _journal.log_path();
    if (!log_file.isEmpty() && QFileInfo::exists(log_file))
        _log_write(_tr(QStringLiteral("log_file_saved"), {{QStringLiteral("path"), log_file}}),
                   QStringLiteral("dim"));
    // Comes last, as it may delete the worker whose report led here. A close put off until the end
    // of the run happens only if the thread has really ended; otherwise run_active still holds the
    // window open.
    _release_thread(FINISH_WAIT_MS);
    if (_close_when_finished && !run_active())
        close();
}

void MainWindow::_release_thread(int wait_ms) {
    if (!_thread)
        return;
    // quit() only ends the thread's event loop, and that takes effect once run() has returned, so
    // the wait below can time out.
    _thread->quit();
    // A thread that has not ended is kept (never destroyed while it runs); its finished report
    // comes back here.
    if (!_thread->wait(wait_ms))
        return;
    // Both objects go only after wait() has confirmed the end: the worker lives in that thread and
    // must not be deleted while its run() may still be executing.
    _thread.reset();
    _worker.reset();
}

// The worker's messages and the window's own lines both pass through here and so share one log.
// The levels this code uses are info, warn, error, success and dim.
void MainWindow::_log_write(const QString& msg, const QString& level) {
    _log->append_line(msg, level);
}

} // namespace vellumark
