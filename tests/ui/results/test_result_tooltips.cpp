// The tooltips a result leaves on its row: why it failed on the status, the kind of copy on the
// source; a row being retried shows no reasons of the result it is about to replace.
#include "results_fixture.h"

using namespace vellumark;

namespace {

class ResultTooltipTest : public test::ResultsWindowTest {
protected:
    QString tooltip(int row, int column) const { return table()->item(row, column)->toolTip(); }
};

TEST_F(ResultTooltipTest, ARetriedRowDropsItsReasonsAndItsNewResultBringsItsOwn) {
    open_window();
    DownloadResult failed = test::failed_result(QStringLiteral("10.1000/a"));
    failed.attempts = {
        {QStringLiteral("Unpaywall"), QStringLiteral("FAIL"),
         QStringLiteral("DOI not in Unpaywall")},
        {QStringLiteral("Semantic Scholar"), QStringLiteral("FAIL"), QStringLiteral("HTTP 503")}};
    const int row = add_row(QStringLiteral("10.1000/a"), failed);
    EXPECT_EQ(tooltip(row, ResultsTable::COL_STATUS),
              QStringLiteral("Why it failed: services refused or unreachable\n"
                             "Last reasons:\nSemantic Scholar: HTTP 503"));

    table()->mark_retrying({table()->row_id(row)}, true);
    EXPECT_EQ(tooltip(row, ResultsTable::COL_STATUS), QString());

    DownloadResult saved = test::saved_result(QStringLiteral("10.1000/a"), QStringLiteral("A"),
                                              ws.path(QStringLiteral("a.pdf")));
    saved.copy.license = {QStringLiteral("cc-by"), QStringLiteral("Unpaywall")};
    table()->show_result(row, saved, QStringLiteral("Success"));
    EXPECT_EQ(tooltip(row, ResultsTable::COL_STATUS), QString());
    EXPECT_EQ(tooltip(row, ResultsTable::COL_SOURCE),
              QStringLiteral("Open-access status: unknown\nVersion: unknown\n"
                             "License: cc-by (from Unpaywall)\nHost type: unknown"));
}

} // namespace
