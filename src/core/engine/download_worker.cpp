#include "engine/download_worker.h"

#include "engine/identifier_resolution.h"
#include "errors.h"
#include "text.h"

#include <QFileInfo>
#include <QSet>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <exception>
#include <memory>

namespace vellumark {

namespace {

constexpr qsizetype SHORT_DOI_CHARS = 50;
constexpr qsizetype RESOLVED_LINE_CHARS = 60;
constexpr int PAUSE_POLL_MS = 100;
// The check mostly waits for its helper process; two threads keep up with ten downloads, and a
// file that makes the helper run to its time limit holds up no other check.
constexpr int CHECK_THREADS = 2;

const QString LEVEL_INFO = QStringLiteral("info");
const QString LEVEL_DIM = QStringLiteral("dim");
const QString LEVEL_SUCCESS = QStringLiteral("success");
const QString LEVEL_ERROR = QStringLiteral("error");

// Closes a queue when it goes out of scope, however that happens.
template <typename Item> struct CloseOnExit {
    WorkQueue<Item>& queue;
    ~CloseOnExit() { queue.close(); }
};

} // namespace

QString short_doi(const QString& doi) {
    const QString head = cut(doi, SHORT_DOI_CHARS);
    return head.size() < doi.size() ? head + QStringLiteral("...") : doi;
}

DownloadWorker::DownloadWorker(QStringList raw_lines, RunOptions options)
    : raw_lines(std::move(raw_lines))
    , options(std::move(options)) {}

void DownloadWorker::stop() {
    *_stop_requested = true;
}
void DownloadWorker::pause() {
    _pause_requested = true;
}
void DownloadWorker::resume() {
    _pause_requested = false;
}

void DownloadWorker::run() {
    run_guarded(
        [this] {
            emit log_msg(QStringLiteral("Resolving inputs..."), LEVEL_DIM);
            const QList<Job> jobs = _resolve_all();
            if (!jobs.isEmpty())
                _download_all(jobs);
        },
        [this](const QString& error) {
            emit log_msg(QStringLiteral("✗ Run ended early: ") + error, LEVEL_ERROR);
        });
    emit finished();
}

QList<DownloadWorker::Job> DownloadWorker::_resolve_all() {
    QList<Job> jobs;
    const IdentifierDois identified = IdentifierDois::look_up(
        raw_lines, options.proxy, options.endpoints, [this] { return _stop_requested->load(); });
    QSet<QString> seen;
    int duplicates = 0;
    for (const QString& line : raw_lines) {
        if (*_stop_requested)
            break;
        const auto known = identified.resolve(line);
        const ResolvedInput input =
            known ? *known : resolve_input_line(line, options.proxy, options.endpoints);
        if (input.error == QLatin1String("empty"))
            continue;
        if (!input.error.isEmpty()) {
            _report_unresolved(input);
            continue;
        }
        if (input.resolved)
            emit log_msg(QStringLiteral("→ Title resolved: ") +
                             cut(printable(input.original), RESOLVED_LINE_CHARS) +
                             QStringLiteral(" → ") + input.doi +
                             QStringLiteral(" (%1)").arg(input.match),
                         LEVEL_DIM);
        // The same paper twice in one input (also once as a DOI, once as a PMID) runs once.
        const QString key = input.doi.trimmed().toLower();
        if (options.drop_duplicates && seen.contains(key)) {
            ++duplicates;
            emit duplicate_dropped(input.original, input.doi);
            continue;
        }
        seen.insert(key);
        jobs.append({input.doi, input.original});
    }
    _duplicates = duplicates;
    if (duplicates > 0)
        emit log_msg(
            QStringLiteral("Duplicates dropped: %1 (the same DOI more than once)").arg(duplicates),
            LEVEL_DIM);
    return jobs;
}

void DownloadWorker::_report_unresolved(const ResolvedInput& input) {
    emit log_msg(QStringLiteral("⚠ ") + printable(input.error), LEVEL_ERROR);
    DownloadResult result;
    result.doi = input.original;
    result.error = input.error;
    emit item_done(result);
}

void DownloadWorker::_download_all(QList<Job> jobs) {
    std::unique_ptr<const PaperDownloader> downloader;
    try {
        downloader = make_downloader(options, _stop_requested);
    } catch (const std::exception& e) {
        emit log_msg(QStringLiteral("✗ Cannot start downloads: ") + QString::fromUtf8(e.what()),
                     LEVEL_ERROR);
        return;
    }
    QStringList dois;
    for (const Job& job : jobs)
        dois << job.doi;
    const QHash<QString, QString> file_names = batch_file_names(dois);
    for (Job& job : jobs)
        job.file_name = file_names.value(job.doi.trimmed());
    const int total = static_cast<int>(jobs.size());
    _finished_count = 0;
    Papers papers; // every key made before the pool starts, so the threads only look up
    for (const Job& job : jobs)
        papers.try_emplace(job.doi);

    WorkQueue<Job> downloads;
    for (Job& job : jobs)
        downloads.push(std::move(job));
    downloads.close();
    // Each pool gets one long task per thread that takes work from its queue, so every job and
    // every saved file to check reaches its thread through the queue's lock.
    WorkQueue<DownloadResult> saved;
    const int threads = std::max(1, options.threads);
    QThreadPool checks;
    const int check_threads = std::min(threads, CHECK_THREADS);
    checks.setMaxThreadCount(check_threads);
    for (int n = 0; n < check_threads; ++n)
        checks.start([this, &saved] {
            while (auto result = saved.take())
                _check(std::move(*result));
        });
    // Destroyed after the downloads have ended and before the checks are waited for: the checks
    // end once the last saved file is taken, on every way out of this scope.
    const CloseOnExit<DownloadResult> saved_closer{saved};
    QThreadPool pool;
    const int download_threads = std::min(threads, total);
    pool.setMaxThreadCount(download_threads);
    for (int n = 0; n < download_threads; ++n)
        pool.start([this, &downloader, &downloads, &saved, &papers, total] {
            while (auto job = downloads.take()) {
                try {
                    _run_job(*downloader, saved, papers.at(job->doi), *job, total);
                } catch (...) {
                    // Only reporting itself can fail here (memory): nothing is left to tell it to.
                }
            }
        });
}

bool DownloadWorker::_wait_until_released() const {
    if (*_stop_requested)
        return false;
    while (_pause_requested && !*_stop_requested)
        QThread::msleep(PAUSE_POLL_MS);
    return !*_stop_requested;
}

int DownloadWorker::_count_finished() {
    return ++_finished_count;
}

void DownloadWorker::_run_job(const PaperDownloader& downloader, WorkQueue<DownloadResult>& saved,
                              Paper& paper, const Job& job, int total) {
    if (!_wait_until_released())
        return;
    const QString shown = short_doi(job.doi);
    emit item_started(job.doi);
    emit log_msg(QStringLiteral("▶ ") + shown, LEVEL_INFO);

    DownloadResult result = _fetch(downloader, paper, job);
    const int done = _count_finished();

    emit item_done(result);
    emit progress(done, total);
    if (result.success)
        emit log_msg(QStringLiteral("   ✓ ") + QFileInfo(result.path).fileName(), LEVEL_SUCCESS);
    else
        emit log_msg(QStringLiteral("   ✗ ") + shown + QStringLiteral("  —  all sources failed"),
                     LEVEL_ERROR);
    if (result.success)
        saved.push(result);
}

DownloadResult DownloadWorker::_fetch(const PaperDownloader& downloader, Paper& paper,
                                      const Job& job) {
    const std::lock_guard one_at_a_time(paper.busy);
    DownloadResult result;
    if (paper.saved && is_saved_pdf(paper.saved->path)) {
        result = existing_file_result(*paper.saved, paper.saved->path);
    } else {
        const auto on_progress = [this](const QString& doi, const QString& source,
                                        const QString& status, const QString&) {
            if (status == QLatin1String("trying"))
                emit status_msg(source + QStringLiteral("  —  ") + cut(doi, SHORT_DOI_CHARS));
        };
        run_guarded([&] { result = downloader.download(job.doi, on_progress, job.file_name); },
                    [&](const QString& error) {
                        result = DownloadResult{};
                        result.doi = job.doi;
                        result.error = error;
                    });
    }
    result.original = job.original;
    if (result.success)
        paper.saved = result;
    return result;
}

void DownloadWorker::_check(DownloadResult result) {
    try {
        _pdf_check.apply(result);
    } catch (...) {
        // The saved file stays a success, unchecked.
        result.verification.reset();
    }
    emit item_checked(result);
}

} // namespace vellumark
