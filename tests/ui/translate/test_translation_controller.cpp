// The translation controller without a window: each translation comes back with the row it
// was asked for, and a new run drops whatever the one it replaces still reports.
#include "support/fake_world.h"
#include "support/held_replies.h"
#include "support/test_utils.h"
#include "translation_controller.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <atomic>
#include <chrono>
#include <thread>

using namespace vellumark;
using test::RecordedRequest;
using test::Reply;

namespace {

constexpr int WAIT_MS = 60000; // a bound against hangs, never a speed claim

// Google echoes every title with its target language; titles starting with "Held" wait for the
// test to release them.
class TranslationControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::add_echo_translator(world, held, released);
        QObject::connect(&controller, &TranslationController::translated,
                         [this](RowId row, const QString& text) {
                             got.append(QString::number(row) + QLatin1Char('=') + text);
                         });
    }
    void TearDown() override { released = true; }

    template <class Predicate> bool wait_until(Predicate done) {
        QDeadlineTimer deadline(WAIT_MS);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }
    bool wait_for_end() {
        return wait_until([this] { return !controller.active(); });
    }

    test::FakeWorld world;
    std::atomic_bool released{true};
    std::atomic_int held{0};
    TranslationController controller{[] {
    }};
    QStringList got;
};

TEST_F(TranslationControllerTest, EachTranslationComesBackWithItsRow) {
    controller.translate_titles({{5, QStringLiteral("First")}, {2, QStringLiteral("Second")}},
                                QStringLiteral("de"), world.endpoints());
    EXPECT_TRUE(controller.active());
    ASSERT_TRUE(wait_for_end());
    EXPECT_EQ(got, QStringList({QStringLiteral("5=de:First"), QStringLiteral("2=de:Second")}));
}

TEST_F(TranslationControllerTest, ANewRunDropsWhatTheRunItReplacesStillReports) {
    released = false;
    controller.translate_titles({{1, QStringLiteral("Held title")}, {3, QStringLiteral("Never")}},
                                QStringLiteral("de"), world.endpoints());
    ASSERT_TRUE(wait_until([this] { return held == 1; }));
    controller.translate_titles({{7, QStringLiteral("Other")}}, QStringLiteral("fr"),
                                world.endpoints());
    ASSERT_TRUE(wait_until([this] { return !got.isEmpty(); }));
    released = true;
    ASSERT_TRUE(wait_for_end()); // both threads have ended
    EXPECT_EQ(got, QStringList({QStringLiteral("7=fr:Other")}));
    EXPECT_EQ(world.requests("google_translate").size(), 2u); // the stopped run asked no more
}

} // namespace
