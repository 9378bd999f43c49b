/*
 * Drives the window's two exports, the CSV of results and the list of failed DOIs, over rows put
 * straight into the table. Where a file is to be written, the test queues the answer to the file
 * dialog, triggers the export, then takes the recorded dialogs and compares the bytes on disk.
 * What the user is told is checked too, in the log, the status bar or an information box. Queued
 * answers and recorded dialogs are shared with the window through prompts, so queuing comes before
 * the trigger and taking after it.
 */
#include "log_view.h"
#include "results_fixture.h"
#include "support/files.h"
#include "support/test_utils.h"

using namespace vellumark;

namespace {

class ExportTest : public test::ResultsWindowTest {
protected:
    // A saved paper whose folder has a comma, a row still pending, and a failed paper whose
    // title has one.
    void add_mixed_rows() {
        add_row(QStringLiteral("10.1/a"),
                test::saved_result(QStringLiteral("10.1/a"), QStringLiteral("Plain"),
                                   QStringLiteral("/data/papers, 2024/10.1_a.pdf")));
        // Without a result this row belongs in neither export: the CSV below has two records for
        // three rows.
        add_row(QStringLiteral("10.1/pending"));
        // The title is not a CSV field, so its comma must leave this record unquoted.
        add_row(QStringLiteral("10.1/b"),
                test::failed_result(QStringLiteral("10.1/b"), QStringLiteral("Cells, genes")));
    }
};

TEST_F(ExportTest, CsvHasFiveFieldsPerFilledSlotAndQuotesACommaInAPath) {
    open_window();
    add_mixed_rows();
    const QString path = ws.path(QStringLiteral("results.csv"));
    prompts::queue_file_name(path);
    export_from_button("menu_export");

    const QList<prompts::Chooser> asked = prompts::take_choosers();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].caption, QStringLiteral("Export Results"));
    EXPECT_EQ(asked[0].start, ws.out_dir() + QStringLiteral("/results.csv")) << "the output folder";
    EXPECT_EQ(asked[0].filter, QStringLiteral("CSV files (*.csv)"));
    // Five fields mean four separators even where values are empty: the saved record ends in a
    // comma for its missing error, and the failed one has three commas between False and its
    // error. Records end in CRLF, the last one included.
    EXPECT_EQ(test::read_all(path), QByteArray("doi,success,source,path,error\r\n"
                                               "10.1/a,True,Unpaywall,"
                                               "\"/data/papers, 2024/10.1_a.pdf\",\r\n"
                                               "10.1/b,False,,,All sources exhausted\r\n"));
    // The HTML is searched, not the plain text, because the colour of the line is part of what is
    // checked.
    EXPECT_TRUE(window->log_view()->toHtml().contains(QStringLiteral("color:#56d364;\">Results "
                                                                     "exported to ") +
                                                      path));
}

TEST_F(ExportTest, TheFailedDoisGoToAListAndTheStatusBarSaysHowMany) {
    open_window();
    add_mixed_rows();
    add_row(QStringLiteral("10.1/c"), test::failed_result(QStringLiteral("10.1/c")));
    const QString path = ws.path(QStringLiteral("failed.txt"));
    prompts::queue_file_name(path);
    choose("menu_export_failed");

    const QList<prompts::Chooser> asked = prompts::take_choosers();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].caption, QStringLiteral("Export failed DOIs"));
    EXPECT_EQ(asked[0].start, ws.out_dir() + QStringLiteral("/failed_dois.txt"));
    EXPECT_EQ(asked[0].filter, QStringLiteral("Text (*.txt);;CSV (*.csv)"));
    // One DOI a line in row order, ended by a bare LF unlike the CSV; the saved and the pending
    // row are left out, which makes the 2 of the message.
    EXPECT_EQ(test::read_all(path), QByteArray("10.1/b\n10.1/c\n"));
    EXPECT_EQ(status(), QStringLiteral("Exported 2 failed DOIs to ") + path);
}

// Without anything to export an information box says so, and no file is asked for.
TEST_F(ExportTest, NothingToExportShowsTheBoxAndNoFileDialog) {
    struct Case {
        const char* what;
        bool with_a_saved_row;
        std::function<void()> act;
        QString message;
    };
    // The lambdas reach the window through this when they run, so they act on the one opened for
    // their own case.
    const Case cases[] = {
        {"csv of an empty table", false, [this] { export_from_button("menu_export"); },
         QStringLiteral("There are no results to export yet.")},
        {"csv of pending rows only", false,
         [this] {
             add_row(QStringLiteral("10.1/pending"));
             choose("menu_export");
         },
         QStringLiteral("There are no results to export yet.")},
        {"failed DOIs when none failed", true, [this] { choose("menu_export_failed"); },
         QStringLiteral("No failed items.")},
    };
    for (const Case& c : cases) {
        open_window();
        // With a saved row the table is not empty, so the message can only be about the lack of
        // failures.
        if (c.with_a_saved_row)
            add_row(QStringLiteral("10.1/a"),
                    test::saved_result(QStringLiteral("10.1/a"), {}, QStringLiteral("/x.pdf")));
        c.act();
        const QList<prompts::Shown> shown = prompts::take_shown();
        ASSERT_EQ(shown.size(), 1) << c.what;
        EXPECT_EQ(shown[0].kind, prompts::Kind::Information) << c.what;
        EXPECT_EQ(shown[0].title, QStringLiteral("No Data")) << c.what;
        EXPECT_EQ(shown[0].text, c.message) << c.what;
        EXPECT_TRUE(prompts::take_choosers().isEmpty()) << c.what;
    }
}

// A file that cannot be written is said to have failed, never to have been exported.
TEST_F(ExportTest, AnExportThatCannotBeWrittenIsReportedAsAFailure) {
    open_window();
    add_mixed_rows();
    const QString path = ws.path(QStringLiteral("no_such_folder/out.csv"));
    // One answer for each of the two exports, both pointing into a folder that was never created.
    prompts::queue_file_name(path);
    prompts::queue_file_name(path);
    export_from_button("menu_export");
    choose("menu_export_failed");

    const QString log = window->log_view()->toPlainText();
    EXPECT_TRUE(log.contains(QStringLiteral("Could not export the results to ") + path))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Results exported")));
    // The status bar is read after both exports, so it holds the message of the second, while the
    // log still has that of the first.
    EXPECT_TRUE(status().startsWith(QStringLiteral("Could not write ") + path))
        << status().toStdString();
    EXPECT_FALSE(QFileInfo::exists(path));
}

} // namespace
