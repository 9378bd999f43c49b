// The middle of the window: the progress of a run, the results table with its buttons (retry
// the failed rows, export as CSV, RIS or BibTeX, open the output folder, clear), and the log
// below it. It shows a run's
// reports and writes the exports of the results itself.
#pragma once

#include "engine/library_access.h"
#include "engine/records.h"
#include "importers/reference_export.h"
#include "row_records.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

QT_BEGIN_NAMESPACE
class QAction;
class QLabel;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTimer;
QT_END_NAMESPACE

namespace vellumark {

class LogView;
class ResultsTable;

class ResultsPane : public QWidget {
    Q_OBJECT

public:
    explicit ResultsPane(QWidget* parent = nullptr);

    ResultsTable* table() const { return _table; }
    LogView* log() const { return _log; }

    void set_lang(const QString& lang);
    // The user's library, whose addresses the failed-DOI export writes beside the DOIs.
    void set_library(const LibraryAccess& library) { _library = library; }
    // The exports' choosers open in the output folder.
    void set_out_dir(const QString& out_dir) { _out_dir = out_dir; }
    // An empty bar for a run of total lines; every line that reaches its end, resolved or not,
    // moves it on, and the text beside it tells the time taken and, later, the time left.
    void reset_progress(int total);
    // Hidden, the log takes no room at all; shown again it always gets its own height back.
    void show_log(bool shown);
    QList<int> splitter_sizes() const;
    // A run's reports, shown in the rows, the progress and the log.
    void show_run_started(const QStringList& lines);
    void show_retrying(const QList<RowId>& rows, bool single);
    void show_item_started(const QString& doi);
    void show_item_done(const DownloadResult& result);
    // A line the run left out as a repeat of an earlier one: its row goes, and so does its place
    // in the progress.
    void show_duplicate_dropped(const QString& line);
    void show_retry_item_done(const DownloadResult& result, RowId row);
    void show_item_checked(const DownloadResult& result);
    // The end of a run: its counts in the log and the status bar; a complete run fills the bar,
    // a stopped one leaves it where it stopped and says how many lines were not started.
    void show_run_end(const QString& out_dir, const RunEnd& end);
    // Empties the table, the progress and the log; asks first when it holds results not yet
    // exported.
    void clear_results();
    // The results as CSV, and the failed DOIs as a list, to a file the user chooses.
    void export_csv();
    // The results as a reference file with each saved PDF linked, asked for in a dialog that
    // starts in out_dir; originals are the records the run's lines were imported from.
    void export_references(ExportFormat format, const QString& out_dir,
                           const QList<ImportedEntry>& originals);
    void tools_export_failed();
    void set_splitter_sizes(const QList<int>& sizes);

signals:
    void retry_failed_requested();
    // From the export button's menu; the window knows the records the lines came from.
    void references_export_requested(vellumark::ExportFormat format);
    void open_dir_requested();
    // The number of rows of a new run, and of successes and failures whenever they change.
    void total_changed(int total);
    void outcomes_changed(int success, int failed);
    void status_message(const QString& text);

private:
    void _report_outcomes();
    QString _in_out_dir(const QString& name) const;
    void _line_ended();
    void _show_progress();
    void _show_time();
    QWidget* _build_table_pane(QWidget* parent);
    QWidget* _build_log_pane(QWidget* parent);

    QString _lang = QStringLiteral("en");
    LibraryAccess _library;
    QString _out_dir;
    QLabel* _progress_lbl = nullptr;
    QProgressBar* _progress_bar = nullptr;
    QLabel* _progress_text = nullptr;
    QLabel* _progress_time = nullptr;
    QTimer* _clock = nullptr;
    QElapsedTimer _elapsed;
    int _ended = 0;
    int _total = 0;
    int _not_started = 0;
    bool _counting = false; // a single row's retry leaves the bar alone
    bool _exported = false; // every result the table holds is in the last export
    QLabel* _results_lbl = nullptr;
    QSplitter* _splitter = nullptr;
    ResultsTable* _table = nullptr;
    QPushButton* _retry_btn = nullptr;
    QPushButton* _export_btn = nullptr; // its menu: CSV, RIS, BibTeX
    QAction* _export_csv = nullptr;
    QAction* _export_ris = nullptr;
    QAction* _export_bibtex = nullptr;
    QPushButton* _open_dir_btn = nullptr;
    QPushButton* _clear_results_btn = nullptr;
    QWidget* _log_pane = nullptr;
    int _shared_height = 0; // of the table and the log, when the log was hidden
    QLabel* _log_lbl = nullptr;
    LogView* _log = nullptr;
};

} // namespace vellumark
