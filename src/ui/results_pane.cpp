#include "results_pane.h"

#include "engine/exports.h"
#include "i18n.h"
#include "log_view.h"
#include "prompts.h"
#include "results_table.h"
#include "window_widgets.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace vellumark {

namespace {

constexpr int LOG_PANE_HEIGHT = 160;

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
    _results_lbl = section_label(this);
    layout->addWidget(_progress_lbl);
    layout->addWidget(_progress_bar);
    layout->addWidget(_progress_text);
    layout->addWidget(_results_lbl);

    _splitter = new QSplitter(Qt::Vertical, this);
    _splitter->setHandleWidth(4);
    _splitter->addWidget(_build_table_pane(_splitter));
    _splitter->addWidget(_build_log_pane(_splitter));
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

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    _retry_btn = panel_button(pane);
    _export_btn = panel_button(pane, "SuccessBtn");
    _open_dir_btn = panel_button(pane);
    _clear_results_btn = panel_button(pane, "DangerBtn");
    for (QPushButton* b : {_retry_btn, _export_btn, _open_dir_btn, _clear_results_btn})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(_retry_btn, &QPushButton::clicked, this, &ResultsPane::retry_failed_requested);
    connect(_export_btn, &QPushButton::clicked, this, &ResultsPane::export_csv);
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
    _log_lbl->setBuddy(_log);
    layout->addWidget(_log_lbl);
    layout->addWidget(_log);
    return pane;
}

void ResultsPane::set_lang(const QString& lang) {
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
    _open_dir_btn->setText(key("btn_open_dir"));
    _clear_results_btn->setText(key("btn_clear_results"));
    _log_lbl->setText(key("log"));
    _log->setAccessibleName(key("log"));
    _log->set_lang(lang);
}

void ResultsPane::set_progress(int done, int total) {
    _progress_bar->setValue(done);
    _progress_text->setText(QString::number(done) + QStringLiteral(" / ") + QString::number(total));
}

void ResultsPane::reset_progress(int total) {
    _progress_bar->setValue(0);
    _progress_bar->setMaximum(total);
    _progress_text->setText(QStringLiteral("0 / ") + QString::number(total));
}

void ResultsPane::show_log(bool shown) {
    const QList<int> sizes = _splitter->sizes();
    const int both = sizes.value(0) + sizes.value(1);
    _splitter->setSizes(shown ? QList<int>{both - LOG_PANE_HEIGHT, LOG_PANE_HEIGHT}
                              : QList<int>{both, 0});
}

QList<int> ResultsPane::splitter_sizes() const {
    return _splitter->sizes();
}

void ResultsPane::set_splitter_sizes(const QList<int>& sizes) {
    _splitter->setSizes(sizes);
}

void ResultsPane::show_run_started(const QStringList& lines) {
    _table->clear_rows();
    const int n = static_cast<int>(lines.size());
    reset_progress(n);
    emit total_changed(n);
    emit outcomes_changed(0, 0);
    _log->clear();
    const QString pending = _table->pending_word();
    for (const QString& line : lines)
        _table->append_pending(line, pending);
}

void ResultsPane::show_retrying(const QList<RowId>& rows, bool single) {
    _table->mark_retrying(rows, single);
    if (!single)
        reset_progress(static_cast<int>(rows.size()));
}

void ResultsPane::show_item_started(const QString& doi) {
    if (const int row = _table->row_for_started(doi); row >= 0)
        _table->show_downloading(row,
                                 t(_lang, QStringLiteral("downloading_text"),
                                   {{QStringLiteral("default"), QStringLiteral("Downloading")}}));
}

void ResultsPane::show_item_done(const DownloadResult& result) {
    int row = _table->row_for_result(result);
    if (row < 0)
        row = _table->append_pending(result.doi, QString());
    _table->show_result(row, result, _table->status_word(result));
    _report_outcomes();
}

void ResultsPane::show_retry_item_done(const DownloadResult& result, RowId id) {
    if (const int row = _table->row_of(id); row >= 0)
        _table->show_result(row, result, _table->status_word(result));
    _report_outcomes();
}

void ResultsPane::show_item_checked(const DownloadResult& result) {
    const int row = _table->row_awaiting_check(result);
    if (row >= 0 && result.verification)
        _table->show_check(row, result,
                           t(_lang, QStringLiteral("tip_verification"),
                             {{QStringLiteral("result"), *result.verification}}));
}

void ResultsPane::show_run_end(const QString& out_dir) {
    const int ok = _table->success_count();
    const int bad = _table->failure_count();
    emit status_message(t(_lang, QStringLiteral("status_finished"),
                          {{QStringLiteral("ok"), ok},
                           {QStringLiteral("bad"), bad},
                           {QStringLiteral("path"), out_dir}}));
    _log->append_line(t(_lang, QStringLiteral("log_done"),
                        {{QStringLiteral("ok"), ok}, {QStringLiteral("bad"), bad}}),
                      QStringLiteral("success"));
}

void ResultsPane::_report_outcomes() {
    emit outcomes_changed(_table->success_count(), _table->failure_count());
}

void ResultsPane::clear_results() {
    _table->clear_rows();
    set_progress(0, 0);
    _log->clear();
}

void ResultsPane::export_csv() {
    const QList<DownloadResult> results = _table->results();
    if (results.isEmpty()) {
        prompts::information(this, t(_lang, QStringLiteral("msg_no_data")),
                             t(_lang, QStringLiteral("msg_no_results")));
        return;
    }
    const QString path = prompts::save_file_name(this, t(_lang, QStringLiteral("export_dialog")),
                                                 QStringLiteral("results.csv"),
                                                 t(_lang, QStringLiteral("export_filter")));
    if (path.isEmpty())
        return;
    if (const QString error = write_csv_export(path, results, ExportPath::ChosenInDialog);
        !error.isEmpty()) {
        _log->append_line(t(_lang, QStringLiteral("log_export_failed"),
                            {{QStringLiteral("path"), path}, {QStringLiteral("error"), error}}),
                          QStringLiteral("error"));
        return;
    }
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
    const QString start = QDir(out_dir).filePath(ris ? QStringLiteral("references.ris")
                                                     : QStringLiteral("references.bib"));
    const QString path = prompts::save_file_name(
        this, t(_lang, QStringLiteral("export_refs_dialog")), start,
        ris ? QStringLiteral("RIS (*.ris)") : QStringLiteral("BibTeX (*.bib)"));
    if (path.isEmpty())
        return;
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
    const QList<DownloadResult> failed = failed_only(_table->results());
    if (failed.isEmpty()) {
        prompts::information(this, t(_lang, QStringLiteral("msg_no_data")),
                             QStringLiteral("No failed items."));
        return;
    }
    const QString path =
        prompts::save_file_name(this, QStringLiteral("Export failed DOIs"), QString(),
                                QStringLiteral("Text (*.txt);;CSV (*.csv)"));
    if (path.isEmpty())
        return;
    if (const QString error = write_failed_doi_list(path, failed, ExportPath::ChosenInDialog);
        !error.isEmpty()) {
        emit status_message(QStringLiteral("Could not write ") + path + QStringLiteral(": ") +
                            error);
        return;
    }
    emit status_message(QStringLiteral("Exported ") + QString::number(failed.size()) +
                        QStringLiteral(" failed DOIs to ") + path);
}

} // namespace vellumark
