/*
 * Checks the export of download results to RIS and BibTeX, mostly by importing the written text
 * again and comparing DOIs, titles and linked files. Results are built by hand, so no download
 * takes place. An export either makes records from the results alone or receives imported entries
 * as well, in which case the results are matched to those entries and the entries' other fields
 * are kept. Searches in the written bytes cover what the round trip would not show, such as the
 * exact form of a file link or a note.
 */
#include "importers/reference_export.h"
#include "importers/reference_import.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

using namespace vellumark;

namespace {

// Builds a successful result. The original is the input line that led to the download and can be a
// title: the second record of LIBRARY is passed with "Second paper" as its original although its
// doi is filled.
DownloadResult saved(const QString& doi, const QString& title, const QString& path,
                     const QString& original) {
    DownloadResult r;
    r.doi = doi;
    r.title = title;
    r.success = true;
    r.source = QStringLiteral("Unpaywall");
    r.path = path;
    r.original = original;
    r.verification = QStringLiteral("verified");
    return r;
}

// Builds a result without a file; path stays empty and success keeps its default. The doi argument
// may hold text that is no DOI, as with "An unfound title", which is how a line without a DOI
// reaches the export.
DownloadResult failed(const QString& doi, const QString& original) {
    DownloadResult r;
    r.doi = doi;
    r.error = QStringLiteral("all sources failed");
    r.original = original;
    return r;
}

// Decodes the bytes as UTF-8, so the export has to write UTF-8 for titles and paths to compare
// equal. Nothing is saved to disk; the made-up file name only accompanies the text. Any format
// other than Ris is given a .bib name, so a further format needs its own branch here.
ReferenceImport read_back(const QByteArray& written, ExportFormat format) {
    return import_reference_text(QString::fromUtf8(written), format == ExportFormat::Ris
                                                                 ? QStringLiteral("out.ris")
                                                                 : QStringLiteral("out.bib"));
}

// The formats that the round-trip loops run through, so that both are held to the same
// expectations.
const ExportFormat BOTH[] = {ExportFormat::Ris, ExportFormat::Bibtex};

// A Zotero-like file: one record with a five-digit DOI prefix (which bibutils' own reading
// misses), one found by its title, one not downloaded.
const char* const LIBRARY = "TY  - JOUR\nTI  - First paper\nAU  - Smith, Jane\nPY  - 2020\n"
                            "DO  - 10.23919/x.2020.1\nUR  - https://doi.org/10.1109/wrong.1\n"
                            "KW  - kept keyword\nN1  - A note of the user\nER  - \n\n"
                            "TY  - JOUR\nTI  - Second paper\nAU  - Doe, John\nER  - \n\n"
                            "TY  - BOOK\nTI  - Third paper\nDO  - 10.1000/third\nER  - \n";

} // namespace

// No imported entries are passed here, so the records have to be made from the results alone. A
// failed download still gives a record, which is why three results must read back as three
// entries.
TEST(ReferenceExport, ResultsReadBackWithTheirDoisTitlesAndFiles) {
    // One result with a file, one that has a DOI but no file, and one whose doi field holds only a
    // title. The path contains a space, so that the two ways of writing a file link can be told
    // apart below.
    const QList<DownloadResult> results{
        saved("10.1000/A.1", "Saved paper", "/home/u/My Papers/10.1000_A.1.pdf", "10.1000/A.1"),
        failed("10.1000/b.2", "10.1000/b.2"),
        failed("An unfound title", {}),
    };
    for (const ExportFormat format : BOTH) {
        const QByteArray written = reference_export(results, format);
        const ReferenceImport back = read_back(written, format);
        ASSERT_TRUE(back.ok()) << back.error.toStdString();
        // Must stop the test on a wrong count, because the checks below index the entries
        // directly.
        ASSERT_EQ(back.entries.size(), 3) << written.toStdString();
        EXPECT_EQ(back.entries[0].doi, QStringLiteral("10.1000/A.1"));
        EXPECT_EQ(back.entries[0].title, QStringLiteral("Saved paper"));
        EXPECT_EQ(back.entries[0].files, QStringList{"/home/u/My Papers/10.1000_A.1.pdf"});
        EXPECT_EQ(back.entries[1].doi, QStringLiteral("10.1000/b.2"));
        EXPECT_TRUE(back.entries[1].files.isEmpty());
        // A line that found no DOI is no DOI in the record.
        EXPECT_EQ(back.entries[2].doi, QString());
    }
    // The round trip would also pass if writer and reader agreed on some private form, so the
    // exact text is checked too. RIS carries a file URL with the space as %20, whereas BibTeX
    // carries the plain path between colons, followed by the file type.
    const QByteArray ris = reference_export(results, ExportFormat::Ris);
    EXPECT_TRUE(ris.contains("L1  - file:///home/u/My%20Papers/10.1000_A.1.pdf\n"))
        << ris.toStdString();
    EXPECT_TRUE(ris.contains("Vellumark: PDF from Unpaywall, verification: verified"));
    const QByteArray bib = reference_export(results, ExportFormat::Bibtex);
    EXPECT_TRUE(bib.contains("file=\":/home/u/My Papers/10.1000_A.1.pdf:PDF\""))
        << bib.toStdString();
    EXPECT_TRUE(bib.contains("Vellumark: no PDF, all sources failed"));
}

// Results are joined to imported records by DOI without regard to letter case, or by the title
// line when the record has no DOI. The record's own spelling wins: the result says
// 10.23919/X.2020.1, yet 10.23919/x.2020.1 is read back.
TEST(ReferenceExport, OriginalsAreWrittenBackWholeWithTheirFiles) {
    const ReferenceImport library =
        import_reference_text(QString::fromUtf8(LIBRARY), QStringLiteral("library.ris"));
    // Settles what the import yields before the export is tested, since the results below refer to
    // these lines. The first record must give its DO value and not the different DOI in its UR
    // line, and the second has only a title to offer.
    ASSERT_EQ(library.lines(), (QStringList{"10.23919/x.2020.1", "Second paper", "10.1000/third"}));
    const QList<DownloadResult> results{
        // The DOI in another letter case still finds its record.
        saved("10.23919/X.2020.1", "First paper", "/papers/first.pdf", "10.23919/X.2020.1"),
        saved("10.1000/second", "Second paper", "/papers/second.pdf", "Second paper"),
        failed("10.1000/third", "10.1000/third"),
    };
    for (const ExportFormat format : BOTH) {
        const QByteArray written = reference_export(results, format, library.entries);
        const ReferenceImport back = read_back(written, format);
        ASSERT_TRUE(back.ok()) << back.error.toStdString();
        ASSERT_EQ(back.entries.size(), 3) << written.toStdString();
        EXPECT_EQ(back.entries[0].doi, QStringLiteral("10.23919/x.2020.1"));
        EXPECT_EQ(back.entries[0].files, QStringList{"/papers/first.pdf"});
        // The record found by its title gets the DOI the title gave.
        EXPECT_EQ(back.entries[1].doi, QStringLiteral("10.1000/second"));
        EXPECT_EQ(back.entries[1].title, QStringLiteral("Second paper"));
        EXPECT_EQ(back.entries[1].files, QStringList{"/papers/second.pdf"});
        // A failed download leaves the record in the export with its DOI and adds no file to it.
        EXPECT_EQ(back.entries[2].doi, QStringLiteral("10.1000/third"));
        EXPECT_TRUE(back.entries[2].files.isEmpty());
        // The record's own fields stay: author, keyword, the user's note before ours.
        EXPECT_TRUE(written.contains("Smith")) << written.toStdString();
        EXPECT_TRUE(written.contains("kept keyword"));
        EXPECT_TRUE(written.contains("A note of the user; Vellumark: PDF from Unpaywall"));
        EXPECT_FALSE(written.contains("10.1109/wrong.1\"")) << "bibutils' wrong DOI written";
    }
}

// A table's or a CSL-JSON file's record, written back, keeps what its columns or members held.
TEST(ReferenceExport, TableAndCslJsonRecordsAreWrittenBackWithTheirOtherFields) {
    // Both texts describe the same paper with the same core values, so one result and one list of
    // expected RIS lines serve for the two of them.
    const struct {
        const char* name;
        const char* text;
    } files[] = {
        {"scopus.csv",
         "Authors,Title,Year,Source title,Volume,Issue,Page start,Page end,DOI,Publisher,"
         "Abstract,Source\r\n"
         "\"Smith, Jane; Doe, John\",Tidal flats,2021,Journal of Coasts,12,3,101,115,"
         "10.1000/tide,Shore Press,Mud and water.,Scopus\r\n"},
        {"zotero.json",
         R"([{"id":"k1","type":"article-journal","title":"Tidal flats","DOI":"10.1000/tide",)"
         R"("author":[{"family":"Smith","given":"Jane"},{"family":"Doe","given":"John"}],)"
         R"("editor":[{"family":"Roe","given":"Rita"}],"issued":{"date-parts":[[2021]]},)"
         R"("container-title":"Journal of Coasts","volume":"12","issue":"3","page":"101",)"
         R"("publisher":"Shore Press","abstract":"Mud and water.","ISSN":"1234-5678",)"
         R"("keyword":"mud, tides","note":"Read twice","language":"en"}])"},
    };
    const QList<DownloadResult> results{
        saved("10.1000/tide", "Tidal flats", "/papers/tide.pdf", "10.1000/tide")};
    for (const auto& file : files) {
        const ReferenceImport imported =
            import_reference_text(QString::fromUtf8(file.text), QLatin1String(file.name));
        ASSERT_EQ(imported.entries.size(), 1) << file.name;
        const QByteArray ris = reference_export(results, ExportFormat::Ris, imported.entries);
        // Most items end in a line break, which pins the whole value and not just its start. PY
        // has none, so a longer date may follow the year. The journal is searched without a tag,
        // leaving open which tag carries it. SP must be 101 whether it came from a "Page start"
        // column or from the "page" member.
        for (const char* line :
             {"AU  - Smith, Jane\n", "AU  - Doe, John\n", "PY  - 2021", "VL  - 12\n", "IS  - 3\n",
              "SP  - 101\n", "PB  - Shore Press\n", "AB  - Mud and water.\n", "Journal of Coasts\n",
              "L1  - file:///papers/tide.pdf\n"})
            EXPECT_TRUE(ris.contains(line)) << file.name << ": " << line << "\n"
                                            << ris.toStdString();
        EXPECT_FALSE(ris.contains("Scopus")) << "the database's name is no field of the paper";
        const ReferenceImport back = read_back(ris, ExportFormat::Ris);
        ASSERT_EQ(back.entries.size(), 1) << ris.toStdString();
        EXPECT_EQ(back.entries[0].doi, QStringLiteral("10.1000/tide"));
        EXPECT_EQ(back.entries[0].files, QStringList{"/papers/tide.pdf"});
    }
    // These fields stand only in the JSON text, so they are checked apart from the loop. The
    // single keyword string "mud, tides" has to become two KW lines, and the editor has to come
    // out as ED and not among the authors.
    const QByteArray csl_ris = reference_export(
        results, ExportFormat::Ris,
        import_reference_text(QString::fromUtf8(files[1].text), QStringLiteral("zotero.json"))
            .entries);
    for (const char* line : {"SN  - 1234-5678\n", "KW  - mud\n", "KW  - tides\n",
                             "Read twice; Vellumark:", "ED  - Roe, Rita\n"})
        EXPECT_TRUE(csl_ris.contains(line)) << line << "\n" << csl_ris.toStdString();
}

// The second export receives entries that already carry the file link and the note from the first.
// Neither may be added twice: the path must occur once in files, and "Vellumark:" once in the
// whole text.
TEST(ReferenceExport, ExportingAnExportAgainLinksEachFileOnce) {
    const QList<DownloadResult> results{
        saved("10.1000/a", "A paper", "/papers/a.pdf", "10.1000/a")};
    for (const ExportFormat format : BOTH) {
        const ReferenceImport first = read_back(reference_export(results, format), format);
        const QByteArray again = reference_export(results, format, first.entries);
        const ReferenceImport back = read_back(again, format);
        ASSERT_EQ(back.entries.size(), 1) << again.toStdString();
        EXPECT_EQ(back.entries[0].files, QStringList{"/papers/a.pdf"}) << again.toStdString();
        EXPECT_EQ(again.count("Vellumark:"), 1) << again.toStdString();
    }
}

// "RIS" in capitals and "bibtex" in small letters are both accepted. An unknown name gives an
// empty optional and no fallback format.
TEST(ExportFormatNamed, TakesRisAndBibtexOnly) {
    EXPECT_EQ(export_format_named(QStringLiteral("RIS")), ExportFormat::Ris);
    EXPECT_EQ(export_format_named(QStringLiteral("bibtex")), ExportFormat::Bibtex);
    EXPECT_FALSE(export_format_named(QStringLiteral("csv")).has_value());
}
