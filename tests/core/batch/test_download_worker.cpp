/*
 * Runs a DownloadWorker on a real thread against a fake set of web services and checks the signals
 * it sends, their order and the files it leaves. The fixture builds the worker, records its
 * signals as events in the test's own thread and waits for the finished signal before anything is
 * compared. Tests set up routes and shelf contents before starting the thread, and those that
 * pause or stop the worker do so between building and finishing it. Runs with several threads are
 * compared after sorting or by the order within one job, since jobs may end in any order.
 */
#include "engine/download_worker.h"
#include "support/fake_world.h"
#include "support/files.h"
#include "support/temp_settings.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTest>
#include <QThread>

#include <memory>
#include <mutex>
#include <vector>

using namespace vellumark;
using vellumark::test::FakeWorld;
using vellumark::test::RecordedRequest;
using vellumark::test::Reply;
using vellumark::test::TempWorkspace;

namespace {

constexpr int WAIT_MS = 30000; // a bound against hangs, never a speed claim

// One recorded signal. Which fields count depends on the kind: result for item_done, done and
// total for progress, text and perhaps level for the others.
struct Event {
    QString kind; // the signal's name
    QString text; // DOI, message or status text
    QString level;
    DownloadResult result;
    int done = 0;
    int total = 0;

    static Event of(QString kind, QString text = {}, QString level = {}) {
        Event e;
        e.kind = std::move(kind);
        e.text = std::move(text);
        e.level = std::move(level);
        return e;
    }

    // One line per event, so a whole run compares as a list of strings. An event without text
    // keeps the space after its kind, which is why the expected lists end in "finished " with a
    // trailing space.
    QString brief() const {
        if (kind == "progress")
            return QStringLiteral("progress %1/%2").arg(done).arg(total);
        if (kind == "item_done")
            return QStringLiteral("item_done %1 %2")
                .arg(result.doi, result.success ? "ok" : "fail");
        return kind + ' ' + text + (level.isEmpty() ? QString() : " [" + level + ']');
    }
};

// A Crossref answer with a single hit. Its score of 99 appears in the log as "score 99.0".
std::string search_hit(const std::string& doi) {
    return R"({"message":{"items":[{"DOI":")" + doi + R"(","score":99}]}})";
}

// A batch against the fake world whose plug-in shelf holds a PDF for the DOIs given to it;
// every built-in source finds nothing there.
class WorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        register_engine_metatypes();
        // By default no title resolves; a test that needs one found replaces this route.
        world.route("crossref", "works", Reply::json(R"({"message":{"items":[]}})"));
    }

    void TearDown() override {
        // Still running only when a test left early, say on a failed assertion. A QThread must not
        // be destroyed while it runs, so the run is ended here first.
        if (thread.isRunning()) {
            // Stop comes before resume, so a paused worker that wakes up already finds the stop
            // and takes no further job.
            worker->stop();
            worker->resume();
            wait_finished();
        }
    }

    SourceEntry shelf() const {
        // The lambda looks at on_shelf when a download asks, from the worker's threads, so tests
        // fill the set before start() and leave it alone during the run.
        return {QStringLiteral("Shelf"), [this](const QString& doi, HttpSession&) {
                    return on_shelf.contains(doi)
                               ? SourceResult::found(
                                     QByteArray::fromStdString(test::pdf_bytes(2048)))
                               : SourceResult::fail(QStringLiteral("not on the shelf"));
                }};
    }

    // Builds and connects the worker but does not start it, which leaves a test room to pause it,
    // add connections or install routes that need its pointer. An empty out_dir means the
    // workspace's own folder.
    void make(const QStringList& lines, int threads, QString out_dir = {},
              bool drop_duplicates = false) {
        if (out_dir.isEmpty())
            out_dir = ws.out_dir();
        // The empty source_pause takes away the wait between sources, so going through a whole
        // chain costs no idle time.
        worker = std::make_unique<DownloadWorker>(lines,
                                                  RunOptions{.out_dir = out_dir,
                                                             .email = QStringLiteral("me@lab.org"),
                                                             .threads = threads,
                                                             .plugin_sources = {shelf()},
                                                             .endpoints = world.endpoints(),
                                                             .source_pause = [] {},
                                                             .drop_duplicates = drop_duplicates});
        // From here run() executes on the thread once that starts. The receiver stays in the
        // test's thread, so the signals are queued to it and events is touched by one thread only,
        // without a lock.
        worker->moveToThread(&thread);
        QObject::connect(&thread, &QThread::started, worker.get(), &DownloadWorker::run);
        QObject::connect(
            worker.get(), &DownloadWorker::item_started, &receiver,
            [this](const QString& doi) { events.push_back(Event::of("item_started", doi)); });
        QObject::connect(worker.get(), &DownloadWorker::log_msg, &receiver,
                         [this](const QString& m, const QString& l) {
                             events.push_back(Event::of("log_msg", m, l));
                         });
        QObject::connect(
            worker.get(), &DownloadWorker::status_msg, &receiver,
            [this](const QString& s) { events.push_back(Event::of("status_msg", s)); });
        QObject::connect(worker.get(), &DownloadWorker::item_done, &receiver,
                         [this](const DownloadResult& r) {
                             Event e = Event::of("item_done");
                             e.result = r;
                             events.push_back(e);
                         });
        QObject::connect(worker.get(), &DownloadWorker::progress, &receiver, [this](int d, int t) {
            Event e = Event::of("progress");
            e.done = d;
            e.total = t;
            events.push_back(e);
        });
        QObject::connect(worker.get(), &DownloadWorker::finished, &receiver,
                         [this] { events.push_back(Event::of("finished")); });
    }

    void start() { thread.start(); }

    void run_to_end(const QStringList& lines, int threads) {
        make(lines, threads);
        start();
        wait_finished();
    }

    void wait_finished() {
        // Waiting this way keeps the event loop turning, without which the queued signals would
        // never reach events. A failed ASSERT leaves only this function, not the test that called
        // it.
        ASSERT_TRUE(QTest::qWaitFor([this] { return count("finished") > 0; }, WAIT_MS));
        thread.quit();
        ASSERT_TRUE(thread.wait(WAIT_MS));
        QCoreApplication::processEvents(); // nothing may arrive after finished
        // Deleted only after its thread has ended, so no code of the worker can still be running
        // there.
        worker.reset();
    }

    int count(const QString& kind) const {
        return static_cast<int>(std::count_if(events.begin(), events.end(),
                                              [&](const Event& e) { return e.kind == kind; }));
    }

    QStringList texts(const QString& kind) const {
        QStringList out;
        for (const Event& e : events)
            if (e.kind == kind)
                out << (kind == "item_done" ? e.result.doi : e.text);
        return out;
    }

    QStringList briefs() const {
        QStringList out;
        for (const Event& e : events)
            out << e.brief();
        return out;
    }

    // Every download request the built-in sources made (the title search excluded).
    std::vector<RecordedRequest> download_requests() const {
        std::vector<RecordedRequest> out;
        for (const auto& r : world.server.requests())
            if (r.path != "/crossref/works")
                out.push_back(r);
        return out;
    }

    // Asks a downloader set up with the same shelf and endpoints for its chain, so the expected
    // status messages follow the sources in use instead of a list written out here.
    QStringList chain_names() const {
        QStringList names;
        for (const SourceEntry& s :
             PaperDownloader(ws.out_dir(), {}, {}, {}, {}, {shelf()}, world.endpoints(), [] {
             }).chain())
            names << s.name;
        return names;
    }

    TempWorkspace ws;
    FakeWorld world;
    QSet<QString> on_shelf;
    QThread thread;
    // Lives in the test's thread and serves as the context of the connections, which decides where
    // the recording lambdas run.
    QObject receiver;
    // Declared after the thread and the fake world, so it is destroyed before both.
    std::unique_ptr<DownloadWorker> worker;
    std::vector<Event> events;
};

} // namespace

TEST(ShortDoi, FiftyCharactersAreKeptWhole) {
    // The prefix "10.1000/" has 8 characters, so 42 more make exactly 50, the longest text kept
    // whole. One more brings the cut after 50 and the dots.
    const QString fifty = QStringLiteral("10.1000/") + QString(42, QLatin1Char('x'));
    ASSERT_EQ(fifty.size(), 50);
    EXPECT_EQ(short_doi(fifty), fifty);
    EXPECT_EQ(short_doi(fifty + "y"), fifty + "...");
}

TEST_F(WorkerTest, DoisWhoseFileNamesCoincideKeepOneFileEach) {
    // Both the colon and the underscore end up as an underscore in the file name, so the two DOIs
    // compete for 10.5555_a_b.pdf.
    on_shelf = {"10.5555/a:b", "10.5555/a_b"};
    run_to_end({"10.5555/a:b", "10.5555/a_b"}, 2);
    QStringList paths;
    for (const Event& e : events)
        if (e.kind == "item_done")
            paths << QFileInfo(e.result.path).fileName() + " <- " + e.result.doi;
    // Results may arrive in either order. After sorting, the "(2)" name comes first because a
    // space sorts before a dot.
    paths.sort();
    EXPECT_EQ(paths, (QStringList{"10.5555_a_b (2).pdf <- 10.5555/a_b",
                                  "10.5555_a_b.pdf <- 10.5555/a:b"}));
    EXPECT_EQ(QDir(ws.out_dir()).entryList(QDir::Files).size(), 2);
}

TEST_F(WorkerTest, OnlyBlankLinesGiveNothingButTheStartAndTheEnd) {
    // A line of nothing but commas and spaces counts as blank, just like an empty one.
    run_to_end({"", "   ", ",", " ,, "}, 3);
    EXPECT_EQ(briefs(), QStringList({"log_msg Resolving inputs... [dim]", "finished "}));
    EXPECT_TRUE(world.server.requests().empty());
}

TEST_F(WorkerTest, UnresolvableTitlesAreReportedPerLineWithoutProgress) {
    // The blank line in the middle gives no result, and the last title loses its closing comma but
    // keeps the one inside.
    run_to_end({"first unknown title", "", "second, unknown,"}, 3);
    EXPECT_EQ(briefs(),
              QStringList({"log_msg Resolving inputs... [dim]",
                           "log_msg ⚠ Title not found in CrossRef: first unknown title [error]",
                           "item_done first unknown title fail",
                           "log_msg ⚠ Title not found in CrossRef: second, unknown [error]",
                           "item_done second, unknown fail", "finished "}));
    // The whole result is compared, so every field not set here, such as the path and the source,
    // has to keep its default.
    DownloadResult expected;
    expected.doi = "first unknown title";
    expected.error = "Title not found in CrossRef: first unknown title";
    EXPECT_EQ(events[2].result, expected);
    EXPECT_TRUE(download_requests().empty());
}

TEST_F(WorkerTest, OneJobSignalsInOrderAfterTheResolution) {
    world.route("crossref", "works", Reply::json(search_hit("10.5555/found")));
    on_shelf = {"10.5555/found"};
    // A single thread makes the order of all the signals fixed, so the complete list can be
    // compared.
    run_to_end({"A title that Crossref knows", "10.5555/missing"}, 1);

    QStringList expected = {
        "log_msg Resolving inputs... [dim]",
        "log_msg → Title resolved: A title that Crossref knows → 10.5555/found (score 99.0) [dim]",
        "item_started 10.5555/found", "log_msg ▶ 10.5555/found [info]"};
    // The found DOI also passes every source, because the shelf that holds it is the last in the
    // chain.
    for (const QString& name : chain_names())
        expected << "status_msg " + name + "  —  10.5555/found";
    expected << "item_done 10.5555/found ok"
             << "progress 1/2"
             << "log_msg    ✓ 10.5555_found.pdf [success]"
             << "item_started 10.5555/missing"
             << "log_msg ▶ 10.5555/missing [info]";
    for (const QString& name : chain_names())
        expected << "status_msg " + name + "  —  10.5555/missing";
    expected << "item_done 10.5555/missing fail"
             << "progress 2/2"
             << "log_msg    ✗ 10.5555/missing  —  all sources failed [error]"
             << "finished ";
    EXPECT_EQ(briefs(), expected);

    // Four events come before the first job's status messages, one for each source, so its
    // item_done stands at 4 plus the length of the chain.
    const DownloadResult& found = events[4 + chain_names().size()].result;
    EXPECT_EQ(found.original, "A title that Crossref knows");
    EXPECT_EQ(found.source, "Shelf");
    EXPECT_TRUE(QFile::exists(found.path));
    // The run ends with item_done, progress, a log line and finished, so the last result is the
    // fourth event from the end.
    EXPECT_EQ(events[events.size() - 4].result.original, "10.5555/missing");
}

TEST_F(WorkerTest, LongDoisAreShortenedAtFiftyOneCharacters) {
    // 8 characters of prefix and 42 letters give 50; the next DOI has 43 letters and so 51.
    const QString fifty = QStringLiteral("10.1000/") + QString(42, QLatin1Char('a'));
    const QString fifty_one = QStringLiteral("10.1000/") + QString(43, QLatin1Char('b'));
    run_to_end({fifty, fifty_one}, 1);
    const QString cut = fifty_one.left(50);
    // Only texts meant for reading are shortened; item_started carries the full DOI, which
    // identifies the job.
    EXPECT_EQ(texts("item_started"), QStringList({fifty, fifty_one}));
    const QStringList logs = texts("log_msg");
    EXPECT_TRUE(logs.contains("▶ " + fifty));
    EXPECT_TRUE(logs.contains("   ✗ " + fifty + "  —  all sources failed"));
    EXPECT_TRUE(logs.contains("▶ " + cut + "..."));
    EXPECT_TRUE(logs.contains("   ✗ " + cut + "...  —  all sources failed"));
    // The status message cuts at the same 50 characters as the log but adds no dots.
    EXPECT_TRUE(texts("status_msg").contains("Unpaywall  —  " + cut));
    EXPECT_FALSE(texts("status_msg").contains("Unpaywall  —  " + fifty_one));
}

TEST_F(WorkerTest, OneThreadKeepsInputOrderAndCountsEveryDownload) {
    // 10.1001/b is there twice on purpose: duplicates are kept unless dropping is asked for, so
    // the total is 6 and both lines report.
    const QStringList dois = {"10.1001/f", "10.1001/b", "10.1001/e",
                              "10.1001/a", "10.1001/d", "10.1001/b"};
    on_shelf = {"10.1001/b", "10.1001/d"};
    run_to_end(dois, 1);
    EXPECT_EQ(texts("item_started"), dois);
    EXPECT_EQ(texts("item_done"), dois);
    QStringList progress;
    for (const Event& e : events)
        if (e.kind == "progress")
            progress << e.brief();
    EXPECT_EQ(progress, QStringList({"progress 1/6", "progress 2/6", "progress 3/6", "progress 4/6",
                                     "progress 5/6", "progress 6/6"}));
}

TEST_F(WorkerTest, ManyThreadsReportEveryJobOnceAndInItsOwnOrder) {
    QStringList dois;
    for (int i = 0; i < 12; ++i)
        dois << QStringLiteral("10.1002/%1").arg(i);
    on_shelf = {"10.1002/0", "10.1002/5", "10.1002/11"};
    run_to_end(dois, 4);

    QStringList done = texts("item_done");
    std::sort(done.begin(), done.end());
    QStringList sorted = dois;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(done, sorted);
    // A set drops repeats, so 12 entries from 12 jobs mean that no two threads reported the same
    // count.
    QSet<int> counts;
    for (const Event& e : events)
        if (e.kind == "progress") {
            EXPECT_EQ(e.total, 12);
            counts.insert(e.done);
        }
    EXPECT_EQ(counts.size(), 12);
    EXPECT_EQ(events.back().kind, "finished");

    for (const QString& doi : dois) {
        // The position of the first matching event. The jobs of different threads interleave, so
        // order is compared within one DOI only.
        auto at = [&](const QString& kind, const QString& text) {
            auto it = std::find_if(events.begin(), events.end(), [&](const Event& e) {
                return e.kind == kind && (kind == "item_done" ? e.result.doi : e.text) == text;
            });
            return it - events.begin();
        };
        EXPECT_LT(at("item_started", doi), at("log_msg", "▶ " + doi)) << doi.toStdString();
        EXPECT_LT(at("log_msg", "▶ " + doi), at("status_msg", "Unpaywall  —  " + doi));
        EXPECT_LT(at("status_msg", "Shelf  —  " + doi), at("item_done", doi));
    }
    // Found DOIs count fully as well: the shelf comes last, so each of the 12 jobs tries every
    // source.
    EXPECT_EQ(count("status_msg"), 12 * chain_names().size());
}

TEST_F(WorkerTest, PauseBeforeTheFirstJobThenResumeLosesNothing) {
    world.route("crossref", "works", Reply::json(search_hit("10.1003/t")));
    on_shelf = {"10.1003/a", "10.1003/t"};
    // The title stands last, so its log line shows that resolution has gone through all the lines
    // although the worker is paused.
    make({"10.1003/a", "10.1003/b", "10.1003/c", "a title last"}, 2);
    worker->pause();
    start();
    // The opening message and the resolved title make two; from then on only the pause holds the
    // jobs back.
    ASSERT_TRUE(QTest::qWaitFor([this] { return count("log_msg") == 2; }, WAIT_MS));
    QTest::qWait(300); // room for the pool threads to take their jobs and wait
    EXPECT_EQ(
        briefs(),
        QStringList({"log_msg Resolving inputs... [dim]",
                     "log_msg → Title resolved: a title last → 10.1003/t (score 99.0) [dim]"}));
    EXPECT_TRUE(download_requests().empty());

    worker->resume();
    wait_finished();
    QStringList started = texts("item_started");
    std::sort(started.begin(), started.end());
    EXPECT_EQ(started, QStringList({"10.1003/a", "10.1003/b", "10.1003/c", "10.1003/t"}));
    EXPECT_EQ(count("item_done"), 4);
    EXPECT_EQ(count("progress"), 4);
    // The two lines of the resolution, then a start and an outcome line for each of the four jobs:
    // 10 in all.
    EXPECT_EQ(count("log_msg"), 2 + 4 * 2);
}

TEST_F(WorkerTest, PauseThenStopEndsWithoutAnyJobSignal) {
    make({"10.1004/a", "10.1004/b", "10.1004/c"}, 2);
    worker->pause();
    start();
    QTest::qWait(300);
    // No resume follows, so the stop alone has to release the waiting jobs and let the run finish.
    worker->stop();
    wait_finished();
    EXPECT_EQ(briefs(), QStringList({"log_msg Resolving inputs... [dim]", "finished "}));
    EXPECT_TRUE(download_requests().empty());
}

TEST_F(WorkerTest, StopDuringResolutionEndsItAtTheNextLine) {
    make({"first title", "10.1005/doi", "second title"}, 2);
    // The handler runs on a server thread: it gets the worker through the route, not by reading
    // the fixture's pointer, which this thread sets.
    world.route("crossref", "works", [worker = worker.get()](const RecordedRequest&) {
        worker->stop(); // arrives while the first title is being looked up
        return Reply::json(search_hit("10.1005/first"));
    });
    start();
    wait_finished();
    // The lookup under way is completed and logged, but the DOI and the title after it are not
    // taken up, and nothing is downloaded.
    EXPECT_EQ(
        briefs(),
        QStringList({"log_msg Resolving inputs... [dim]",
                     "log_msg → Title resolved: first title → 10.1005/first (score 99.0) [dim]",
                     "finished "}));
    // One request only: the second title is never searched for.
    EXPECT_EQ(world.requests("crossref").size(), 1u);
}

TEST_F(WorkerTest, StopWhileDownloadingLetsRunningJobsReport) {
    // The first job stops the run from inside its download; jobs not yet taken never start.
    make({"10.1006/a", "10.1006/b", "10.1006/c"}, 1);
    // Installed after make(), since the handler needs the worker, and before start(), so that the
    // first download already meets it.
    world.route("unpaywall", "v2/.*", [worker = worker.get()](const RecordedRequest&) {
        worker->stop();
        return Reply::text("Not Found", 404);
    });
    start();
    wait_finished();
    EXPECT_EQ(texts("item_started"), QStringList({"10.1006/a"}));
    EXPECT_EQ(texts("item_done"), QStringList({"10.1006/a"}));
    // The job that was running still counts: it reports its result and its progress like any
    // other.
    EXPECT_EQ(count("progress"), 1);
    EXPECT_EQ(events.back().kind, "finished");
}

TEST_F(WorkerTest, StopEndsATransferUnderWayAndTheRestOfItsChain) {
    make({"10.1006/a"}, 1);
    // Unpaywall answers with a PDF address on the fake server itself, which leads the download to
    // the endless body below.
    world.route("unpaywall", "v2/.*",
                Reply::json(R"({"is_oa": true, "best_oa_location": {"url_for_pdf": ")" +
                            to_std(world.url("unpaywall", "endless.pdf")) + R"("}})"));
    world.route("unpaywall", "endless\\.pdf", [worker = worker.get()](const RecordedRequest&) {
        worker->stop(); // while the body is on its way, and it never ends
        return Reply::endless_body(64);
    });
    start();
    wait_finished();
    ASSERT_EQ(count("item_done"), 1);
    DownloadResult result;
    for (const Event& e : events)
        if (e.kind == "item_done")
            result = e.result;
    // The body never ends by itself, so reaching this point at all shows that the stop broke off
    // the transfer.
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.error, "Stopped");
    // The chain ends with the attempt that was stopped: later sources are neither recorded nor
    // asked.
    ASSERT_EQ(result.attempts.size(), 1);
    EXPECT_EQ(result.attempts[0].source, "Unpaywall");
    EXPECT_TRUE(world.requests("semantic_scholar").empty());
}

TEST_F(WorkerTest, UncreatableOutputFolderStillFinishes) {
    // An ordinary file stands where the parent folder should be, so the folder below it cannot be
    // created, whatever rights the test runs with.
    const QString blocker = ws.path("a-file");
    vellumark::test::write_file(blocker, {});
    make({"10.1007/a"}, 3, QDir(blocker).filePath("sub"));
    start();
    wait_finished();
    // The resolution message, the error and finished, with no item_done for the DOI.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].kind, "log_msg");
    EXPECT_EQ(events[1].level, "error");
    EXPECT_TRUE(events[1].text.startsWith("✗ Cannot start downloads: "))
        << events[1].text.toStdString();
    EXPECT_EQ(events[2].kind, "finished");
    EXPECT_TRUE(download_requests().empty());
}

TEST_F(WorkerTest, ADoiOnSeveralLinesIsDownloadedOnceAndItsOtherLinesTakeTheFile) {
    on_shelf = {"10.5555/twice", "10.5555/once"};
    int fetched = 0; // calls of the shelf, from the pool threads one DOI at a time
    std::mutex counting;
    // Wraps the shelf to count fetches of the repeated DOI. The lock covers the counter alone and
    // is released before the fetch, so downloads do not wait for each other.
    const SourceEntry counted{QStringLiteral("Shelf"), [&](const QString& doi, HttpSession& s) {
                                  {
                                      const std::lock_guard lock(counting);
                                      fetched += doi == QLatin1String("10.5555/twice");
                                  }
                                  return shelf().fetch(doi, s);
                              }};
    // Built by hand because make() puts in the plain shelf. Only the results and the finished
    // event, which wait_finished() looks for, are recorded.
    worker = std::make_unique<DownloadWorker>(
        QStringList{"10.5555/twice", "10.5555/once", "10.5555/twice", "10.5555/twice"},
        RunOptions{.out_dir = ws.out_dir(),
                   .email = QStringLiteral("me@lab.org"),
                   .threads = 3,
                   .plugin_sources = {counted},
                   .endpoints = world.endpoints(),
                   .source_pause = [] {
                   }});
    worker->moveToThread(&thread);
    QObject::connect(&thread, &QThread::started, worker.get(), &DownloadWorker::run);
    QList<DownloadResult> results;
    QObject::connect(worker.get(), &DownloadWorker::item_done, &receiver,
                     [&](const DownloadResult& r) { results << r; });
    QObject::connect(worker.get(), &DownloadWorker::finished, &receiver,
                     [this] { events.push_back(Event::of("finished")); });
    start();
    wait_finished();

    // Read after the run has ended, so the lock is not needed any more.
    EXPECT_EQ(fetched, 1);
    QStringList sources;
    for (const DownloadResult& r : results)
        if (r.doi == QLatin1String("10.5555/twice")) {
            EXPECT_TRUE(r.success);
            EXPECT_EQ(r.path, QDir(ws.out_dir()).absoluteFilePath("10.5555_twice.pdf"));
            EXPECT_EQ(r.original, r.doi);
            sources << r.source;
        }
    sources.sort(); // the lines' results may arrive in any order
    // Three lines hold the DOI: one result comes from the shelf and the other two name the file
    // already there, all with the same path.
    EXPECT_EQ(sources, (QStringList{"Existing file", "Existing file", "Shelf"}));
    EXPECT_EQ(results.size(), 4);
}

TEST_F(WorkerTest, TheSameDoiTwiceRunsOnceWhenDuplicatesAreDropped) {
    // The PMID leads to the same DOI in yet another spelling, so it shows as a duplicate only once
    // it has been resolved.
    world.route("ncbi", "pmc/utils/idconv/v1\\.0/",
                Reply::json(R"({"status":"ok","records":[{"pmid":123,"doi":"10.5555/Dup"}]})"));
    on_shelf = {"10.5555/dup"};
    // The empty out_dir keeps the default folder, and one thread keeps the start order fixed for
    // the comparison below.
    make({"10.5555/dup", "10.5555/DUP", "PMID: 123", "10.5555/other"}, 1, {}, true);
    QStringList dropped;
    // make() does not record this signal, so it is connected here, before the start, to miss none.
    QObject::connect(
        worker.get(), &DownloadWorker::duplicate_dropped, &receiver,
        [&](const QString& line, const QString& doi) { dropped << line + " -> " + doi; });
    start();
    wait_finished();
    EXPECT_EQ(texts("item_started"), (QStringList{"10.5555/dup", "10.5555/other"}));
    // Case does not count in the comparison: the first spelling is downloaded, and each later line
    // is reported with the DOI in its own spelling.
    EXPECT_EQ(dropped, (QStringList{"10.5555/DUP -> 10.5555/DUP", "PMID: 123 -> 10.5555/Dup"}));
    // Four lines less two dropped: a dropped line gets no result of its own.
    EXPECT_EQ(count("item_done"), 2);
    EXPECT_TRUE(texts("log_msg").contains(
        QStringLiteral("Duplicates dropped: 2 (the same DOI more than once)")))
        << texts("log_msg").join('\n').toStdString();
}
