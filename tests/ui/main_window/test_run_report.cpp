// One run in the window against services that answer each way real ones do: its summary in the
// log, the cards and the run report it writes agree; the rows say why each paper failed and what
// kind of copy each PDF is, and so does the detail panel; File > "Run Report…" says when there is
// nothing to report, or the page could not be written or opened.
#include "engine/failure_category.h"
#include "engine/run_report.h"
#include "literature_detail_panel.h"
#include "log_view.h"
#include "support/files.h"
#include "support/held_replies.h"
#include "support/report_world.h"
#include "support/window_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QThread>

#include <atomic>
#include <map>
#include <string>

using namespace vellumark;

namespace {

// The rows of REPORT_LINES (its blank line makes no row).
constexpr int GOLD_1 = 0;
// These are row numbers in the results table, counted from 0 without the dropped duplicate, so a
// line added to or moved in REPORT_LINES shifts those after it.
constexpr int PREPRINT_1 = 3;
constexpr int CLOSED_1 = 6;
constexpr int PAGE_1 = 8;
constexpr int BUSY_1 = 9;
// The last row: the full run leaves 11 rows (6 succeeded, 5 failed), numbered 0 to 10.
constexpr int UNKNOWN_TITLE = 10;

// Drives a real window from start to finish and reads back what a user would see: log, cards,
// tooltips, panel and status bar. The tests then compare these with each other and with the page
// on disk, so a helper that hides a difference would weaken them all.
class RunReportTest : public test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Set before a test body opens its window or starts a run, so that the whole run sees it.
        qputenv("VELLUMARK_PDFTEXT", QByteArrayLiteral(VELLUMARK_PDFTEXT_PATH));
        test::add_report_world(world);
    }
    // The environment belongs to the process, so without this the path would still be set for
    // tests that run after this one.
    void TearDown() override { qunsetenv("VELLUMARK_PDFTEXT"); }

    // A failed ASSERT leaves only this helper, not the test that called it, so callers still check
    // that the run left what they need, such as a summary or a log.
    void run(const QString& lines) {
        start(lines);
        ASSERT_TRUE(wait_for_run_end());
    }

    // The tests look at the status bar, the log and the page straight after this call, so the
    // action has to have finished its work when trigger() returns.
    void ask_for_report() { menu_action(QStringLiteral("Run Report…"))->trigger(); }

    // Finds the run's .jsonl log, from which run_report_path() derives the page's path. With no
    // log, or with more than one, it returns an empty string instead of picking one, so it suits
    // only tests that make a single run.
    QString provenance() const {
        const QString logs = ws.out_dir() + QStringLiteral("/logs/");
        const QStringList files = QDir(logs).entryList({QStringLiteral("*.jsonl")});
        return files.size() == 1 ? logs + files[0] : QString();
    }

    // One entry for each text block. Trimming drops the indent, which the anchored patterns in
    // read_summary() and the exact contains() checks would otherwise trip over.
    QStringList log_lines() const {
        QStringList lines;
        for (QTextBlock b = window->log_view()->document()->begin(); b.isValid(); b = b.next())
            lines << b.text().trimmed();
        return lines;
    }

    // The cell must have an item: the pointer is used without a check.
    QString tooltip(int row, int column) const {
        return window->results_table()->item(row, column)->toolTip();
    }

    QString panel_text() const {
        return window->findChild<LiteratureDetailPanel*>()
            ->findChild<QTextBrowser*>(QStringLiteral("DetailContent"))
            ->toPlainText();
    }
    // The panel shows the page of the row once its fetch has ended.
    QString panel_text_of(int row) {
        window->results_table()->selectRow(row);
        const auto* panel = window->findChild<LiteratureDetailPanel*>();
        // The fetch's thread is a child of the panel, so the wait ends when no such child is left.
        // This is an EXPECT because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(wait_until([panel] { return panel->findChildren<QThread*>().isEmpty(); }));
        return panel_text();
    }

    QString status() const { return window->statusBar()->currentMessage(); }
};

// "Summary: S succeeded, F failed" and its "✗ n × CATEGORY" lines, as the log shows them.
struct ShownSummary {
    // Stays -1 when the log has no summary line, which tells that case from a run with 0
    // successes.
    int succeeded = -1;
    int failed = -1;
    std::map<std::string, int> failures;
};

// Finds the first summary line, then collects the failure lines below it. "Summary: 6 succeeded, 5
// failed" gives 6 and 5, and a later "✗ 2 × no open-access copy known" sets failures["no
// open-access copy known"] to 2. Failure-like lines above the summary are not counted.
ShownSummary read_summary(const QStringList& lines) {
    static const QRegularExpression head(
        QStringLiteral(R"(^Summary: (\d+) succeeded, (\d+) failed$)"));
    static const QRegularExpression failure(QStringLiteral(R"(^✗ (\d+) × (.+)$)"));
    ShownSummary shown;
    qsizetype i = 0;
    for (; i < lines.size(); ++i)
        if (const auto m = head.match(lines[i]); m.hasMatch()) {
            shown.succeeded = m.captured(1).toInt();
            shown.failed = m.captured(2).toInt();
            break;
        }
    // Goes on from the line after the summary. If none was found, i is already lines.size() and
    // this loop does not run, so the counts stay -1 and the map stays empty.
    for (++i; i < lines.size(); ++i)
        if (const auto m = failure.match(lines[i]); m.hasMatch())
            shown.failures[m.captured(2).toStdString()] = m.captured(1).toInt();
    return shown;
}

// Checks the three views against each other first and against fixed numbers at the end. The first
// part shows which view differs; the second catches a mistake that they all share.
TEST_F(RunReportTest, TheSummaryTheCardsAndTheReportAgreeOnOneRun) {
    open_window();
    run(QString::fromUtf8(test::REPORT_LINES));
    const ShownSummary summary = read_summary(log_lines());
    // Stops here with the whole log in the message when no summary was found, as each comparison
    // below would fail for that one reason.
    ASSERT_GE(summary.succeeded, 0) << log_lines().join('\n').toStdString();

    ask_for_report();
    ASSERT_FALSE(provenance().isEmpty());
    const QString html_path = run_report_path(provenance());
    // Comparing the whole list also proves that the page was opened just once.
    EXPECT_EQ(prompts::take_opened(), QList<QUrl>{QUrl::fromLocalFile(html_path)});
    const QString written = QStringLiteral("Run report written: ") + html_path;
    EXPECT_EQ(status(), written);
    EXPECT_TRUE(log_lines().contains(written));
    EXPECT_TRUE(QFileInfo::exists(run_report_csv_path(html_path)));
    // Not const, because operator[] adds a missing key with the value 0: a category that the page
    // does not list then reads as no failures.
    std::map<std::string, int> page =
        test::report_page_counts(QString::fromUtf8(test::read_all(html_path)));

    // The cards count rows, as the summary counts results.
    EXPECT_EQ(stat(0).toInt(), summary.succeeded + summary.failed);
    EXPECT_EQ(stat(1).toInt(), summary.succeeded);
    EXPECT_EQ(stat(2).toInt(), summary.failed);
    // The paper given twice ran once: one row, one result, and the report counts the line it
    // dropped as a duplicate removed, as the log does.
    EXPECT_EQ(summary.succeeded, page["retrieved"]);
    // The page counts titles that were not found apart from papers that were not retrieved, while
    // the log's "failed" covers both.
    EXPECT_EQ(summary.failed, page["not_retrieved"] + page["unresolved"]);
    // In this run 12 lines given are 6 succeeded, 5 failed and 1 duplicate.
    EXPECT_EQ(page["lines_given"], summary.succeeded + summary.failed + page["duplicates"]);
    EXPECT_TRUE(log_lines().contains(
        QStringLiteral("Duplicates dropped: 1 (the same DOI more than once)")));
    // Goes through all categories, not just those that occurred, so a category found on the page
    // but not in the log, or the other way round, fails as well.
    for (FailureCategory category : failure_categories()) {
        const std::string text = failure_text(category).toStdString();
        const int on_page =
            category == FailureCategory::TitleNotFound ? page["unresolved"] : page[text];
        // A category without failures has no line in the log, so a missing entry is compared as 0.
        const auto in_log = summary.failures.find(text);
        EXPECT_EQ(in_log == summary.failures.end() ? 0 : in_log->second, on_page) << text;
    }

    // What the world was made to give, so that the three cannot agree on a wrong run.
    EXPECT_EQ(summary.succeeded, 6);
    EXPECT_EQ(summary.failed, 5);
    // The counts add up to the 5 failures above: 2 + 1 + 1 + 1.
    EXPECT_EQ(summary.failures, (std::map<std::string, int>{{"no open-access copy known", 2},
                                                            {"open-access copy not retrievable", 1},
                                                            {"services refused or unreachable", 1},
                                                            {"title not found", 1}}));
    EXPECT_EQ(page["duplicates"], 1);
}

TEST_F(RunReportTest, RowsAndThePanelSayWhyAPaperFailedAndWhatKindOfCopyAPdfIs) {
    open_window();
    run(QString::fromUtf8(test::REPORT_LINES));
    // Guards the row constants: if the rows had shifted, the checks below would compare the wrong
    // papers.
    ASSERT_EQ(cell(PAGE_1, ResultsTable::COL_DOI), QStringLiteral("10.7777/page.1"));

    struct Failed {
        int row;
        const char* category;
        const char* reason; // in every deciding reason
    };
    for (const Failed& f : {Failed{PAGE_1, "open-access copy not retrievable", "unreachable"},
                            Failed{BUSY_1, "services refused or unreachable", "429"},
                            Failed{CLOSED_1, "no open-access copy known", ""}}) {
        const QStringList lines = tooltip(f.row, ResultsTable::COL_STATUS).split('\n');
        // Category, heading and at least one reason. This also keeps lines[0] and lines[1] in
        // range.
        ASSERT_GE(lines.size(), 3) << f.category;
        EXPECT_EQ(lines[0], QStringLiteral("Why it failed: ") + f.category);
        EXPECT_EQ(lines[1], QStringLiteral("Last reasons:"));
        QStringList expected;
        // The expected reasons come from the result stored in the row, so the tooltip must show
        // the same attempts in the same order as deciding_attempts() gives them. The row needs a
        // result here, which the finished run provides.
        for (const SourceAttempt& a : deciding_attempts(*window->results_table()->result(f.row)))
            expected << a.source + QStringLiteral(": ") + a.detail;
        EXPECT_EQ(lines.mid(2), expected) << f.category;
        EXPECT_LE(expected.size(), 3);
        for (const QString& reason : expected)
            EXPECT_TRUE(reason.contains(QLatin1String(f.reason))) << reason.toStdString();
        EXPECT_EQ(tooltip(f.row, ResultsTable::COL_SOURCE), QString()) << "nothing was saved";
    }
    EXPECT_EQ(tooltip(UNKNOWN_TITLE, ResultsTable::COL_STATUS),
              QStringLiteral("Why it failed: title not found"))
        << "no source was asked, so there is no reason to give";
    EXPECT_EQ(tooltip(GOLD_1, ResultsTable::COL_STATUS), QString()) << "a success has no failure";

    EXPECT_EQ(tooltip(GOLD_1, ResultsTable::COL_SOURCE),
              QStringLiteral("Open-access status: gold (from Unpaywall)\n"
                             "Version: published (from Unpaywall)\n"
                             "License: cc-by (from Unpaywall)\n"
                             "Host type: publisher (from Unpaywall)"));
    // A fact that no service gave reads "unknown" and names no source, unlike the host type, which
    // is known from arXiv.
    EXPECT_EQ(tooltip(PREPRINT_1, ResultsTable::COL_SOURCE),
              QStringLiteral("Open-access status: unknown\nVersion: unknown\nLicense: unknown\n"
                             "Host type: repository (from arXiv)"));

    const QString failed_page = panel_text_of(PAGE_1);
    EXPECT_TRUE(failed_page.startsWith(QStringLiteral("Behind the challenge")))
        << failed_page.toStdString();
    EXPECT_TRUE(failed_page.contains(QStringLiteral("Why it failed")));
    EXPECT_TRUE(failed_page.contains(QStringLiteral("open-access copy not retrievable")));
    EXPECT_TRUE(failed_page.contains(QStringLiteral("Last reasons")));
    const QString saved_page = panel_text_of(GOLD_1);
    EXPECT_TRUE(saved_page.startsWith(QStringLiteral("Tides of the inner sea")));
    EXPECT_TRUE(saved_page.contains(QStringLiteral("gold (from Unpaywall)")));
    EXPECT_TRUE(saved_page.contains(QStringLiteral("cc-by (from Unpaywall)")));
    EXPECT_FALSE(saved_page.contains(QStringLiteral("Why it failed")));

    // The texts follow the interface's language.
    for (QAction* a : window->menuBar()->findChildren<QAction*>())
        if (a->data().toString() == QLatin1String("de"))
            a->trigger();
    // No new run was made: the tooltips of the rows already in the table must change with the
    // language.
    EXPECT_EQ(tooltip(UNKNOWN_TITLE, ResultsTable::COL_STATUS),
              QStringLiteral("Grund des Fehlschlags: Titel nicht gefunden"));
    EXPECT_TRUE(tooltip(PREPRINT_1, ResultsTable::COL_SOURCE)
                    .startsWith(QStringLiteral("Open-Access-Status: unbekannt\n")));
}

TEST_F(RunReportTest, BeforeAnyRunThereIsNoReportToWrite) {
    open_window();
    ask_for_report();
    EXPECT_EQ(status(), t("en", "status_no_run"));
    EXPECT_TRUE(prompts::take_opened().isEmpty());
    // Neither opening the window nor asking for a report may create the log folder.
    EXPECT_FALSE(QDir(ws.out_dir() + QStringLiteral("/logs")).exists());
}

// Holds back the answer for the second paper, so that the run stands still at a known point while
// the first report is made, then lets it go and makes the report again.
TEST_F(RunReportTest, DuringARunTheReportHoldsWhatHasBeenRecordedSoFar) {
    std::atomic_int arrived = 0;
    std::atomic_bool released = false;
    // Lets the held reply go even when an ASSERT leaves the test early. It is declared after the
    // flag it refers to, so it is destroyed first and the flag is still there to be set.
    struct Release {
        std::atomic_bool& released;
        ~Release() { released = true; }
    } release{released};
    world.route(
        "unpaywall", "v2/10\\.7777/busy\\.1",
        test::held_reply(arrived, released, test::Reply::json(R"({"message":"busy"})", 429)));
    open_window();
    start(QStringLiteral("10.6666/closed.1\n10.7777/busy.1"));
    // One paper at a time: the first is done and recorded once the second is being asked for.
    ASSERT_TRUE(
        wait_until([&] { return arrived > 0 && window->results_table()->result(0).has_value(); }));

    ask_for_report();
    // Proves that the page was made while the run was still going, without which the counts below
    // would say nothing about a partial report.
    ASSERT_TRUE(window->run_active());
    const QString html_path = run_report_path(provenance());
    EXPECT_EQ(prompts::take_opened(), QList<QUrl>{QUrl::fromLocalFile(html_path)});
    std::map<std::string, int> page =
        test::report_page_counts(QString::fromUtf8(test::read_all(html_path)));
    // Only 10.6666/closed.1 is recorded so far, so the page counts 1 failure there and 0 for the
    // paper still waiting.
    EXPECT_EQ(page["no open-access copy known"], 1);
    EXPECT_EQ(page["services refused or unreachable"], 0);

    released = true;
    ASSERT_TRUE(wait_for_run_end());
    ask_for_report();
    // Read from the same path as before: the path comes from the run's log, so the second report
    // replaces the first.
    page = test::report_page_counts(QString::fromUtf8(test::read_all(html_path)));
    EXPECT_EQ(page["no open-access copy known"], 1);
    EXPECT_EQ(page["services refused or unreachable"], 1) << "made again, with the whole run";
}

TEST_F(RunReportTest, APageThatCannotBeWrittenOrOpenedIsSaidInTheStatusBarAndTheLog) {
    open_window();
    run(QStringLiteral("10.6666/closed.1"));
    const QString html_path = run_report_path(provenance());

    // Has to be queued before the report is asked for, as opening the page is the last step of
    // that request.
    prompts::queue_open_failure();
    ask_for_report();
    const QString not_opened = QStringLiteral("The run report was written to ") + html_path +
                               QStringLiteral(" but could not be opened in the browser");
    EXPECT_EQ(status(), not_opened);
    EXPECT_TRUE(log_lines().contains(not_opened));
    // The failed attempt is still recorded, and has to be taken here so that the check for an
    // empty list at the end sees only the second request.
    EXPECT_EQ(prompts::take_opened().size(), 1);
    EXPECT_TRUE(test::read_all(html_path).contains("10.6666/closed.1"));

    // A folder where the page would go.
    ASSERT_TRUE(QFile::remove(html_path));
    // A folder with the page's own name makes writing the file fail. The page has to be removed
    // first, because a folder cannot be made where a file of that name stands.
    ASSERT_TRUE(QDir().mkpath(html_path));
    ask_for_report();
    EXPECT_TRUE(status().startsWith(QStringLiteral("Could not write the run report: ")))
        << status().toStdString();
    EXPECT_TRUE(log_lines().contains(status()));
    EXPECT_TRUE(prompts::take_opened().isEmpty()) << "nothing is opened that was not written";
}

} // namespace
