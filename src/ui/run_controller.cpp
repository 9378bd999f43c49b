#include "run_controller.h"

#include "engine/download_worker.h"
#include "engine/run_options.h"
#include "engine/verification.h"
#include "plugins/plugin_manager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

namespace vellumark {

RunController::RunController(const Settings& settings, PluginManager& plugins,
                             PauseFunction source_pause, QObject* parent)
    : QObject(parent)
    , _settings(settings)
    , _plugins(plugins)
    , _source_pause(std::move(source_pause)) {}

RunController::~RunController() {
    // A run still going here (the window closed while it drained) must end before its thread
    // object goes; the worker was told to stop when the window closed.
    if (_worker)
        _worker->stop();
    if (_thread) {
        _thread->quit();
        _thread->wait();
    }
}

bool RunController::active() const {
    return _thread != nullptr;
}

void RunController::start_download(const QStringList& lines) {
    if (active())
        return;
    if (lines.isEmpty()) {
        emit nothing_to_run();
        return;
    }
    // The folders and the run log come first, so that a run that cannot keep its files never
    // starts and the table of the last run stays as it was.
    if (!_open_journal(RunKind::Download, lines))
        return;
    emit download_started(lines);
    if (SettingsView(_settings).email() == QLatin1String(config::PLACEHOLDER_EMAIL))
        emit log(_tr(QStringLiteral("log_email_placeholder")), QStringLiteral("warn"));
    emit log(_tr(QStringLiteral("log_starting"), {{QStringLiteral("n"), lines.size()}}),
             QStringLiteral("info"));
    _set_controls({false, true, false, true});
    _begin(static_cast<int>(lines.size()));
    DownloadWorker* worker = _prepare_worker(lines, SettingsView(_settings).threads(), false, true);
    connect(worker, &DownloadWorker::item_started, this, &RunController::item_started);
    connect(worker, &DownloadWorker::duplicate_dropped, this,
            [this](const QString& line, const QString& doi) {
                ++_lines_ended; // dropped, not left undone by a stop
                _journal.record_duplicate(line, doi);
                emit duplicate_dropped(line);
            });
    connect(worker, &DownloadWorker::item_done, this, &RunController::_on_item_done);
    _thread->start();
}

void RunController::retry_failed(const QList<RetryLine>& lines) {
    _send_again(lines, QStringLiteral("log_retrying"), false);
}

void RunController::download_rest(const QList<RetryLine>& lines) {
    _send_again(lines, QStringLiteral("log_download_rest"), true);
}

void RunController::_send_again(const QList<RetryLine>& lines, const QString& log_key,
                                bool keep_existing) {
    if (active() || lines.isEmpty())
        return;
    QStringList texts;
    for (const RetryLine& line : lines)
        texts.append(line.text);
    // A retry that cannot keep its log is not started, and no row is marked.
    if (!_open_journal(RunKind::Retry, texts))
        return;
    QList<RowId> rows;
    _retrying_indices.clear();
    for (const RetryLine& line : lines) {
        rows.append(line.row);
        _retrying_indices.insert(line.text, line.row); // of two rows with one text, the later
    }
    const int n = static_cast<int>(texts.size());
    emit log(_tr(log_key, {{QStringLiteral("n"), n}}), QStringLiteral("info"));
    emit retry_started(rows, false);
    _set_controls({false, true, false, true});
    _begin(n);
    DownloadWorker* worker =
        _prepare_worker(texts, SettingsView(_settings).threads(), keep_existing);
    connect(worker, &DownloadWorker::item_done, this, &RunController::_on_retry_item_done);
    _thread->start();
}

void RunController::retry_single(const RetryLine& line) {
    if (active()) {
        emit log(_tr(QStringLiteral("log_stop_req")), QStringLiteral("warn"));
        return;
    }
    _retrying_indices = {{line.text, line.row}};
    emit retry_started({line.row}, true);
    emit log(_tr(QStringLiteral("log_retrying"), {{QStringLiteral("n"), 1}}),
             QStringLiteral("info"));
    RunControls controls = _controls;
    controls.start = false;
    _set_controls(controls);
    _begin(1);
    _single_retry = true;
    DownloadWorker* worker = _prepare_worker({line.text}, 1);
    connect(worker, &DownloadWorker::item_done, this, &RunController::_on_retry_item_done);
    _thread->start();
}

void RunController::_begin(int lines) {
    _lines_sent = lines;
    _lines_ended = 0;
    _stopped = false;
    _single_retry = false;
}

bool RunController::_open_journal(RunKind kind, const QStringList& lines) {
    const QString error =
        _journal.open(SettingsView(_settings).out_dir(), kind, QDateTime::currentDateTime(), lines);
    if (error.isEmpty())
        return true;
    emit journal_failed(error);
    return false;
}

// A worker on a new thread with what every run connects (checks, log, status, end); the caller
// connects the reports its kind of run uses and starts the thread.
DownloadWorker* RunController::_prepare_worker(const QStringList& lines, int threads,
                                               bool keep_existing, bool drop_duplicates) {
    RunOptions options = RunOptions::from_settings(_settings, _plugins.get_all_sources());
    options.threads = threads;
    options.skip_existing = options.skip_existing || keep_existing;
    options.drop_duplicates = drop_duplicates;
    options.source_pause = source_pause_of(_settings, _source_pause);
    _worker = std::make_unique<DownloadWorker>(lines, std::move(options));
    _thread = std::make_unique<QThread>();
    _worker->moveToThread(_thread.get());
    DownloadWorker* worker = _worker.get();
    connect(_thread.get(), &QThread::started, worker, &DownloadWorker::run);
    connect(worker, &DownloadWorker::item_checked, this, &RunController::_on_item_checked);
    connect(worker, &DownloadWorker::log_msg, this, &RunController::log);
    connect(worker, &DownloadWorker::status_msg, this, &RunController::status);
    connect(worker, &DownloadWorker::finished, this, &RunController::_on_finished);
    return worker;
}

void RunController::_set_controls(const RunControls& controls) {
    _controls = controls;
    emit controls_changed(_controls);
}

// Pause, resume and stop only set the worker's flags; they are called directly, since the
// worker's own thread is busy waiting for its pool and would never see a queued call.
void RunController::pause_download() {
    if (_worker)
        _worker->pause();
    _set_controls({_controls.start, false, true, _controls.stop});
    emit log(_tr(QStringLiteral("log_paused")), QStringLiteral("dim"));
}

void RunController::resume_download() {
    if (_worker)
        _worker->resume();
    _set_controls({_controls.start, true, false, _controls.stop});
    emit log(_tr(QStringLiteral("log_resumed")), QStringLiteral("dim"));
}

void RunController::stop_download() {
    if (_worker)
        _worker->stop();
    _stopped = active();
    _set_controls({_controls.start, false, false, false});
    emit log(_tr(QStringLiteral("log_stop_req")), QStringLiteral("error"));
}

void RunController::_on_item_done(const DownloadResult& result) {
    ++_lines_ended;
    emit item_done(result);
    _journal.record(result);
}

// A line whose title lookup failed before and now succeeds comes back under its resolved DOI
// with the line in `original`, so results are looked up by the line they were sent as first.
void RunController::_on_retry_item_done(const DownloadResult& result) {
    auto sent = _retrying_indices.constFind(result.original);
    if (result.original.isEmpty() || sent == _retrying_indices.constEnd())
        sent = _retrying_indices.constFind(result.doi);
    ++_lines_ended;
    const RowId row = sent == _retrying_indices.constEnd() ? 0 : *sent;
    if (row == 0)
        return;
    emit retry_item_done(result, row);
    // A row retried alone goes into the last run's books in place of its earlier result.
    if (_single_retry)
        _journal.record_again(result, sent.key());
    else
        _journal.record(result);
}

void RunController::forget_rows(const QList<RowId>& rows) {
    // The texts stay, so that a result still finds the entry it was sent for and no other.
    for (auto it = _retrying_indices.begin(); it != _retrying_indices.end(); ++it)
        if (rows.contains(it.value()))
            it.value() = 0;
}

void RunController::_on_item_checked(const DownloadResult& result) {
    _journal.record_check(result);
    emit item_checked(result);
    if (result.verification == QLatin1String(verification::UNVERIFIED))
        emit log(_tr(QStringLiteral("log_unverified"),
                     {{QStringLiteral("file"), QFileInfo(result.path).fileName()}}),
                 QStringLiteral("warn"));
}

void RunController::_on_finished() {
    _set_controls({});
    const int not_started = std::max(0, _lines_sent - _lines_ended);
    const bool stopped = _stopped && not_started > 0;
    const QStringList summary =
        _journal.finish(stopped ? std::optional<int>(not_started) : std::nullopt);
    RunEnd end;
    for (const DownloadResult& result : _journal.results())
        ++(result.success ? end.succeeded : end.failed);
    end.stopped = stopped;
    end.not_started = stopped ? not_started : 0;
    emit finished(end);
    for (const QString& line : summary)
        emit log(line, QStringLiteral("info"));
    const QString log_file = _journal.log_path();
    if (!log_file.isEmpty() && QFileInfo::exists(log_file))
        emit log(_tr(QStringLiteral("log_file_saved"), {{QStringLiteral("path"), log_file}}),
                 QStringLiteral("dim"));
    _release_thread(FINISH_WAIT_MS);
    if (_close_when_finished && !active())
        emit close_ready();
}

void RunController::_release_thread(int wait_ms) {
    if (!_thread)
        return;
    _thread->quit();
    // A thread that has not ended is kept (never destroyed while it runs); its finished report
    // comes back here.
    if (!_thread->wait(wait_ms))
        return;
    _thread.reset();
    _worker.reset();
}

bool RunController::close_requested() {
    if (!active())
        return true;
    stop_download();
    _release_thread(CLOSE_WAIT_MS);
    // A run that ended within the wait still has its last reports queued (results of the
    // downloads the stop cut short, its end): they reach the run log before the window goes.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (!active())
        return true;
    // Downloads still in progress finish first; their results still reach the run log.
    _close_when_finished = true;
    return false;
}

} // namespace vellumark
