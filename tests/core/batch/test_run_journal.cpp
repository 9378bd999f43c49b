// The run's books: the provenance file beside the run log gets one record per result, in the
// order the results arrived, a saved PDF's record once its check is in; the run ends with the
// summary.
#include "engine/provenance.h"
#include "engine/run_journal.h"
#include "support/files.h"
#include "support/temp_settings.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <vector>

using namespace vellumark;

namespace {

// A saved result before its check: no verdict, size or hash, which is what makes the journal hold
// it back. The path is only text, and no file is made for it.
DownloadResult saved(const char* doi) {
    DownloadResult r;
    r.doi = QString::fromLatin1(doi);
    r.original = r.doi;
    r.success = true;
    r.source = QStringLiteral("Unpaywall");
    r.path = QStringLiteral("/papers/") + r.doi + QStringLiteral(".pdf");
    r.origin.url = QStringLiteral("https://repo.example/") + r.doi;
    return r;
}

// Works on its own copy and changes only what a check adds. The DOI and the path stay the same, so
// the journal can match the check to the result it is waiting on.
DownloadResult checked(DownloadResult r, const char* verdict) {
    r.verification = QString::fromLatin1(verdict);
    r.origin.size = 4096;
    // 64 characters, the length of a SHA-256 written in hex.
    r.origin.sha256 = QString(64, QLatin1Char('a'));
    return r;
}

// Nothing was saved, so there is no check to wait for and the record can be written as soon as
// those before it are.
DownloadResult failed(const char* doi) {
    DownloadResult r;
    r.doi = QString::fromLatin1(doi);
    r.error = QStringLiteral("All sources exhausted");
    r.attempts = {
        {QStringLiteral("Unpaywall"), QStringLiteral("FAIL"), QStringLiteral("not open access")}};
    return r;
}

// The journal is open before each test starts, and its records can be seen in two ways: as the
// listener hears them and as the file holds them. Tests compare the two or use whichever is
// handier.
class RunJournalTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Fatal on failure, in which case googletest skips the test body instead of running it on
        // a journal that is not open.
        ASSERT_EQ(journal.open(ws.out_dir(), RunKind::Download, QDateTime::currentDateTime()),
                  QString());
        journal.set_record_listener([this](const Json& record) { heard.push_back(record); });
    }

    // The records, without the marks of the run's start and end.
    std::vector<Json> file_records() const {
        std::vector<Json> records;
        // Splitting leaves an empty piece after the last newline, and parsing that would throw.
        // The marks of start and end parse well but have no doi member, which is how they are told
        // from records.
        for (const QByteArray& line : test::read_all(journal.provenance_path()).split('\n'))
            if (!line.isEmpty())
                if (Json value = Json::parse(line.toStdString()); value.contains("doi"))
                    records.push_back(value);
        return records;
    }

    static std::vector<std::string> dois(const std::vector<Json>& records) {
        std::vector<std::string> out;
        for (const Json& r : records)
            out.push_back(r["doi"]);
        return out;
    }

    test::TempWorkspace ws;
    RunJournal journal;
    std::vector<Json> heard;
};

TEST_F(RunJournalTest, TheProvenanceFileLiesBesideTheRunLogAndStartsEmpty) {
    EXPECT_EQ(QFileInfo(journal.provenance_path()).absolutePath(),
              QFileInfo(journal.log_path()).absolutePath());
    EXPECT_EQ(journal.provenance_path(), provenance_path(journal.log_path()));
    EXPECT_TRUE(journal.provenance_path().endsWith(QStringLiteral(".jsonl")));
    EXPECT_TRUE(QFileInfo(journal.provenance_path()).isFile());
    EXPECT_TRUE(file_records().empty());
}

TEST_F(RunJournalTest, RecordsKeepTheArrivalOrderAndWaitForTheirChecks) {
    journal.record(saved("10.1/a"));
    journal.record(failed("10.1/b"));
    EXPECT_TRUE(heard.empty()) << "b waits behind a, whose check is not in";
    journal.record(saved("10.1/c"));
    // The check for c comes before the one for a. It must be kept without being written, because a
    // still stands first in the queue.
    journal.record_check(checked(saved("10.1/c"), "title match"));
    EXPECT_TRUE(heard.empty());
    // This one check releases all three: a is complete, b needed none, and the check for c is
    // already in.
    journal.record_check(checked(saved("10.1/a"), "verified"));
    EXPECT_EQ(dois(heard), (std::vector<std::string>{"10.1/a", "10.1/b", "10.1/c"}));
    EXPECT_EQ(file_records(), heard);

    EXPECT_EQ(heard[0]["verification"], "verified");
    EXPECT_EQ(heard[0]["url"], "https://repo.example/10.1/a");
    EXPECT_EQ(heard[0]["size"], 4096);
    EXPECT_EQ(heard[0]["sha256"], std::string(64, 'a'));
    EXPECT_EQ(heard[2]["verification"], "title match");
    // The check is also merged into the results held in memory, not only into the record written
    // out.
    EXPECT_EQ(journal.results()[0].verification, QStringLiteral("verified"));
}

TEST_F(RunJournalTest, ARecordHoldsTheResultsFieldsThenTheFileAndTheTime) {
    // One millisecond of slack, as the record's time is written in whole milliseconds.
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
    journal.record(failed("10.1/b"));
    ASSERT_EQ(heard.size(), 1u);
    Json record = heard[0];
    std::vector<std::string> keys;
    for (const auto& [key, value] : record.items())
        keys.push_back(key);
    // Order matters here. The list is not alphabetical, so it holds only while Json keeps its
    // members in the order they were added. There is no verification member, since nothing was
    // checked.
    EXPECT_EQ(keys, (std::vector<std::string>{"doi", "title", "success", "source", "path", "error",
                                              "attempts", "original", "url", "size", "sha256",
                                              "copy", "year", "publisher", "failure", "time"}));
    // What is not known is written as null and not left out, so a reader finds the same members in
    // a failure as in a success.
    EXPECT_TRUE(record["url"].is_null());
    EXPECT_TRUE(record["size"].is_null());
    EXPECT_TRUE(record["sha256"].is_null());
    EXPECT_TRUE(record["copy"].is_null()) << "nothing saved";
    EXPECT_TRUE(record["year"].is_null());
    EXPECT_TRUE(record["publisher"].is_null());
    // The result's error says only that all sources were exhausted. The reason expected here
    // matches the detail of its one attempt, "not open access".
    EXPECT_EQ(record["failure"], "no open-access copy known");
    const QDateTime time = QDateTime::fromString(
        QString::fromStdString(record["time"].get<std::string>()), Qt::ISODateWithMs);
    EXPECT_TRUE(time.isValid());
    EXPECT_EQ(time.timeSpec(), Qt::UTC);
    EXPECT_GE(time, before);
    EXPECT_LE(time, QDateTime::currentDateTimeUtc());
}

TEST_F(RunJournalTest, FinishingWritesTheUncheckedAsTheyAreAndSumsUp) {
    journal.record(saved("10.1/a"));
    journal.record(failed("10.1/b"));
    // The check for a never comes, and b waits behind it. Finishing has to release both, or the
    // end of a run would lose records.
    const QStringList summary = journal.finish();
    EXPECT_EQ(dois(file_records()), (std::vector<std::string>{"10.1/a", "10.1/b"}));
    // An absent check leaves the verification member out altogether, unlike the hash, which is
    // present as null.
    EXPECT_FALSE(heard[0].contains("verification"));
    EXPECT_EQ(heard[0]["url"], "https://repo.example/10.1/a");
    EXPECT_TRUE(heard[0]["sha256"].is_null()) << "never checked";
    EXPECT_EQ(summary, QStringList({"Summary: 1 succeeded, 1 failed", "  ✓ 1 × Unpaywall",
                                    "  ✗ 1 × no open-access copy known"}));
}

} // namespace

namespace {

TEST_F(RunJournalTest, ALineSentAgainTakesThePlaceOfItsEarlierResult) {
    journal.record(saved("10.1/a"));
    journal.record(failed("10.1/b"));
    journal.record(failed("10.1/c"));
    journal.finish();
    // The run had already been finished with b as a failure. The new result replaces that one in
    // its place, so a and b now succeed, c fails, and there are still three results, not four.
    DownloadResult again = saved("10.1/b");
    again.original = QStringLiteral("10.1/b");
    journal.record_again(again, QStringLiteral("10.1/b"));
    EXPECT_EQ(journal.finish().first(), QStringLiteral("Summary: 2 succeeded, 1 failed"))
        << "b counted once, as it is now";
    EXPECT_EQ(journal.results().size(), 3);
}

TEST_F(RunJournalTest, AStoppedRunCountsTheLinesNeverStartedAndEndsTheRunLogWithThem) {
    journal.record(saved("10.1/a"));
    journal.record(failed("10.1/b"));
    const QString line = QStringLiteral("Stopped: 1 succeeded, 1 failed, 5 not started");
    // A count of lines not started changes the first word from Summary to Stopped and adds that
    // count at the end.
    EXPECT_EQ(journal.finish(5).first(), line);
    EXPECT_TRUE(QString::fromUtf8(test::read_all(journal.log_path())).trimmed().endsWith(line));
}

TEST_F(RunJournalTest, ACompleteRunLeavesTheRunLogEndingWithItsLastBlock) {
    journal.record(failed("10.1/b"));
    journal.finish();
    // Without lines left over, no closing count is added to the log, so its last text is a rule of
    // 70 equals signs.
    EXPECT_TRUE(QString::fromUtf8(test::read_all(journal.log_path()))
                    .trimmed()
                    .endsWith(QString(70, QLatin1Char('='))));
}

} // namespace

TEST(RunJournalFiles, TwoRunsOfTheSameSecondKeepTheirOwnFiles) {
    test::TempWorkspace ws;
    // One start time for both journals, so the file names made from it would be the same.
    const QDateTime start = QDateTime::currentDateTime();
    RunJournal first;
    RunJournal second;
    ASSERT_EQ(first.open(ws.out_dir(), RunKind::Download, start), QString());
    ASSERT_EQ(second.open(ws.out_dir(), RunKind::Download, start), QString());
    EXPECT_NE(first.log_path(), second.log_path());
    EXPECT_NE(first.provenance_path(), second.provenance_path());
    // The second journal to open gets the suffix, and its provenance file takes its name from the
    // log, so a run's two files stay a pair.
    EXPECT_TRUE(second.log_path().endsWith(QStringLiteral(" (2).log")));
    EXPECT_EQ(second.provenance_path(), provenance_path(second.log_path()));

    first.record(failed("10.1000/first"));
    second.record(failed("10.1000/second"));
    first.finish();
    second.finish();
    // The one record between the marks of the run's start and end.
    const auto doi_lines = [](const QString& path) {
        // Exactly three lines are expected: start mark, record, end mark. With any other number
        // the lambda returns a null value, which fails the comparison without indexing past the
        // end.
        QList<QByteArray> lines = test::read_all(path).split('\n');
        lines.removeAll(QByteArray());
        return lines.size() == 3 ? Json::parse(lines[1].toStdString())["doi"] : Json();
    };
    EXPECT_EQ(doi_lines(first.provenance_path()), "10.1000/first");
    EXPECT_EQ(doi_lines(second.provenance_path()), "10.1000/second");
    EXPECT_TRUE(test::read_all(first.log_path()).contains("DOI: 10.1000/first"));
    EXPECT_FALSE(test::read_all(first.log_path()).contains("DOI: 10.1000/second"));
}
