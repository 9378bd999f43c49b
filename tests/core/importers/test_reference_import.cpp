/*
 * Checks that reference files of many formats are recognised, decoded and reduced to entries with
 * a DOI, title, PMID, PMCID and arXiv id. Sample files are held as constants, and fixtures() pairs
 * them with a file name, the expected format name and the expected entries. One test writes each
 * of them to a temporary workspace and imports it from there, so byte order marks and encodings
 * are covered along with the parsing. The remaining tests cover what is built on the entries: the
 * lines handed on, the report on entries that identify nothing, and the errors for unusable files.
 */
#include "importers/reference_import.h"
#include "support/files.h"
#include "support/temp_settings.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

#include <QStringEncoder>

using namespace vellumark;
using vellumark::test::TempWorkspace;

namespace {

// What a test expects of one entry: doi, title, pmid, pmcid, arxiv.
struct Expected {
    // The only member without a default. Values are given in order, so {"", "", "123"} expects
    // just a PMID. Members left out are still compared, as empty strings, so an identifier picked
    // up by mistake fails the test.
    const char* doi;
    const char* title = "";
    const char* pmid = "";
    const char* pmcid = "";
    const char* arxiv = "";
};

// Holds bytes and not text because some samples are UTF-16 and contain zero bytes.
struct Fixture {
    const char* name; // also the file name, whose extension is only a hint
    QByteArray bytes;
    // Expected format name, compared with both the import's format and the one stored in each
    // entry.
    const char* format;
    std::vector<Expected> entries;
};

// Turns a readable UTF-8 constant into the bytes of a UTF-16 file. The encoder does not write a
// byte order mark unless asked, and the mark tells a reader both the encoding and the byte order.
// What encode() returns does its work when converted to QByteArray, which happens in the return
// statement while the encoder still exists.
QByteArray utf16le_with_bom(const char* utf8) {
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return encoder.encode(QString::fromUtf8(utf8));
}

// Ovid: a counter line before each record, the DOI as an address written twice, and a cited
// reference list in M1 whose DOIs are other papers'.
const char* const OVID_RIS =
    "1.\n"
    "TY  - JOUR\n"
    "DO  - http://dx.doi.org/10.1002/cpp.2398\n"
    "DO  - http://dx.doi.org/10.1002/cpp.2398\n"
    "T1  - Self-criticism and depression\n"
    "M1  - Smith J. Other paper. doi:10.1000/cited.1; Doe. doi:10.1000/cited.2\n"
    "ER  - \n"
    "\n"
    "2.\n"
    "TY  - JOUR\n"
    "T1  - Only a link resolver knows? Yes: it does\n"
    "UR  - http://sfx.example.edu/sfx?sid=ovid&id=doi:10.1037/hea0000123&x=1\n"
    "ER  - \n";

// IEEE: CRLF, a stray CR and LF between records, a five-digit prefix, an empty DO tag.
const char* const IEEE_RIS = "TY  - CONF\r\nTI  - Five digits\r\nDO  - 10.23919/DATE.2019.8715\r\n"
                             "UR  - https://doi.org/10.1109/other.1\r\nER  - \r\n\n\r"
                             "TY  - CONF\r\nTI  - No DOI at all\r\nDO  - \r\nER  - \r\n";

// Collects BibTeX that strains a parser: macro names containing "-" and ":", entries with an empty
// key and an entry type outside the usual set. In the first title the inner braces must vanish and
// the TeX accents become letters, so {\"u}ber is expected as über. That entry has no DOI but still
// counts as an entry.
const char* const MACRO_BIB = R"(@String{jn-x:y = "Journal of Things"}
@String{pub = {Freds Publishing}}
@book{Bert:2001:SQL,
  title = {{SQL} is {\"u}ber gr{\'e}at},
  journal = jn-x:y,
  publisher = pub,
}
@article{,
  title = {An entry without a key},
  doi = {https://doi.org/10.1037/ppm0000281},
}
@web_page{,
  title = {A web page},
  doi = {10.3886/ICPSR35596.v1},
}
)";

// The eprint value is expected as an arXiv id, with eprinttype naming the archive. The expected
// format is biblatex although macros.bib, with the same extension, is expected as bibtex, so the
// content has to make the difference. The @STRING and @Comment blocks must not count as entries.
const char* const BIBLATEX_UTF16 = R"(% Encoding: UTF-16LE

@STRING{ACM-ad = {New York, NY, USA}}

@Article{Verwilghen2011,
  author       = {D. Verwilghen and G. van Galen},
  journaltitle = {Veterinary Record},
  title        = {Investigation of the best suture pattern},
  doi          = {10.1136/vr.d6221},
  eprint       = {1105.0001},
  eprinttype   = {arXiv},
}

@Comment{jabref-meta: databaseType:biblatex;}
)";

// The DOI is written twice on two lines, the second time with a closing stop, and must come out
// once and without it. The text sits inside style elements, which have to be seen through. The
// fixture expects no PMID, so the accession number must not be reported as one.
const char* const ENDNOTE_XML = R"(<?xml version="1.0" encoding="UTF-16"?>
<xml><records><record><ref-type name="Journal Article">17</ref-type>
<titles><title><style face="bold" font="default" size="100%">Patient satisfaction with telemedicine</style></title></titles>
<electronic-resource-num><style face="normal" font="default" size="100%">10.1089/tmj.2009.0030
10.1089/tmj.2009.0030.</style></electronic-resource-num>
<accession-num>19919189</accession-num>
</record></records></xml>
)";

// Records without a "%0" type line, separated by two blank lines.
const char* const REFER =
    "%T How trust leads to commitment\n%A Guo, Wenbo\n%D 2021\n"
    "%U https://aisel.aisnet.org/misq/vol45/iss3/13\n\n\n"
    "%0 Journal Article\n%T Second record\n%A Zhang, P.\n%R 10.25300/MISQ/2021/1\n";

// Web of Science plain text under a .ris name: its cited references hold other DOIs.
const char* const WOS_PLAIN =
    "FN Clarivate Analytics Web of Science\nVR 1.0\n"
    "PT J\nAU Parkes-Loach, PS\nTI Interactions stabilizing the\n"
    "   structure of the core\nCR ALLEN JP, 1986, P NATL ACAD SCI USA, V83, "
    "DOI 10.1073/pnas.83.22.8589\n   Other R, 1990, DOI 10.1000/cited\n"
    "DI 10.1021/bi049798f\nPM 15170338\nER\n\n"
    "PT J\nAU Loach, PA\nTI Without a DOI\nER\n\nEF\n";

// The byte order mark must not stick to the first column name. Each row ends in a tab, giving one
// cell more than the header has, and an empty DI or PM cell must stay empty without shifting its
// neighbours. The literal can run straight on after \xBF because P is no hex digit; in SCOPUS_CSV
// the A of Authors would be swallowed by the escape, hence the split there.
const char* const WOS_TAB =
    "\xEF\xBB\xBFPT\tAU\tTI\tSO\tDI\tPM\tUT\n"
    "J\tOwen-Smith, J\tKnowledge networks\tORG SCI\t10.1287/orsc.1030.0054\t\t"
    "WOS:1\t\n"
    "J\tPowell, WW\tNo DOI here\tORG SCI\t\t12345\tWOS:2\t\n";

// The DOI only in AID for the first record; the second has a PMC line.
const char* const MEDLINE = "PMID- 27236861\nTI  - Prognostic value of von Willebrand factor\n"
                            "      in glioblastoma.\nAID - 10.1002/cam4.747 [doi]\n\n"
                            "PMID- 27000001\nTI  - Second record.\nPMC - PMC4812345\n"
                            "LID - 10.33321/cdi.2020.44.90 [doi]\n";

// The reference list cites other PMIDs and DOIs that are not the record's.
const char* const PUBMED_XML = R"(<?xml version="1.0" ?>
<PubmedArticleSet><PubmedArticle><MedlineCitation Status="MEDLINE" Owner="NLM">
<PMID Version="1">33278872</PMID><Article PubModel="Print"><Journal><Title>Commun Dis Intell</Title></Journal>
<ArticleTitle>Physical distancing and notifiable diseases.</ArticleTitle></Article></MedlineCitation>
<PubmedData><ArticleIdList><ArticleId IdType="pubmed">33278872</ArticleId>
<ArticleId IdType="doi">10.33321/cdi.2020.44.90</ArticleId></ArticleIdList>
<ReferenceList><Reference><Citation>Cited paper.</Citation><ArticleIdList>
<ArticleId IdType="pubmed">11111111</ArticleId><ArticleId IdType="doi">10.1000/cited</ArticleId>
</ArticleIdList></Reference></ReferenceList></PubmedData></PubmedArticle></PubmedArticleSet>
)";

// One item per line, markup in a title, a PMID as a number, an item with no title at all.
const char* const CSL_LINES =
    R"({"id":"a","type":"article-journal","title":"The <i>E. coli</i> genome","DOI":"10.1093/ref:odnb/10183","PMID":12345})"
    "\n"
    R"({"id":"emptybook","type":"book","title":null})"
    "\n";

// A BOM, CRLF, a quoted comma and line break, a ragged row with an added column before PMID.
const char* const SCOPUS_CSV = "\xEF\xBB\xBF"
                               "Authors,Title,DOI,Funding,PubMed ID\r\n"
                               "\"Smith, J\",\"A title, with comma\",10.1002/jcc.20289,,\r\n"
                               "Doe,\"Multi\nline\",10.1038/s41598-022-04849-0,x,extra,35064163\r\n"
                               "Roe,No DOI,,,\r\n";

// The blank line gives no entry, the title loses its surrounding spaces, and the resolver address
// is reduced to its DOI with the letter case kept. Seven lines therefore make six entries. The
// test of lines() uses this text too, so a change here affects both.
const char* const PLAIN_LIST = "10.1000/182\nPMID: 123\n\n  Some paper title  \nPMC5442267\n"
                               "arXiv:2301.01234\nhttps://doi.org/10.1000/ABC\n";

// Extensions are chosen partly to mislead: savedrecs.ris holds Web of Science text and must be
// reported as wos. Entries are listed in file order. In cells.csv, which has no header row, each
// cell is an entry of its own, so two rows of two cells give four. An item with neither title nor
// identifier still appears, as {""} under items.json, because such entries are counted and
// reported, not dropped. Line breaks inside a title, as in scopus.csv, are expected as single
// spaces.
std::vector<Fixture> fixtures() {
    return {
        {"ovid.ris",
         OVID_RIS,
         "ris",
         {{"10.1002/cpp.2398", "Self-criticism and depression"},
          {"10.1037/hea0000123", "Only a link resolver knows? Yes: it does"}}},
        {"ieee.ris",
         IEEE_RIS,
         "ris",
         {{"10.23919/DATE.2019.8715", "Five digits"}, {"", "No DOI at all"}}},
        {"macros.bib",
         MACRO_BIB,
         "bibtex",
         {{"", "SQL is über gréat"},
          {"10.1037/ppm0000281", "An entry without a key"},
          {"10.3886/ICPSR35596.v1", "A web page"}}},
        {"tiny.bib",
         utf16le_with_bom(BIBLATEX_UTF16),
         "biblatex",
         {{"10.1136/vr.d6221", "Investigation of the best suture pattern", "", "", "1105.0001"}}},
        {"library.xml",
         utf16le_with_bom(ENDNOTE_XML),
         "endnote-xml",
         {{"10.1089/tmj.2009.0030", "Patient satisfaction with telemedicine"}}},
        {"export.enw",
         REFER,
         "enw",
         {{"", "How trust leads to commitment"}, {"10.25300/MISQ/2021/1", "Second record"}}},
        {"savedrecs.ris",
         WOS_PLAIN,
         "wos",
         {{"10.1021/bi049798f", "Interactions stabilizing the structure of the core", "15170338"},
          {"", "Without a DOI"}}},
        {"savedrecs.txt",
         WOS_TAB,
         "wos-tab",
         {{"10.1287/orsc.1030.0054", "Knowledge networks"}, {"", "No DOI here", "12345"}}},
        {"pubmed.nbib",
         MEDLINE,
         "medline",
         {{"10.1002/cam4.747", "Prognostic value of von Willebrand factor in glioblastoma.",
           "27236861"},
          {"10.33321/cdi.2020.44.90", "Second record.", "27000001", "PMC4812345"}}},
        {"pubmed.xml",
         PUBMED_XML,
         "pubmed-xml",
         {{"10.33321/cdi.2020.44.90", "Physical distancing and notifiable diseases.", "33278872"}}},
        {"items.json",
         CSL_LINES,
         "csl-json",
         {{"10.1093/ref:odnb/10183", "The E. coli genome", "12345"}, {""}}},
        {"scopus.csv",
         SCOPUS_CSV,
         "csv",
         {{"10.1002/jcc.20289", "A title, with comma"},
          {"10.1038/s41598-022-04849-0", "Multi line", "35064163"},
          {"", "No DOI"}}},
        {"cells.csv",
         "10.1000/182,Some title\n\"Another, title\",x\n",
         "csv-cells",
         {{"10.1000/182"}, {"", "Some title"}, {"", "Another, title"}, {"", "x"}}},
        {"list.txt",
         PLAIN_LIST,
         "list",
         {{"10.1000/182"},
          {"", "", "123"},
          {"", "Some paper title"},
          {"", "", "", "PMC5442267"},
          {"", "", "", "", "2301.01234"},
          {"10.1000/ABC"}}},
    };
}

} // namespace

TEST(ReferenceImport, EachFormatGivesItsEntriesWithTheirIdentifiers) {
    TempWorkspace ws;
    for (const Fixture& f : fixtures()) {
        const QString path = ws.path(QString::fromUtf8(f.name));
        test::write_file(path, f.bytes);
        const ReferenceImport imported = import_reference_file(path);
        // A failed import ends the whole test, so fixtures after it are not tried; the name in the
        // message tells which one to look at. Wrong field values only add failures and let the
        // loop go on.
        ASSERT_TRUE(imported.ok()) << f.name << ": " << imported.error.toStdString();
        EXPECT_EQ(reference_format_name(imported.format), QString::fromUtf8(f.format)) << f.name;
        // Guards the indexing below. The cast is needed because the Qt list counts with a signed
        // type and std::vector with an unsigned one.
        ASSERT_EQ(imported.entries.size(), static_cast<qsizetype>(f.entries.size())) << f.name;
        for (size_t i = 0; i < f.entries.size(); ++i) {
            const ImportedEntry& got = imported.entries[static_cast<qsizetype>(i)];
            const Expected& want = f.entries[i];
            // Several entries share one file name, so the index, counted from 0, is added to the
            // failure message.
            const std::string where = std::string(f.name) + " entry " + std::to_string(i);
            EXPECT_EQ(got.doi, QString::fromUtf8(want.doi)) << where;
            EXPECT_EQ(got.title, QString::fromUtf8(want.title)) << where;
            EXPECT_EQ(got.pmid, QString::fromUtf8(want.pmid)) << where;
            EXPECT_EQ(got.pmcid, QString::fromUtf8(want.pmcid)) << where;
            EXPECT_EQ(got.arxiv, QString::fromUtf8(want.arxiv)) << where;
            EXPECT_EQ(got.format, QString::fromUtf8(f.format)) << where;
        }
    }
}

// A line is what an entry hands on as a single piece of text. A bare number would be taken for a
// title, so the PMID 123 is written as "PMID: 123" and the arXiv id with its prefix, while a PMCID
// already carries its own.
TEST(ReferenceImport, LinesPreferTheDoiThenTheTitleThenAnIdentifier) {
    const ReferenceImport imported =
        import_reference_text(QString::fromUtf8(PLAIN_LIST), QStringLiteral("list.txt"));
    EXPECT_EQ(imported.lines(), (QStringList{"10.1000/182", "PMID: 123", "Some paper title",
                                             "PMC5442267", "arXiv:2301.01234", "10.1000/ABC"}));
    // Built by hand to have a title and a PMID at once, which no item of the plain list has. It
    // shows that the title goes before the identifier.
    ImportedEntry only_pmid;
    only_pmid.title = QStringLiteral("A title");
    only_pmid.pmid = QStringLiteral("9");
    EXPECT_EQ(only_pmid.line(), QStringLiteral("A title"));
}

// The first record has only an author and the third only a key, and neither can be looked up. They
// remain in entries, are left out of lines() and are named in the report.
TEST(ReferenceImport, EntriesWithoutIdentifiersAreCountedAndNamed) {
    const QString text = QStringLiteral("TY  - JOUR\nAU  - Nobody, A.\nER  - \n\n"
                                        "TY  - JOUR\nTI  - Has a title\nER  - \n\n"
                                        "TY  - BOOK\nID  - key3\nER  - \n");
    const ReferenceImport imported = import_reference_text(text, QStringLiteral("x.ris"));
    ASSERT_EQ(imported.entries.size(), 3);
    EXPECT_EQ(imported.unidentified(), 2);
    EXPECT_EQ(imported.lines(), QStringList{"Has a title"});
    const QStringList report = import_report(imported);
    // One line for the import and one for the entries that identify nothing. Both are indexed
    // below, so a wrong count has to stop the test.
    ASSERT_EQ(report.size(), 2);
    EXPECT_EQ(report[0], QStringLiteral("Imported 3 entries from 'x.ris' (ris)"));
    EXPECT_TRUE(report[1].startsWith(QStringLiteral("2 entries carry no DOI, title or identifier")))
        << report[1].toStdString();
    // The number is the entry's place in the file, counted from 1 and including the entries that
    // are fine: the third record is #3 although it is only the second one named. The label is the
    // author where there is one, otherwise the key.
    EXPECT_TRUE(report[1].contains(QStringLiteral("#1 (Nobody A)"))) << report[1].toStdString();
    EXPECT_TRUE(report[1].contains(QStringLiteral("#3 (key3)"))) << report[1].toStdString();
}

// Covers three ways to fail: a file that does not exist, one that is no reference file, and one
// that is recognised but has no records. Each must make ok() false. The first two messages have to
// contain the path, so that a user importing several files knows which one is meant.
TEST(ReferenceImport, UnreadableAndForeignFilesAreNamedWithTheFormatsRead) {
    TempWorkspace ws;
    const QString missing = ws.path(QStringLiteral("missing.ris"));
    const ReferenceImport absent = import_reference_file(missing);
    EXPECT_FALSE(absent.ok());
    EXPECT_TRUE(absent.error.contains(missing)) << absent.error.toStdString();

    const QString pdf = ws.path(QStringLiteral("paper.bib"));
    // An array and not a pointer, so that sizeof gives the full length in spite of the zero bytes
    // inside; a length found by searching for the terminator would end at the first of them. The
    // literal is split because the b of "binary" is a hex digit and would be read as part of \x01.
    static constexpr char binary[] = "%PDF-1.4\n\0\0\x01"
                                     "binary";
    // One is subtracted to leave out the terminating zero that the compiler appends to the
    // literal.
    test::write_file(pdf, QByteArray(binary, sizeof binary - 1));
    const ReferenceImport foreign = import_reference_file(pdf);
    EXPECT_FALSE(foreign.ok());
    EXPECT_TRUE(foreign.error.contains(pdf)) << foreign.error.toStdString();
    // One format name stands for the list of readable formats that the message is expected to
    // give.
    EXPECT_TRUE(foreign.error.contains(QStringLiteral("EndNote XML")))
        << foreign.error.toStdString();

    // A lone @Comment block is enough to be read as bibtex but holds no entry. This must be an
    // error and not a successful import of nothing, and the message has to say which format was
    // assumed.
    const QString no_records = ws.path(QStringLiteral("settings.bib"));
    test::write_file(no_records, "@Comment{jabref-meta: databaseType:bibtex;}\n");
    const ReferenceImport none = import_reference_file(no_records);
    EXPECT_FALSE(none.ok());
    EXPECT_TRUE(none.error.contains(QStringLiteral("holds no references (read as bibtex)")))
        << none.error.toStdString();
}
