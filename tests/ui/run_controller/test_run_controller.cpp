// The run controller without a window: what it reports, in what order, and the files a run
// leaves, against the fake services.
#include "plugins/plugin_manager.h"
#include "run_controller.h"
#include "support/fake_world.h"
#include "support/files.h"
#include "support/held_replies.h"
#include "support/small_library.h"
#include "support/temp_settings.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QSignalSpy>

#include <atomic>
#include <thread>

using namespace vellumark;
using test::RecordedRequest;
using test::Reply;

namespace {

// The tests drive a RunController in a temporary workspace and judge it by the signals it emits.
// controller() turns each signal it connects to into one line of text in a shared list, so the
// order across different signals can be compared as plain strings. A test that starts a run then
// turns the event loop through wait_for_end or wait_until until the run or a condition is done.
// The log files on disk are read afterwards as a second record of the same results. A derived
// fixture holds replies back so that the controls can be tried in the middle of a run.
constexpr int RUN_WAIT_MS = 60000; // a bound against hangs, never a speed claim

// The four digits are start, pause, resume and stop, in that order, with 1 for true. A running
// download that can be paused or stopped reads "controls 0101"; an idle controller, which can only
// start, reads "controls 1000".
QString controls_text(const RunControls& c) {
    return QStringLiteral("controls %1%2%3%4")
        .arg(int(c.start))
        .arg(int(c.pause))
        .arg(int(c.resume))
        .arg(int(c.stop));
}

// Member order matters here: run is declared after settings and plugins, so it is destroyed before
// the objects it was built from.
class RunControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::add_small_library(world);
        // One thread makes the items finish in the order they were given, and the exact lists of
        // expected events depend on that. The settings go through a file and config::load, so the
        // controller gets them in their loaded form.
        world.write_settings(ws.config(), {{"lang", "en"},
                                           {"email", "me@lab.org"},
                                           {"out_dir", ws.out_dir().toStdString()},
                                           {"threads", 1},
                                           {"enabled_plugins", Json::array()}});
        settings = config::load(ws.config());
    }

    // A controller whose every report is written down, in order, as a line of text.
    RunController& controller() {
        // The manager has to exist first, since run is built from a reference to it.
        plugins = std::make_unique<PluginManager>(ws.path(QStringLiteral("plugins")), settings);
        run = std::make_unique<RunController>(settings, *plugins, [] {});
        RunController* r = run.get();
        // Each lambda below takes a copy of note, which holds just the fixture's pointer, so they
        // all append to the same list.
        const auto note = [this](const QString& line) {
            events.append(line);
        };
        QObject::connect(r, &RunController::nothing_to_run,
                         [=] { note(QStringLiteral("nothing")); });
        QObject::connect(r, &RunController::journal_failed,
                         [=](const QString& e) { note(QStringLiteral("journal failed ") + e); });
        QObject::connect(r, &RunController::download_started, [=](const QStringList& lines) {
            note(QStringLiteral("started ") + lines.join(QLatin1Char(',')));
        });
        QObject::connect(
            r, &RunController::retry_started, [=](const QList<RowId>& rows, bool single) {
                // Rows 7, 9 and 12 become "retry 7,9,12"; the retry of one row 4 becomes "retry
                // one 4", so a test can tell the two kinds apart.
                QStringList ids;
                for (const RowId id : rows)
                    ids.append(QString::number(id));
                note((single ? QStringLiteral("retry one ") : QStringLiteral("retry ")) +
                     ids.join(QLatin1Char(',')));
            });
        QObject::connect(r, &RunController::controls_changed,
                         [=](const RunControls& c) { note(controls_text(c)); });
        QObject::connect(r, &RunController::item_started,
                         [=](const QString& doi) { note(QStringLiteral("item ") + doi); });
        QObject::connect(r, &RunController::item_done, [=](const DownloadResult& result) {
            note(QStringLiteral("done ") + result.doi + (result.success ? " ok" : " failed"));
        });
        QObject::connect(r, &RunController::retry_item_done,
                         [=](const DownloadResult& result, RowId row) {
                             note(QStringLiteral("retried %1 row %2 %3")
                                      .arg(result.doi)
                                      .arg(row)
                                      .arg(result.success ? "ok" : "failed"));
                         });
        QObject::connect(r, &RunController::log, [=](const QString& text, const QString& level) {
            note(QStringLiteral("log ") + level + QLatin1Char(' ') + text);
        });
        // The summary is stored before the line is noted, so wherever "finished" is in the list,
        // last_end already holds that run's counts.
        QObject::connect(r, &RunController::finished, [=, this](const RunEnd& end) {
            last_end = end;
            note(QStringLiteral("finished"));
        });
        return *run;
    }

    // False means the time ran out with the run still active. Callers assert on the result, since
    // the lists and logs are complete only after the end.
    bool wait_for_end() {
        QDeadlineTimer deadline(RUN_WAIT_MS);
        while (run->active() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return !run->active();
    }

    template <class Predicate> bool wait_until(Predicate done) {
        QDeadlineTimer deadline(RUN_WAIT_MS);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The condition is asked once more after the loop, so one that came true in the last round
        // of events still counts.
        return done();
    }

    // The events that begin with prefix, in order.
    QStringList events_of(const QString& prefix) const {
        // Callers end the prefix with a space where the whole word matters; "retr" without one
        // catches both "retry" and "retried" lines.
        QStringList found;
        for (const QString& e : events)
            if (e.startsWith(prefix))
                found.append(e);
        return found;
    }

    // The one log in the output folder's "logs" whose name matches pattern; empty when there is
    // none or more than one.
    QString log_file(const QString& pattern) const {
        const QString dir = ws.out_dir() + QStringLiteral("/logs/");
        const QStringList logs = QDir(dir).entryList({pattern});
        // An empty text makes the callers' counts come out as 0, so a missing or a second log
        // fails the test instead of passing unseen.
        return logs.size() == 1 ? QString::fromUtf8(test::read_all(dir + logs.first())) : QString();
    }

    test::TempWorkspace ws;
    test::FakeWorld world;
    Settings settings;
    std::unique_ptr<PluginManager> plugins;
    std::unique_ptr<RunController> run;
    // The list has no lock; it is filled while the test's own thread makes calls or processes
    // events.
    QStringList events;
    RunEnd last_end;
};

// One item succeeds and one fails, so both outcomes pass through the same run.
TEST_F(RunControllerTest, ADownloadReportsItsCourseInOrderAndKeepsItsRunLog) {
    RunController& r = controller();
    r.start_download({QStringLiteral("10.5555/ok1"), QStringLiteral("10.5555/closed")});
    EXPECT_TRUE(r.active());
    ASSERT_TRUE(wait_for_end());

    ASSERT_GE(events.size(), 4);
    // A download announces its items before its first log line and sets the controls last; a retry
    // of several rows logs first.
    EXPECT_EQ(events[0], QStringLiteral("started 10.5555/ok1,10.5555/closed"));
    EXPECT_EQ(events[1], QStringLiteral("log info Starting download of 2 items..."));
    EXPECT_EQ(events[2], QStringLiteral("controls 0101"));
    EXPECT_EQ(events_of(QStringLiteral("done ")),
              QStringList({QStringLiteral("done 10.5555/ok1 ok"),
                           QStringLiteral("done 10.5555/closed failed")}));
    EXPECT_EQ(
        events_of(QStringLiteral("item ")),
        QStringList({QStringLiteral("item 10.5555/ok1"), QStringLiteral("item 10.5555/closed")}));
    EXPECT_EQ(last_end.succeeded, 1);
    EXPECT_EQ(last_end.failed, 1);
    EXPECT_FALSE(last_end.stopped);
    // The controls come back before the end is reported; the run log's closing lines follow it.
    const qsizetype end = events.indexOf(QStringLiteral("finished"));
    ASSERT_GT(end, 0);
    // Whoever handles the end of a run can already rely on the start control being back, which is
    // why the neighbouring position is checked and not just the order.
    EXPECT_EQ(events[end - 1], QStringLiteral("controls 1000"));
    ASSERT_LT(end + 1, events.size());
    EXPECT_TRUE(events.last().startsWith(QStringLiteral("log dim Log file saved: ")));
    EXPECT_TRUE(events_of(QStringLiteral("retr")).isEmpty());
    // The failed item gets an entry too, hence two entries for one success.
    EXPECT_EQ(log_file(QStringLiteral("download_*.log")).count(QStringLiteral("] DOI: ")), 2);
}

TEST_F(RunControllerTest, ARunThatCannotStartSaysWhyAndStartsNothing) {
    RunController& r = controller();
    r.start_download({});
    // Comparing the whole list also proves that no controls, log or start report came with it.
    EXPECT_EQ(events, QStringList({QStringLiteral("nothing")}));

    events.clear();
    test::write_file(ws.path(QStringLiteral("plain_file")), "x");
    // A regular file stands where a parent folder would be needed, so the output folder cannot be
    // made. The change is made after the controller was built and still has to take effect on the
    // next start.
    settings["out_dir"] = ws.path(QStringLiteral("plain_file/out")).toStdString();
    r.start_download({QStringLiteral("10.5555/ok1")});
    r.retry_failed({{QStringLiteral("10.5555/closed"), 3}});
    // Exactly one report for each of the two calls: a refused start must not announce items or
    // change the controls.
    ASSERT_EQ(events.size(), 2);
    for (const QString& e : events)
        EXPECT_TRUE(e.startsWith(QStringLiteral("journal failed ")) && e.contains("plain_file"))
            << e.toStdString();
    EXPECT_FALSE(r.active());
}

TEST_F(RunControllerTest, ARetryReportsEachResultWithTheRowItWasSentFor) {
    RunController& r = controller();
    // The rows have gaps and the middle item is a title, so neither a position in the list nor the
    // DOI could stand in for the row number.
    r.retry_failed({{QStringLiteral("10.5555/closed"), 7},
                    {QStringLiteral("A known title"), 9},
                    {QStringLiteral("10.5555/ok2"), 12}});
    ASSERT_TRUE(wait_for_end());
    EXPECT_EQ(events[0], QStringLiteral("log info Retrying 3 failed item(s)..."));
    EXPECT_EQ(events[1], QStringLiteral("retry 7,9,12"));
    EXPECT_EQ(events[2], QStringLiteral("controls 0101"));
    // The title comes back under its resolved DOI, and still reaches its own row.
    EXPECT_EQ(events_of(QStringLiteral("retried ")),
              QStringList({QStringLiteral("retried 10.5555/closed row 7 failed"),
                           QStringLiteral("retried 10.5555/found row 9 ok"),
                           QStringLiteral("retried 10.5555/ok2 row 12 ok")}));
    // Retried items use their own signal; a listener to item_done must not count them a second
    // time.
    EXPECT_TRUE(events_of(QStringLiteral("done ")).isEmpty());
    EXPECT_EQ(log_file(QStringLiteral("retry_*.log")).count(QStringLiteral("] DOI: ")), 3);
}

TEST_F(RunControllerTest, AResultForARowThatIsGoneIsNeitherReportedNorRecorded) {
    RunController& r = controller();
    r.retry_failed({{QStringLiteral("10.5555/closed"), 7}, {QStringLiteral("10.5555/ok2"), 8}});
    // No events are processed between the two calls, so row 7 is forgotten before the wait below
    // can deliver any result for it.
    r.forget_rows({7});
    ASSERT_TRUE(wait_for_end());
    EXPECT_EQ(events_of(QStringLiteral("retried ")),
              QStringList({QStringLiteral("retried 10.5555/ok2 row 8 ok")}));
    const QString log = log_file(QStringLiteral("retry_*.log"));
    // The log has to agree with the reports: one entry for row 8 and no trace of the forgotten
    // item.
    EXPECT_EQ(log.count(QStringLiteral("] DOI: ")), 1);
    EXPECT_FALSE(log.contains(QStringLiteral("10.5555/closed")));
}

TEST_F(RunControllerTest, ARetryOfOneRowWritesToTheLogOfTheLastRunAndLeavesTheProgress) {
    RunController& r = controller();
    r.start_download({QStringLiteral("10.5555/closed")});
    ASSERT_TRUE(wait_for_end());
    // Clearing here makes the first three events below belong to the single retry alone.
    events.clear();

    r.retry_single({QStringLiteral("10.5555/ok3"), 4});
    // Unlike a retry of several rows, this one offers neither pause nor stop: the controls read
    // 0000 while it runs.
    EXPECT_EQ(events.mid(0, 3),
              QStringList({QStringLiteral("retry one 4"),
                           QStringLiteral("log info Retrying 1 failed item(s)..."),
                           QStringLiteral("controls 0000")}));
    ASSERT_TRUE(wait_for_end());
    EXPECT_EQ(events_of(QStringLiteral("retried ")),
              QStringList({QStringLiteral("retried 10.5555/ok3 row 4 ok")}));
    EXPECT_TRUE(QDir(ws.out_dir() + QStringLiteral("/logs"))
                    .entryList({QStringLiteral("retry_*")})
                    .isEmpty());
    // One entry comes from the download and one from the retry. A second download log would make
    // log_file return an empty text and the count 0.
    EXPECT_EQ(log_file(QStringLiteral("download_*.log")).count(QStringLiteral("] DOI: ")), 2);
}

// Every download waits until the test lets it go, so a run can be caught in the middle.
class HeldRunControllerTest : public RunControllerTest {
protected:
    void SetUp() override {
        RunControllerTest::SetUp();
        // The pattern covers held1 and held2 but not ok1. arrived tells the test how many requests
        // have come in, and released lets them be answered.
        world.route("unpaywall", "v2/10\\.5555/held.*",
                    test::held_reply(arrived, released, Reply::json(R"({"is_oa":false})")));
    }
    // A failed assertion leaves the test early, so the reply is let go here as well; otherwise it
    // would stay held while the fixture is taken down.
    void TearDown() override { released = true; }

    std::atomic_int arrived{0};
    std::atomic_bool released{false};
};

TEST_F(HeldRunControllerTest, PauseResumeAndStopSetTheControlsAndARunRefusesAnother) {
    RunController& r = controller();
    r.start_download({QStringLiteral("10.5555/held1"), QStringLiteral("10.5555/held2")});
    // With one thread, the first item is now waiting for its reply and the second has not been
    // asked for, which the count at the end relies on.
    ASSERT_TRUE(wait_until([this] { return arrived == 1; }));
    events.clear();

    r.start_download({QStringLiteral("10.5555/ok1")});
    r.retry_failed({{QStringLiteral("10.5555/ok1"), 1}});
    r.retry_single({QStringLiteral("10.5555/ok1"), 1});
    // The three refused calls together leave a single warning, and none of them reports a start or
    // touches the controls.
    EXPECT_EQ(events, QStringList({QStringLiteral("log warn ") +
                                   t(QStringLiteral("en"), QStringLiteral("log_stop_req"))}));

    struct Step {
        void (RunController::*action)();
        const char* controls;
        const char* log_key;
    };
    // The order is part of the test, since each step begins in the state the one before it left:
    // running, paused, running again, then stopping.
    const Step steps[] = {
        {&RunController::pause_download, "controls 0011", "log_paused"},
        {&RunController::resume_download, "controls 0101", "log_resumed"},
        {&RunController::stop_download, "controls 0000", "log_stop_req"},
    };
    for (const Step& step : steps) {
        events.clear();
        (r.*step.action)();
        // value() gives an empty string when there is no such event, so a missing report fails the
        // comparison without reading past the list. The text is matched at its end because the
        // line begins with "log" and a level.
        EXPECT_EQ(events.value(0), QLatin1String(step.controls)) << step.log_key;
        EXPECT_TRUE(events.value(1).endsWith(t(QStringLiteral("en"), QLatin1String(step.log_key))))
            << step.log_key;
        // This holds after the stop as well: the held item is still unanswered, so the run is not
        // over yet.
        EXPECT_TRUE(r.active());
    }
    released = true;
    ASSERT_TRUE(wait_for_end());
    EXPECT_EQ(arrived, 1); // the stop let the running download end and started no other
    // The idle controls equal a default RunControls, so no special value is needed for "no run".
    EXPECT_EQ(r.controls(), RunControls{});
    EXPECT_EQ(events_of(QStringLiteral("done ")).size(), 1);
    EXPECT_TRUE(r.close_requested()); // nothing runs any more
}

} // namespace
