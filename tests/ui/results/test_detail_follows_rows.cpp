// The detail panel shows the paper of the selected row only while that row exists.
#include "i18n.h"
#include "literature_detail_panel.h"
#include "results_fixture.h"

#include <gtest/gtest.h>

#include <QTextBrowser>

using namespace vellumark;
using namespace vellumark::test;

namespace {

class DetailFollowsRowsTest : public ResultsWindowTest {
protected:
    QString page() const {
        return window->findChild<LiteratureDetailPanel*>()
            ->findChild<QTextBrowser*>(QStringLiteral("DetailContent"))
            ->toPlainText()
            .trimmed();
    }
    QString empty_page() const { return t(QStringLiteral("en"), QStringLiteral("detail_empty")); }
};

TEST_F(DetailFollowsRowsTest, ThePageIsClearedWhenItsRowIsRemovedOrTheTableCleared) {
    open_shown();
    const int first = add_row(QStringLiteral("10.1/first"), failed_result("10.1/first"));
    add_row(QStringLiteral("10.1/second"), failed_result("10.1/second"));
    add_row(QStringLiteral("10.1/third"), failed_result("10.1/third"));

    table()->selectRow(first);
    ASSERT_NE(page(), empty_page());
    // Another row's removal leaves the page alone.
    table()->remove_rows({2});
    EXPECT_NE(page(), empty_page());
    table()->remove_rows({first});
    EXPECT_EQ(page(), empty_page());

    table()->selectRow(0); // the second paper, now the only row
    ASSERT_NE(page(), empty_page());
    table()->clear_rows();
    EXPECT_EQ(page(), empty_page());
}

} // namespace
