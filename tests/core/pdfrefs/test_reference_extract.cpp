#include "literature/reference_extract.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

using namespace vellumark;

namespace {

struct Expected {
    QString doi;
    QString title;
    QString year;
};

struct HeuristicCase {
    const char* name;
    QString text;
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
        EXPECT_TRUE(refs[i].author.isEmpty());
        EXPECT_TRUE(refs[i].journal.isEmpty());
    }
}

const QString LONG_TAIL = QString(196, 'a');

INSTANTIATE_TEST_SUITE_P(
    Texts, ReferenceHeuristic,
    ::testing::Values(
        HeuristicCase{
            "BracketedEntriesOnTwoLines",
            u("Body.\nReferences\n[1] Smith J. Deep learning for cells, Nature 2019, "
              "doi:10.1038/nphys.\n[2] Roe R, Short note, Cell (2001)"),
            {{u("10.1038/nphys"),
              u("1] Smith J. Deep learning for cells, Nature 2019, doi:10.1038/nphys."), u("2019")},
             {{}, u("2] Roe R, Short note, Cell (2001)"), u("2001")}}},
        // A closing bracket followed by the line break of the page end cuts inside the year.
        HeuristicCase{"YearBeforeLineBreakIsCut",
                      u("References\n[2] Roe R, Short note, Cell (2001)\n"),
                      {{{}, u("2] Roe R, Short note, Cell (2"), {}}}},
        HeuristicCase{"CutsInsideNumbers",
                      u("References\n[12] Doe, A. Another paper. 2020. x"),
                      {{{}, u("2] Doe, A. Another paper. 2"), {}}}},
        HeuristicCase{"FullStopAndParenthesisNumbers",
                      u("REFERENCES\n1. Alpha entry text;\n2) Beta entry text;"),
                      {{{}, u("1. Alpha entry text;"), {}}, {{}, u("2) Beta entry text;"), {}}}},
        HeuristicCase{"EarlierMarkerWinsOverLaterHeading",
                      u("As the References show, earlier work [3] Early claims were shaky.\n"
                        "REFERENCES\n[1] Actual entry text, 1999"),
                      {{{}, u("3] Early claims were shaky. REFERENCES"), {}},
                       {{}, u("1] Actual entry text, 1999"), u("1999")}}},
        HeuristicCase{"LastOccurrenceOfTheMarker",
                      u("References [1] First mention text; CrossReferences\n"
                        "[1] Real entry text 2002;"),
                      {{{}, u("1] Real entry text 2002;"), u("2002")}}},
        HeuristicCase{
            "MarkerOrderNotTextOrder",
            u("Literature Cited [9] Wrong entry here; Works Cited\n[1] Right entry here;"),
            {{{}, u("1] Right entry here;"), {}}}},
        HeuristicCase{"NoMarkerSearchesWholeText",
                      u("Intro\n[1] First entry, Science 2001;\n[2] Second entry, Cell 2002;"),
                      {{{}, u("1] First entry, Science 2001;"), u("2001")},
                       {{}, u("2] Second entry, Cell 2002;"), u("2002")}}},
        HeuristicCase{"AuthorRuleAndMcDonald",
                      u("Bibliography Smith, J. Title one, Nature 2001; McDonald, A. Title two, "
                        "Cell 2018;"),
                      {{{}, u("Smith, J. Title one, Nature 2001; Mc"), u("2001")},
                       {{}, u("Donald, A. Title two, Cell 2018;"), u("2018")}}},
        HeuristicCase{"AuthorRuleOnlyWithoutNumberCuts",
                      u("References Smith, J. Title one 2001; [1] Jones, K. Title two 2002;"),
                      {{{}, u("1] Jones, K. Title two 2002;"), u("2002")}}},
        HeuristicCase{"NoCutGivesNothing", u("References\nNothing here to cut at all"), {}},
        HeuristicCase{"EmptyText", {}, {}},
        // The length is checked after trimming but before runs of white space shrink.
        HeuristicCase{"TenCharacterDrop",
                      u("References\n[1] abcdefg\n[2] abcdef\n[3]    abcdef   \n"),
                      {{{}, u("1] abcdefg"), {}}, {{}, u("3] abcdef"), {}}}},
        HeuristicCase{"UnicodeWhiteSpaceAndDigits",
                      u("References\n[1]\u00a0Smith\t J.\n\n Title \u2003 here 2001,\n"
                        "[\u0662] \u0639\u0646\u0648\u0627\u0646 \u0661\u0669\u0669\u0669\u060c"),
                      {{{}, u("1] Smith J. Title here 2001,"), u("2001")},
                       {{},
                        u("\u0662] \u0639\u0646\u0648\u0627\u0646 \u0661\u0669\u0669\u0669\u060c"),
                        u("\u0661\u0669\u0669\u0669")}}},
        // The 200th character is outside the BMP and is kept whole.
        HeuristicCase{"TitleIsFirst200Characters",
                      u("References\n[1] ") + LONG_TAIL + u("\U0001D465 tail beyond the title"),
                      {{{}, u("1] ") + LONG_TAIL + u("\U0001D465"), {}}}}));

struct FieldCase {
    const char* entry;
    const char* expected;
};

QString only_entry_field(const QString& entry_text, QString ReferenceEntry::*field) {
    const QList<ReferenceEntry> refs = ReferenceExtractor::_extract_refs_from_text(
        QStringLiteral("References\n[1] ") + entry_text);
    return refs.size() == 1 ? refs.first().*field : QStringLiteral("<%1 entries>").arg(refs.size());
}

TEST(ReferenceHeuristicYear, IsTheFirstWholeWordYearFrom1900To2099) {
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

TEST(ReferenceHeuristicDoi, IsTheFirstMatchWithoutFinalFullStops) {
    const FieldCase cases[] = {
        {"Title, doi:10.1038/nphys.", "10.1038/nphys"},
        {"Title, https://doi.org/10.1000/abc...", "10.1000/abc"},
        {"Title 10.1002/(SICI)1097-4636(199607)31:3<334::AID>",
         "10.1002/(SICI)1097-4636(199607)31:3"},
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
