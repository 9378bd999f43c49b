// One batch run: resolves the input lines one after another, then downloads the DOIs on a pool
// of threads sharing one PaperDownloader, reporting through signals. Each saved PDF is then
// checked for being the right paper on a second, smaller pool, so that a download thread goes on
// with the next DOI while the check's helper process runs; the check's result follows the item.
// Made on the caller's thread, moved to a thread of its own, started by connecting that thread's
// start to run().
#pragma once

#include "engine/paper_downloader.h"
#include "engine/records.h"
#include "engine/resolver.h"
#include "engine/run_options.h"
#include "engine/verification.h"
#include "engine/work_queue.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace vellumark {

class DownloadWorker : public QObject {
    Q_OBJECT

public:
    DownloadWorker(QStringList raw_lines, RunOptions options);

    // Plain calls from any thread: they only set or clear a flag. A stop cannot be taken back.
    void stop();
    void pause();
    void resume();

    // The whole batch on the calling thread; returns after finished() has been emitted, which
    // it always is: an error that ends the run early is logged first.
    void run();

    // Lines left out because an earlier line gave the same DOI (options.drop_duplicates); known
    // once the resolution has ended.
    int duplicates_dropped() const { return _duplicates; }

    const QStringList raw_lines;
    const RunOptions options;

signals:
    void progress(int done, int total);
    void item_done(const vellumark::DownloadResult& result);
    // After item_done of a saved PDF: the same result with its verification and the file's size
    // and hash. finished() follows the last of them.
    void item_checked(const vellumark::DownloadResult& result);
    void item_started(const QString& doi);
    // A line left out because an earlier line gave its DOI (options.drop_duplicates): it gets
    // no item_done.
    void duplicate_dropped(const QString& line, const QString& doi);
    void log_msg(const QString& message, const QString& level);
    void status_msg(const QString& text);
    void finished();

private:
    struct Job {
        QString doi;
        QString original;
        QString file_name{}; // set before the downloads start
    };

    // One paper of the run: a DOI on several lines is downloaded by one job at a time, and once
    // saved, its other lines take the saved file while it still passes the PDF test.
    struct Paper {
        std::mutex busy;
        std::optional<DownloadResult> saved;
    };
    using Papers = std::map<QString, Paper>;

    QList<Job> _resolve_all();
    void _report_unresolved(const ResolvedInput& input);
    void _download_all(QList<Job> jobs);
    void _run_job(const PaperDownloader& downloader, WorkQueue<DownloadResult>& saved, Paper& paper,
                  const Job& job, int total);
    DownloadResult _fetch(const PaperDownloader& downloader, Paper& paper, const Job& job);
    void _check(DownloadResult result);
    // False when a stop arrived before or during the pause.
    bool _wait_until_released() const;
    int _count_finished();

    const PdfCheck _pdf_check;
    // Shared with the run's downloader, which ends its transfers on it.
    const std::shared_ptr<std::atomic_bool> _stop_requested = std::make_shared<std::atomic_bool>();
    std::atomic_bool _pause_requested{false};
    std::atomic_int _finished_count{0};
    std::atomic_int _duplicates{0};
};

// The DOI as the log shows it: the first 50 characters, "..." added when it was longer.
QString short_doi(const QString& doi);

} // namespace vellumark
