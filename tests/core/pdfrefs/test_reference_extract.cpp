/*
 * Feeds short made-up texts to the text-only reference heuristic and compares the result with a
 * written-out truth. The parameterised suite takes whole texts: where a list starts, how it is cut
 * into entries and where it stops. The year and DOI tests wrap a single entry in a minimal list
 * and read one field back, so a failure there points at the matching rule, not at the cutting. The
 * last test covers the choice of the first page worth reading.
 */
#include "literature/reference_extract.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

using namespace vellumark;

namespace {

// One entry as the extractor should return it. A member left as {} is a null QString, which
// compares equal to an empty one, so that field must come back empty.
struct Expected {
    QString doi;
    // The text of the whole entry, marker included, with runs of white space folded to single
    // spaces. In TenCharacterDrop "[2] abcde" has 9 characters and is dropped, while "[3] abcdef"
    // has 10 and stays. The dropped entry still counts in the numbering, or [3] would be joined to
    // entry 1.
    QString title;
    // Kept as the text prints it: UnicodeWhiteSpaceAndDigits expects 1999 in Arabic-Indic digits,
    // not converted to ASCII.
    QString year;
};

struct HeuristicCase {
    // Shown in failure output through PrintTo. The suite has no name generator, so googletest
    // numbers the cases, and inserting one shifts the names of those after it.
    const char* name;
    QString text;
    // In the order of the text. An empty list means that nothing may be extracted, as for a
    // heading word inside a sentence or for author-year lines with neither heading nor numbers.
    QList<Expected> entries;
};

void PrintTo(const HeuristicCase& c, std::ostream* os) {
    *os << c.name;
}

QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

class ReferenceHeuristic : public ::testing::TestWithParam<HeuristicCase> {};

TEST_P(ReferenceHeuristic, CutsEntriesAndFindsDoiAndYear) {
    const HeuristicCase& c = GetParam();
    const QList<ReferenceEntry> refs = ReferenceExtractor::_extract_refs_from_text(c.text);
    ASSERT_EQ(refs.size(), c.entries.size());
    for (qsizetype i = 0; i < refs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(refs[i].doi, c.entries[i].doi);
        EXPECT_EQ(refs[i].title, c.entries[i].title);
        EXPECT_EQ(refs[i].year, c.entries[i].year);
        // Author and journal stay unset even where the text plainly names them, as with Nature in
        // the first case.
        EXPECT_TRUE(refs[i].author.isEmpty());
        EXPECT_TRUE(refs[i].journal.isEmpty());
    }
}

// With the four characters of "[1] " this makes 199, so the mathematical letter that follows in
// the last case is the 200th character. It takes two UTF-16 units, so the expected title has 201
// units; a cut at 200 units would leave half a surrogate pair.
const QString LONG_TAIL = QString(195, 'a');

// Three paragraphs of 13 lines, each citing work of some year.
const QString LITERATURE_REVIEW = [] {
    QString text;
    for (int paragraph = 0; paragraph < 3; ++paragraph) {
        for (int line = 0; line < 13; ++line)
            text += QStringLiteral("Earlier work (Smith %1) found effects of the load.\n")
                        .arg(1990 + line);
        text += '\n';
    }
    return text;
}();

// The titles show which line starts were taken as markers. In MarkersOnlyInSequence the list opens
// with [1], so the next marker has to be [2]: "2. Aufl." has the number but another style, "[3]"
// the style but not the number, and both lines are joined to entry 1. Joined text also counts for
// the year: in FullStopAndParenthesisNumbers entry 2 has no year of its own and gets 2003 from the
// line "3) Gamma".
INSTANTIATE_TEST_SUITE_P(
    Texts, ReferenceHeuristic,
    ::testing::Values(
        HeuristicCase{"BracketedEntriesOnTwoLines",
                      u("Body.\nReferences\n[1] Smith J. Deep learning for cells, Nature 2019, "
                        "doi:10.1038/nphys.\n[2] Roe R, Short note, Cell (2001)"),
                      {{u("10.1038/nphys"),
                        u("[1] Smith J. Deep learning for cells, Nature 2019, doi:10.1038/nphys."),
                        u("2019")},
                       {{}, u("[2] Roe R, Short note, Cell (2001)"), u("2001")}}},
        // A number at a line start is a marker only when it follows the one before.
        HeuristicCase{"MarkersOnlyInSequence",
                      u("References\n[1] Doe, A. Another paper. Verlag,\n2. Aufl. Berlin 2020.\n"
                        "[3] Not the next one (1999)\n[2] Roe, B. Next one (2001)\n"
                        "12. Zed 2003"),
                      {{{},
                        u("[1] Doe, A. Another paper. Verlag, 2. Aufl. Berlin 2020. [3] Not the "
                          "next one (1999)"),
                        u("2020")},
                       {{}, u("[2] Roe, B. Next one (2001) 12. Zed 2003"), u("2001")}}},
        HeuristicCase{
            "FullStopAndParenthesisNumbers",
            u("REFERENCES\n1. Alpha entry text 2001;\n2. Beta entry text;\n"
              "3) Gamma is not of the list's kind 2003"),
            {{{}, u("1. Alpha entry text 2001;"), u("2001")},
             {{}, u("2. Beta entry text; 3) Gamma is not of the list's kind 2003"), u("2003")}}},
        // A heading stands on its own line; of several, the one followed by entries wins,
        // not the last one (here the heading of an author list after the bibliography).
        HeuristicCase{"BestHeadingNotLastOccurrence",
                      u("As the References show, earlier work [1] was thin.\nREFERENCES\n"
                        "[1] A. One, Phys. Rev. Lett. 13 (1964) 321, "
                        "doi:10.1103/PhysRevLett.13.321.\n[2] B. Two, Nature 410 (2001) 1.\n"
                        "References\nJ. Smith, University of Somewhere\nK. Jones, Institute of "
                        "Elsewhere"),
                      {{u("10.1103/PhysRevLett.13.321"),
                        u("[1] A. One, Phys. Rev. Lett. 13 (1964) 321, "
                          "doi:10.1103/PhysRevLett.13.321."),
                        u("1964")},
                       {{}, u("[2] B. Two, Nature 410 (2001) 1."), u("2001")}}},
        HeuristicCase{"NumberedAndForeignHeadings",
                      u("7 Literaturverzeichnis\n1. Erster Eintrag, Berlin 1999.\n"
                        "\u0421\u043f\u0438\u0441\u043e\u043a \u043b\u0438\u0442\u0435\u0440"
                        "\u0430\u0442\u0443\u0440\u044b\n[1] \u0418\u0432\u0430\u043d\u043e\u0432 "
                        "\u0418. \u041a\u043d\u0438\u0433\u0430, 2005.\n"
                        "[2] \u041f\u0435\u0442\u0440\u043e\u0432 \u041f. "
                        "\u0421\u0442\u0430\u0442\u044c\u044f, 2006."),
                      {{{},
                        u("[1] \u0418\u0432\u0430\u043d\u043e\u0432 \u0418. "
                          "\u041a\u043d\u0438\u0433\u0430, 2005."),
                        u("2005")},
                       {{},
                        u("[2] \u041f\u0435\u0442\u0440\u043e\u0432 \u041f. "
                          "\u0421\u0442\u0430\u0442\u044c\u044f, 2006."),
                        u("2006")}}},
        HeuristicCase{"NoHeadingNumberedListFromItsFirstEntry",
                      u("Intro cites [2].\n[1] First entry, Science 2001;\n"
                        "[2] Second entry, Cell 2002;"),
                      {{{}, u("[1] First entry, Science 2001;"), u("2001")},
                       {{}, u("[2] Second entry, Cell 2002;"), u("2002")}}},
        // Author-year entries begin at a line with an author's name after a line that ends an
        // entry; a name inside a line (McDonald) is no cut.
        HeuristicCase{
            "AuthorYearLines",
            u("Bibliography\nSmith, J. 2001. Title one, as McDonald, A. says.\n"
              "McDonald, A. 2018. Title two,\nMiller, continued. Cell.\n"
              "van Dijk, T. 2019. Title three.\n\nOpen book without a year\n"
              "Roe R, Moe M 2020 Title four."),
            {{{}, u("Smith, J. 2001. Title one, as McDonald, A. says."), u("2001")},
             {{}, u("McDonald, A. 2018. Title two, Miller, continued. Cell."), u("2018")},
             {{}, u("van Dijk, T. 2019. Title three."), u("2019")},
             {{}, u("Open book without a year Roe R, Moe M 2020 Title four."), u("2020")}}},
        // The list ends where entries stop: here at an appendix, elsewhere at what no longer
        // holds a year.
        HeuristicCase{"SectionEndsWhereEntriesStop",
                      u("References\nSmith, J. 2001. Title one.\nJones, K. 2002. Title two.\n"
                        "Appendix A: more data\nTable of things, 1999.\n"),
                      {{{}, u("Smith, J. 2001. Title one."), u("2001")},
                       {{}, u("Jones, K. 2002. Title two."), u("2002")}}},
        HeuristicCase{"AuthorListAfterEntries",
                      u("References\nSmith, J. 2001. Title one.\nJones, K. 2002. Title two.\n"
                        "Doe, Jane, University of Somewhere.\nRoe, Rick, Institute of "
                        "Elsewhere.\nPoe, Pat, College of Nowhere."),
                      {{{}, u("Smith, J. 2001. Title one."), u("2001")},
                       {{}, u("Jones, K. 2002. Title two."), u("2002")}}},
        // A review of the literature under a heading of that name has years in every paragraph,
        // but paragraphs are no entries.
        HeuristicCase{"ParagraphsAreNoEntries",
                      u("2 Literature\n") + LITERATURE_REVIEW + u("References\n") +
                          u("Smith, J. 2001. Title one.\nJones, K. 2002. Title two."),
                      {{{}, u("Smith, J. 2001. Title one."), u("2001")},
                       {{}, u("Jones, K. 2002. Title two."), u("2002")}}},
        HeuristicCase{
            "InlineWordIsNoHeading", u("See the References Smith, J. Title one, Nature 2001;"), {}},
        HeuristicCase{"NoHeadingNoNumbersGivesNothing",
                      u("Smith, J. 2001. Title one.\nJones, K. 2002. Title two."),
                      {}},
        HeuristicCase{"EmptyText", {}, {}},
        HeuristicCase{"TenCharacterDrop",
                      u("References\n[1] abcdefgh\n[2] abcde\n[3]    abcdef   \n"),
                      {{{}, u("[1] abcdefgh"), {}}, {{}, u("[3] abcdef"), {}}}},
        HeuristicCase{"UnicodeWhiteSpaceAndDigits",
                      u("References\n[1]\u00a0Smith\t J.\n\n Title \u2003 here 2001,\n"
                        "[2] \u0639\u0646\u0648\u0627\u0646 \u0661\u0669\u0669\u0669\u060c"),
                      {{{}, u("[1] Smith J. Title here 2001,"), u("2001")},
                       {{},
                        u("[2] \u0639\u0646\u0648\u0627\u0646 \u0661\u0669\u0669\u0669\u060c"),
                        u("\u0661\u0669\u0669\u0669")}}},
        // The 200th character is outside the BMP and is kept whole.
        HeuristicCase{"TitleIsFirst200Characters",
                      u("References\n[1] ") + LONG_TAIL + u("\U0001D465 tail beyond the title"),
                      {{{}, u("[1] ") + LONG_TAIL + u("\U0001D465"), {}}}}));

struct FieldCase {
    const char* entry;
    const char* expected;
};

// Puts the text behind a heading and a "[1] " marker, so that it forms a list of one entry, and
// reads the field that the member pointer selects.
QString only_entry_field(const QString& entry_text, QString ReferenceEntry::*field) {
    const QList<ReferenceEntry> refs = ReferenceExtractor::_extract_refs_from_text(
        QStringLiteral("References\n[1] ") + entry_text);
    // A count other than one becomes a text such as "<0 entries>", which equals no expected value.
    // A case expecting "" therefore fails when its entry is dropped or split, instead of passing
    // for the wrong reason.
    return refs.size() == 1 ? refs.first().*field : QStringLiteral("<%1 entries>").arg(refs.size());
}

// A letter, digit or underscore touching the number on either side rules it out, and é and ж count
// as letters. A rejected number does not end the search: "2019a then 2020" gives 2020. The limits
// are inclusive, so 1900 and 2099 match while 1899 and 2100 do not.
TEST(ReferenceHeuristicYear, IsTheFirstWholeWordYearFrom1900To2099) {
    // One literal is split after \xa9 and \xb6, because a hex escape takes in every hex digit that
    // follows and would swallow the 2019.
    const FieldCase cases[] = {
        {"Paper title 2019a, Journal", ""},
        {"Paper title 12019, Journal", ""},
        {"Paper title (2019), Journal", "2019"},
        {"Paper title 2019; Journal", "2019"},
        {"Paper title _2019 and 2019_ too", ""},
        {"Paper title x2019 \xc3\xa9"
         "2019 \xd0\xb6"
         "2019 2019\xd0\xb6 none",
         ""},
        {"Paper title 1899 2100 nineteen", ""},
        {"Paper title 1900 then 2099", "1900"},
        {"Paper title 2099 edge", "2099"},
        {"Paper title 2019a then 2020, Journal", "2020"},
    };
    for (const FieldCase& c : cases)
        EXPECT_EQ(only_entry_field(u(c.entry), &ReferenceEntry::year), u(c.expected)) << c.entry;
}

// A closing bracket goes with the punctuation when it has no partner in the DOI:
// "(doi:10.1000/abc)." gives 10.1000/abc, while 10.1007/JHEP08(2014)173 keeps its pair. Three
// digits after "10." are too few for a prefix and ten too many. A letter such as é ends the match,
// but Arabic-Indic digits pass in the prefix.
TEST(ReferenceHeuristicDoi, IsTheFirstMatchWithoutTrailingPunctuation) {
    // The rows with \n spread one entry over two lines. Where the DOI goes on, its pieces are
    // joined with nothing between them: "10.1000/part" and "2011-300888" give
    // 10.1000/part2011-300888.
    const FieldCase cases[] = {
        {"Title, doi:10.1038/nphys.", "10.1038/nphys"},
        {"Title, https://doi.org/10.1000/abc...", "10.1000/abc"},
        {"Title, DOI: 10.1000/abc;", "10.1000/abc"},
        {"Title (doi:10.1000/abc).", "10.1000/abc"},
        {"Title, doi:10.1007/JHEP08(2014)173,", "10.1007/JHEP08(2014)173"},
        {"Title, doi:10.18429/JACoW-IPAC2017-MOPAB001.", "10.18429/JACoW-IPAC2017-MOPAB001"},
        {"Title 10.1002/(SICI)1097-4636(199607)31:3<334::AID-JBM6>3.0.CO;2-S.",
         "10.1002/(SICI)1097-4636(199607)31:3<334::AID-JBM6>3.0.CO;2-S"},
        // A line break inside the DOI: after a hyphen, a slash, a full stop, before a hyphen,
        // or before a piece with digits; not before a word or a bracket.
        {"Zeitschrift, 43, 118-132. DOI: 10.1026/0049-\n8637/a000046.",
         "10.1026/0049-8637/a000046"},
        {"Quarterly, 24. DOI: 10.1016/\nj.ecresq.2009.01.001:", "10.1016/j.ecresq.2009.01.001"},
        {"Edition. DOI: 10.1136/adc.\n2008.152793.", "10.1136/adc.2008.152793"},
        {"USA. https://doi.org/10.18429/JACoW\n-HP071-WEPTY035", "10.18429/JACoW-HP071-WEPTY035"},
        {"Title, doi:10.1000/part\n2011-300888.", "10.1000/part2011-300888"},
        {"Title, doi:10.1000/whole\nRetrieved 2001.", "10.1000/whole"},
        {"Title, doi:10.1000/whole\n(2001).", "10.1000/whole"},
        {"Title 10.1000/a_b;c-d 10.2000/second", "10.1000/a_b;c-d"},
        {"Title 10.123/too-short-prefix", ""},
        {"Title 10.1234567890/too-long-prefix", ""},
        {"Title 10.1234/abc\xc3\xa9tail", "10.1234/abc"},
        {"Title 10.\xd9\xa1\xd9\xa2\xd9\xa3\xd9\xa4/x1", "10.\xd9\xa1\xd9\xa2\xd9\xa3\xd9\xa4/x1"},
    };
    for (const FieldCase& c : cases)
        EXPECT_EQ(only_entry_field(u(c.entry), &ReferenceEntry::doi), u(c.expected)) << c.entry;
}

} // namespace

namespace {

// Pages before the first one that may open a list are not read for their layout.
TEST(ReferenceListStart, IsTheFirstPageThatNamesOrOpensAList) {
    // The word "references" inside a sentence is enough for a page here, although the extraction
    // wants a heading on its own line. A numbered start has to be number 1 at the start of a line,
    // spaces allowed: "1. Introduction" counts, while "Intro [1] cited", "2. Methods" and "[2]
    // Second" do not.
    const struct {
        QStringList pages;
        // Zero-based index into pages, or -1 when no page qualifies, as with an empty list of
        // pages.
        int first;
    } cases[] = {
        {{u("Intro text"), u("More text"), u("Body\n7 Literaturverzeichnis\nA, B. 2001.")}, 2},
        {{u("Intro"), u("as the references therein show"), u("REFERENCES")}, 1},
        {{u("Intro"), u("  [1] First entry, Science 2001;")}, 1},
        {{u("1. Introduction"), u("References")}, 0},
        {{u("Intro [1] cited"), u("2. Methods"), u("[2] Second")}, -1},
        {{}, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReferenceExtractor::_first_list_page(c.pages), c.first)
            << c.pages.join('|').toStdString();
}

} // namespace
