// vellumark-cli download against a shelf of real PDFs: standard output and the provenance file
// beside the run log carry the same records (the result, where its PDF came from, its size,
// hash and verification, the time), --skip-existing keeps valid files, and standard error ends
// with the summary.
#include "support/cli_process.h"
#include "support/files.h"
#include "support/paper_shelf.h"
#include "support/temp_settings.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <vector>

using namespace vellumark;

namespace {

class CliProvenanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::add_paper_shelf(world);
        world.write_settings(ws.config(),
                             Json{{"email", "me@lab.org"}, {"enabled_plugins", Json::array()}});
    }

    // Runs download with the fixture's settings, the extra options last and the DOIs on standard
    // input. One thread matters because the tests pair records with input lines by position.
    test::CliRun download(const QStringList& extra, const QByteArray& lines) const {
        return test::run_cli(QStringList{QStringLiteral("download"), QStringLiteral("--config"),
                                         ws.config(), QStringLiteral("--out"), ws.out_dir(),
                                         QStringLiteral("--threads"), QStringLiteral("1")} +
                                 extra,
                             {.stdin_bytes = lines});
    }

    // The records of the text, without the marks of the run's start and end.
    static std::vector<Json> records(const QByteArray& text) {
        // Splitting at the newline leaves an empty piece after the last line, which is not valid
        // JSON and must be skipped before parsing. A line without "doi" is taken for a mark and
        // dropped.
        std::vector<Json> out;
        for (const QByteArray& line : text.split('\n'))
            if (!line.isEmpty())
                if (Json value = Json::parse(line.toStdString()); value.contains("doi"))
                    out.push_back(value);
        return out;
    }

    QString provenance_file() const {
        const QStringList files =
            QDir(ws.out_dir() + QStringLiteral("/logs")).entryList({QStringLiteral("*.jsonl")});
        // ASSERT cannot be used in a function that returns a value, so the count is checked
        // without stopping, and an empty list gives an empty path instead of an index out of
        // range.
        EXPECT_EQ(files.size(), 1);
        return files.isEmpty() ? QString() : ws.out_dir() + QStringLiteral("/logs/") + files[0];
    }

    QString saved(const char* name) const { return QDir(ws.out_dir()).filePath(name); }

    test::TempWorkspace ws;
    test::FakeWorld world;
};

TEST_F(CliProvenanceTest, EveryResultHasOneRecordOnStandardOutputAndInTheProvenanceFile) {
    // Three DOIs of the shelf, in the shelf's order, then one that has no copy. The loop below
    // relies on this order, and the last line must stay fourth for out[3].
    const test::CliRun run =
        download({}, "10.5555/named\n10.5555/titled\n10.5555/other\n10.5555/missing\n");
    EXPECT_EQ(run.code, 1) << run.err.toStdString();
    std::vector<Json> out = records(run.out.toUtf8());
    // Whole records are compared, in order. This includes the time, so both places must hold the
    // same stamp, not two taken separately.
    EXPECT_EQ(records(test::read_all(provenance_file())), out);
    ASSERT_EQ(out.size(), 4u) << run.out.toStdString();

    const std::vector<test::ShelfPaper> shelf = test::paper_shelf();
    for (size_t i = 0; i < shelf.size(); ++i) {
        Json record = out[i];
        const QString path = saved(test::shelf_file(shelf[i].doi).c_str());
        EXPECT_EQ(record["doi"], shelf[i].doi);
        EXPECT_EQ(record["path"], to_std(path));
        EXPECT_EQ(record["verification"], shelf[i].verdict) << shelf[i].doi;
        // The address expected is that of the PDF file itself on the fake file service.
        EXPECT_EQ(record["url"], to_std(world.url("files", test::shelf_file(shelf[i].doi))));
        EXPECT_EQ(record["size"], QFileInfo(path).size());
        // The hash is computed from the file on disk, so the record must describe the bytes that
        // were saved.
        EXPECT_EQ(record["sha256"], to_std(test::sha256_of(path)))
            << "the hash is the saved file's";
        EXPECT_TRUE(record["time"].is_string());
    }
    Json missing = out[3];
    EXPECT_EQ(missing["success"], false);
    // Asked with contains because [] on a non-const Json would add the key as null. For the two
    // null checks below, an absent key and a null one therefore count the same.
    EXPECT_FALSE(missing.contains("verification"));
    EXPECT_TRUE(missing["url"].is_null());
    EXPECT_TRUE(missing["sha256"].is_null());

    // One string covers three lines, so they must follow each other directly, and the counts add
    // up to the four DOIs: 3 succeeded and 1 failed.
    EXPECT_TRUE(run.err.contains(QStringLiteral("Summary: 3 succeeded, 1 failed\n"
                                                "  ✓ 3 × Unpaywall\n"
                                                "  ✗ 1 × no open-access copy known\n")))
        << run.err.toStdString();
}

TEST_F(CliProvenanceTest, SkipExistingKeepsAValidFileAndReplacesACorruptOne) {
    // This PDF carries the right DOI but other content than the shelf's copy, so finding the same
    // bytes after the run proves that it was not replaced.
    const QByteArray kept = test::real_pdf({{{"doi:10.5555/named", "an older copy"}}});
    test::write_file(saved("10.5555_named.pdf"), kept);
    // The header is right but the file is just 9 + 100 = 109 bytes long, so a check of the first
    // bytes alone would wrongly keep it.
    test::write_file(saved("10.5555_titled.pdf"), QByteArray("%PDF-1.4\n") + QByteArray(100, 'x'));

    const test::CliRun run =
        download({QStringLiteral("--skip-existing")}, "10.5555/named\n10.5555/titled\n");
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    std::vector<Json> out = records(run.out.toUtf8());
    ASSERT_EQ(out.size(), 2u) << run.out.toStdString();

    EXPECT_EQ(out[0]["source"], "Existing file");
    // The kept file appears as an attempt of its own, the single one of this record, with the bare
    // file name as detail.
    EXPECT_EQ(out[0]["attempts"], Json::parse(R"([{"source":"Existing file","status":"OK",)"
                                              R"("detail":"10.5555_named.pdf"}])"));
    EXPECT_TRUE(out[0]["url"].is_null()) << "where it once came from is not known";
    EXPECT_EQ(out[0]["sha256"], to_std(test::sha256_of(saved("10.5555_named.pdf"))));
    // A kept file is still checked: the DOI in its text gives the verdict, though nothing was
    // downloaded.
    EXPECT_EQ(out[0]["verification"], "verified");
    EXPECT_EQ(test::read_all(saved("10.5555_named.pdf")), kept);
    // Skipping happens before the lookup, so Unpaywall is not asked about this DOI.
    EXPECT_TRUE(world.requests("unpaywall", "v2/10.5555/named").empty());

    EXPECT_EQ(out[1]["source"], "Unpaywall") << "too short to be a PDF: downloaded again";
    EXPECT_EQ(test::read_all(saved("10.5555_titled.pdf")), test::shelf_pdf(test::paper_shelf()[1]));
    EXPECT_TRUE(run.err.contains(QStringLiteral("  ✓ 1 × Existing file\n")));
}

TEST_F(CliProvenanceTest, TheSettingSkipsAsTheOptionDoes) {
    world.write_settings(
        ws.config(),
        Json{{"email", "me@lab.org"}, {"enabled_plugins", Json::array()}, {"skip_existing", true}});
    // The file has the same bytes a download would give, so content could not tell the two cases
    // apart; the source in the record does. No option is passed, so the skip must come from the
    // settings.
    test::write_file(saved("10.5555_named.pdf"), test::shelf_pdf(test::paper_shelf()[0]));
    std::vector<Json> out = records(download({}, "10.5555/named\n").out.toUtf8());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]["source"], "Existing file");
}

TEST_F(CliProvenanceTest, FetchPrintsTheSameRecord) {
    // The DOI is an argument here, not a line of standard input, and the record must carry the
    // same verdict, hash and address as one from download.
    const test::CliRun run =
        test::run_cli({QStringLiteral("fetch"), QStringLiteral("--config"), ws.config(),
                       QStringLiteral("--out"), ws.out_dir(), QStringLiteral("10.5555/titled")});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    std::vector<Json> out = records(run.out.toUtf8());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]["verification"], "title match");
    EXPECT_EQ(out[0]["sha256"], to_std(test::sha256_of(saved("10.5555_titled.pdf"))));
    EXPECT_EQ(out[0]["url"], to_std(world.url("files", "10.5555_titled.pdf")));
    EXPECT_TRUE(out[0].contains("time"));
}

} // namespace
