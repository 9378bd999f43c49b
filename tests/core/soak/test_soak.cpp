// A long batch against a world where a third of all requests meet a fault: 500 DOIs at 10
// threads through DownloadWorker, paused, resumed and stopped at moments drawn from the seed.
// Built with sanitizers it is the soak run (tests/sanitizers/run.sh, bench/soak/run.sh).
// VELLUMARK_SOAK_SEED replays another world.
#include "engine/download_worker.h"
#include "engine/paper_downloader.h"
#include "support/fault_world.h"
#include "support/files.h"
#include "support/temp_settings.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <iostream>
#include <memory>

using namespace vellumark;
using vellumark::test::Fault;
using vellumark::test::FaultWorld;

namespace {

constexpr int DOIS = 500;
constexpr int THREADS = 10;
constexpr int WAIT_MS = 60 * 60 * 1000; // a bound against hangs, never a speed claim

std::uint64_t soak_seed() {
    bool ok = false;
    const qulonglong seed = qEnvironmentVariable("VELLUMARK_SOAK_SEED").toULongLong(&ok);
    return ok ? seed : 14;
}

long peak_memory_kib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

} // namespace

TEST(Soak, FaultsPausesAndAStopLoseNothing) {
    register_engine_metatypes();
    const std::uint64_t seed = soak_seed();
    FaultWorld world(seed);
    test::TempWorkspace ws;
    const QString out = ws.path(QStringLiteral("out"));
    QStringList lines;
    for (int n = 0; n < DOIS; ++n)
        lines << FaultWorld::doi(n);

    QThread thread;
    // Destroyed on this thread after its own has ended, as the receivers of its signals are.
    const auto worker = std::make_unique<DownloadWorker>(
        lines, RunOptions{.out_dir = out,
                          .email = QStringLiteral("soak@vellumark.app"),
                          .threads = THREADS,
                          .endpoints = world.endpoints(),
                          .source_pause = [] {
                          }});
    worker->moveToThread(&thread);
    QObject::connect(&thread, &QThread::started, worker.get(), &DownloadWorker::run);
    QObject::connect(worker.get(), &DownloadWorker::finished, &thread, &QThread::quit);

    QObject receiver;
    QSet<QString> started;
    QHash<QString, DownloadResult> results;
    int duplicates = 0;
    int finished = 0;
    bool thread_ended = false;
    QObject::connect(worker.get(), &DownloadWorker::item_started, &receiver,
                     [&](const QString& doi) { started.insert(doi); });
    QObject::connect(worker.get(), &DownloadWorker::item_done, &receiver,
                     [&](const DownloadResult& r) {
                         duplicates += results.contains(r.doi);
                         results.insert(r.doi, r);
                     });
    QObject::connect(worker.get(), &DownloadWorker::finished, &receiver, [&] { ++finished; });
    QObject::connect(&thread, &QThread::finished, &receiver, [&] { thread_ended = true; });

    // Pause and resume at moments drawn from the seed, and stop once a drawn share is done.
    QRandomGenerator moments{quint32(seed)};
    const int stop_after = DOIS * (70 + int(moments.bounded(25))) / 100;
    int pauses = 0;
    bool stopped = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, &receiver, [&] {
        driver.setInterval(100 + int(moments.bounded(900)));
        if (!stopped && results.size() >= stop_after) {
            stopped = true;
            worker->stop();
            worker->resume();
        } else if (!stopped && moments.bounded(3) == 0) {
            worker->pause();
            ++pauses;
        } else {
            worker->resume();
        }
    });
    driver.start(300);
    thread.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return thread_ended; }, WAIT_MS));
    driver.stop();
    thread.wait();

    EXPECT_EQ(finished, 1);
    EXPECT_EQ(duplicates, 0);
    // Every DOI is accounted for: a result, or never started because the stop came first.
    int not_started = 0;
    for (const QString& doi : lines) {
        if (results.contains(doi))
            continue;
        EXPECT_FALSE(started.contains(doi)) << doi.toStdString() << " started without a result";
        ++not_started;
    }
    EXPECT_EQ(results.size() + not_started, DOIS);
    // Each saved file is exactly the PDF the world serves, and only those files are there.
    QStringList expected_files;
    int saved = 0;
    for (const DownloadResult& r : std::as_const(results)) {
        EXPECT_LE(r.error.size(), 120);
        for (const SourceAttempt& a : r.attempts)
            EXPECT_LE(a.detail.size(), 120) << a.detail.toStdString();
        if (!r.success)
            continue;
        ++saved;
        EXPECT_EQ(QFileInfo(r.path).absolutePath(), QDir(out).absolutePath());
        EXPECT_EQ(test::read_all(r.path), world.pdf(r.doi)) << r.doi.toStdString();
        expected_files << QFileInfo(r.path).fileName();
    }
    expected_files.sort();
    EXPECT_GT(saved, 0) << "the world serves PDFs: a soak that saves none shows nothing";
    EXPECT_EQ(test::entries_below(out), expected_files) << "no temporary or foreign file is left";
    EXPECT_EQ(
        test::entries_below(ws.dir.path()), QStringList{"out"} +
                                                [&] {
                                                    QStringList in_out;
                                                    for (const QString& f : expected_files)
                                                        in_out << "out/" + f;
                                                    return in_out;
                                                }())
        << "nothing is written outside the output folder";

    std::cout << "soak seed " << seed << ": " << results.size() << " results (" << saved
              << " saved), " << not_started << " not started after the stop, " << pauses
              << " pauses, " << world.requests() << " requests\n";
    for (const auto& [fault, count] : world.injected())
        std::cout << "  " << test::fault_name(fault) << ": " << count << '\n';
    std::cout << "peak memory (VmHWM, fake world included): " << peak_memory_kib() << " KiB\n";
}
