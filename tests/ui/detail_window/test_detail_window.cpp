/*
 * Drives the detail panel through the main window: the tests select table rows, trigger menu
 * entries or click the panel's button, then compare the page, the table, the input box, the saved
 * settings and the requests the fake Crossref recorded. Replies come from routes set on `world`,
 * so a route has to be in place before the row that needs it is selected. The panel works on
 * threads, so a final page may be read only after wait_panel_idle().
 */
#include "literature_detail_panel.h"
#include "paper_fixture.h"
#include "stat_card.h"
#include "support/window_fixture.h"
#include "theme_colours.h"

#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>
#include <QThread>

using namespace vellumark;
using namespace vellumark::test;

namespace {

// Puts the given work under "message" beside a "status" of "ok", the envelope Crossref uses, so a
// test names only the fields it is about.
Reply crossref_reply(const Json& message) {
    return Reply::json(Json{{"status", "ok"}, {"message", message}}.dump());
}

class DetailWindowTest : public WindowTest {
protected:
    // Runs once, before the suite's first test, so the path is in the environment before any
    // window opens.
    static void SetUpTestSuite() {
        qputenv("VELLUMARK_PDFTEXT", QByteArrayLiteral(VELLUMARK_PDFTEXT_PATH));
    }

    // Looked up at each call rather than kept, so it belongs to the window open now, also after a
    // test has opened a second one.
    LiteratureDetailPanel* panel() const { return window->findChild<LiteratureDetailPanel*>(); }
    QString page_text() const {
        return panel()->findChild<QTextBrowser*>(QStringLiteral("DetailContent"))->toPlainText();
    }
    QTextEdit* input() const { return window->findChild<QTextEdit*>(QStringLiteral("DoiInput")); }
    QAction* view_toggle() const { return menu_action(t("en", "menu_view_detail")); }

    // Every fetch and extraction of the panel has ended, so its page is final.
    bool wait_panel_idle() {
        // Work is recognised by the panel's QThread children, so a thread counts until its object
        // is gone, not just until it has finished. With no thread the wait ends at once: call it
        // after the step that starts the work.
        return wait_until([this] { return panel()->findChildren<QThread*>().isEmpty(); });
    }

    void select_row(int row) { window->results_table()->selectRow(row); }
};

TEST_F(DetailWindowTest, TheSelectedRowFeedsThePanelWithItsDoiAndTitle) {
    world.route("crossref", "works/10\\.1000/sel", crossref_reply({{"title", {"Selected paper"}}}));
    open_window();
    ResultsTable* table = window->results_table();
    // The spaces around the DOI must not reach the service: the request path checked below has
    // none.
    table->append_pending(QStringLiteral("  10.1000/sel "), QStringLiteral("Pending"));
    table->append_pending(QString(), QStringLiteral("Pending"));
    table->append_pending(QStringLiteral("A paper title, not a DOI"), QStringLiteral("Pending"));
    table->item(0, ResultsTable::COL_TITLE)->setText(QStringLiteral("Title as the hint"));

    select_row(0);
    // Read before the event loop runs again, so the fetched page cannot have replaced the loading
    // page yet.
    EXPECT_EQ(page_text(), "Loading...\nTitle as the hint");
    ASSERT_TRUE(wait_panel_idle());
    EXPECT_TRUE(page_text().startsWith("Selected paper")) << page_text().toStdString();
    ASSERT_EQ(world.requests("crossref").size(), 1u);
    EXPECT_EQ(world.requests("crossref")[0].path, "/crossref/works/10.1000/sel");

    // A row without a DOI leaves the panel as it is.
    select_row(1);
    ASSERT_TRUE(wait_panel_idle());
    EXPECT_TRUE(page_text().startsWith("Selected paper"));
    EXPECT_EQ(world.requests("crossref").size(), 1u);

    // A pending row holding a title sends that text as the DOI; no service knows it.
    select_row(2);
    ASSERT_TRUE(wait_panel_idle());
    // With no reply to use, the text itself fills the page: once as the heading and once as the
    // value under "DOI".
    EXPECT_EQ(page_text().trimmed(), "A paper title, not a DOI\nDOI\nA paper title, not a DOI");
}

TEST_F(DetailWindowTest, QueuedCitationsGoToTheInputAndAddRowsOnlyForNewDois) {
    // Five references: one has no DOI, one repeats 10.1/a and one names the citing paper itself,
    // which already has a row.
    world.route("crossref", "works/10\\.1000/paper",
                crossref_reply({{"title", {"Citing paper"}},
                                {"reference",
                                 {{{"DOI", "10.1/a"}},
                                  {{"DOI", "10.1000/paper"}},
                                  {{"article-title", "No DOI"}},
                                  {{"DOI", "10.1/a"}},
                                  {{"DOI", "10.1/b"}}}}}));
    open_window();
    input()->setPlainText(QStringLiteral("  10.1000/paper  \n\n"));
    window->results_table()->append_pending(QStringLiteral("10.1000/paper"),
                                            QStringLiteral("Pending"));
    select_row(0);
    ASSERT_TRUE(wait_panel_idle());
    QPushButton* queue = panel()->findChild<QPushButton*>(QStringLiteral("PrimaryBtn"));
    // isHidden() asks whether the button itself was hidden, so it can be used without showing the
    // window, where isVisible() would be false.
    ASSERT_FALSE(queue->isHidden());

    // The input is trimmed, then gets the four DOIs in reference order, repeats included: 1 + 4 =
    // 5 lines. The table takes only DOIs it lacks, so the first click adds 10.1/a and 10.1/b to
    // the one row there, making 3. The second click works on the same table and adds 0, so the
    // order of the two cases matters.
    const struct {
        QString input_before;
        QString input_after;
        int added;
    } clicks[] = {
        {"  10.1000/paper  \n\n", "10.1000/paper\n10.1/a\n10.1000/paper\n10.1/a\n10.1/b", 2},
        {"", "10.1/a\n10.1000/paper\n10.1/a\n10.1/b", 0},
    };
    for (const auto& click : clicks) {
        input()->setPlainText(click.input_before);
        QTest::mouseClick(queue, Qt::LeftButton);
        EXPECT_EQ(input()->toPlainText(), click.input_after);
        EXPECT_EQ(window->results_table()->rowCount(), 3);
        EXPECT_EQ(window->statusBar()->currentMessage(),
                  t("en", "status_citations_added", {{"n", click.added}, {"total", 3}}));
    }
    const QStringList expected_rows{"10.1000/paper", "10.1/a", "10.1/b"};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(cell(row, ResultsTable::COL_DOI), expected_rows[row]);
        EXPECT_EQ(cell(row, ResultsTable::COL_STATUS), t("en", "pending_text"));
        // Queued rows have not been through a run, so they hold no result.
        EXPECT_FALSE(window->results_table()->result(row));
    }
    // Row 2 was added by the click, not by the test, so its colour and empty cells show how the
    // window builds such a row.
    const QTableWidgetItem* status = window->results_table()->item(2, ResultsTable::COL_STATUS);
    EXPECT_EQ(status->foreground().color(), ink(Ink::Pending));
    for (int column : {ResultsTable::COL_SOURCE, ResultsTable::COL_FILE, ResultsTable::COL_TITLE,
                       ResultsTable::COL_ATTACHMENT})
        EXPECT_EQ(cell(2, column), QString());
    EXPECT_EQ(window->findChildren<StatCard*>().first()->num_lbl->text(), "3");
}

TEST_F(DetailWindowTest, TheHiddenPanelStaysHiddenAfterARestartAndStillShowsDetails) {
    world.route("crossref", "works/.*", crossref_reply({{"title", {"Fetched while hidden"}}}));
    open_window();
    window->show();
    view_toggle()->trigger();
    EXPECT_FALSE(view_toggle()->isChecked());
    EXPECT_TRUE(panel()->isHidden());
    // The setting is written as the entry is toggled, before the window closes.
    EXPECT_EQ(saved_settings()["detail_panel_visible"], false);

    window->close();
    open_window();
    window->show();
    // Checked after show(), which would bring up a child that was not explicitly hidden.
    EXPECT_TRUE(panel()->isHidden());
    EXPECT_FALSE(view_toggle()->isChecked());

    // Hidden, it still follows the selection.
    window->results_table()->append_pending(QStringLiteral("10.1000/h"), QStringLiteral("Pending"));
    select_row(0);
    ASSERT_TRUE(wait_panel_idle());
    EXPECT_TRUE(page_text().startsWith("Fetched while hidden"));

    view_toggle()->trigger();
    EXPECT_FALSE(panel()->isHidden());
    EXPECT_EQ(saved_settings()["detail_panel_visible"], true);
}

TEST_F(DetailWindowTest, TheToolsEntryListsTheReferencesOfALocalPdfInThePanel) {
    // Written before the window opens, so it starts with the panel hidden and the entry itself has
    // to bring the panel up.
    write_settings({{"detail_panel_visible", false}});
    open_window();
    window->show();
    const QString pdf = ws.path(QStringLiteral("paper.pdf"));
    ASSERT_TRUE(write_file(pdf, make_pdf(paper_pages())));
    // Queued before the trigger, since the chooser takes its answer from the queue. Only one name
    // is queued, so the second trigger below finds none and counts as cancelled.
    prompts::queue_file_name(pdf);
    menu_action(t("en", "detail_open_pdf"))->trigger();
    EXPECT_FALSE(panel()->isHidden()) << "the references show in the panel";
    ASSERT_TRUE(wait_panel_idle());
    EXPECT_TRUE(page_text().startsWith("Local PDF References\nReferences from local PDF (4 found)"))
        << page_text().toStdString();

    // Cancelled, the chooser changes nothing.
    menu_action(t("en", "detail_open_pdf"))->trigger();
    ASSERT_TRUE(wait_panel_idle());
    EXPECT_TRUE(page_text().startsWith("Local PDF References"));
}

} // namespace

namespace {

// A title line's row shows the title in its DOI column, and a translated row shows the
// translation in its title column: the panel gets the paper named by the row's result.
TEST_F(DetailWindowTest, ARowWithAResultFeedsThePanelItsResultsDoiAndTitle) {
    world.route("crossref", "works/10\\.1000/found", crossref_reply({{"title", {"Found"}}}));
    open_window();
    ResultsTable* table = window->results_table();
    const int row =
        table->append_pending(QStringLiteral("A title line"), QStringLiteral("Pending"));
    DownloadResult result;
    result.doi = QStringLiteral("10.1000/found");
    result.title = QStringLiteral("The original title");
    result.original = QStringLiteral("A title line");
    table->show_result(row, result, QStringLiteral("Failed"));
    // Now both cells differ from the result, so a panel that read the cells would show this title
    // or request "A title line".
    table->item(row, ResultsTable::COL_TITLE)->setText(QStringLiteral("Une traduction"));

    select_row(row);
    // Below the hint, already while loading: why the row failed (it never reached a source).
    EXPECT_EQ(page_text(), "Loading...\nThe original title\n" + t("en", "detail_run_facts") + '\n' +
                               t("en", "failure_category_label") + '\n' +
                               t("en", "failure_not_started") + '\n')
        << page_text().toStdString();
    ASSERT_TRUE(wait_panel_idle());
    ASSERT_EQ(world.requests("crossref").size(), 1u);
    EXPECT_EQ(world.requests("crossref")[0].path, "/crossref/works/10.1000/found");
}

} // namespace
