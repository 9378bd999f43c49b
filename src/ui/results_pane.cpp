/*
 * Shows a run as it happens: a progress bar with its clock, the results table with its buttons,
 * and the log below it. A run enters through show_run_started, a retry through show_retrying; the
 * item calls then fill rows and advance the count, and show_run_end settles the figures and
 * reports the totals. Rows live in the table, which the counts and exports read back, while this
 * pane keeps the progress figures and whether the results were exported. Requests it does not
 * carry out itself leave as signals. Widgets are built without words, so set_lang has to follow
 * construction.
 */
#include "results_pane.h"

#include "engine/exports.h"
#include "i18n.h"
#include "log_view.h"
#include "prompts.h"
#include "results_table.h"
#include "window_widgets.h"
#include "wrapping_row.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace vellumark {

namespace {

// Given to the log when it is shown again; the first layout uses the starting sizes set in the
// constructor.
constexpr int LOG_PANE_HEIGHT = 160;
constexpr int CLOCK_TICK_MS = 1000;
// The time left is guessed only once this many lines have ended: before, one slow paper
// distorts it.
constexpr int LINES_BEFORE_ESTIMATE = 10;

// "m:ss", or "h:mm:ss" from an hour on.
QString clock_text(qint64 ms) {
    // Whole seconds, rounded down: 65,000 ms gives 65 s and "1:05"; 3,725,000 ms gives 3,725 s and
    // "1:02:05", its minutes padded to two digits because an hour stands before them.
    const qint64 s = ms / 1000;
    const QString mm_ss = QStringLiteral("%1:%2")
                              .arg(s / 60 % 60, s >= 3600 ? 2 : 1, 10, QLatin1Char('0'))
                              .arg(s % 60, 2, 10, QLatin1Char('0'));
    return s >= 3600 ? QString::number(s / 3600) + QLatin1Char(':') + mm_ss : mm_ss;
}

QList<DownloadResult> failed_only(const QList<DownloadResult>& results) {
    QList<DownloadResult> failed;
    for (const DownloadResult& result : results)
        if (!result.success)
            failed.append(result);
    return failed;
}

} // namespace

ResultsPane::ResultsPane(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("MainPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);

    _progress_lbl = section_label(this);
    _progress_bar = new QProgressBar(this);
    _progress_bar->setValue(0);
    _progress_text = new QLabel(QStringLiteral("0 / 0"), this);
    _progress_text->setObjectName(QStringLiteral("ProgressLabel"));
    _progress_time = new QLabel(this);
    _progress_time->setObjectName(QStringLiteral("ProgressTime"));
    // Created idle: reset_progress starts it when there are lines to count, and show_run_end stops
    // it.
    _clock = new QTimer(this);
    _clock->setInterval(CLOCK_TICK_MS);
    connect(_clock, &QTimer::timeout, this, &ResultsPane::_show_time);
    _results_lbl = section_label(this);
    layout->addWidget(_progress_lbl);
    layout->addWidget(_progress_bar);
    auto* progress_row = new QHBoxLayout;
    progress_row->addWidget(_progress_text);
    progress_row->addStretch();
    progress_row->addWidget(_progress_time);
    layout->addLayout(progress_row);
    layout->addWidget(_results_lbl);

    _splitter = new QSplitter(Qt::Vertical, this);
    _splitter->setHandleWidth(4);
    // The table is pane 0 and the log pane 1, an order show_log relies on when it reads and sets
    // the two heights.
    _splitter->addWidget(_build_table_pane(_splitter));
    _log_pane = _build_log_pane(_splitter);
    _splitter->addWidget(_log_pane);
    // Neither pane can be dragged shut, so moving the handle cannot hide the log without show_log
    // knowing its former height.
    _splitter->setCollapsible(0, false);
    _splitter->setCollapsible(1, false);
    _splitter->setSizes({480, 180});
    layout->addWidget(_splitter, 1);
}

QWidget* ResultsPane::_build_table_pane(QWidget* parent) {
    auto* pane = new QWidget(parent);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    _table = new ResultsTable(pane);
    layout->addWidget(_table);

    auto* buttons = new WrappingRow(8);
    _retry_btn = panel_button(pane);
    _export_btn = panel_button(pane, "SuccessBtn");
    _open_dir_btn = panel_button(pane);
    _clear_results_btn = panel_button(pane, "DangerBtn");
    for (QPushButton* b : {_retry_btn, _export_btn, _open_dir_btn, _clear_results_btn})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(_retry_btn, &QPushButton::clicked, this, &ResultsPane::retry_failed_requested);
    // The menu belongs to the button and its entries stay without text until set_lang names them.
    auto* export_menu = new QMenu(_export_btn);
    _export_csv = export_menu->addAction(QString(), this, &ResultsPane::export_csv);
    // The reference formats go out as a signal because export_references has to be given the
    // imported entries; the CSV needs only the table and is written directly.
    _export_ris = export_menu->addAction(
        QString(), this, [this] { emit references_export_requested(ExportFormat::Ris); });
    _export_bibtex = export_menu->addAction(
        QString(), this, [this] { emit references_export_requested(ExportFormat::Bibtex); });
    _export_btn->setMenu(export_menu);
    connect(_open_dir_btn, &QPushButton::clicked, this, &ResultsPane::open_dir_requested);
    connect(_clear_results_btn, &QPushButton::clicked, this, &ResultsPane::clear_results);
    return pane;
}

QWidget* ResultsPane::_build_log_pane(QWidget* parent) {
    auto* pane = new QWidget(parent);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    _log_lbl = section_label(pane);
    _log = new LogView(pane);
    // If the label's text marks a shortcut letter, that key moves the focus to the log.
    _log_lbl->setBuddy(_log);
    layout->addWidget(_log_lbl);
    layout->addWidget(_log);
    return pane;
}

void ResultsPane::set_lang(const QString& lang) {
    // Kept for texts built later, such as the progress line and the messages; the fixed labels are
    // set here at once.
    _lang = lang;
    const auto key = [&lang](const char* k) {
        return t(lang, QLatin1String(k));
    };
    _progress_lbl->setText(key("progress"));
    _progress_bar->setAccessibleName(key("progress"));
    _results_lbl->setText(key("results"));
    _table->set_lang(lang);
    _retry_btn->setText(key("btn_retry_failed"));
    _export_btn->setText(key("btn_export"));
    _export_csv->setText(key("menu_export"));
    _export_ris->setText(key("menu_export_ris"));
    _export_bibtex->setText(key("menu_export_bibtex"));
    _open_dir_btn->setText(key("btn_open_dir"));
    _clear_results_btn->setText(key("btn_clear_results"));
    _log_lbl->setText(key("log"));
    _log->setAccessibleName(key("log"));
    _log->set_lang(lang);
}

void ResultsPane::reset_progress(int total) {
    _total = total;
    _ended = 0;
    _not_started = 0;
    // A single retry turns this off, and from then until the next reset _line_ended and
    // show_run_end leave the figures alone.
    _counting = true;
    // A QProgressBar with minimum and maximum both 0 shows a busy animation, so an empty run gets
    // a maximum of 1.
    _progress_bar->setMaximum(std::max(total, 1));
    _elapsed.start();
    if (total > 0)
        _clock->start();
    else
        _clock->stop();
    _show_progress();
    _show_time();
}

void ResultsPane::_line_ended() {
    if (!_counting)
        return;
    // Capped because a result that matches no row is still shown and counted, which could
    // otherwise push the count past the total.
    _ended = std::min(_ended + 1, _total);
    _show_progress();
    _show_time();
}

void ResultsPane::_show_progress() {
    _progress_bar->setValue(_ended);
    QString text = QString::number(_ended) + QStringLiteral(" / ") + QString::number(_total);
    // Stays 0 while a run is going; show_run_end sets it, so the note appears only at the end.
    if (_not_started > 0)
        text += QStringLiteral("  —  ") + t(_lang, QStringLiteral("progress_not_started"),
                                            {{QStringLiteral("n"), _not_started}});
    _progress_text->setText(text);
}

// The clock runs while a run counts; the estimate assumes the remaining lines take as long as
// the ended ones did on average.
void ResultsPane::_show_time() {
    // Nothing to time before the first run or after the results were cleared, which resets the
    // total to 0.
    if (!_elapsed.isValid() || _total == 0) {
        _progress_time->clear();
        return;
    }
    const qint64 spent = _elapsed.elapsed();
    QString text =
        t(_lang, QStringLiteral("progress_elapsed"), {{QStringLiteral("time"), clock_text(spent)}});
    // An active clock means the run is still going, so the closing call from show_run_end shows
    // the time spent without an estimate. The lower bound on ended lines also keeps the division
    // below from dividing by zero.
    if (_clock->isActive() && _ended >= LINES_BEFORE_ESTIMATE && _ended < _total) {
        // With 10 of 40 lines ended after 60,000 ms, the other 30 are put at 60,000 * 30 / 10 =
        // 180,000 ms, shown as "3:00".
        const qint64 left = spent * (_total - _ended) / _ended;
        text += QStringLiteral("  ·  ") + t(_lang, QStringLiteral("progress_left"),
                                            {{QStringLiteral("time"), clock_text(left)}});
    }
    _progress_time->setText(text);
}

// Hidden, the log goes whole, its label and its handle too; shown again it gets its own height
// back out of what the two shared.
void ResultsPane::show_log(bool shown) {
    // Asks whether the log would show if this pane did, so the answer is right even while the
    // window itself is still hidden.
    if (shown == _log_pane->isVisibleTo(this))
        return;
    if (!shown) {
        // Read before hiding, because a hidden pane counts as 0 in the splitter's sizes.
        const QList<int> sizes = _splitter->sizes();
        _shared_height = sizes.value(0) + sizes.value(1);
        _log_pane->hide();
        return;
    }
    _log_pane->show();
    _splitter->refresh(); // the handle is back before the heights are shared out
    // With 500 and 140 before hiding, both is 640 and the table gets 480, the log 160. The
    // splitter's own height stands in when no shared height was measured.
    const int both = _shared_height > 0 ? _shared_height : _splitter->height();
    _splitter->setSizes({both - LOG_PANE_HEIGHT, LOG_PANE_HEIGHT});
}

QList<int> ResultsPane::splitter_sizes() const {
    return _splitter->sizes();
}

void ResultsPane::set_splitter_sizes(const QList<int>& sizes) {
    _splitter->setSizes(sizes);
}

void ResultsPane::show_run_started(const QStringList& lines) {
    // Old rows go before the new ones are added, so the table's counts and later exports cover
    // this run alone.
    _table->clear_rows();
    const int n = static_cast<int>(lines.size());
    reset_progress(n);
    emit total_changed(n);
    emit outcomes_changed(0, 0);
    _log->clear();
    const QString pending = _table->pending_word();
    // Every line gets a waiting row in the order given, repeats too; show_duplicate_dropped takes
    // those out when they are reported.
    for (const QString& line : lines)
        _table->append_pending(line, pending);
}

void ResultsPane::show_retrying(const QList<RowId>& rows, bool single) {
    _table->mark_retrying(rows, single);
    // Retrying one row leaves the last run's figures on screen; several rows are counted like a
    // run of their own.
    if (single)
        _counting = false;
    else
        reset_progress(static_cast<int>(rows.size()));
}

void ResultsPane::show_item_started(const QString& doi) {
    // A start that matches no row is ignored, since its result can still add one in
    // show_item_done.
    if (const int row = _table->row_for_started(doi); row >= 0)
        _table->show_downloading(row,
                                 t(_lang, QStringLiteral("downloading_text"),
                                   {{QStringLiteral("default"), QStringLiteral("Downloading")}}));
}

void ResultsPane::show_item_done(const DownloadResult& result) {
    int row = _table->row_for_result(result);
    // The empty status is replaced at once by show_result, so no result is lost for want of a row.
    if (row < 0)
        row = _table->append_pending(result.doi, QString());
    _table->show_result(row, result, _table->status_word(result));
    // New results make an earlier export incomplete, so clearing asks again.
    _exported = false;
    // Has to follow show_result, because the counts are taken from the table.
    _report_outcomes();
    _line_ended();
}

void ResultsPane::show_duplicate_dropped(const QString& line) {
    // The last waiting row is the one removed, so the first occurrence of a repeated line keeps
    // its place.
    const int row = _table->last_waiting_row(line);
    if (row < 0)
        return;
    _table->remove_rows({row});
    emit total_changed(_table->rowCount());
    if (!_counting)
        return;
    // A dropped repeat shrinks the total instead of counting as ended: "3 / 12" becomes "3 / 11".
    _total = std::max(0, _total - 1);
    _progress_bar->setMaximum(std::max(_total, 1));
    _show_progress();
}

void ResultsPane::show_retry_item_done(const DownloadResult& result, RowId id) {
    // Found by its id, not its DOI. If the row has been removed meanwhile, the line still counts
    // as ended, so the progress can reach its total.
    if (const int row = _table->row_of(id); row >= 0)
        _table->show_result(row, result, _table->status_word(result));
    _exported = false;
    _report_outcomes();
    _line_ended();
}

void ResultsPane::show_item_checked(const DownloadResult& result) {
    const int row = _table->row_awaiting_check(result);
    // A check is shown only when its row is found and it carries a verification; the value is read
    // only behind that test.
    if (row >= 0 && result.verification)
        _table->show_check(row, result,
                           t(_lang, QStringLiteral("tip_verification"),
                             {{QStringLiteral("result"), *result.verification}}));
}

void ResultsPane::show_run_end(const QString& out_dir, const RunEnd& end) {
    if (_counting) {
        // Stopped before _show_time runs below, which would otherwise still add an estimate. After
        // a single retry this whole block is skipped, but the messages further down are still
        // sent.
        _clock->stop();
        // Lines the worker passed over (repeats, blank cells) have ended too.
        _ended = end.stopped ? _ended : _total;
        _not_started = end.not_started;
        _show_progress();
        _show_time();
    }
    // One set of arguments serves both the status message and the log line, so the two cannot
    // disagree.
    const TrArgs counts = {{QStringLiteral("ok"), end.succeeded},
                           {QStringLiteral("bad"), end.failed},
                           {QStringLiteral("left"), end.not_started},
                           {QStringLiteral("path"), out_dir}};
    emit status_message(
        t(_lang, end.stopped ? QStringLiteral("status_stopped") : QStringLiteral("status_finished"),
          counts));
    _log->append_line(
        t(_lang, end.stopped ? QStringLiteral("log_stopped") : QStringLiteral("log_done"), counts),
        end.stopped ? QStringLiteral("warn") : QStringLiteral("success"));
}

void ResultsPane::_report_outcomes() {
    emit outcomes_changed(_table->success_count(), _table->failure_count());
}

// Results that were never exported are only cleared once the user says so.
void ResultsPane::clear_results() {
    const qsizetype held = _table->results().size();
    // The question comes only when there are rows to lose and no CSV export since the last result.
    // Here only export_csv sets _exported, so exporting references or the failed list does not
    // silence it.
    if (held > 0 && !_exported &&
        prompts::question(this, t(_lang, QStringLiteral("msg_clear_title")),
                          t(_lang, QStringLiteral("msg_clear_unexported"),
                            {{QStringLiteral("n"), held}})) != QMessageBox::Yes)
        return;
    _table->clear_rows();
    // A total of 0 stops the clock, empties the time label and puts the count back to "0 / 0".
    reset_progress(0);
    _log->clear();
}

QString ResultsPane::_in_out_dir(const QString& name) const {
    // Without an output folder the bare name is offered, which leaves the chooser in its working
    // folder.
    return _out_dir.isEmpty() ? name : QDir(_out_dir).filePath(name);
}

void ResultsPane::export_csv() {
    const QList<DownloadResult> results = _table->results();
    if (results.isEmpty()) {
        prompts::information(this, t(_lang, QStringLiteral("msg_no_data")),
                             t(_lang, QStringLiteral("msg_no_results")));
        return;
    }
    const QString path = prompts::save_file_name(this, t(_lang, QStringLiteral("export_dialog")),
                                                 _in_out_dir(QStringLiteral("results.csv")),
                                                 t(_lang, QStringLiteral("export_filter")));
    // An empty path means the user cancelled, which is not reported.
    if (path.isEmpty())
        return;
    // The writer returns an error text, empty on success. A failure is logged and leaves _exported
    // as it was, so unsaved results are still asked about.
    if (const QString error = write_csv_export(path, results, ExportPath::ChosenInDialog);
        !error.isEmpty()) {
        _log->append_line(t(_lang, QStringLiteral("log_export_failed"),
                            {{QStringLiteral("path"), path}, {QStringLiteral("error"), error}}),
                          QStringLiteral("error"));
        return;
    }
    _exported = true;
    _log->append_line(t(_lang, QStringLiteral("log_exported"), {{QStringLiteral("path"), path}}),
                      QStringLiteral("success"));
}

void ResultsPane::export_references(ExportFormat format, const QString& out_dir,
                                    const QList<ImportedEntry>& originals) {
    const QList<DownloadResult> results = _table->results();
    if (results.isEmpty()) {
        prompts::information(this, t(_lang, QStringLiteral("msg_no_data")),
                             t(_lang, QStringLiteral("msg_no_results")));
        return;
    }
    const bool ris = format == ExportFormat::Ris;
    // Starts in the folder the caller passes, not in _out_dir, with a file name that fits the
    // format.
    const QString start = QDir(out_dir).filePath(ris ? QStringLiteral("references.ris")
                                                     : QStringLiteral("references.bib"));
    const QString path = prompts::save_file_name(
        this, t(_lang, QStringLiteral("export_refs_dialog")), start,
        ris ? QStringLiteral("RIS (*.ris)") : QStringLiteral("BibTeX (*.bib)"));
    if (path.isEmpty())
        return;
    // The originals go to the writer together with the results; as with the CSV, an empty text
    // means the file was written.
    if (const QString error = write_reference_export(path, results, format, originals);
        !error.isEmpty()) {
        _log->append_line(t(_lang, QStringLiteral("log_export_failed"),
                            {{QStringLiteral("path"), path}, {QStringLiteral("error"), error}}),
                          QStringLiteral("error"));
        return;
    }
    _log->append_line(t(_lang, QStringLiteral("log_exported"), {{QStringLiteral("path"), path}}),
                      QStringLiteral("success"));
}

void ResultsPane::tools_export_failed() {
    // Rows without success are picked by the flag alone, so what has not been retrieved is listed
    // whatever its failure category.
    const QList<DownloadResult> failed = failed_only(_table->results());
    if (failed.isEmpty()) {
        prompts::information(this, t(_lang, QStringLiteral("msg_no_data")),
                             t(_lang, QStringLiteral("msg_no_failed")));
        return;
    }
    const QString path =
        prompts::save_file_name(this, t(_lang, QStringLiteral("export_failed_title")),
                                _in_out_dir(QStringLiteral("failed_dois.txt")),
                                t(_lang, QStringLiteral("export_failed_filter")));
    if (path.isEmpty())
        return;
    // Unlike the other exports, this one reports both failure and success as a status message and
    // writes nothing to the log.
    if (const QString error =
            write_failed_doi_list(path, failed, ExportPath::ChosenInDialog, _library);
        !error.isEmpty()) {
        emit status_message(t(_lang, QStringLiteral("status_write_failed"),
                              {{QStringLiteral("path"), path}, {QStringLiteral("error"), error}}));
        return;
    }
    emit status_message(
        t(_lang, QStringLiteral("status_failed_exported"),
          {{QStringLiteral("n"), QString::number(failed.size())}, {QStringLiteral("path"), path}}));
}

} // namespace vellumark
