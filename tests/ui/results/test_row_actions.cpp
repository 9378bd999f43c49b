/*
 * Checks what a user can do with rows already in the results table: the context menu, copying,
 * removing, opening, attaching, searching and clearing, along with the log and side panels. Rows
 * are added directly, with a result or without one to stand for a pending row, so no download has
 * to run. The desktop, the file chooser, the menus and the message boxes are replaced by
 * `prompts`: a test queues the reply before the action that needs it and afterwards takes what was
 * asked or opened. Taking also empties the record, so later checks start afresh.
 */
#include "log_view.h"
#include "net/endpoints.h"
#include "results_fixture.h"
#include "search_links.h"
#include "support/files.h"
#include "support/menu_shape.h"
#include "support/test_utils.h"

#include <QApplication>
#include <QClipboard>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QUrlQuery>

using namespace vellumark;

namespace {

class RowActionsTest : public test::ResultsWindowTest {
protected:
    // A real PDF file in the workspace, as a download would have saved it.
    QString saved_file(const QString& name) {
        const QString path = ws.out_dir() + QLatin1Char('/') + name;
        test::write_file(path, "%PDF-1.4 test");
        return path;
    }

    // Gives each entry as its text with "|on" or "|off", and a separator as "-", so that a whole
    // menu can be compared as one list.
    static QStringList shape(const QList<prompts::MenuEntry>& entries) {
        return test::menu_shape(entries);
    }
    static bool offered(const QList<prompts::MenuEntry>& entries, const QString& text) {
        return test::menu_offers(entries, text);
    }
};

TEST_F(RowActionsTest, APendingRowOrEmptySpaceOpensNoMenu) {
    open_shown();
    add_row(QStringLiteral("10.1/done"), test::failed_result(QStringLiteral("10.1/done")));
    add_row(QStringLiteral("10.1/waiting"));
    // An empty list means that no menu came up. The removal asked for here must not happen either,
    // which the row count at the end confirms.
    EXPECT_TRUE(right_click(1, entry("✖  ", "ctx_remove")).isEmpty());
    // A point 2 pixels above the bottom of the viewport lies below the two rows, so there is no
    // item under it.
    emit table()->customContextMenuRequested(QPoint(5, table()->viewport()->height() - 2));
    EXPECT_TRUE(prompts::take_menus().isEmpty());
    EXPECT_EQ(table()->rowCount(), 2);
}

// The finished row is row 1 but holds the only result, so a lookup that counted results instead of
// rows would miss it.
TEST_F(RowActionsTest, AFinishedRowsMenuActsOnItsOwnResultWhileOthersArePending) {
    open_shown();
    add_row(QStringLiteral("10.1/waiting"));
    add_row(QStringLiteral("10.1/done"), test::failed_result(QStringLiteral("10.1/done")));
    add_row(QStringLiteral("10.1/later"));
    right_click(1, entry("📋  ", "ctx_copy_doi"));
    EXPECT_EQ(clipboard(), QStringLiteral("10.1/done"));
}

TEST_F(RowActionsTest, TheMenuOffersItsEntriesInOrderByWhatTheResultHas) {
    open_shown();
    const QString pdf = saved_file(QStringLiteral("10.1_a.pdf"));
    // This row has both a file and a title, and the next has neither, so the two menus differ in
    // the entries that depend on one of them.
    add_row(QStringLiteral("10.1/a"),
            test::saved_result(QStringLiteral("10.1/a"), QStringLiteral("A paper"), pdf));
    add_row(QStringLiteral("10.1/b"), test::failed_result(QStringLiteral("10.1/b")));
    const QStringList saved = {
        entry("📄  ", "ctx_open_pdf") + "|on",
        entry("📂  ", "ctx_open_folder") + "|on",
        "-",
        entry("📋  ", "ctx_copy_doi") + "|on",
        entry("📎  ", "ctx_copy_path") + "|on",
        entry("📝  ", "ctx_copy_title") + "|on",
        "-",
        entry("🔍  ", "ctx_search_scholar") + "|on",
        entry("🧪  ", "ctx_search_pubmed") + "|on",
        entry("🌐  ", "ctx_open_doi") + "|on",
        "-",
        entry("🌐  ", "ctx_translate_title") + "|on",
        entry("💬  ", "ctx_translate_all") + "|on",
        entry("↩  ", "ctx_restore_title") + "|off",
        entry("↪  ", "ctx_restore_all_titles") + "|off",
        "-",
        entry("📎  ", "ctx_add_attachment") + "|on",
        "-",
        entry("🔄  ", "ctx_retry_one") + "|off",
        entry("✖  ", "ctx_remove") + "|on",
    };
    EXPECT_EQ(shape(right_click(0)), saved);

    // The positions count the separators too. Entries 0, 1 and 4 need a file, 5 and 11 need a
    // title, and 18 is the retry, which is on for a failed row and off for a saved one.
    QStringList failed = saved;
    for (const int i : {0, 1, 4, 5, 11})
        failed[i].replace(QStringLiteral("|on"), QStringLiteral("|off"));
    failed[18].replace(QStringLiteral("|off"), QStringLiteral("|on"));
    EXPECT_EQ(shape(right_click(1)), failed); // no file, no title: translate all still offered
}

TEST_F(RowActionsTest, AttachingAPdfToAFailedRowKeepsItFailedAndOffersThePdf) {
    open_shown();
    add_row(QStringLiteral("10.1/ok"), test::saved_result(QStringLiteral("10.1/ok"), {},
                                                          saved_file(QStringLiteral("ok.pdf"))));
    add_row(QStringLiteral("10.1/b"), test::failed_result(QStringLiteral("10.1/b")));
    const QString pdf = saved_file(QStringLiteral("found elsewhere.pdf"));
    // The chooser opens while the menu entry is being handled, so its reply has to be waiting
    // before the right-click.
    prompts::queue_file_name(pdf);
    right_click(1, entry("📎  ", "ctx_add_attachment"));

    const QList<prompts::Chooser> asked = prompts::take_choosers();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].caption, QStringLiteral("Attach Local PDF"));
    EXPECT_EQ(asked[0].filter, QStringLiteral("PDF files (*.pdf);;All files (*)"));
    EXPECT_EQ(table()->result(1)->path, pdf);
    EXPECT_EQ(cell(1, ResultsTable::COL_FILE), QStringLiteral("found elsewhere.pdf"));
    EXPECT_EQ(cell(1, ResultsTable::COL_ATTACHMENT), QStringLiteral("💾"));
    EXPECT_EQ(table()->item(1, ResultsTable::COL_ATTACHMENT)->toolTip(), pdf);
    EXPECT_EQ(table()->item(1, ResultsTable::COL_ATTACHMENT)->textAlignment(), Qt::AlignCenter);
    // Having a file and having succeeded are separate facts: the path is set, but the row stays
    // failed, and so the menu below offers both opening the PDF and retrying.
    EXPECT_EQ(cell(1, ResultsTable::COL_STATUS), QStringLiteral("Failed"));
    EXPECT_FALSE(table()->result(1)->success);

    const QList<prompts::MenuEntry> menu = right_click(1);
    EXPECT_TRUE(offered(menu, entry("📄  ", "ctx_open_pdf")));
    EXPECT_TRUE(offered(menu, entry("📎  ", "ctx_copy_path")));
    EXPECT_TRUE(offered(menu, entry("🔄  ", "ctx_retry_one")));
    right_click(1, entry("📄  ", "ctx_open_pdf"));
    EXPECT_EQ(prompts::take_opened(), QList<QUrl>{QUrl::fromLocalFile(pdf)});
}

TEST_F(RowActionsTest, CopyingDoisSkipsPendingRowsAndCountsWhatItCopied) {
    open_window();
    add_row(QStringLiteral("10.1/a"), test::failed_result(QStringLiteral("10.1/a")));
    add_row(QStringLiteral("10.1/pending"));
    add_row(QStringLiteral("10.1/c"), test::failed_result(QStringLiteral("10.1/c")));
    // All three rows are selected, but the pending one has no result and is left out of both the
    // text and the count, which gives two lines and "2".
    select_rows({0, 1, 2});
    choose("menu_copy_dois");
    EXPECT_EQ(clipboard(), QStringLiteral("10.1/a\n10.1/c"));
    EXPECT_EQ(status(), QStringLiteral("Copied 2 DOIs"));

    select_rows({2});
    choose("ctx_copy_doi");
    EXPECT_EQ(clipboard(), QStringLiteral("10.1/c"));
    EXPECT_EQ(status(), QStringLiteral("Copied 1 DOIs"));
}

TEST_F(RowActionsTest, CopyingTitlesGivesTheDoiForAnEmptyTitleAndAllRowsWithoutASelection) {
    open_window();
    add_row(QStringLiteral("10.1/a"),
            test::saved_result(QStringLiteral("10.1/a"), QStringLiteral("First"), {}));
    add_row(QStringLiteral("10.1/b"), test::failed_result(QStringLiteral("10.1/b")));
    add_row(QStringLiteral("10.1/pending"));
    // Nothing is selected, so the action takes every row that has a result. The failed row has no
    // title and gives its DOI, so no empty line ends up in the text.
    choose("menu_copy_titles");
    EXPECT_EQ(clipboard(), QStringLiteral("First\n10.1/b"));
    EXPECT_EQ(status(), QStringLiteral("Copied 2 titles"));
}

TEST_F(RowActionsTest, CopyingFromAnEmptyTableCopiesAnEmptyTextAndReportsZero) {
    open_window();
    // Text put there beforehand shows that the empty copy really replaces the clipboard; without
    // it, an action that did nothing would pass as well.
    QApplication::clipboard()->setText(QStringLiteral("something before"));
    choose("menu_copy_dois");
    EXPECT_EQ(clipboard(), QString());
    EXPECT_EQ(status(), QStringLiteral("Copied 0 DOIs"));
}

TEST_F(RowActionsTest, RemovingSelectedRowsKeepsPendingOnesAndEveryRowsOwnResult) {
    open_window();
    add_row(QStringLiteral("10.1/a"), test::saved_result(QStringLiteral("10.1/a"), {}, {}));
    add_row(QStringLiteral("10.1/pending"));
    add_row(QStringLiteral("10.1/b"), test::failed_result(QStringLiteral("10.1/b")));
    add_row(QStringLiteral("10.1/c"), test::failed_result(QStringLiteral("10.1/c")));
    add_row(QStringLiteral("10.1/d"), test::saved_result(QStringLiteral("10.1/d"), {}, {}));
    // The selection holds a saved, a pending and a failed row. The first and third go and the
    // pending one stays, leaving pending, 10.1/c and 10.1/d as rows 0 to 2, each with the result
    // it had before the shift.
    select_rows({0, 1, 2});
    choose("menu_remove_selected");

    ASSERT_EQ(table()->rowCount(), 3);
    EXPECT_EQ(cell(0, ResultsTable::COL_DOI), QStringLiteral("10.1/pending"));
    EXPECT_FALSE(table()->result(0).has_value());
    EXPECT_EQ(table()->result(1)->doi, QStringLiteral("10.1/c"));
    EXPECT_EQ(table()->result(2)->doi, QStringLiteral("10.1/d"));
    // The total counts the pending row as well: 3 rows, of which 1 succeeded and 1 failed.
    EXPECT_EQ(stat(0), QStringLiteral("3"));
    EXPECT_EQ(stat(1), QStringLiteral("1"));
    EXPECT_EQ(stat(2), QStringLiteral("1"));

    choose("menu_remove_failed");
    ASSERT_EQ(table()->rowCount(), 2);
    EXPECT_EQ(cell(1, ResultsTable::COL_DOI), QStringLiteral("10.1/d"));
    EXPECT_EQ(stat(0), QStringLiteral("2"));
    EXPECT_EQ(stat(2), QStringLiteral("0"));

    // A late result for the pending row still finds it by its text.
    DownloadResult late = test::failed_result(QStringLiteral("10.1/pending"));
    // The row was at 1 when it was added and moved to 0 as the one above it went, so a remembered
    // row number would now be out of date.
    EXPECT_EQ(table()->row_for_result(late), 0);
}

TEST_F(RowActionsTest, TheDeleteKeyRemovesSelectedRowsButNotInsideTheInputBox) {
    open_shown();
    // Keyboard focus works only in an active window, so the test waits for that before it sends
    // keys.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto* input = window->findChild<QTextEdit*>(QStringLiteral("DoiInput"));
    input->setPlainText(QStringLiteral("10.1/x"));
    add_row(QStringLiteral("10.1/a"), test::failed_result(QStringLiteral("10.1/a")));
    add_row(QStringLiteral("10.1/b"), test::failed_result(QStringLiteral("10.1/b")));
    select_rows({0});

    // Row 0 is still selected in the table while the box has the focus. With all its text
    // selected, one Delete empties the box, which shows that the key edited the text and did not
    // reach the rows.
    input->setFocus();
    input->selectAll();
    QTest::keyClick(input, Qt::Key_Delete);
    EXPECT_EQ(table()->rowCount(), 2);
    EXPECT_TRUE(input->toPlainText().isEmpty());

    // The selection has not changed; moving the focus is enough for the same key to remove row 0
    // and leave 10.1/b.
    table()->setFocus();
    QTest::keyClick(table(), Qt::Key_Delete);
    ASSERT_EQ(table()->rowCount(), 1);
    EXPECT_EQ(table()->result(0)->doi, QStringLiteral("10.1/b"));
}

// A double-click or Enter on a row opens its PDF, or the page of its DOI when it has none.
TEST_F(RowActionsTest, ChoosingARowOpensItsPaper) {
    open_shown();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const QString pdf = saved_file(QStringLiteral("a.pdf"));
    add_row(QStringLiteral("10.1/a"), test::saved_result(QStringLiteral("10.1/a"), {}, pdf));
    add_row(QStringLiteral("10.1/b"), test::failed_result(QStringLiteral("10.1/b")));
    // Empties the record of opened addresses, so that the first case below counts its own alone.
    prompts::take_opened();
    const QUrl page =
        doi_page_url(Endpoints::from_settings(window->settings()), QStringLiteral("10.1/b"));
    // Row 0 has a PDF and row 1 has none, and both ways of choosing a row must lead to the same
    // address.
    const struct {
        const char* how;
        int row;
        QUrl opened;
    } cases[] = {
        {"double-click", 0, QUrl::fromLocalFile(pdf)},
        {"Enter", 0, QUrl::fromLocalFile(pdf)},
        {"double-click", 1, page},
        {"Enter", 1, page},
    };
    for (const auto& c : cases) {
        table()->setFocus();
        table()->setCurrentCell(c.row, ResultsTable::COL_FILE);
        if (QLatin1String(c.how) == QLatin1String("Enter")) {
            QTest::keyClick(table(), Qt::Key_Return);
        } else {
            // Mouse events go to the viewport, which is where the rows are drawn and whose
            // coordinates visualItemRect() gives.
            const QRect place = table()->visualItemRect(table()->item(c.row, 0));
            QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, place.center());
            QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, place.center());
        }
        // Exactly one address must come from the click and the double-click together, so the
        // single click may open nothing by itself.
        const QList<QUrl> opened = prompts::take_opened();
        ASSERT_EQ(opened.size(), 1) << c.how << " on row " << c.row;
        EXPECT_EQ(opened[0], c.opened) << c.how << " on row " << c.row;
    }
}

TEST_F(RowActionsTest, WhatTheDesktopCannotOpenIsToldInTheStatusBarAndTheLog) {
    open_shown();
    const QString pdf = saved_file(QStringLiteral("a.pdf"));
    add_row(QStringLiteral("10.1/a"), test::saved_result(QStringLiteral("10.1/a"), {}, pdf));
    select_rows({0});
    // One failure is queued, so the first opening fails and the second goes through. The final
    // count of 1 shows that a successful opening adds no such line to the log.
    prompts::queue_open_failure();
    choose("ctx_open_pdf");
    const QString told = QStringLiteral("Could not open ") + pdf;
    EXPECT_TRUE(window->statusBar()->currentMessage().startsWith(told));
    EXPECT_TRUE(window->log_view()->toPlainText().contains(told));
    choose("ctx_open_pdf"); // the desktop takes this one
    EXPECT_EQ(window->log_view()->toPlainText().count(told), 1);
}

TEST_F(RowActionsTest, PastingAnEmptyClipboardSaysSo) {
    open_shown();
    // The clipboard is shared by the whole process and may still hold text from an earlier test.
    QApplication::clipboard()->setText(QString());
    button("btn_paste")->click();
    EXPECT_EQ(window->statusBar()->currentMessage(), t("en", "status_clipboard_empty"));
}

// Results not yet exported are cleared only once the user agrees; exported ones at once.
TEST_F(RowActionsTest, ClearingResultsNotYetExportedAsksFirst) {
    open_shown();
    add_row(QStringLiteral("10.1/a"), test::failed_result(QStringLiteral("10.1/a")));
    // Discards earlier message boxes, so the single one found below is the question asked by this
    // click.
    prompts::take_shown();
    prompts::queue_answer(QMessageBox::No);
    button("btn_clear_results")->click();
    QList<prompts::Shown> shown = prompts::take_shown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].kind, prompts::Kind::Question);
    EXPECT_EQ(table()->rowCount(), 1) << "the user said no";

    // Exporting asks for a file name. Once the results are written they count as exported, and the
    // next clearing must go ahead with no question, so no answer is queued for one.
    prompts::queue_file_name(ws.path(QStringLiteral("results.csv")));
    choose("menu_export");
    button("btn_clear_results")->click();
    EXPECT_TRUE(prompts::take_shown().isEmpty()) << "exported: nothing to ask";
    EXPECT_EQ(table()->rowCount(), 0);
}

TEST_F(RowActionsTest, HidingAndShowingTheLogGivesItBack160) {
    open_shown();
    QSplitter* vertical = nullptr;
    for (QSplitter* s : window->findChildren<QSplitter*>())
        if (s->orientation() == Qt::Vertical)
            vertical = s;
    ASSERT_NE(vertical, nullptr);
    vertical->setSizes({300, 360});
    // The splitter may adjust the sizes it was given to the space it has, so the sum is taken from
    // what it really set.
    const int both = vertical->sizes()[0] + vertical->sizes()[1];
    QAction* show_log = menu_action(t("en", "menu_view_log"));
    show_log->trigger(); // unchecks
    EXPECT_FALSE(show_log->isChecked());
    // Lets the pending layout work run before the heights are read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->log_view()->isVisible());
    EXPECT_EQ(vertical->widget(0)->height(), vertical->height()) << "all of it hidden, no strip";
    show_log->trigger();
    // The log comes back at 160, not at the height it had before it was hidden, and the upper part
    // gets the rest.
    EXPECT_EQ(vertical->sizes(), (QList<int>{both - 160, 160}));
}

TEST_F(RowActionsTest, TheSidePanelEntryHidesAndShowsThePanel) {
    // The window has to be shown, because isVisible() is false for a child of a hidden window.
    open_shown();
    QWidget* side = window->findChild<QWidget*>(QStringLiteral("SidePanel"));
    QAction* show_side = menu_action(t("en", "menu_view_side"));
    show_side->trigger();
    EXPECT_FALSE(side->isVisible());
    show_side->trigger();
    EXPECT_TRUE(side->isVisible());
}

// Decodes a query value the way a web server does: "+" is a space, "%XX" a byte.
QString form_value(const QUrl& url, const QString& key) {
    // The query is split while it is still encoded. An "&" within a value is "%26" at this point
    // and so cannot be taken for a separator.
    for (const QString& pair : url.query(QUrl::FullyEncoded).split(QLatin1Char('&'))) {
        const QString name = pair.section(QLatin1Char('='), 0, 0);
        if (name != key)
            continue;
        // Everything after the first "=" is taken, so a further one in the value is kept.
        QByteArray raw = pair.section(QLatin1Char('='), 1).toLatin1();
        // This has to come before the percent decoding: "a+%2B" becomes "a %2B" and then "a +". In
        // the other order the real plus sign would turn into a space as well.
        raw.replace('+', ' ');
        return QString::fromUtf8(QByteArray::fromPercentEncoding(raw));
    }
    // Tells a missing key from one whose value is empty.
    return QStringLiteral("<absent>");
}

TEST_F(RowActionsTest, SearchAddressesKeepATitleWholeAsOneQueryValue) {
    open_shown();
    // "&", "#", "+", "%" and "=" each have a meaning in an address, and the accented letters take
    // more than one byte in UTF-8. Any of them left unencoded could cut the title short or change
    // it.
    const QString title = QStringLiteral("Cells & genes #2 + 50% = A/B? ünï");
    DownloadResult no_doi = test::failed_result(QString(), title);
    add_row(title, no_doi);
    add_row(QStringLiteral("10.1002/(SICI)1#x"),
            test::failed_result(QStringLiteral("10.1002/(SICI)1#x"), QStringLiteral("T")));
    select_rows({0});
    choose("ctx_search_scholar");
    choose("ctx_search_pubmed");
    right_click(0, entry("🔍  ", "ctx_search_scholar"));
    const QList<QUrl> opened = prompts::take_opened();
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[0].adjusted(QUrl::RemoveQuery).toString(),
              world.url("google_scholar", "scholar"));
    EXPECT_EQ(form_value(opened[0], QStringLiteral("q")), title);
    EXPECT_EQ(opened[1].adjusted(QUrl::RemoveQuery).toString(), world.url("pubmed", ""));
    EXPECT_EQ(form_value(opened[1], QStringLiteral("term")), title);
    // The right-click entry must build the same address as the window's own action for the
    // selected row.
    EXPECT_EQ(opened[2], opened[0]);

    select_rows({1});
    choose("ctx_open_doi");
    choose("ctx_search_scholar");
    const QList<QUrl> doi_pages = prompts::take_opened();
    ASSERT_EQ(doi_pages.size(), 2);
    // A bare "#" would start the fragment and cut the DOI off, so it has to be sent as "%23",
    // while the slash and the parentheses stay as they are.
    EXPECT_EQ(doi_pages[0].toString(QUrl::FullyEncoded),
              world.url("doi_resolver", "10.1002/(SICI)1%23x"));
    EXPECT_EQ(doi_pages[0].path(QUrl::FullyDecoded),
              QStringLiteral("/doi_resolver/10.1002/(SICI)1#x"));
    // This row has the title "T" as well, but the search uses the DOI; the title was used for the
    // first row because that one has no DOI.
    EXPECT_EQ(form_value(doi_pages[1], QStringLiteral("q")), QStringLiteral("10.1002/(SICI)1#x"));
}

TEST_F(RowActionsTest, SingleRowToolsDoNothingWithoutASelectedResult) {
    open_window();
    add_row(QStringLiteral("10.1/pending"));
    add_row(QStringLiteral("10.1/a"),
            test::saved_result(QStringLiteral("10.1/a"), {}, saved_file(QStringLiteral("a.pdf"))));
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    // Two cases that must do nothing: no row selected, and a selected row that is still pending.
    // In neither may an address be opened or the clipboard change.
    for (const QList<int>& selection : {QList<int>{}, QList<int>{0}}) {
        select_rows(selection);
        for (const char* key : {"ctx_open_pdf", "ctx_open_folder", "ctx_copy_path",
                                "ctx_search_scholar", "ctx_search_pubmed", "ctx_open_doi"})
            choose(key);
    }
    EXPECT_TRUE(prompts::take_opened().isEmpty());
    EXPECT_EQ(clipboard(), QStringLiteral("kept"));
    // With a finished row selected the same tool works, so the silence above was not due to
    // actions that are never connected. It opens the folder that holds the file, not the file.
    select_rows({1});
    choose("ctx_open_folder");
    EXPECT_EQ(prompts::take_opened(), QList<QUrl>{QUrl::fromLocalFile(ws.out_dir())});
}

TEST_F(RowActionsTest, TheOutputFolderOpensWhenItExistsAndIsReportedWhenNot) {
    open_window();
    QDir().mkpath(ws.out_dir());
    button("btn_open_dir")->click();
    EXPECT_EQ(prompts::take_opened(), QList<QUrl>{QUrl::fromLocalFile(ws.out_dir())});
    EXPECT_TRUE(prompts::take_shown().isEmpty());

    // The button was used while the folder existed; the menu entry is now tried without it. It
    // must show one warning with the path and open nothing, and the last check makes sure the
    // folder is not created on the way.
    QDir(ws.out_dir()).removeRecursively();
    choose("menu_open_dir");
    EXPECT_TRUE(prompts::take_opened().isEmpty());
    const QList<prompts::Shown> shown = prompts::take_shown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].kind, prompts::Kind::Warning);
    EXPECT_EQ(shown[0].title, QStringLiteral("Folder Not Found"));
    EXPECT_EQ(shown[0].text, QStringLiteral("The folder does not exist:\n") + ws.out_dir());
    EXPECT_FALSE(QFileInfo::exists(ws.out_dir()));
}

// The log's own menu is tested with the log alone; here, that its reports reach the window.
TEST_F(RowActionsTest, TheLogMenusReportsReachTheStatusBar) {
    open_shown();
    window->log_view()->append_line(QStringLiteral("a line"), QStringLiteral("info"));
    // The choice is queued first because the menu opens and is answered while the signal below is
    // being handled.
    prompts::queue_menu_choice(entry("📄  ", "log_ctx_copy_all"));
    emit window->log_view()->customContextMenuRequested(QPoint(5, 5));
    EXPECT_EQ(prompts::take_menus().size(), 1);
    EXPECT_EQ(clipboard(), QStringLiteral("a line"));
    EXPECT_EQ(status(), QStringLiteral("Log copied to clipboard"));
}

} // namespace
