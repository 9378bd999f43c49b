// The progress of a run as the results pane shows it: the bar and its count, the time taken and
// the time left, fed the reports a run sends.
#include "results_pane.h"
#include "results_table.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>

using namespace vellumark;

namespace {

// Result n carries the DOI that start() gives line n, so ended(1) belongs to "10.1/1", the second
// row.
DownloadResult ended(int n) {
    DownloadResult r;
    r.doi = QStringLiteral("10.1/%1").arg(n);
    r.error = QStringLiteral("All sources exhausted");
    return r;
}

// "m:ss" and the rest of the text.
bool is_clock(const QString& text, const QString& rest) {
    // Anchored at both ends, so "0:07 elapsed" matches but a text that also tells the time left
    // does not. The rest is escaped to be taken literally.
    return QRegularExpression(QStringLiteral("^\\d+:\\d\\d") + QRegularExpression::escape(rest) +
                              QLatin1Char('$'))
        .match(text)
        .hasMatch();
}

class ProgressTest : public ::testing::Test {
protected:
    QString count() const {
        return pane.findChild<QLabel*>(QStringLiteral("ProgressLabel"))->text();
    }
    QString time() const { return pane.findChild<QLabel*>(QStringLiteral("ProgressTime"))->text(); }
    int bar() const { return pane.findChild<QProgressBar*>()->value(); }
    void start(int lines) {
        QStringList texts;
        for (int n = 0; n < lines; ++n)
            texts << ended(n).doi;
        pane.show_run_started(texts);
    }

    // The pane stands alone, without a window; GoogleTest builds a new fixture, and so a new pane,
    // for each test.
    ResultsPane pane;
};

// The time left is guessed once ten lines have ended, and only while the run goes on.
TEST_F(ProgressTest, TheTimeLeftAppearsOnceTenLinesHaveEnded) {
    start(12);
    EXPECT_TRUE(is_clock(time(), QStringLiteral(" elapsed"))) << time().toStdString();
    // Nine of the twelve lines, one short of the ten the guess needs.
    for (int n = 0; n < 9; ++n)
        pane.show_item_done(ended(n));
    EXPECT_FALSE(time().contains(QStringLiteral("left")));
    pane.show_item_done(ended(9));
    EXPECT_TRUE(time().contains(QStringLiteral("about ")));
    EXPECT_TRUE(time().endsWith(QStringLiteral(" left")));
    EXPECT_EQ(count(), QStringLiteral("10 / 12"));
    // Only ten lines were reported as done, yet the end's own numbers put the bar and the count at
    // 12.
    pane.show_run_end(QStringLiteral("/out"), RunEnd{0, 12, 0, false});
    EXPECT_TRUE(is_clock(time(), QStringLiteral(" elapsed")))
        << "nothing is left once the run ended";
    EXPECT_EQ(count(), QStringLiteral("12 / 12"));
    EXPECT_EQ(bar(), 12);
}

TEST_F(ProgressTest, AStoppedRunKeepsItsPlaceAndNamesTheLinesNotStarted) {
    start(5);
    pane.show_item_done(ended(0));
    pane.show_item_done(ended(1));
    // Two lines ended and three never started, which together make the five of the count; the bar
    // stays at 2 and is not filled.
    pane.show_run_end(QStringLiteral("/out"), RunEnd{0, 2, 3, true});
    EXPECT_EQ(bar(), 2);
    EXPECT_EQ(count(), QStringLiteral("2 / 5  —  3 not started"));
    start(1);
    EXPECT_EQ(count(), QStringLiteral("0 / 1")) << "a new run starts afresh";
}

TEST_F(ProgressTest, ARowRetriedAloneLeavesTheBarAlone) {
    start(3);
    for (int n = 0; n < 3; ++n)
        pane.show_item_done(ended(n));
    pane.show_run_end(QStringLiteral("/out"), RunEnd{0, 3, 0, false});
    // The retried line is named by its row id, taken from the table while the finished run's rows
    // are still there.
    const RowId row = pane.table()->row_id(1);
    pane.show_retrying({row}, true);
    pane.show_retry_item_done(ended(1), row);
    // Had the retry been counted as another finished line, the three already done would have
    // become four.
    pane.show_run_end(QStringLiteral("/out"), RunEnd{0, 3, 0, false});
    EXPECT_EQ(count(), QStringLiteral("3 / 3"));
    EXPECT_EQ(bar(), 3);
}

TEST_F(ProgressTest, TheTimeIsToldInTheInterfaceLanguage) {
    // Set before the run starts, so the first time shown is already in German.
    pane.set_lang(QStringLiteral("de"));
    start(1);
    EXPECT_TRUE(is_clock(time(), QStringLiteral(" vergangen"))) << time().toStdString();
}

} // namespace
