// A run's journal read back: its marks tell a finished run from one cut short, and the rest of a
// run is every line whose paper is not still saved as the run recorded it.
#include "engine/paper_downloader.h"
#include "engine/provenance.h"
#include "engine/run_history.h"
#include "engine/run_journal.h"
#include "engine/run_report.h"
#include "support/fake_server.h"
#include "support/files.h"
#include "support/run_results.h"
#include "support/temp_settings.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace vellumark;

namespace {

// Each test has its own temporary workspace and works in two halves: it writes real PDF files and
// a journal with the helpers, then reads the journal back and compares the outcome with the
// results that went in.
class RunHistoryTest : public ::testing::Test {
protected:
    QString pdf_path(const char* name) const { return QDir(ws.out_dir()).filePath(name); }

    // A saved result as the check leaves it: a real file, its hash, its verdict.
    DownloadResult saved(const char* doi, const char* file, const QString& original = {}) const {
        const QString path = pdf_path(file);
        // The bytes have to be on disk before the hash is taken further down, and they have to be
        // real, because the rest of a run is judged by the file as it is now and not by the record
        // alone.
        test::write_file(path, QByteArray::fromStdString(test::pdf_bytes(2048)));
        DownloadResult r;
        r.doi = QString::fromLatin1(doi);
        // By default the line given is the DOI itself. Passing a title makes a result whose line
        // and DOI differ, so the two can be told apart after reading back.
        r.original = original.isEmpty() ? r.doi : original;
        r.title = QStringLiteral("Title of ") + r.doi;
        r.success = true;
        r.source = QStringLiteral("Unpaywall");
        r.path = path;
        r.attempts = {
            {QStringLiteral("Unpaywall"), QStringLiteral("OK"), QString::fromLatin1(file)}};
        r.verification = QStringLiteral("verified");
        r.origin.url = QStringLiteral("https://repo.example/") + r.doi;
        r.origin.size = 2048;
        r.origin.sha256 = test::sha256_of(path);
        r.copy.oa_status = {QStringLiteral("gold"), QStringLiteral("Unpaywall")};
        r.copy.license = {QStringLiteral("cc-by"), QStringLiteral("Unpaywall")};
        r.year = 2024;
        r.publisher = QStringLiteral("Cell Press");
        return r;
    }

    static DownloadResult failed(const char* doi) { return test::exhausted_result(doi); }

    // A run that recorded these results and was then cut short, or finished.
    QString journal_of(const QStringList& lines, const QList<DownloadResult>& results,
                       bool finished, const QDateTime& started = QDateTime::currentDateTime()) {
        // The journal lives only inside this helper. Leaving without finish() leaves a file with a
        // start mark and no end mark, which is how these tests stand in for a run cut short.
        RunJournal journal;
        // EXPECT and not ASSERT, since googletest's ASSERT macros return without a value and so
        // cannot be used in a function that returns a QString.
        EXPECT_EQ(journal.open(ws.out_dir(), RunKind::Download, started, lines), QString());
        for (const DownloadResult& r : results) {
            // A saved result is not written until its check is in, so both calls are needed. The
            // results here already carry their verdict and hash, which lets the same object serve
            // for both.
            journal.record(r);
            journal.record_check(r);
        }
        if (finished)
            journal.finish();
        return journal.provenance_path();
    }

    test::TempWorkspace ws;
};

TEST_F(RunHistoryTest, TheMarksTellAFinishedRunFromOneCutShort) {
    const QStringList lines = {"10.1/a", "10.1/b"};
    const QDateTime started = QDateTime::currentDateTime();
    const RunJournalFile cut =
        read_run_journal(journal_of(lines, {failed("10.1/a")}, false, started));
    EXPECT_EQ(cut.error, QString());
    EXPECT_TRUE(cut.marked);
    EXPECT_FALSE(cut.ended);
    EXPECT_EQ(cut.kind, RunKind::Download);
    // Compared as milliseconds since the epoch, so only the instant matters and not the time zone
    // the mark was written in.
    EXPECT_EQ(cut.started.toMSecsSinceEpoch(), started.toMSecsSinceEpoch());
    EXPECT_EQ(cut.lines, lines);
    ASSERT_EQ(cut.records.size(), 1);
    EXPECT_EQ(cut.records[0], failed("10.1/a"));
    // Fatal on failure, because the optional is dereferenced on the next line.
    ASSERT_TRUE(unfinished_run(ws.out_dir()).has_value());
    EXPECT_EQ(unfinished_run(ws.out_dir())->path, cut.path);

    // Started one second later in the same folder, so this becomes the last run. The journal cut
    // short above is still there, yet it is no longer offered, because only the last run counts.
    const QString done =
        journal_of(lines, {failed("10.1/a"), failed("10.1/b")}, true, started.addSecs(1));
    EXPECT_TRUE(read_run_journal(done).ended);
    EXPECT_EQ(last_run_journal(ws.out_dir()), done);
    EXPECT_FALSE(unfinished_run(ws.out_dir()).has_value()) << "the last run ended";
}

TEST_F(RunHistoryTest, TheLastRunIsTheOneThatStartedLast) {
    const QDateTime now = QDateTime::currentDateTime();
    // Written first but started 60 seconds later, so the order of writing and the order of
    // starting disagree. Picking the file written last would return the wrong journal.
    const QString later = journal_of({"10.1/b"}, {}, false, now.addSecs(60));
    journal_of({"10.1/a"}, {}, true, now); // written after, started before
    EXPECT_EQ(last_run_journal(ws.out_dir()), later);
    EXPECT_EQ(unfinished_run(ws.out_dir())->lines, QStringList{"10.1/b"});
    // A folder that does not exist gives an empty path, the same as having no run to show.
    EXPECT_EQ(last_run_journal(ws.path("nothing-here")), QString());
}

TEST_F(RunHistoryTest, ARecordReadBackIsTheResultThatWasWritten) {
    DownloadResult r = saved("10.1/a", "a.pdf", QStringLiteral("Some title line"));
    r.title_translated = QStringLiteral("Ein Titel");
    const Json record = provenance_record(r, QDateTime::currentDateTimeUtc());
    // The time is an argument to provenance_record and no part of the result, so the result
    // compares equal whichever clock reading went in.
    EXPECT_EQ(result_from_record(record), r);
    EXPECT_EQ(result_from_record(provenance_record(failed("10.1/b"), QDateTime::currentDateTime())),
              failed("10.1/b"));
}

TEST_F(RunHistoryTest, TheRestIsEveryLineWhosePaperIsNotStillSavedAsRecorded) {
    // One result for each way a recorded success can turn out: still there, there but given by its
    // title, removed, overwritten, and never hashed. Only the first two may count as saved.
    const DownloadResult kept = saved("10.1/kept", "kept.pdf");
    const DownloadResult titled = saved("10.1/titled", "titled.pdf", "Growth of cells");
    const DownloadResult gone = saved("10.1/gone", "gone.pdf");
    const DownloadResult changed = saved("10.1/changed", "changed.pdf");
    DownloadResult unhashed = saved("10.1/unhashed", "unhashed.pdf");
    // The file itself is intact. With no hash in the record there is nothing to compare it with,
    // so its line must be done again.
    unhashed.origin.sha256.clear(); // its check never came
    // Nine entries, one of them blank and one given twice. The title has spaces and a trailing
    // comma that its record lacks, so it is found only if the line is cleaned before it is
    // matched.
    const QStringList lines = {"10.1/kept",    " Growth of cells, ", "10.1/failed", "10.1/gone",
                               "10.1/changed", "10.1/unhashed",      "10.1/never",  "",
                               "10.1/kept"};
    const QString path =
        journal_of(lines, {kept, titled, failed("10.1/failed"), gone, changed, unhashed}, false);
    // Both files are touched only after the journal is written, so the record still claims
    // success. The second keeps its path but gets other bytes, which a test for mere existence
    // would miss.
    QFile::remove(gone.path);
    test::write_file(changed.path, QByteArray::fromStdString(test::pdf_bytes(4096)));

    const RunJournalFile journal = read_run_journal(path);
    const RunRest rest = rest_of_run(journal);
    // In the order of the lines given. These five and the three saved below make up the eight
    // lines that are not blank.
    EXPECT_EQ(rest.to_do, (QStringList{"10.1/failed", "10.1/gone", "10.1/changed", "10.1/unhashed",
                                       "10.1/never"}));
    ASSERT_EQ(rest.saved.size(), 3); // the kept paper's two lines and the title's
    // The saved results follow the lines too: kept, the title, kept again. A line given twice
    // yields its result twice.
    EXPECT_EQ(rest.saved[0], rest.saved[2]);
    const DownloadResult& first = rest.saved[0];
    EXPECT_EQ(first.doi, kept.doi);
    EXPECT_EQ(first.original, kept.original);
    EXPECT_EQ(first.title, kept.title);
    EXPECT_TRUE(first.success);
    // The source and the attempts are rewritten to say that the file was already there, while the
    // verdict, the hash and the details of the paper are carried over from the record.
    EXPECT_EQ(first.source, QString::fromLatin1(PaperDownloader::EXISTING_FILE));
    EXPECT_EQ(first.path, kept.path);
    EXPECT_EQ(first.attempts, (QList<SourceAttempt>{{"Existing file", "OK", "kept.pdf"}}));
    EXPECT_EQ(first.verification, kept.verification);
    EXPECT_EQ(first.origin.sha256, kept.origin.sha256);
    EXPECT_EQ(first.origin.url, QString()) << "where it once came from is not this run's";
    EXPECT_EQ(first.copy, kept.copy) << "what is known of the paper stays";
    EXPECT_EQ(first.year, 2024);
    EXPECT_EQ(first.publisher, kept.publisher);
    EXPECT_EQ(rest.saved[1].original, QStringLiteral("Growth of cells"));

    const RunCounts counts = run_counts(journal);
    // Blank lines do not count, so nine entries give 8. The kept paper counts for both its lines:
    // 2 for kept, then titled, gone, changed and unhashed make 6 succeeded, and with 1 failed and
    // 1 not reached that is 8 again.
    EXPECT_EQ(counts.lines, 8);
    EXPECT_EQ(counts.succeeded, 6) << "as recorded, whatever became of the files";
    EXPECT_EQ(counts.failed, 1);
    EXPECT_EQ(counts.not_reached, 1);
}

// A line the run left out as a repeat of an earlier one (here the PMID of a paper given by its
// DOI) is a duplicate in the run's counts and in its report, never a line the run did not reach.
TEST_F(RunHistoryTest, ALineLeftOutAsARepeatIsADuplicateNotALineNeverReached) {
    RunJournal journal;
    ASSERT_EQ(journal.open(ws.out_dir(), RunKind::Download, QDateTime::currentDateTime(),
                           {"10.1000/a", "PMID: 123", "10.1000/b"}),
              QString());
    // The DOI is spelt with a capital A here although the line reads 10.1000/a. The repeat is
    // still counted as one.
    journal.record_duplicate(QStringLiteral("PMID: 123"), QStringLiteral("10.1000/A"));
    journal.record(failed("10.1000/a"));
    journal.record(failed("10.1000/b"));
    journal.finish();

    const RunJournalFile file = read_run_journal(journal.provenance_path());
    EXPECT_EQ(file.duplicates, QStringList{"PMID: 123"});
    EXPECT_EQ(file.records.size(), 2);
    const RunCounts counts = run_counts(file);
    // Three lines were given and one is a repeat, which leaves 2 here. The report below differs:
    // its lines_given keeps all 3 and shows the repeat beside them.
    EXPECT_EQ(counts.lines, 2);
    EXPECT_EQ(counts.failed, 2);
    EXPECT_EQ(counts.not_reached, 0);
    // The rest of the run is its own lines: the repeat is left out again.
    EXPECT_EQ(rest_of_run(file).to_do, (QStringList{"10.1000/a", "10.1000/b"}));

    const RunReport report =
        make_run_report(test::read_all(journal.provenance_path()), QStringLiteral("x.jsonl"));
    EXPECT_EQ(report.lines_given, 3);
    EXPECT_EQ(report.duplicates, 1);
    EXPECT_EQ(report.failed(FailureCategory::NotStarted), 0);
    EXPECT_EQ(report.papers.size(), 2);
}

TEST_F(RunHistoryTest, AStoppedCheckLeavesTheLinesItDidNotReachToDo) {
    // Both files are intact and hashed, so nothing but the stop flag can move these lines from
    // saved to to_do.
    const QString path = journal_of({"10.1/a", "10.1/b"},
                                    {saved("10.1/a", "a.pdf"), saved("10.1/b", "b.pdf")}, false);
    const RunJournalFile journal = read_run_journal(path);
    std::atomic_bool stop{false};
    EXPECT_EQ(rest_of_run(journal, &stop).saved.size(), 2);
    // Raised before the call, so no file is confirmed. A line whose paper was not looked at goes
    // to to_do, never to saved, and so is not lost from the run.
    stop = true;
    const RunRest rest = rest_of_run(journal, &stop);
    EXPECT_TRUE(rest.saved.isEmpty());
    EXPECT_EQ(rest.to_do, (QStringList{"10.1/a", "10.1/b"}));
}

TEST_F(RunHistoryTest, AJournalWrittenBeforeTheMarksIsReadFromItsRecords) {
    const DownloadResult kept = saved("10.1/kept", "kept.pdf");
    // No RunJournal is opened in this test, so the folder for the logs is made by hand before the
    // file is written.
    QDir().mkpath(ws.path("out/logs"));
    const QString path = ws.path("out/logs/download_20240101_120000.jsonl");
    QByteArray old;
    for (const DownloadResult& r : {kept, failed("10.1/failed")})
        old += QByteArray::fromStdString(
                   json_dump(provenance_record(r, QDateTime::currentDateTimeUtc()))) +
               '\n';
    // The string, the object and the line are all left open, so this is not valid JSON. It must be
    // passed over without spoiling the two records before it.
    old += "{\"doi\": \"10.1/cut"; // a last line cut by a power cut
    test::write_file(path, old);

    const RunJournalFile journal = read_run_journal(path);
    EXPECT_FALSE(journal.marked);
    EXPECT_FALSE(journal.ended);
    // With no start mark the lines are taken from the records, in file order. The cut record adds
    // none.
    EXPECT_EQ(journal.lines, (QStringList{"10.1/kept", "10.1/failed"}));
    EXPECT_EQ(rest_of_run(journal).to_do, QStringList{"10.1/failed"});
    EXPECT_EQ(rest_of_run(journal).saved.size(), 1);
    EXPECT_FALSE(unfinished_run(ws.out_dir()).has_value())
        << "whether an unmarked run ended is not known, so nothing is offered";
}

TEST_F(RunHistoryTest, AnUnreadableJournalSaysWhy) {
    const RunJournalFile journal = read_run_journal(ws.path("missing.jsonl"));
    // Failure is reported in the error member. Callers must look at it first, since the empty list
    // of lines alone would look like a run with nothing to do.
    EXPECT_FALSE(journal.error.isEmpty());
    EXPECT_TRUE(journal.lines.isEmpty());
}

} // namespace
