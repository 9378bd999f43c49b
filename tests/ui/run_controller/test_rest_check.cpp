// The check of a cut-short run's saved files runs on a thread of its own: the GUI thread's events
// go on meanwhile, the result comes back by a signal, and the end of the check stops and waits.
#include "rest_check.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using namespace vellumark;

namespace {

constexpr int WAIT_MS = 60000; // a bound against hangs, never a speed claim
constexpr std::chrono::seconds BOUND{60};

template <class Predicate> bool wait_until(Predicate done) {
    QDeadlineTimer deadline(WAIT_MS);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Where the check stands, seen from the thread that runs it; shared, since that thread may
// outlive a failed test.
struct Probe {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    bool ended = false;
    bool saw_stop = false;
    std::thread::id thread;

    bool wait_entered() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, BOUND, [this] { return entered; });
    }
    void release() {
        const std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    bool has(bool Probe::*flag) {
        const std::lock_guard lock(mutex);
        return this->*flag;
    }
};

RunRest rest_with(const QStringList& to_do) {
    RunRest rest;
    rest.to_do = to_do;
    return rest;
}

class RestCheckTest : public ::testing::Test {
protected:
    void TearDown() override { probe->release(); }

    // A check that waits, where the test can see it, until it is released or told to stop.
    RestCheck::Check held_check() const {
        return [probe = probe](const RunJournalFile& journal, const std::atomic_bool* stop) {
            std::unique_lock lock(probe->mutex);
            probe->thread = std::this_thread::get_id();
            probe->entered = true;
            probe->changed.notify_all();
            const auto deadline = std::chrono::steady_clock::now() + BOUND;
            while (!probe->released && !*stop && std::chrono::steady_clock::now() < deadline)
                probe->changed.wait_for(lock, std::chrono::milliseconds(5));
            probe->saw_stop = *stop;
            probe->ended = true;
            return rest_with(journal.lines);
        };
    }

    const std::shared_ptr<Probe> probe = std::make_shared<Probe>();
};

TEST_F(RestCheckTest, TheFilesAreCheckedOffTheGuiThreadWhileItsEventsGoOn) {
    RestCheck check(held_check());
    QSignalSpy done(&check, &RestCheck::done);
    RunJournalFile journal;
    journal.lines = {"10.1/a", "10.1/b"};
    ASSERT_TRUE(check.start(journal));
    ASSERT_TRUE(probe->wait_entered());
    EXPECT_NE(probe->thread, std::this_thread::get_id());
    EXPECT_TRUE(check.running());
    EXPECT_FALSE(check.start(journal)) << "one check at a time";

    // With the check still in its file, the GUI thread takes its events.
    bool ticked = false;
    QTimer::singleShot(0, &check, [&ticked] { ticked = true; });
    ASSERT_TRUE(wait_until([&ticked] { return ticked; }));
    EXPECT_TRUE(check.running());
    EXPECT_EQ(done.count(), 0);

    probe->release();
    ASSERT_TRUE(wait_until([&done] { return done.count() == 1; }));
    EXPECT_FALSE(check.running());
    EXPECT_EQ(done[0][0].value<RunRest>().to_do, journal.lines);
    EXPECT_FALSE(probe->has(&Probe::saw_stop));
}

TEST_F(RestCheckTest, ItsEndStopsTheCheckAndWaitsForIt) {
    auto check = std::make_unique<RestCheck>(held_check());
    ASSERT_TRUE(check->start(RunJournalFile{}));
    ASSERT_TRUE(probe->wait_entered());
    check.reset();
    EXPECT_TRUE(probe->has(&Probe::ended)) << "the thread was waited for";
    EXPECT_TRUE(probe->has(&Probe::saw_stop));
    QCoreApplication::processEvents(); // nothing is left to reach the check that is gone
}

} // namespace
