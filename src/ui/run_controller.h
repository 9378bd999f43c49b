// One batch run at a time, without widgets: the worker and its thread, the run journal (run log,
// retry log, CSV, provenance), pause, resume and stop, retries with the rows they were sent for,
// the end of a run and closing during one. What the window shows of a run it learns from the
// signals; what the user asks for reaches it through the public operations.
#pragma once

#include "config.h"
#include "engine/paper_downloader.h"
#include "engine/records.h"
#include "engine/run_journal.h"
#include "i18n.h"
#include "row_records.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

QT_BEGIN_NAMESPACE
class QThread;
QT_END_NAMESPACE

namespace vellumark {

class DownloadWorker;
class PluginManager;

// Which of the run buttons can be pressed.
struct RunControls {
    bool start = true;
    bool pause = false;
    bool resume = false;
    bool stop = false;
    bool operator==(const RunControls&) const = default;
};

class RunController : public QObject {
    Q_OBJECT

public:
    // How long a run's thread is given to end once its worker has finished, and when the window
    // closes during a run.
    static constexpr int FINISH_WAIT_MS = 5000;
    static constexpr int CLOSE_WAIT_MS = 3000;

    // The settings and the plug-ins are read when a run starts, so a run takes what was saved
    // last.
    RunController(const Settings& settings, PluginManager& plugins, PauseFunction source_pause,
                  QObject* parent = nullptr);
    ~RunController() override;

    void set_lang(const QString& lang) { _lang = lang; }
    bool active() const;
    // The provenance file of the current or last run; empty before any run opened its files.
    const QString& provenance_path() const { return _journal.provenance_path(); }
    const RunControls& controls() const { return _controls; }

    // A new run over the lines; refused while one runs.
    void start_download(const QStringList& lines);
    // The failed rows again, in one run with a retry log of its own.
    void retry_failed(const QList<RetryLine>& lines);
    // The rows with no saved paper yet (pending, failed, never started) into their own rows,
    // like a retry, with the files already in the output folder kept.
    void download_rest(const QList<RetryLine>& lines);
    // One row again, with no progress, folder or log file of its own: its block goes to the log
    // of the last run.
    void retry_single(const RetryLine& line);
    void pause_download();
    void resume_download();
    void stop_download();
    // Rows that are gone: a retry's result for one of them is neither shown nor recorded.
    void forget_rows(const QList<RowId>& rows);
    // Stops a run and waits a bounded time for it. True when nothing runs any more; otherwise
    // close_ready follows once the run has ended.
    bool close_requested();

signals:
    void nothing_to_run();
    // The run's files could not be opened, so it did not start.
    void journal_failed(const QString& error);
    void download_started(const QStringList& lines);
    // single: a retry of one row, which leaves the progress alone.
    void retry_started(const QList<RowId>& rows, bool single);
    void controls_changed(const vellumark::RunControls& controls);
    void item_started(const QString& doi);
    // A line of a new run left out because an earlier line gave its DOI: it gets no result.
    void duplicate_dropped(const QString& line);
    void item_done(const vellumark::DownloadResult& result);
    void retry_item_done(const vellumark::DownloadResult& result, vellumark::RowId row);
    void item_checked(const vellumark::DownloadResult& result);
    void log(const QString& message, const QString& level);
    void status(const QString& text);
    // The worker is done, with the counts of the run's summary; the run's closing lines follow in
    // the log.
    void finished(const vellumark::RunEnd& end);
    void close_ready();

private:
    QString _tr(const QString& key, const TrArgs& args = {}) const { return t(_lang, key, args); }
    bool _open_journal(RunKind kind, const QStringList& lines);
    void _send_again(const QList<RetryLine>& lines, const QString& log_key, bool keep_existing);
    // keep_existing: files already in the output folder are kept; drop_duplicates: a line whose
    // DOI an earlier line gave is left out (a new run's, never a retry's, whose rows may share
    // one).
    DownloadWorker* _prepare_worker(const QStringList& lines, int threads,
                                    bool keep_existing = false, bool drop_duplicates = false);
    void _set_controls(const RunControls& controls);
    void _begin(int lines);
    void _on_item_done(const DownloadResult& result);
    void _on_retry_item_done(const DownloadResult& result);
    void _on_item_checked(const DownloadResult& result);
    void _on_finished();
    void _release_thread(int wait_ms);

    const Settings& _settings;
    PluginManager& _plugins;
    PauseFunction _source_pause;
    QString _lang = QStringLiteral("en");
    RunControls _controls;
    QMap<QString, RowId> _retrying_indices; // text sent to the retry -> its row's identity
    int _lines_sent = 0;
    int _lines_ended = 0;
    bool _stopped = false;
    bool _single_retry = false;
    std::unique_ptr<DownloadWorker> _worker;
    std::unique_ptr<QThread> _thread;
    RunJournal _journal;
    bool _close_when_finished = false;
};

} // namespace vellumark
