#include "engine/exports.h"
#include "engine/run_log.h"
#include "support/files.h"
#include "support/temp_settings.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

using namespace vellumark;
using vellumark::test::read_all;
using vellumark::test::TempWorkspace;
using vellumark::test::write_file;

namespace {

DownloadResult ok_result() {
    DownloadResult r;
    r.doi = "10.1000/182";
    r.title = "Café, a study";
    r.success = true;
    r.source = "Semantic Scholar";
    r.path = "/out/10.1000_182.pdf";
    r.attempts = {{"Unpaywall", "FAIL", "no PDF"},
                  {"Semantic Scholar", "OK", "10.1000_182.pdf"},
                  {"never", "FAIL", "after the first OK"}};
    return r;
}

DownloadResult failed_result() {
    DownloadResult r;
    r.doi = "10.1000/bad";
    r.error = "All sources exhausted";
    r.attempts = {{"", "", ""}, {"DOAJ", "ERROR", "timeout"}};
    return r;
}

DownloadResult unresolved_result() {
    DownloadResult r;
    r.doi = "a title, \"quoted\"";
    r.error = "Title not found in CrossRef: a title, \"quoted\"";
    return r;
}

const QByteArray RULE70(70, '=');

} // namespace

TEST(RunLogFormat, HeadersAndNamesCarryTheStartTime) {
    const QDateTime start(QDate(2024, 3, 7), QTime(9, 5, 2));
    const QString stamp = log_time_stamp(start);
    EXPECT_EQ(stamp, "20240307_090502");
    EXPECT_EQ(run_log_name(RunKind::Download, stamp), "download_20240307_090502.log");
    EXPECT_EQ(run_log_name(RunKind::Retry, stamp), "retry_20240307_090502.log");
    EXPECT_EQ(run_log_header(RunKind::Download, stamp),
              "Vellumark Log - 20240307_090502\n" + QByteArray(60, '-') + "\n");
    EXPECT_EQ(run_log_header(RunKind::Retry, stamp),
              "Vellumark Retry Log - 20240307_090502\n" + QByteArray(60, '-') + "\n");
}

TEST(RunLogFormat, BlocksByteForByte) {
    EXPECT_EQ(run_log_block(ok_result()),
              "\n" + RULE70 +
                  "\n"
                  "[OK] DOI: 10.1000/182\n"
                  "Title: Caf\xc3\xa9, a study\n"
                  "Result: 10.1000_182.pdf\n"
                  "\n"
                  "Attempted sources:\n"
                  "  \xe2\x80\xa2 Unpaywall: FAIL - no PDF\n"
                  "  \xe2\x80\xa2 Semantic Scholar: OK - 10.1000_182.pdf\n" +
                  RULE70 + "\n");
    EXPECT_EQ(run_log_block(failed_result()), "\n" + RULE70 +
                                                  "\n"
                                                  "[FAIL] DOI: 10.1000/bad\n"
                                                  "Result: All sources exhausted\n"
                                                  "\n"
                                                  "Attempted sources:\n"
                                                  "  \xe2\x80\xa2 Unknown: UNKNOWN\n"
                                                  "  \xe2\x80\xa2 DOAJ: ERROR - timeout\n" +
                                                  RULE70 + "\n");
    EXPECT_EQ(run_log_block(unresolved_result()),
              "\n" + RULE70 +
                  "\n"
                  "[FAIL] DOI: a title, \"quoted\"\n"
                  "Result: Title not found in CrossRef: a title, \"quoted\"\n" +
                  RULE70 + "\n");
}

TEST(RunLogFile, CreatedWithHeaderThenAppendedPerResult) {
    TempWorkspace ws;
    const QString out = ws.path("deep/out");
    const QDateTime start(QDate(2025, 12, 31), QTime(23, 59, 59));
    const QString stale = QDir(out).filePath("logs/download_20251231_235959.log");
    write_file(stale, "an older run of the same second\n");

    const CreatedRunLog log = create_run_log(out, RunKind::Download, start);
    ASSERT_TRUE(log.error.isEmpty()) << log.error.toStdString();
    EXPECT_EQ(log.path, stale);
    EXPECT_EQ(read_all(log.path), run_log_header(RunKind::Download, "20251231_235959"));

    ASSERT_TRUE(append_run_log(log.path, ok_result()));
    ASSERT_TRUE(append_run_log(log.path, failed_result()));
    EXPECT_EQ(read_all(log.path), run_log_header(RunKind::Download, "20251231_235959") +
                                      run_log_block(ok_result()) + run_log_block(failed_result()));

    const CreatedRunLog retry = create_run_log(out, RunKind::Retry, start);
    EXPECT_EQ(QFileInfo(retry.path).fileName(), "retry_20251231_235959.log");
    EXPECT_EQ(read_all(retry.path), run_log_header(RunKind::Retry, "20251231_235959"));
}

TEST(RunLogFile, FailuresAreReportedNotThrown) {
    TempWorkspace ws;
    const QString blocker = ws.path("file");
    write_file(blocker, {});
    const CreatedRunLog log =
        create_run_log(blocker, RunKind::Download, QDateTime::currentDateTime());
    EXPECT_TRUE(log.path.isEmpty());
    EXPECT_FALSE(log.error.isEmpty());
    EXPECT_FALSE(append_run_log(ws.path("file/inside.log"), ok_result()));
}

TEST(CsvExport, FiveFieldsQuotedOnlyWhenNeededWithCrLf) {
    DownloadResult comma_path = ok_result();
    comma_path.path = "/out/a,b/10.1000_182.pdf";
    comma_path.doi = "10.1000/\xe2\x82\xac";
    DownloadResult line_break = failed_result();
    line_break.error = "two\nlines";
    EXPECT_EQ(csv_export({ok_result(), comma_path, unresolved_result(), line_break}),
              "doi,success,source,path,error\r\n"
              "10.1000/182,True,Semantic Scholar,/out/10.1000_182.pdf,\r\n"
              "10.1000/\xe2\x82\xac,True,Semantic Scholar,\"/out/a,b/10.1000_182.pdf\",\r\n"
              "\"a title, \"\"quoted\"\"\",False,,,"
              "\"Title not found in CrossRef: a title, \"\"quoted\"\"\"\r\n"
              "10.1000/bad,False,,,\"two\nlines\"\r\n");
    EXPECT_EQ(csv_export({}), "doi,success,source,path,error\r\n");
}

TEST(FailedDoiList, OnlyFailuresOnePerLine) {
    EXPECT_EQ(failed_doi_list({ok_result(), failed_result(), unresolved_result()}),
              "10.1000/bad\na title, \"quoted\"\n");
    EXPECT_EQ(failed_doi_list({ok_result()}), "");
}

TEST(ExportFiles, WrittenWholeAndReplaced) {
    TempWorkspace ws;
    const QString csv = ws.path("results.csv");
    const QString list = ws.path("failed.txt");
    ASSERT_EQ(write_whole_file(csv, "old content that is longer than the new one"), "");
    EXPECT_EQ(write_csv_export(csv, {failed_result()}), "");
    EXPECT_EQ(read_all(csv), csv_export({failed_result()}));
    EXPECT_FALSE(read_all(csv).startsWith("\xef\xbb\xbf"));
    EXPECT_EQ(write_failed_doi_list(list, {failed_result()}), "");
    EXPECT_EQ(read_all(list), "10.1000/bad\n");
    EXPECT_NE(write_csv_export(ws.path("missing/dir/x.csv"), {}), "");
}
