/*
 * Runs the import, resolve, download and export commands as processes on a small RIS library and
 * checks their exit status, records and messages. Each test starts with fresh fake services, a
 * settings file and the library written to disk. The longest test is a chain whose order matters:
 * download reads the library and names its provenance file on standard error, export joins that
 * file with the same library, and the importer then reads the exported file back inside the test.
 * Status 1 stands for an input that could not be read, 2 for an argument that is not accepted.
 */
#include "importers/reference_import.h"
#include "support/cli_process.h"
#include "support/fake_world.h"
#include "support/files.h"
#include "support/small_library.h"
#include "support/temp_settings.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace vellumark;
using vellumark::test::CliRun;
using vellumark::test::FakeWorld;
using vellumark::test::run_cli;
using vellumark::test::TempWorkspace;
using vellumark::test::write_file;

namespace {

// Skipping empty parts drops the piece after the final newline, so the size of the list is the
// number of records printed.
QStringList out_lines(const CliRun& run) {
    return run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Two papers the small library holds, the first again in capitals, and one without a DOI.
const char* const LIBRARY =
    "TY  - JOUR\nTI  - First\nDO  - 10.5555/ok1\nER  - \n\n"
    "TY  - JOUR\nTI  - Second\nUR  - https://doi.org/10.5555/ok2\nER  - \n\n"
    "TY  - JOUR\nTI  - First again\nDO  - 10.5555/OK1\nER  - \n\n"
    "TY  - JOUR\nAU  - Nobody, N.\nER  - \n";

class CliImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::add_small_library(world);
        // The empty plug-in list keeps downloads to the built-in sources.
        world.write_settings(ws.config(),
                             Json{{"email", "me@lab.org"}, {"enabled_plugins", Json::array()}});
        write_file(library(), LIBRARY);
    }
    // Gives the path only; the file is there once SetUp has written it.
    QString library() const { return ws.path(QStringLiteral("library.ris")); }

    TempWorkspace ws;
    FakeWorld world;
};

} // namespace

TEST_F(CliImportTest, ImportPrintsOneRecordPerEntry) {
    // No settings are passed, as import only reads the file it is given.
    const CliRun run = run_cli({QStringLiteral("import"), library()});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    // Whole lines are compared, which fixes the order of the keys as well as their values. The
    // second DOI is taken from the UR address, and the third keeps its capitals: import neither
    // merges duplicates nor changes case. The last entry has only an author, so its fields are
    // empty, yet it is still printed and is the one counted on standard error.
    EXPECT_EQ(
        out_lines(run),
        (QStringList{
            R"({"line":"10.5555/ok1","doi":"10.5555/ok1","title":"First","pmid":"","pmcid":"","arxiv":"","format":"ris"})",
            R"({"line":"10.5555/ok2","doi":"10.5555/ok2","title":"Second","pmid":"","pmcid":"","arxiv":"","format":"ris"})",
            R"({"line":"10.5555/OK1","doi":"10.5555/OK1","title":"First again","pmid":"","pmcid":"","arxiv":"","format":"ris"})",
            R"({"line":"","doi":"","title":"","pmid":"","pmcid":"","arxiv":"","format":"ris"})"}));
    EXPECT_TRUE(run.err.contains(QStringLiteral("1 entries carry no DOI, title or identifier")))
        << run.err.toStdString();
}

TEST_F(CliImportTest, AnUnreadableFileEndsWithItsNameAndStatusOne) {
    const QString missing = ws.path(QStringLiteral("nowhere.bib"));
    const CliRun run = run_cli({QStringLiteral("import"), missing});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.contains(missing)) << run.err.toStdString();
}

TEST_F(CliImportTest, ResolveTakesItsLinesFromAFile) {
    const QString list = ws.path(QStringLiteral("ids.txt"));
    // A plain list with one identifier per line, where the other tests pass a RIS file to --from.
    write_file(list, "arXiv:2301.01234\nhttps://doi.org/10.1000/X\n");
    const CliRun run = run_cli({QStringLiteral("resolve"), QStringLiteral("--config"), ws.config(),
                                QStringLiteral("--from"), list});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    // Both lines yield a DOI and the run succeeds, so resolved being false beside an empty error
    // is no failure. The arXiv number 2301.01234 is put behind the prefix 10.48550/arXiv. to form
    // its DOI.
    EXPECT_EQ(
        out_lines(run),
        (QStringList{
            R"({"doi":"10.48550/arXiv.2301.01234","original":"arXiv:2301.01234","resolved":false,"error":""})",
            // The importer has read the address as the DOI it names.
            R"({"doi":"10.1000/X","original":"10.1000/X","resolved":false,"error":""})"}));
}

// A run from the library, then its export: the records come back with their PDFs linked.
TEST_F(CliImportTest, DownloadFromAFileThenExportLinksThePdfsIntoTheLibrary) {
    const CliRun download =
        run_cli({QStringLiteral("download"), QStringLiteral("--config"), ws.config(),
                 QStringLiteral("--out"), ws.out_dir(), QStringLiteral("--from"), library()});
    ASSERT_EQ(download.code, 0) << download.err.toStdString();
    // Of the four entries, the one without a DOI gives nothing to download and 10.5555/OK1 repeats
    // 10.5555/ok1 in capitals, which leaves two records.
    EXPECT_EQ(out_lines(download).size(), 2) << download.out.toStdString();
    EXPECT_TRUE(download.err.contains(QStringLiteral("Duplicates dropped: 1")))
        << download.err.toStdString();
    // The path is read up to the first white space, so the workspace's path must not contain any.
    // It is what export needs for --results.
    const QRegularExpressionMatch provenance =
        QRegularExpression(QStringLiteral("Provenance: (\\S+)")).match(download.err);
    ASSERT_TRUE(provenance.hasMatch()) << download.err.toStdString();

    // Each format writes a file of its own, linked.ris and linked.bibtex, and is judged by what
    // the importer reads back, not by its text.
    for (const char* format : {"ris", "bibtex"}) {
        const QString out = ws.path(QStringLiteral("linked.") + QString::fromLatin1(format));
        const CliRun exported =
            run_cli({QStringLiteral("export"), QStringLiteral("--results"), provenance.captured(1),
                     QStringLiteral("--format"), QString::fromLatin1(format),
                     QStringLiteral("--from"), library(), QStringLiteral("-o"), out});
        ASSERT_EQ(exported.code, 0) << exported.err.toStdString();
        const ReferenceImport back = import_reference_file(out);
        ASSERT_TRUE(back.ok()) << back.error.toStdString();
        // All four entries return, including the two that download left out, because export takes
        // its entries from the library and only adds links from the results. The size is asserted
        // since the entries are indexed below.
        ASSERT_EQ(back.entries.size(), 4) << format;
        const QString first = ws.out_dir() + QStringLiteral("/10.5555_ok1.pdf");
        const QString second = ws.out_dir() + QStringLiteral("/10.5555_ok2.pdf");
        EXPECT_EQ(back.entries[0].files, QStringList{first}) << format;
        EXPECT_EQ(back.entries[1].files, QStringList{second}) << format;
        // The duplicate record is the same paper: it links the same file.
        EXPECT_EQ(back.entries[2].files, QStringList{first}) << format;
        // Without a DOI there is no result this entry could be matched to.
        EXPECT_TRUE(back.entries[3].files.isEmpty()) << format;
        EXPECT_TRUE(QFileInfo::exists(first));
    }
}

TEST_F(CliImportTest, ExportRefusesAnUnknownFormat) {
    // The results file named here does not exist; the complaint must be about the format all the
    // same.
    const CliRun run =
        run_cli({QStringLiteral("export"), QStringLiteral("--results"),
                 ws.path(QStringLiteral("p.jsonl")), QStringLiteral("--format"),
                 QStringLiteral("csv"), QStringLiteral("-o"), ws.path(QStringLiteral("out"))});
    EXPECT_EQ(run.code, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("--format takes ris or bibtex")));
}
