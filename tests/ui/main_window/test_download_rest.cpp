// "Download the rest": the rows with no saved paper yet sent again into their own rows, with the
// files in the output folder kept; and the last run of the folder taken up when it was cut short.
#include "engine/run_history.h"
#include "engine/run_journal.h"
#include "log_view.h"
#include "support/files.h"
#include "support/held_replies.h"
#include "support/small_library.h"
#include "support/window_fixture.h"

#include <QMenu>
#include <QStatusBar>

#include <atomic>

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
    static DownloadResult failed(const char* doi) {
        DownloadResult r;
        r.doi = QString::fromLatin1(doi);
        r.original = r.doi;
        r.error = QStringLiteral("All sources exhausted");
        return r;
    }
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

} // namespace
