/*
 * Runs papers through the results window, makes some of them fail and retries them, comparing the
 * rows, cards, progress, log and log files along the way. The Unpaywall and Crossref answers
 * depend on atomic flags in the fixture, so a test can run once with `open` false, set it, and
 * retry to turn the same request from a failure into a success. Clearing `released` holds the
 * 10.5555/held* requests in flight, which lets a test act on the window in the middle of a run; it
 * must be set again before the run's end is awaited.
 */
#include "log_view.h"
#include "results_fixture.h"
#include "support/small_library.h"
#include "support/test_utils.h"

#include <QProgressBar>

#include <atomic>
#include <chrono>
#include <thread>

using namespace vellumark;
using test::RecordedRequest;
using test::Reply;

namespace {

// The small library, and papers that open later: 10.5555/later and 10.5555/held* have a PDF
// once `open` is set, and every 10.5555/held* download waits until the test releases it. Crossref
// learns the title "A title found later" once `open` is set.
class RetryTest : public test::ResultsWindowTest {
protected:
    // The handlers capture `this` and read the flags when a request comes in, so a test changes
    // the answers by setting a flag and has no need to replace a route.
    void SetUp() override {
        ResultsWindowTest::SetUp();
        test::add_small_library(world);
        const auto answer = [this] {
            if (!open)
                return Reply::json(R"({"is_oa":false})");
            return Reply::json(R"({"is_oa":true,"best_oa_location":{"url_for_pdf":")" +
                               world.url("files", "paper.pdf").toStdString() + R"("}})");
        };
        world.route("unpaywall", "v2/10\\.5555/later",
                    [answer](const RecordedRequest&) { return answer(); });
        // The request is counted before it waits, so once a test sees `arrived` reach its number,
        // that many requests have come in, and with `released` false they are still unanswered.
        // `open` is read after the wait, so the answer follows its value at the release.
        world.route("unpaywall", "v2/10\\.5555/held.*", [this, answer](const RecordedRequest&) {
            ++arrived;
            while (!released)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return answer();
        });
        // Any other title, and this one while `open` is false, gets an empty item list, so its
        // lookup finds no DOI and the row fails.
        world.route("crossref", "works", [this](const RecordedRequest& r) {
            if (open && r.param("query.title") == "A title found later")
                return Reply::json(
                    R"({"message":{"items":[{"DOI":"10.5555/found","score":90.0}]}})");
            return Reply::json(R"({"message":{"items":[]}})");
        });
    }
    // A failed ASSERT leaves the test body early, perhaps with `released` still false. Setting it
    // here lets a held handler leave its loop, which would otherwise go on forever.
    void TearDown() override { released = true; }

    // A failed ASSERT in here leaves this helper but not the calling test, which then goes on to
    // its own checks.
    void run(const QString& lines) {
        open_shown();
        start(lines);
        ASSERT_TRUE(wait_for_run_end());
    }
    QColor status_colour(int row) const {
        return table()->item(row, ResultsTable::COL_STATUS)->foreground().color();
    }
    QString progress_text() const {
        return window->findChild<QLabel*>(QStringLiteral("ProgressLabel"))->text();
    }
    int log_count(const QString& text) const {
        return window->log_view()->toPlainText().count(text);
    }

    // The test sets these while request handlers read them from another thread, hence the atomics.
    // `released` starts true, so a held paper is answered at once unless a test clears it before
    // the request arrives.
    std::atomic_bool open{false};
    std::atomic_bool released{true};
    std::atomic_int arrived{0};
};

// The first run leaves one success and two failures. Opening the PDF changes the answer for
// 10.5555/later alone, so the retry gives one success and one failure, and the cards end at 3 in
// total, 2 succeeded and 1 failed.
TEST_F(RetryTest, RetryingAllFailedRowsPlacesTheOneThatNowSucceeds) {
    run(QStringLiteral("10.5555/ok1\n10.5555/later\n10.5555/closed"));
    ASSERT_EQ(stat(2), QStringLiteral("2"));
    open = true;
    button("btn_retry_failed")->click();

    // These checks come straight after the click, before the test waits for any result, so the
    // click itself must mark the rows, reset the progress and switch the buttons. Progress counts
    // the 2 retried rows, not the 3 in the table.
    EXPECT_EQ(cell(1, ResultsTable::COL_STATUS), QStringLiteral("Retrying"));
    EXPECT_EQ(status_colour(2), QColor(QStringLiteral("#f0ad4e")));
    EXPECT_EQ(cell(0, ResultsTable::COL_STATUS), QStringLiteral("Success"));
    EXPECT_EQ(progress_text(), QStringLiteral("0 / 2"));
    EXPECT_FALSE(button("btn_start")->isEnabled());
    EXPECT_TRUE(button("btn_stop")->isEnabled());
    ASSERT_TRUE(wait_for_run_end());

    EXPECT_EQ(cell(1, ResultsTable::COL_STATUS), QStringLiteral("Success"));
    EXPECT_EQ(cell(1, ResultsTable::COL_SOURCE), QStringLiteral("Unpaywall"));
    EXPECT_EQ(cell(1, ResultsTable::COL_FILE), QStringLiteral("10.5555_later.pdf"));
    EXPECT_EQ(cell(1, ResultsTable::COL_TITLE), QStringLiteral("Paper 10.5555/later"));
    EXPECT_EQ(cell(1, ResultsTable::COL_ATTACHMENT), QStringLiteral("💾"));
    EXPECT_EQ(cell(2, ResultsTable::COL_STATUS), QStringLiteral("Failed"));
    EXPECT_EQ(stat(0), QStringLiteral("3"));
    EXPECT_EQ(stat(1), QStringLiteral("2"));
    EXPECT_EQ(stat(2), QStringLiteral("1"));
    EXPECT_EQ(progress_text(), QStringLiteral("2 / 2"));
    EXPECT_EQ(log_count(QStringLiteral("Retrying 2 failed item(s)...")), 1);
    // The retry's end counts the rows it retried, in the window's line and the run log's.
    EXPECT_EQ(log_count(QStringLiteral("All done: 1 succeeded, 1 failed")), 1);
    EXPECT_EQ(log_count(QStringLiteral("Summary: 1 succeeded, 1 failed")), 1);
    EXPECT_TRUE(button("btn_start")->isEnabled());

    // Retrying all failed rows writes a log file of its own. It lists what was sent, so the row
    // that had already succeeded is absent.
    const QString retry_log = log_file(QStringLiteral("retry_*.log"));
    EXPECT_TRUE(retry_log.startsWith(QStringLiteral("Vellumark Retry Log - ")));
    EXPECT_TRUE(
        retry_log.contains(QLatin1Char('\n') + QString(60, QLatin1Char('-')) + QLatin1Char('\n')));
    EXPECT_TRUE(retry_log.contains(QStringLiteral("[OK] DOI: 10.5555/later\n")));
    EXPECT_TRUE(retry_log.contains(QStringLiteral("[FAIL] DOI: 10.5555/closed\n")));
    EXPECT_FALSE(retry_log.contains(QStringLiteral("10.5555/ok1")));
}

// Unlike the retry of all failed rows, this one starts from a row's context menu, keeps the
// finished run's "2 / 2" and adds to that run's log file instead of opening a new one.
TEST_F(RetryTest, ASingleRowRetryLeavesProgressAloneAndAppendsToTheLastRunsLog) {
    run(QStringLiteral("10.5555/later\n10.5555/closed"));
    ASSERT_EQ(progress_text(), QStringLiteral("2 / 2"));
    open = true;
    right_click(0, entry("🔄  ", "ctx_retry_one"));

    EXPECT_EQ(cell(0, ResultsTable::COL_STATUS), QStringLiteral("Retrying"));
    EXPECT_EQ(status_colour(0), QColor(QStringLiteral("#c9a227")));
    // The window counts as busy, so Start is off, yet Pause and Stop stay off too; in a retry of
    // all failed rows Stop is on.
    EXPECT_TRUE(window->run_active());
    EXPECT_FALSE(button("btn_start")->isEnabled());
    EXPECT_FALSE(button("btn_pause")->isEnabled());
    EXPECT_FALSE(button("btn_stop")->isEnabled());
    ASSERT_TRUE(wait_for_run_end());

    EXPECT_EQ(cell(0, ResultsTable::COL_STATUS), QStringLiteral("Success"));
    EXPECT_EQ(cell(1, ResultsTable::COL_STATUS), QStringLiteral("Failed"));
    EXPECT_EQ(progress_text(), QStringLiteral("2 / 2"));
    EXPECT_EQ(window->findChild<QProgressBar*>()->value(), 2);
    EXPECT_EQ(stat(1), QStringLiteral("1"));
    EXPECT_EQ(log_count(QStringLiteral("Retrying 1 failed item(s)...")), 1);
    // The row counts once, as it is now, in both of the retry's closing lines.
    EXPECT_EQ(log_count(QStringLiteral("Summary: 1 succeeded, 1 failed")), 1);
    // This would be the sum if the paper's old failure were still counted: 10.5555/later failed
    // and then succeeded, and 10.5555/closed failed, which makes 1 and 2.
    EXPECT_EQ(log_count(QStringLiteral("Summary: 1 succeeded, 2 failed")), 0);
    EXPECT_EQ(log_count(QStringLiteral("All done: 1 succeeded, 1 failed")), 1);
    EXPECT_TRUE(QDir(ws.out_dir() + QStringLiteral("/logs"))
                    .entryList({QStringLiteral("retry_*.log")})
                    .isEmpty());
    const QString last_log = log_file(QStringLiteral("download_*.log"));
    // Two entries come from the first run and one from the retry. The file must still end with its
    // closing rule of 70 "=" signs, so the new entry may not trail behind it.
    EXPECT_EQ(last_log.count(QStringLiteral("] DOI: ")), 3);
    EXPECT_TRUE(last_log.trimmed().endsWith(QString(70, QLatin1Char('='))));
    EXPECT_GT(last_log.lastIndexOf(QStringLiteral("[OK] DOI: 10.5555/later")),
              last_log.lastIndexOf(QStringLiteral("[FAIL] DOI: 10.5555/later")));
}

// Both rows are sent, and both results go to the later row, which the map remembers for the
// text; the earlier row keeps its retrying word and its earlier result.
// A run gives a paper one row; a retry is sent what the table holds, rows of one DOI too.
TEST_F(RetryTest, TwoFailedRowsWithOneDoiSendItTwiceAndFillTheLaterRow) {
    // The rows are added directly, because a run would not give one DOI two rows.
    open_shown();
    for (int n = 0; n < 2; ++n)
        add_row(QStringLiteral("10.5555/closed"),
                test::failed_result(QStringLiteral("10.5555/closed")));
    // Comparing with the count taken before the click shows what the retry alone sent: exactly two
    // requests, so equal DOIs are not merged.
    const size_t asked_before = world.requests("unpaywall", "v2/10\\.5555/closed").size();
    button("btn_retry_failed")->click();
    EXPECT_EQ(cell(0, ResultsTable::COL_STATUS), QStringLiteral("Retrying"));
    EXPECT_EQ(cell(1, ResultsTable::COL_STATUS), QStringLiteral("Retrying"));
    ASSERT_TRUE(wait_for_run_end());

    EXPECT_EQ(world.requests("unpaywall", "v2/10\\.5555/closed").size(), asked_before + 2);
    EXPECT_EQ(cell(0, ResultsTable::COL_STATUS), QStringLiteral("Retrying"));
    EXPECT_EQ(cell(1, ResultsTable::COL_STATUS), QStringLiteral("Failed"));
    EXPECT_EQ(log_file(QStringLiteral("retry_*.log")).count(QStringLiteral("] DOI: ")), 2);
    // The earlier row still holds its old failed result, so the card counts both rows although one
    // of them reads "Retrying".
    EXPECT_EQ(stat(2), QStringLiteral("2"));
}

TEST_F(RetryTest, RetriesAreRefusedWhileARunIsActive) {
    released = false;
    open_shown();
    start(QStringLiteral("10.5555/closed\n10.5555/held1"));
    // Both waits are needed: the held request keeps the run active, and row 0 must already have
    // failed. Without a failed row the click would do nothing for lack of work, and the refusal
    // would go untested.
    ASSERT_TRUE(wait_until([this] { return arrived == 1; }));
    ASSERT_TRUE(wait_until([this] { return cell(0, ResultsTable::COL_STATUS) == "Failed"; }));

    button("btn_retry_failed")->click();
    EXPECT_EQ(cell(0, ResultsTable::COL_STATUS), QStringLiteral("Failed"));
    right_click(0, entry("🔄  ", "ctx_retry_one"));
    EXPECT_EQ(cell(0, ResultsTable::COL_STATUS), QStringLiteral("Failed"));
    EXPECT_EQ(log_count(QStringLiteral("Retrying")), 0);
    // The log is read as HTML because its plain text carries no colour, and the message is
    // expected in this one.
    const QString stop_req = t(QStringLiteral("en"), QStringLiteral("log_stop_req"));
    EXPECT_TRUE(
        window->log_view()->toHtml().contains(QStringLiteral("color:#c9a227;\">") + stop_req));
    released = true;
    ASSERT_TRUE(wait_for_run_end());
    // Counted after the run has ended, so a refused retry that was merely put off until then would
    // show up as a second request.
    EXPECT_EQ(world.requests("unpaywall", "v2/10\\.5555/closed").size(), 1u);
}

TEST_F(RetryTest, NothingFailedMeansNothingToRetry) {
    run(QStringLiteral("10.5555/ok1"));
    button("btn_retry_failed")->click();
    EXPECT_FALSE(window->run_active());
    EXPECT_EQ(cell(0, ResultsTable::COL_STATUS), QStringLiteral("Success"));
    EXPECT_EQ(log_count(QStringLiteral("Retrying")), 0);
}

// The failed row's text is the title itself; the retry resolves it and the result comes back
// under the DOI, with the title only in `original`.
TEST_F(RetryTest, ATitleWhoseLookupNowSucceedsLandsInItsOwnRow) {
    run(QStringLiteral("10.5555/closed\nA title found later"));
    ASSERT_EQ(cell(1, ResultsTable::COL_STATUS), QStringLiteral("Failed"));
    open = true;
    button("btn_retry_failed")->click();
    ASSERT_TRUE(wait_for_run_end());

    // The result comes back under a DOI that no row had as its text. It must fill the title's row
    // and not add a third.
    ASSERT_EQ(table()->rowCount(), 2);
    EXPECT_EQ(cell(1, ResultsTable::COL_DOI),
              QStringLiteral("A title found later → 10.5555/found"));
    EXPECT_EQ(cell(1, ResultsTable::COL_STATUS), QStringLiteral("Success"));
    EXPECT_EQ(cell(1, ResultsTable::COL_FILE), QStringLiteral("10.5555_found.pdf"));
    EXPECT_EQ(table()->result(1)->doi, QStringLiteral("10.5555/found"));
    EXPECT_EQ(stat(1), QStringLiteral("1"));
    EXPECT_EQ(stat(2), QStringLiteral("1"));
}

// A row above the one being retried goes away while the retry works: the result still reaches
// its own paper, now one row higher.
TEST_F(RetryTest, RowsRemovedDuringARetryLeaveResultsWithTheirPaper) {
    run(QStringLiteral("10.5555/closed\n10.5555/held1\n10.5555/ok1"));
    ASSERT_EQ(stat(2), QStringLiteral("2"));
    open = true;
    released = false;
    button("btn_retry_failed")->click();
    // The first run already counted 10.5555/held1 once, as `released` was true and let it through.
    // The second arrival is therefore the retry's, now waiting while the row above it is removed.
    ASSERT_TRUE(wait_until([this] { return arrived == 2; }));
    select_rows({0});
    choose("menu_remove_selected");
    ASSERT_EQ(table()->rowCount(), 2);
    released = true;
    ASSERT_TRUE(wait_for_run_end());

    EXPECT_EQ(cell(0, ResultsTable::COL_DOI), QStringLiteral("10.5555/held1"));
    EXPECT_EQ(cell(0, ResultsTable::COL_STATUS), QStringLiteral("Success"));
    EXPECT_EQ(table()->result(0)->doi, QStringLiteral("10.5555/held1"));
    // Before the removal 10.5555/held1 was row 1, which is now the row of 10.5555/ok1. A result
    // placed by its old row number would have overwritten this one.
    EXPECT_EQ(table()->result(1)->doi, QStringLiteral("10.5555/ok1"));
    EXPECT_EQ(cell(1, ResultsTable::COL_FILE), QStringLiteral("10.5555_ok1.pdf"));
    EXPECT_EQ(stat(0), QStringLiteral("2"));
    EXPECT_EQ(stat(1), QStringLiteral("2"));
    EXPECT_EQ(stat(2), QStringLiteral("0"));
}

TEST_F(RetryTest, ClearingEmptiesTheTableCardsProgressAndLogButKeepsTheInput) {
    run(QStringLiteral("10.5555/ok1\n10.5555/closed"));
    // The answer is queued before the click because the question is asked while the click is being
    // handled.
    prompts::queue_answer(QMessageBox::Yes); // the results were never exported
    button("btn_clear_results")->click();
    EXPECT_EQ(table()->rowCount(), 0);
    EXPECT_TRUE(table()->results().isEmpty());
    for (int card = 0; card < 3; ++card)
        EXPECT_EQ(stat(card), QStringLiteral("0"));
    EXPECT_EQ(progress_text(), QStringLiteral("0 / 0"));
    EXPECT_EQ(window->findChild<QProgressBar*>()->value(), 0);
    EXPECT_TRUE(window->log_view()->toPlainText().isEmpty());
    EXPECT_FALSE(
        window->findChild<QTextEdit*>(QStringLiteral("DoiInput"))->toPlainText().isEmpty());
}

} // namespace
