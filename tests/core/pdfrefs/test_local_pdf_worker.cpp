/*
 * Checks that references are cut from generated PDFs by two routes: LocalPdfWorker on a thread of
 * its own, and the `refs` command run as a separate process. Both routes read the same fixture
 * paper and are held to the same expected list. The tests also pin how an outcome is reported: an
 * empty list is a success, while an unreadable file gives an error.
 */
#include "literature/local_pdf_worker.h"
#include "paper_fixture.h"
#include "support/cli_process.h"
#include "support/temp_settings.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QThread>

using namespace vellumark;

namespace {

// Keeps every emission and not just the last, so that a signal sent twice or not at all shows up
// in the counts.
struct WorkerOutcome {
    QList<QList<ReferenceEntry>> done;
    QStringList errors;
    int finished = 0;
};

// Runs the worker as the detail panel does: on its own thread, reporting through queued signals.
WorkerOutcome run_on_thread(const QString& pdf_path) {
    WorkerOutcome outcome;
    QThread thread;
    auto* worker =
        new LocalPdfWorker(pdf_path, PdfTextReader(QStringLiteral(VELLUMARK_PDFTEXT_PATH)));
    worker->moveToThread(&thread);
    // Lives in the calling thread, so the lambdas below run there while it waits, and `outcome`
    // needs no lock.
    QObject receiver;
    bool thread_ended = false;
    QObject::connect(&thread, &QThread::started, worker, &LocalPdfWorker::run);
    QObject::connect(worker, &LocalPdfWorker::done, &receiver,
                     [&](const QList<ReferenceEntry>& refs) { outcome.done << refs; });
    QObject::connect(worker, &LocalPdfWorker::error, &receiver,
                     [&](const QString& message) { outcome.errors << message; });
    QObject::connect(worker, &LocalPdfWorker::finished, &receiver, [&] { ++outcome.finished; });
    // The QThread object belongs to the calling thread, so this quit is queued there and takes
    // effect only while that thread handles events.
    QObject::connect(worker, &LocalPdfWorker::finished, &thread, &QThread::quit);
    // The worker has no parent, as moveToThread requires, so it is deleted here when its thread
    // ends.
    QObject::connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    // Goes through the same receiver as the worker's signals and is emitted after them, so once
    // the flag is set all of their results have arrived.
    QObject::connect(&thread, &QThread::finished, &receiver, [&] { thread_ended = true; });
    thread.start();
    // Handles events while waiting. Calling `thread.wait()` straight away would hang, because the
    // queued quit would never be delivered.
    EXPECT_TRUE(QTest::qWaitFor([&] { return thread_ended; }, 30'000));
    thread.wait();
    return outcome;
}

class LocalPdfWorkerTest : public ::testing::Test {
protected:
    test::TempWorkspace ws;

    // EXPECT and not ASSERT, since ASSERT needs a function that returns void. A name used again in
    // one test gives the same path.
    QString write_pdf(const QString& name, const QList<test::PdfPage>& pages,
                      test::PdfOptions options = {}) {
        const QString path = ws.path(name);
        EXPECT_TRUE(test::write_file(path, test::make_pdf(pages, options)));
        return path;
    }
};

TEST_F(LocalPdfWorkerTest, CutsTheReferencesOfAMultiPagePaper) {
    const WorkerOutcome outcome = run_on_thread(write_pdf("paper.pdf", test::paper_pages()));
    EXPECT_TRUE(outcome.errors.isEmpty()) << outcome.errors.join(' ').toStdString();
    // Stops here if nothing arrived, since `first()` must not be called on an empty list.
    ASSERT_EQ(outcome.done.size(), 1);
    EXPECT_EQ(outcome.done.first(), test::paper_references());
    EXPECT_EQ(outcome.finished, 1);
}

TEST_F(LocalPdfWorkerTest, PdfWithoutReferencesGivesAnEmptyList) {
    // A document with nothing to cite still reports `done` once, with an empty list and no error.
    // The two empty pages of the first case are written as pictures without text.
    const struct {
        const char* name;
        QList<test::PdfPage> pages;
    } cases[] = {
        {"scanned", {{}, {}}},
        {"text without entries", {{{"A short letter.", "Kind regards, no references here."}}}},
    };
    for (const auto& c : cases) {
        const WorkerOutcome outcome = run_on_thread(write_pdf("doc.pdf", c.pages));
        EXPECT_TRUE(outcome.errors.isEmpty()) << c.name;
        ASSERT_EQ(outcome.done.size(), 1) << c.name;
        EXPECT_TRUE(outcome.done.first().isEmpty()) << c.name;
        EXPECT_EQ(outcome.finished, 1) << c.name;
    }
}

TEST_F(LocalPdfWorkerTest, UnreadableFileIsOneErrorThenFinished) {
    // The `{true}` of the second case sets `password_protected`. Either way `done` must stay
    // silent, and `finished` must still come once, because it is what ends the thread.
    const struct {
        const char* name;
        QString path;
        const char* description;
    } cases[] = {
        {"missing", ws.path("absent.pdf"), "No such file or directory"},
        {"encrypted", write_pdf("locked.pdf", test::paper_pages(), {true}), "encrypted"},
    };
    for (const auto& c : cases) {
        const WorkerOutcome outcome = run_on_thread(c.path);
        EXPECT_TRUE(outcome.done.isEmpty()) << c.name;
        ASSERT_EQ(outcome.errors.size(), 1) << c.name;
        EXPECT_TRUE(outcome.errors.first().contains(QLatin1String(c.description))) << c.name;
        EXPECT_EQ(outcome.finished, 1) << c.name;
    }
}

// The command-line front end finds the helper through the environment, as scripts use it.
test::CliRun run_refs(const QStringList& args) {
    // Empty `args` leave the bare `refs` command, which the usage test relies on.
    return test::run_cli(QStringList{QStringLiteral("refs")} + args,
                         {.environment = {{QStringLiteral("VELLUMARK_PDFTEXT"),
                                           QStringLiteral(VELLUMARK_PDFTEXT_PATH)}}});
}

TEST_F(LocalPdfWorkerTest, CliPrintsTheReferencesAsOneJsonArray) {
    const test::CliRun run = run_refs({write_pdf("paper.pdf", test::paper_pages())});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QJsonArray list = QJsonDocument::fromJson(run.out.toUtf8()).array();
    const QList<ReferenceEntry> expected = test::paper_references();
    // Output that is not a JSON array parses to an empty one, so it fails here, before any entry
    // is compared.
    ASSERT_EQ(list.size(), expected.size()) << run.out.toStdString();
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const QJsonObject ref = list.at(i).toObject();
        // An absent key also reads as an empty string below, so the number of keys is what shows
        // that fields without a value are still printed.
        EXPECT_EQ(ref.keys().size(), 5);
        EXPECT_EQ(ref.value("doi").toString(), expected[i].doi);
        EXPECT_EQ(ref.value("title").toString(), expected[i].title);
        EXPECT_EQ(ref.value("year").toString(), expected[i].year);
        EXPECT_EQ(ref.value("author").toString(), QString());
        EXPECT_EQ(ref.value("journal").toString(), QString());
    }
}

// Without the variable the program runs the helper of the build tree's libexec folder, by the
// same path relative to itself as in an installed tree.
TEST_F(LocalPdfWorkerTest, CliFindsTheHelperRelativeToItself) {
    const test::CliRun run =
        test::run_cli({QStringLiteral("refs"), write_pdf("paper.pdf", test::paper_pages())},
                      {.environment = {{QStringLiteral("VELLUMARK_PDFTEXT"), QString()}}});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    // Comparing the count is enough: four entries can only come from a helper that was found and
    // ran.
    EXPECT_EQ(QJsonDocument::fromJson(run.out.toUtf8()).array().size(),
              test::paper_references().size());
}

// An unreadable file exits with 1 and prints nothing to standard output, so a caller never takes a
// partial list for a result; a wrong number of arguments exits with 2.
TEST_F(LocalPdfWorkerTest, CliFailsOnUnreadableFileAndBadUsage) {
    const test::CliRun missing = run_refs({ws.path("absent.pdf")});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.out.isEmpty());
    EXPECT_TRUE(missing.err.contains("No such file or directory")) << missing.err.toStdString();

    EXPECT_EQ(run_refs({}).code, 2);
    // The test creates neither file, so 2 instead of 1 shows that the number of arguments is
    // checked before a file is read.
    EXPECT_EQ(run_refs({"a.pdf", "b.pdf"}).code, 2);
}

} // namespace
