// A batch checks each saved PDF after reporting it: the check's result follows the item, and
// skipping what is already there takes a valid file as it is and downloads a corrupt one again.
#include "engine/download_worker.h"
#include "support/files.h"
#include "support/paper_shelf.h"
#include "support/temp_settings.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTest>
#include <QThread>

#include <memory>
#include <vector>

using namespace vellumark;
using test::Reply;

namespace {

constexpr int WAIT_MS = 60000; // a bound against hangs, never a speed claim

// One signal from the worker; the position in the list of reports is its order of arrival.
struct Report {
    bool checked; // item_checked, else item_done
    DownloadResult result;
};

// run() puts a DownloadWorker on a thread of its own and gathers its signals in one list, in order
// of arrival. The tests use find() to get the positions of a DOI's two reports and compare them,
// since the order is part of what they check. The fixture is new for each test, so run() starts
// with an empty list.
class WorkerCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Signals that cross threads have their arguments copied into an event, which Qt can do
        // only for types it knows.
        register_engine_metatypes();
        // run() passes no helper path to the worker, so it is set through the environment. The
        // variable belongs to the whole process, hence its removal in TearDown().
        qputenv("VELLUMARK_PDFTEXT", QByteArrayLiteral(VELLUMARK_PDFTEXT_PATH));
        test::add_paper_shelf(world);
    }
    void TearDown() override { qunsetenv("VELLUMARK_PDFTEXT"); }

    void run(const QStringList& lines, bool skip_existing = false) {
        DownloadWorker worker(lines, {.out_dir = ws.out_dir(),
                                      .email = QStringLiteral("me@lab.org"),
                                      .threads = 3,
                                      .endpoints = world.endpoints(),
                                      .source_pause = [] {},
                                      .skip_existing = skip_existing});
        QThread thread;
        // After the move, run() executes on the new thread once it has started, and the test's
        // thread stays free to handle events.
        worker.moveToThread(&thread);
        QObject::connect(&thread, &QThread::started, &worker, &DownloadWorker::run);
        // The receiver lives in the test's thread, so Qt queues the calls and runs the lambdas
        // there. That is why the list of reports needs no lock.
        QObject::connect(&worker, &DownloadWorker::item_done, &receiver,
                         [this](const DownloadResult& r) {
                             reports.push_back({false, r});
                         });
        QObject::connect(&worker, &DownloadWorker::item_checked, &receiver,
                         [this](const DownloadResult& r) {
                             reports.push_back({true, r});
                         });
        bool finished = false;
        QObject::connect(&worker, &DownloadWorker::finished, &receiver, [&] {
            finished = true;
            // Remembers how many reports had come by then; a report arriving after finished would
            // make the final list longer than this count.
            finished_after = reports.size();
        });
        thread.start();
        // qWaitFor() handles events while it waits. A plain blocking wait would keep the queued
        // lambdas from running, and the flag would stay false.
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, WAIT_MS));
        // quit() ends the thread's event loop, and wait() then makes sure the thread has stopped
        // before it and the worker are destroyed.
        thread.quit();
        ASSERT_TRUE(thread.wait(WAIT_MS));
        // Delivers what is still queued, so that a late report gets into the list and the tests
        // can notice it.
        QCoreApplication::processEvents();
    }

    // The index of the first report of this kind for the DOI; -1 when there is none.
    int find(const QString& doi, bool checked) const {
        for (size_t i = 0; i < reports.size(); ++i)
            if (reports[i].result.doi == doi && reports[i].checked == checked)
                return int(i);
        // A caller must rule out -1 before using the result as an index.
        return -1;
    }

    test::TempWorkspace ws;
    test::FakeWorld world;
    QObject receiver;
    std::vector<Report> reports;
    size_t finished_after = 0;
};

TEST_F(WorkerCheckTest, EachSavedPdfsVerdictFollowsItsItem) {
    run({"10.5555/named", "10.5555/titled", "10.5555/other", "10.5555/missing"});
    // Four items are reported done and the three that were saved are checked as well: 4 + 3 = 7.
    ASSERT_EQ(reports.size(), 7u);
    EXPECT_EQ(finished_after, reports.size()) << "finished follows the last check";
    for (const test::ShelfPaper& paper : test::paper_shelf()) {
        const QString doi = QString::fromStdString(paper.doi);
        const int done = find(doi, false);
        const int checked = find(doi, true);
        ASSERT_GE(done, 0) << paper.doi;
        // As done is at least 0 here, this also rules out -1, a check that was not reported.
        ASSERT_GT(checked, done) << paper.doi;
        // The first report is a copy made before the check, so the later verdict must not show in
        // it.
        EXPECT_FALSE(reports[done].result.verification) << "absent until checked";
        const DownloadResult& result = reports[checked].result;
        EXPECT_EQ(result.verification, QString::fromLatin1(paper.verdict)) << paper.doi;
        EXPECT_TRUE(result.success) << paper.doi;
        EXPECT_EQ(result.path, reports[done].result.path);
        EXPECT_EQ(result.origin.size, test::shelf_pdf(paper).size());
    }
    const int missing = find(QStringLiteral("10.5555/missing"), false);
    ASSERT_GE(missing, 0);
    EXPECT_FALSE(reports[missing].result.success);
    EXPECT_EQ(find(QStringLiteral("10.5555/missing"), true), -1) << "a failure is not checked";
}

TEST_F(WorkerCheckTest, SkipExistingTakesAValidFileAndDownloadsACorruptOneAgain) {
    // The text names the DOI, so the file can be verified, and the extra words set it apart from
    // the shelf's copy; a fresh download in its place would be noticed.
    const QByteArray valid = test::real_pdf({{{"doi:10.5555/named", "kept from last week"}}});
    const QString kept = QDir(ws.out_dir()).filePath(QStringLiteral("10.5555_named.pdf"));
    const QString corrupt = QDir(ws.out_dir()).filePath(QStringLiteral("10.5555_titled.pdf"));
    test::write_file(kept, valid);
    // This occupies the very name the second paper is saved under, but the content is not a PDF.
    test::write_file(corrupt, "<html>an error page saved as a PDF</html>");

    run({"10.5555/named", "10.5555/titled"}, true);
    const int existing = find(QStringLiteral("10.5555/named"), false);
    ASSERT_GE(existing, 0);
    const DownloadResult& result = reports[existing].result;
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.source, QStringLiteral("Existing file"));
    EXPECT_EQ(result.path, kept);
    // The title is not in the page text written above, yet the result for an existing file has to
    // carry it.
    EXPECT_EQ(result.title, QStringLiteral("Cells under pressure"));
    // A single attempt, with the file name as its detail, shows that no download source was tried.
    EXPECT_EQ(result.attempts,
              (QList<SourceAttempt>{{QStringLiteral("Existing file"), QStringLiteral("OK"),
                                     QStringLiteral("10.5555_named.pdf")}}));
    EXPECT_EQ(test::read_all(kept), valid) << "the file is left as it was";
    // The request log shows directly that Unpaywall was not asked about this DOI.
    EXPECT_TRUE(world.requests("unpaywall", "v2/10.5555/named").empty()) << "nothing downloaded";
    const int existing_check = find(QStringLiteral("10.5555/named"), true);
    ASSERT_GE(existing_check, 0) << "a file already there is checked as well";
    EXPECT_EQ(reports[existing_check].result.verification, QStringLiteral("verified"));

    const int fetched = find(QStringLiteral("10.5555/titled"), false);
    ASSERT_GE(fetched, 0);
    EXPECT_EQ(reports[fetched].result.source, QStringLiteral("Unpaywall"));
    // The download went to the same path and replaced the error page with the shelf's PDF.
    EXPECT_EQ(test::read_all(corrupt), test::shelf_pdf(test::paper_shelf()[1]));
}

TEST_F(WorkerCheckTest, WithoutSkippingAFileAlreadyThereIsDownloadedAgain) {
    const QString kept = QDir(ws.out_dir()).filePath(QStringLiteral("10.5555_named.pdf"));
    // The older copy is a valid PDF, so only the skip setting, off by default in run(), can
    // explain why it is replaced.
    test::write_file(kept, test::real_pdf({{{"an older copy"}}}));
    run({"10.5555/named"});
    const int done = find(QStringLiteral("10.5555/named"), false);
    ASSERT_GE(done, 0);
    EXPECT_EQ(reports[done].result.source, QStringLiteral("Unpaywall"));
    EXPECT_EQ(test::read_all(kept), test::shelf_pdf(test::paper_shelf()[0]));
}

} // namespace
