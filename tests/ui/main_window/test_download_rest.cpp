// "Download the rest": the rows with no saved paper yet sent again into their own rows, with the
// files in the output folder kept; and the last run of the folder taken up when it was cut short.
#include "engine/paper_downloader.h"
#include "engine/run_history.h"
#include "engine/run_journal.h"
#include "log_view.h"
#include "support/files.h"
#include "support/held_replies.h"
#include "support/run_results.h"
#include "support/small_library.h"
#include "support/window_fixture.h"

#include <QMenu>
#include <QProcess>
#include <QStatusBar>

#include <atomic>
#include <iostream>

using namespace vellumark;
using test::RecordedRequest;
using test::Reply;

namespace {

// Unpaywall holds every 10.5555/held DOI until the test lets it go, then has no PDF for it.
class DownloadRestTest : public test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        test::add_small_library(world);
        world.route("unpaywall", "v2/10\\.5555/held.*",
                    test::held_reply(arrived, released, Reply::json(R"({"is_oa":false})")));
    }
    void TearDown() override { released = true; }

    // The entry in the menu of that title, with its state worked out as the menu opens.
    QAction* rest_entry(const QString& menu_title = QStringLiteral("Tools")) const {
        for (QMenu* menu : window->menuBar()->findChildren<QMenu*>()) {
            if (without_mnemonic(menu->title()) != menu_title)
                continue;
            emit menu->aboutToShow();
            for (QAction* entry : menu->actions())
                if (without_mnemonic(entry->text()) == QStringLiteral("Download the rest"))
                    return entry;
        }
        ADD_FAILURE() << "no rest entry in " << menu_title.toStdString();
        return nullptr;
    }
    int requests(const std::string& service, const std::string& path) const {
        return static_cast<int>(world.requests(service, path).size());
    }
    QString log_text() const { return window->log_view()->toPlainText(); }
    QString pdf_path(const char* name) const { return QDir(ws.out_dir()).filePath(name); }

    std::atomic_int arrived{0};
    std::atomic_bool released{false};
};

TEST_F(DownloadRestTest, AStoppedRunIsContinuedWithoutDownloadingAnyFileTwice) {
    open_window();
    EXPECT_FALSE(rest_entry()->isEnabled()); // no rows yet
    EXPECT_FALSE(rest_entry(QStringLiteral("Run"))->isEnabled());
    start(QStringLiteral("10.5555/ok1\n10.5555/held1\n10.5555/ok2\n10.5555/ok3\n10.5555/closed"));
    ASSERT_TRUE(wait_until([this] { return arrived == 1; }));
    EXPECT_FALSE(rest_entry()->isEnabled()); // during the run
    button("btn_stop")->click();
    released = true;
    ASSERT_TRUE(wait_for_run_end());
    ASSERT_EQ(cell(0, ResultsTable::COL_STATUS), QStringLiteral("Success"));
    ASSERT_EQ(cell(1, ResultsTable::COL_STATUS), QStringLiteral("Failed"));
    ASSERT_EQ(cell(2, ResultsTable::COL_STATUS), QStringLiteral("Pending"));
    EXPECT_EQ(stat(1), QStringLiteral("1"));
    EXPECT_EQ(requests("files", "paper\\.pdf"), 1);
    // A paper saved by hand meanwhile is kept, though skip-existing is off in the settings.
    ASSERT_TRUE(test::write_file(pdf_path("10.5555_ok3.pdf"),
                                 QByteArray::fromStdString(test::pdf_bytes(2048))));

    // The Run menu's entry does what the Tools menu's does.
    ASSERT_TRUE(rest_entry()->isEnabled());
    QAction* rest = rest_entry(QStringLiteral("Run"));
    ASSERT_TRUE(rest->isEnabled());
    rest->trigger();
    ASSERT_TRUE(wait_for_run_end());

    ASSERT_EQ(window->results_table()->rowCount(), 5); // into their own rows
    EXPECT_EQ(cell(0, ResultsTable::COL_STATUS), QStringLiteral("Success"));
    EXPECT_EQ(cell(1, ResultsTable::COL_STATUS), QStringLiteral("Failed"));
    EXPECT_EQ(cell(2, ResultsTable::COL_STATUS), QStringLiteral("Success"));
    EXPECT_EQ(cell(3, ResultsTable::COL_STATUS), QStringLiteral("Success"));
    EXPECT_EQ(cell(4, ResultsTable::COL_STATUS), QStringLiteral("Failed"));
    EXPECT_EQ(stat(1), QStringLiteral("3"));
    EXPECT_EQ(requests("unpaywall", "v2/10\\.5555/ok1"), 1); // the saved row is not sent again
    EXPECT_EQ(requests("unpaywall", "v2/10\\.5555/ok3"), 0); // its file is there
    EXPECT_EQ(requests("unpaywall", "v2/10\\.5555/held1"), 2);
    EXPECT_EQ(requests("files", "paper\\.pdf"), 2); // ok1 in the first run, ok2 in the rest
    EXPECT_TRUE(log_text().contains(
        QStringLiteral("Downloading the rest: 4 item(s) with no saved paper yet...")));
    EXPECT_EQ(log_file(QStringLiteral("retry_*.log")).count(QStringLiteral("] DOI: ")), 4);
    EXPECT_TRUE(rest_entry()->isEnabled()); // held1 and closed still have none
    EXPECT_TRUE(rest_entry(QStringLiteral("Run"))->isEnabled());
}

TEST_F(DownloadRestTest, NothingIsLeftOnceEveryRowHasItsPaper) {
    open_window();
    start(QStringLiteral("10.5555/ok1\n10.5555/ok2"));
    ASSERT_TRUE(wait_for_run_end());
    EXPECT_FALSE(rest_entry()->isEnabled());
    EXPECT_FALSE(rest_entry(QStringLiteral("Run"))->isEnabled());
}

// The journal a run leaves when it is killed: its start mark and the results recorded so far,
// no end mark.
class CutShortRunTest : public DownloadRestTest {
protected:
    // Until the saved files are checked and the rest that follows has run.
    bool wait_for_rest() {
        return wait_until([this] { return !window->rest_checking() && !window->run_active(); });
    }
    void leave_killed_run(const QStringList& lines, const QList<DownloadResult>& recorded) {
        RunJournal journal;
        ASSERT_EQ(
            journal.open(ws.out_dir(), RunKind::Download, QDateTime::currentDateTime(), lines),
            QString());
        for (const DownloadResult& r : recorded) {
            journal.record(r);
            journal.record_check(r);
        }
    }
    DownloadResult saved(const char* doi, const char* file) const {
        DownloadResult r;
        r.doi = QString::fromLatin1(doi);
        r.original = r.doi;
        r.success = true;
        r.source = QStringLiteral("Unpaywall");
        r.path = pdf_path(file);
        test::write_file(r.path, QByteArray::fromStdString(test::pdf_bytes(2048)));
        r.origin.size = 2048;
        r.origin.sha256 = test::sha256_of(r.path);
        return r;
    }
    static DownloadResult failed(const char* doi) { return test::exhausted_result(doi); }
};

TEST_F(CutShortRunTest, TheLogTellsOfItAndTheRestGoesOnFromIt) {
    leave_killed_run({"10.5555/ok1", "10.5555/closed", "10.5555/ok2", "10.5555/ok3"},
                     {saved("10.5555/ok1", "10.5555_ok1.pdf"), failed("10.5555/closed")});
    const RunRest expected = rest_of_run(*unfinished_run(ws.out_dir()));
    open_window();
    EXPECT_TRUE(log_text().contains(QStringLiteral(
        "did not end: 1 of 4 saved, 1 failed, 2 not reached. \"Download the rest\" goes on")))
        << log_text().toStdString();
    QAction* rest = rest_entry();
    ASSERT_TRUE(rest->isEnabled());
    rest->trigger();
    // The saved files are read off the GUI thread; the window says so and waits for them.
    EXPECT_TRUE(window->rest_checking());
    EXPECT_EQ(window->results_table()->rowCount(), 0);
    EXPECT_EQ(window->statusBar()->currentMessage(),
              QStringLiteral("Checking the 1 file(s) the last run saved..."));
    EXPECT_FALSE(rest_entry()->isEnabled());
    EXPECT_FALSE(rest_entry(QStringLiteral("Run"))->isEnabled());
    ASSERT_TRUE(wait_for_rest());

    ASSERT_EQ(window->results_table()->rowCount(), 4);
    ASSERT_EQ(expected.saved.size(), 1);
    EXPECT_EQ(window->results_table()->result(0), expected.saved[0]) << "as the check in one go";
    EXPECT_EQ(cell(0, ResultsTable::COL_STATUS), QStringLiteral("Success"));
    EXPECT_EQ(cell(0, ResultsTable::COL_SOURCE), QStringLiteral("Existing file"));
    EXPECT_EQ(cell(1, ResultsTable::COL_STATUS), QStringLiteral("Failed"));
    EXPECT_EQ(cell(2, ResultsTable::COL_STATUS), QStringLiteral("Success"));
    EXPECT_EQ(cell(3, ResultsTable::COL_STATUS), QStringLiteral("Success"));
    EXPECT_EQ(stat(1), QStringLiteral("3"));
    EXPECT_EQ(requests("unpaywall", "v2/10\\.5555/ok1"), 0);
    EXPECT_EQ(requests("unpaywall", "v2/10\\.5555/closed"), 1);
    EXPECT_EQ(requests("files", "paper\\.pdf"), 2);
    EXPECT_TRUE(log_text().contains(
        QStringLiteral("Downloading the rest: 3 item(s) with no saved paper yet...")));
}

TEST_F(CutShortRunTest, AWindowClosedDuringTheCheckSendsNothingAndOffersItNextTime) {
    leave_killed_run({"10.5555/ok1", "10.5555/ok2"}, {saved("10.5555/ok1", "10.5555_ok1.pdf")});
    open_window();
    rest_entry()->trigger();
    ASSERT_TRUE(window->rest_checking());
    window->close();
    window.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(world.server.requests().size(), 0u);

    open_window();
    EXPECT_TRUE(log_text().contains(QStringLiteral("did not end: 1 of 2 saved")))
        << log_text().toStdString();
    EXPECT_TRUE(rest_entry()->isEnabled());
}

TEST_F(CutShortRunTest, ARunThatEndedIsNotOffered) {
    {
        RunJournal journal;
        ASSERT_EQ(journal.open(ws.out_dir(), RunKind::Download, QDateTime::currentDateTime(),
                               {"10.5555/closed"}),
                  QString());
        journal.record(failed("10.5555/closed"));
        journal.finish();
    }
    open_window();
    EXPECT_FALSE(log_text().contains(QStringLiteral("did not end")));
    EXPECT_FALSE(rest_entry()->isEnabled());
}

// A real vellumark-cli download killed outright in the middle of its run, then the window on its
// output folder. Every paper's PDF has an address of its own, so the request log tells which
// paper was fetched in which run; Unpaywall holds its answer for 10.5555/ok-held until the run
// is killed.
class KilledCliRunTest : public DownloadRestTest {
protected:
    void SetUp() override {
        DownloadRestTest::SetUp();
        write_settings({{"source_pause", false}});
        world.route("unpaywall", "v2/10\\.5555/(ok.*)", [this](const RecordedRequest& r) {
            return pdf_answer(r.path.substr(r.path.rfind('/') + 1));
        });
        world.route("unpaywall", "v2/10\\.5555/ok-held",
                    test::held_reply(arrived, released, pdf_answer("ok-held")));
        world.route("files", "[a-z-]+\\.pdf", Reply::pdf(4096));
    }

    Reply pdf_answer(const std::string& name) const {
        return Reply::json(R"({"is_oa":true,"best_oa_location":{"url_for_pdf":")" +
                           world.url("files", name + ".pdf").toStdString() + R"("}})");
    }

    // The run's journal, once it has recorded that many results; empty until then.
    QString journal_with(qsizetype records) const {
        const QString path = last_run_journal(ws.out_dir());
        return !path.isEmpty() && read_run_journal(path).records.size() >= records ? path
                                                                                   : QString();
    }

    size_t pdf_requests(const QString& line) const {
        return world.requests("files", line.mid(line.indexOf('/') + 1).toStdString() + "\\.pdf")
            .size();
    }

    const QStringList LINES = {"10.5555/ok-a", "10.5555/ok-b", "10.5555/ok-held", "10.5555/ok-d",
                               "10.5555/ok-e"};
};

TEST_F(KilledCliRunTest, TheWindowTakesUpTheKilledRunAndFetchesNoPdfTwice) {
    const QString input = ws.path(QStringLiteral("input.txt"));
    ASSERT_TRUE(test::write_file(input, LINES.join('\n').toUtf8() + '\n'));
    QProcess cli;
    cli.start(QStringLiteral(VELLUMARK_CLI), {"download", "--config", ws.config(), "--out",
                                              ws.out_dir(), "--threads", "1", input});
    ASSERT_TRUE(cli.waitForStarted(test::WINDOW_WAIT_MS));
    // Mid-way: the two papers before the held one are saved and recorded.
    ASSERT_TRUE(wait_until([this] { return arrived == 1 && !journal_with(2).isEmpty(); }));
    cli.kill();
    ASSERT_TRUE(cli.waitForFinished(test::WINDOW_WAIT_MS));
    EXPECT_EQ(cli.exitStatus(), QProcess::CrashExit);
    released = true;

    const RunJournalFile killed = read_run_journal(journal_with(2));
    EXPECT_FALSE(killed.ended);
    const RunCounts before = run_counts(killed);
    EXPECT_EQ(before.lines, 5);
    EXPECT_EQ(before.succeeded, 2);
    EXPECT_EQ(before.failed, 0);
    EXPECT_EQ(before.not_reached, 3);
    EXPECT_EQ(pdf_requests(LINES[0]) + pdf_requests(LINES[1]), 2u);

    open_window();
    EXPECT_TRUE(log_text().contains(QStringLiteral(
        "did not end: 2 of 5 saved, 0 failed, 3 not reached. \"Download the rest\" goes on")))
        << log_text().toStdString();
    QAction* rest = rest_entry(QStringLiteral("Run"));
    ASSERT_TRUE(rest && rest->isEnabled());
    rest->trigger();
    ASSERT_TRUE(wait_until([this] { return !window->rest_checking() && !window->run_active(); }));

    ResultsTable* table = window->results_table();
    ASSERT_EQ(table->rowCount(), LINES.size());
    int saved_after = 0;
    for (int row = 0; row < LINES.size(); ++row) {
        SCOPED_TRACE(LINES[row].toStdString());
        EXPECT_EQ(cell(row, ResultsTable::COL_STATUS), QStringLiteral("Success"));
        EXPECT_EQ(cell(row, ResultsTable::COL_SOURCE),
                  row < 2 ? QStringLiteral("Existing file") : QStringLiteral("Unpaywall"));
        const std::optional<DownloadResult>& result = table->result(row);
        ASSERT_TRUE(result.has_value());
        EXPECT_TRUE(is_saved_pdf(result->path));
        saved_after += result->success;
        EXPECT_EQ(pdf_requests(LINES[row]), 1u) << "each PDF once, over both runs";
    }
    EXPECT_EQ(world.requests("unpaywall", "v2/10\\.5555/ok-a").size(), 1u) << "by the CLI only";
    EXPECT_EQ(world.requests("unpaywall", "v2/10\\.5555/ok-b").size(), 1u) << "by the CLI only";
    EXPECT_EQ(saved_after, 5);
    EXPECT_EQ(stat(1), QStringLiteral("5"));
    const RunJournalFile rest_run = read_run_journal(last_run_journal(ws.out_dir()));
    EXPECT_TRUE(rest_run.ended);

    const QString counts = QStringLiteral("killed: %1 lines, %2 saved, %3 failed, %4 not reached; "
                                          "after the rest: %5 of %1 saved, %6 PDF requests")
                               .arg(before.lines)
                               .arg(before.succeeded)
                               .arg(before.failed)
                               .arg(before.not_reached)
                               .arg(saved_after)
                               .arg(world.requests("files").size());
    RecordProperty("counts", counts.toStdString());
    std::cout << counts.toStdString() << std::endl;
}

} // namespace
