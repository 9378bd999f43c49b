/*
 * Runs whole downloads through the window against simulated servers and compares everything that
 * reports on them: table rows, number cards, progress bar, log view, status bar and the run log on
 * disk. A test sets up its routes and settings, opens the window, starts a run with some lines and
 * waits for its end before reading results. The held runs block a reply until the test sets a
 * flag, so Stop, Pause and closing can be tried while a download is under way.
 */
#include "engine/run_report.h"
#include "log_view.h"
#include "run_controller.h"
#include "support/cli_process.h"
#include "support/files.h"
#include "support/held_replies.h"
#include "support/small_library.h"
#include "support/test_utils.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextEdit>

#include <atomic>
#include <thread>

using namespace vellumark;
using test::RecordedRequest;
using test::Reply;

namespace {

// Crossref knows one title; Unpaywall holds a PDF for every DOI under 10.5555/ok and
// 10.5555/found; nothing else anywhere has a PDF.
class RunTest : public test::WindowTest {
protected:
    // The base goes first, so that the small library is added to a world that has been set up.
    void SetUp() override {
        WindowTest::SetUp();
        test::add_small_library(world);
    }

    int rows() const { return window->results_table()->rowCount(); }
    QString log_html() const { return window->log_view()->toHtml(); }
    // The file name carries a time stamp, so the log is found by a pattern.
    QString run_log() const { return log_file(QStringLiteral("download_*.log")); }
};

TEST_F(RunTest, ARunFillsRowsCardsProgressLogAndTheRunLog) {
    open_window();
    // Five pieces with stray commas, blanks and empty lines, of which three are usable: two DOIs
    // and a title.
    start(QStringLiteral("10.5555/ok1\n, 10.5555/closed ,\nA known title\n\n"));
    // Start and Stop trade places for the length of the run and trade back at its end, as checked
    // further down.
    EXPECT_FALSE(button("btn_start")->isEnabled());
    EXPECT_TRUE(button("btn_stop")->isEnabled());
    ASSERT_EQ(rows(), 3);
    EXPECT_EQ(cell(1, 0), QStringLiteral("10.5555/closed")); // commas and spaces cut
    ASSERT_TRUE(wait_for_run_end());

    EXPECT_EQ(rows(), 3); // the title's result lands in the title's own row
    EXPECT_EQ(cell(0, ResultsTable::COL_STATUS), QStringLiteral("Success"));
    EXPECT_EQ(cell(0, ResultsTable::COL_SOURCE), QStringLiteral("Unpaywall"));
    EXPECT_EQ(cell(0, ResultsTable::COL_FILE), QStringLiteral("10.5555_ok1.pdf"));
    EXPECT_EQ(cell(0, ResultsTable::COL_TITLE), QStringLiteral("Paper 10.5555/ok1"));
    EXPECT_EQ(cell(0, ResultsTable::COL_ATTACHMENT), QStringLiteral("💾"));
    EXPECT_EQ(cell(1, ResultsTable::COL_STATUS), QStringLiteral("Failed"));
    // For a failed row the file column holds the reason instead of a file name.
    EXPECT_EQ(cell(1, ResultsTable::COL_FILE), QStringLiteral("All sources exhausted"));
    EXPECT_EQ(cell(1, ResultsTable::COL_ATTACHMENT), QString());
    EXPECT_EQ(cell(2, 0), QStringLiteral("A known title → 10.5555/found"))
        << "resolved, it says to";
    // Whatever a column cuts, the tooltip holds whole.
    const ResultsTable* table = window->results_table();
    EXPECT_EQ(table->item(2, ResultsTable::COL_DOI)->toolTip(), cell(2, 0));
    EXPECT_EQ(table->item(0, ResultsTable::COL_TITLE)->toolTip(),
              QStringLiteral("Paper 10.5555/ok1"));
    EXPECT_EQ(table->item(1, ResultsTable::COL_FILE)->toolTip(),
              QStringLiteral("All sources exhausted"));
    EXPECT_EQ(cell(2, ResultsTable::COL_FILE), QStringLiteral("10.5555_found.pdf"));
    // Success and failure have the same two colours here as in the log lines checked below.
    EXPECT_EQ(window->results_table()->item(0, ResultsTable::COL_STATUS)->foreground().color(),
              QColor(QStringLiteral("#56d364")));
    EXPECT_EQ(window->results_table()->item(1, ResultsTable::COL_STATUS)->foreground().color(),
              QColor(QStringLiteral("#f47067")));

    // The cards show total, succeeded and failed, and the last two add up to the first: 2 + 1 = 3.
    EXPECT_EQ(stat(0), QStringLiteral("3"));
    EXPECT_EQ(stat(1), QStringLiteral("2"));
    EXPECT_EQ(stat(2), QStringLiteral("1"));
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("ProgressLabel"))->text(),
              QStringLiteral("3 / 3"));
    EXPECT_EQ(window->findChild<QProgressBar*>()->value(), 3);
    EXPECT_TRUE(button("btn_start")->isEnabled());
    EXPECT_FALSE(button("btn_stop")->isEnabled());
    EXPECT_TRUE(window->statusBar()->currentMessage().startsWith(QStringLiteral("Finished: 2")));

    // The document's HTML puts a span's style directly before its text, so one search string can
    // tie a colour to the line it belongs to.
    const QString html = log_html();
    EXPECT_TRUE(html.contains(QStringLiteral("color:#7fa8c8;\">Starting download of 3 items")));
    EXPECT_TRUE(html.contains(QStringLiteral("color:#56d364;\">All done: 2 succeeded, 1 failed")));
    EXPECT_TRUE(html.contains(QStringLiteral("color:#f47067;")));
    const QString log = run_log();
    EXPECT_TRUE(log.startsWith(QStringLiteral("Vellumark Log - ")));
    // There is one entry for each line given, with the title counted like the DOIs.
    EXPECT_EQ(log.count(QStringLiteral("] DOI: ")), 3);
    EXPECT_TRUE(html.contains(QStringLiteral("Log file saved: ")));
}

// The same lines through vellumark-cli download give the same run log, but for the time stamp.
TEST_F(RunTest, TheWindowAndTheCliWriteIdenticalRunLogs) {
    const QString lines = QStringLiteral("10.5555/ok1\n10.5555/closed\nA known title\n");
    open_window();
    start(lines);
    ASSERT_TRUE(wait_for_run_end());
    // Has to be read before the next step, which deletes the folder holding it.
    const QString from_window = run_log();
    // Gives the second run an empty folder like the first one had, and leaves run_log() only the
    // CLI's own file to find.
    QDir(ws.out_dir()).removeRecursively();

    // Passing the same settings file leaves the two front ends as the only difference between the
    // runs.
    const test::CliRun cli =
        test::run_cli({QStringLiteral("download"), QStringLiteral("--config"), ws.config()},
                      {.stdin_bytes = lines.toUtf8()});
    // One of the three papers cannot be had, and the exit code 1 reports that; the run itself went
    // through to its end.
    ASSERT_EQ(cli.code, 1) << cli.err.toStdString();
    // Matches eight digits, an underscore and six digits. The two runs start at different moments,
    // so these parts are made equal before the comparison.
    const QRegularExpression stamp(QStringLiteral("\\d{8}_\\d{6}"));
    // replace() changes the string it is called on, so both sides work on copies.
    EXPECT_EQ(QString(run_log()).replace(stamp, QStringLiteral("STAMP")),
              QString(from_window).replace(stamp, QStringLiteral("STAMP")));
}

// A paper given again (in other letters, or as a PMID) runs once: its later lines leave the table
// and the progress, and the log says how many went.
TEST_F(RunTest, ALineWhoseDoiAnEarlierLineGaveRunsOnce) {
    // Ties PMID 123 to the first line's DOI, but in capitals, so the fourth line is recognised
    // only if identifiers are resolved first and letter case is then ignored.
    world.route("ncbi", "pmc/utils/idconv/v1\\.0/",
                Reply::json(R"({"status":"ok","records":[{"pmid":123,"doi":"10.5555/OK1"}]})"));
    open_window();
    // Four lines for two papers: the third differs from the first only in case, and the fourth
    // names the same paper by its PMID.
    start(QStringLiteral("10.5555/ok1\n10.5555/closed\n10.5555/OK1\nPMID: 123\n"));
    ASSERT_TRUE(wait_for_run_end());
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(cell(0, 0), QStringLiteral("10.5555/ok1"));
    EXPECT_EQ(cell(0, ResultsTable::COL_STATUS), QStringLiteral("Success"));
    EXPECT_EQ(cell(1, 0), QStringLiteral("10.5555/closed"));
    // The stored results have to shrink along with the visible rows, or an export of them could
    // still contain the dropped lines.
    EXPECT_EQ(window->results_table()->results().size(), 2);
    EXPECT_EQ(stat(0), QStringLiteral("2"));
    const QProgressBar* bar = window->findChild<QProgressBar*>();
    EXPECT_EQ(bar->maximum(), 2);
    EXPECT_EQ(bar->value(), 2);
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("ProgressLabel"))->text(),
              QStringLiteral("2 / 2"));
    EXPECT_TRUE(
        log_html().contains(QStringLiteral("Duplicates dropped: 2 (the same DOI more than once)")));
    EXPECT_EQ(run_log().count(QStringLiteral("] DOI: ")), 2);
    // Shows that the duplicates were dropped before the lookup and not merely hidden afterwards.
    EXPECT_EQ(world.requests("unpaywall").size(), 2u) << "each paper asked for once";
    const RunReport report = make_run_report(log_file(QStringLiteral("*.jsonl")).toUtf8(),
                                             QStringLiteral("download.jsonl"));
    // The report still counts all the lines: 4 given, less 2 duplicates, leaves the 2 that ran.
    EXPECT_EQ(report.lines_given, 4);
    EXPECT_EQ(report.duplicates, 2);
    EXPECT_EQ(report.failed(FailureCategory::NotStarted), 0) << "the PMID was no line left undone";
}

TEST_F(RunTest, AnUnresolvableTitleFailsInItsOwnRow) {
    open_window();
    start(QStringLiteral("Nobody knows this title"));
    ASSERT_TRUE(wait_for_run_end());
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(cell(0, ResultsTable::COL_STATUS), QStringLiteral("Failed"));
    // Only the presence of a reason is required, so its wording can change without breaking this
    // test.
    EXPECT_FALSE(cell(0, ResultsTable::COL_FILE).isEmpty());
}

// Every line that reached its end moves the bar, resolved or not, so a complete run fills it.
TEST_F(RunTest, ACompleteRunFillsTheBarWhateverBecameOfItsLines) {
    const struct {
        const char* name;
        const char* lines;
        // Counts what is left after duplicates are dropped, so the last case has three lines but a
        // total of 2.
        int total;
    } cases[] = {
        {"a title that resolves to nothing", "10.5555/ok1\nNobody knows this title\n10.5555/closed",
         3},
        {"titles only, none resolved", "Nobody knows this title\nNor this one", 2},
        {"a line given twice, run once", "10.5555/ok1\n10.5555/ok1\nNobody knows this title", 2},
    };
    // One window serves all the cases, so each start must also clear the progress its predecessor
    // left behind.
    open_window();
    for (const auto& c : cases) {
        start(QString::fromUtf8(c.lines));
        ASSERT_TRUE(wait_for_run_end()) << c.name;
        const QProgressBar* bar = window->findChild<QProgressBar*>();
        EXPECT_EQ(bar->maximum(), c.total) << c.name;
        EXPECT_EQ(bar->value(), bar->maximum()) << c.name;
        // arg() fills both places with the same number, so a total of 3 gives "3 / 3".
        EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("ProgressLabel"))->text(),
                  QStringLiteral("%1 / %1").arg(c.total))
            << c.name;
        // The time itself varies from run to run, so only the ending is compared.
        EXPECT_TRUE(window->findChild<QLabel*>(QStringLiteral("ProgressTime"))
                        ->text()
                        .endsWith(QStringLiteral(" elapsed")))
            << c.name;
    }
}

TEST_F(RunTest, NoUsableLineShowsTheMessageAndChangesNothing) {
    open_window();
    // Once blanks and commas are cut away, nothing is left of either line.
    start(QStringLiteral(" \n , \n"));
    const QList<prompts::Shown> shown = prompts::take_shown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, QStringLiteral("Please enter at least one DOI or paper title."));
    EXPECT_FALSE(window->run_active());
    EXPECT_EQ(rows(), 0);
}

TEST_F(RunTest, AnOutputFolderThatCannotBeMadeIsReportedAndNothingStarts) {
    // A plain file stands where a parent folder is needed, so creating the folder below it fails
    // whatever rights the user has; taking away write permission would not stop an administrator.
    test::write_file(ws.path(QStringLiteral("plain_file")), "x");
    write_settings({{"out_dir", ws.path(QStringLiteral("plain_file/out")).toStdString()}});
    open_window();
    start(QStringLiteral("10.5555/ok1"));
    const QList<prompts::Shown> shown = prompts::take_shown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].kind, prompts::Kind::Critical);
    EXPECT_TRUE(shown[0].text.contains(QStringLiteral("plain_file")));
    EXPECT_FALSE(window->run_active());
    // The folder is tried before any row is added, so a failed start leaves an empty table and
    // Start ready for another attempt.
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(button("btn_start")->isEnabled());
}

TEST_F(RunTest, ThePlaceholderAddressOpensTheLogWithAWarning) {
    write_settings({{"email", config::PLACEHOLDER_EMAIL}});
    open_window();
    start(QStringLiteral("10.5555/closed"));
    ASSERT_TRUE(wait_for_run_end());
    // Reading the first block checks the position too: the warning must come before the line that
    // announces the start.
    const QString first = window->log_view()->document()->firstBlock().text();
    EXPECT_EQ(first, t(QStringLiteral("en"), QStringLiteral("log_email_placeholder")));
    EXPECT_TRUE(log_html().contains(QStringLiteral("color:#c9a227;")));
}

TEST_F(RunTest, PastingAppendsToTheInputBox) {
    open_window();
    auto* input = window->findChild<QTextEdit*>(QStringLiteral("DoiInput"));
    input->setPlainText(QStringLiteral("  10.1/first  \n"));
    QApplication::clipboard()->setText(QStringLiteral("10.1/pasted\n"));
    button("btn_paste")->click();
    // Both texts lose their outer blanks and line ends and are then joined by a single line break,
    // so no empty line comes between them.
    EXPECT_EQ(input->toPlainText(), QStringLiteral("10.1/first\n10.1/pasted"));
}

// Every download waits until the test lets it go, so a run can be caught in the middle.
class HeldRunTest : public RunTest {
protected:
    // The held route is added on top of the small library and covers only DOIs beginning with
    // 10.5555/held. Its answer, once let go, offers no open copy, so these downloads end as
    // failed.
    void SetUp() override {
        RunTest::SetUp();
        world.route("unpaywall", "v2/10\\.5555/held.*",
                    test::held_reply(arrived, released, Reply::json(R"({"is_oa":false})")));
    }
    // A test that stops at a failed ASSERT may not have let its reply go. Setting the flag here
    // keeps that download from waiting on after the test.
    void TearDown() override { released = true; }

    // Counts the held requests that have come in; the tests wait for it to reach 1 before they
    // act. Both members are atomic because they are shared between threads.
    std::atomic_int arrived{0};
    std::atomic_bool released{false};
};

TEST_F(HeldRunTest, StopLetsRunningDownloadsEndAndLeavesTheRestPending) {
    open_window();
    start(QStringLiteral("10.5555/held1\n10.5555/held2\n10.5555/held3"));
    // Downloads run one at a time here, so with the first reply held the other two lines cannot
    // have begun.
    ASSERT_TRUE(wait_until([this] { return arrived == 1; }));
    // The row's text follows separately from the request, so its arrival alone does not prove that
    // the table already shows it.
    ASSERT_TRUE(wait_until([this] { return cell(0, 1) == QStringLiteral("Downloading"); }));
    button("btn_stop")->click();
    // A stopped run is still active while its last download finishes, so there is nothing left to
    // pause and a new run must wait as well.
    EXPECT_FALSE(button("btn_pause")->isEnabled());
    EXPECT_FALSE(button("btn_start")->isEnabled());
    // Only after the click, since a reply let go earlier could allow the second download to begin
    // before Stop took effect.
    released = true;
    ASSERT_TRUE(wait_for_run_end());
    EXPECT_EQ(cell(0, ResultsTable::COL_STATUS), QStringLiteral("Failed"));
    EXPECT_EQ(cell(1, ResultsTable::COL_STATUS), QStringLiteral("Pending"));
    EXPECT_EQ(cell(2, ResultsTable::COL_STATUS), QStringLiteral("Pending"));
    EXPECT_TRUE(button("btn_start")->isEnabled());

    // The bar stays where the run stopped, and every report of the end names the rest.
    const QString counts = QStringLiteral("Stopped: 0 succeeded, 1 failed, 2 not started");
    // One of three lines reached its end, so the bar stays at 1 although the run is over.
    EXPECT_EQ(window->findChild<QProgressBar*>()->value(), 1);
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("ProgressLabel"))->text(),
              QStringLiteral("1 / 3  —  2 not started"));
    EXPECT_TRUE(window->statusBar()->currentMessage().startsWith(counts + QLatin1Char('.')));
    const QString log = window->log_view()->toPlainText();
    // The line break right after the counts singles out a line that ends there, so nothing may
    // follow them in the window's own message.
    EXPECT_TRUE(log.contains(counts + QLatin1Char('\n'))) << "the window's line";
    EXPECT_FALSE(log.contains(QStringLiteral("All done")));
    EXPECT_FALSE(log.contains(QStringLiteral("Summary: ")));
    EXPECT_EQ(log.count(counts), 2) << "the window's line and the run log's";
    EXPECT_TRUE(run_log().trimmed().endsWith(counts));
}

TEST_F(HeldRunTest, PauseAndResumeSwapTheirButtons) {
    open_window();
    start(QStringLiteral("10.5555/held1\n10.5555/held2"));
    ASSERT_TRUE(wait_until([this] { return arrived == 1; }));
    button("btn_pause")->click();
    EXPECT_FALSE(button("btn_pause")->isEnabled());
    EXPECT_TRUE(button("btn_resume")->isEnabled());
    // The flag stays set from here on, so the second download will not be held when Resume lets it
    // begin.
    released = true;
    // Paused: the second download does not start while the first one's result comes in.
    ASSERT_TRUE(wait_until([this] { return cell(0, 1) == QStringLiteral("Failed"); }));
    // The first result is in and no reply is held any more, so only the pause can be keeping this
    // row pending.
    EXPECT_EQ(cell(1, ResultsTable::COL_STATUS), QStringLiteral("Pending"));
    button("btn_resume")->click();
    EXPECT_TRUE(button("btn_pause")->isEnabled());
    ASSERT_TRUE(wait_for_run_end());
    EXPECT_EQ(cell(1, ResultsTable::COL_STATUS), QStringLiteral("Failed"));
}

TEST_F(HeldRunTest, ClosingDuringARunStopsItAndClosesWhenTheRunningDownloadEnds) {
    open_window();
    window->show();
    start(QStringLiteral("10.5555/held1\n10.5555/held2\n10.5555/held3"));
    ASSERT_TRUE(wait_until([this] { return arrived == 1; }));
    // The waiting is done on a thread of its own because the test's thread is busy closing the
    // window and then waiting for the run. The extra 500 ms make the download outlast
    // CLOSE_WAIT_MS, so the close meets a run that does not end within that time.
    std::thread release_later([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(RunController::CLOSE_WAIT_MS + 500));
        released = true;
    });
    window->close();
    // The window disappears at once although its run is still going on behind it.
    EXPECT_FALSE(window->isVisible());
    ASSERT_TRUE(wait_for_run_end());
    release_later.join();
    // Checked again because the end of the run updates the window's controls, and that must not
    // bring it back on screen.
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(arrived, 1);                                    // nothing new started after the close
    EXPECT_EQ(run_log().count(QStringLiteral("] DOI: ")), 1); // the running one's result kept
    // Closing during a run must still save the layout, as an ordinary close does.
    EXPECT_TRUE(saved_settings().contains("window_geometry"));
}

} // namespace
