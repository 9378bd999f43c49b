// One batch run: resolves the input lines one after another, then downloads the DOIs on a pool
// of threads sharing one PaperDownloader, reporting through signals. Made on the caller's
// thread, moved to a thread of its own, started by connecting that thread's start to run().
#pragma once

#include "engine/paper_downloader.h"
#include "engine/records.h"
#include "engine/resolver.h"
#include "net/endpoints.h"

#include <vellumark/source.h>

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>

namespace vellumark {

class DownloadWorker : public QObject {
    Q_OBJECT

public:
    // endpoints and source_pause exist so that a run can be pointed at local fakes and made fast.
    DownloadWorker(QStringList raw_lines, QString out_dir, QString email, int threads = 3,
                   QString proxy = {}, QString cookies = {}, QString core_api_key = {},
                   QList<SourceEntry> plugin_sources = {}, Endpoints endpoints = Endpoints(),
                   PauseFunction source_pause = random_source_pause);

    // Plain calls from any thread: they only set or clear a flag. A stop cannot be taken back.
    void stop();
    void pause();
    void resume();

    // The whole batch on the calling thread; returns after finished() has been emitted.
    void run();

    const QStringList raw_lines;
    const QString out_dir;
    const QString email;
    const int threads;
    const QString proxy;
    const QString cookies;
    const QString core_api_key;
    const QList<SourceEntry> plugin_sources;
    const Endpoints endpoints;

signals:
    void progress(int done, int total);
    void item_done(const vellumark::DownloadResult& result);
    void item_started(const QString& doi);
    void log_msg(const QString& message, const QString& level);
    void status_msg(const QString& text);
    void finished();

private:
    struct Job {
        QString doi;
        QString original;
    };

    QList<Job> _resolve_all();
    void _report_unresolved(const ResolvedInput& input);
    void _download_all(const QList<Job>& jobs);
    void _run_job(const PaperDownloader& downloader, const Job& job, int total);
    // False when a stop arrived before or during the pause.
    bool _wait_until_released() const;
    int _count_finished();

    const PauseFunction _source_pause;
    std::atomic_bool _stop_requested{false};
    std::atomic_bool _pause_requested{false};
    QMutex _count_lock;
    int _finished_count = 0;
};

// The DOI as the log shows it: the first 50 characters, "..." added when it was longer.
QString short_doi(const QString& doi);

} // namespace vellumark
