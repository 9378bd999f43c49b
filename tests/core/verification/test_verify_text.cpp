// The verdict on a document's text: the DOI named (in any case, behind a resolver, broken at a
// line end), else the title found closely, else nothing.
#include "engine/verification.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vellumark;

namespace {

// The hyphens in this DOI matter to the cases: a line may end at one of them, and the reader
// cannot tell from the break alone whether the hyphen belongs to the DOI.
const QString DOI = QStringLiteral("10.1038/s41586-019-1234-5");
const QString TITLE = QStringLiteral("Deep learning for cells under pressure");

TEST(VerifyText, TheDoiInItsManyFormsVerifies) {
    struct Case {
        const char* name;
        QString text;
        bool named;
    };
    // Both readings of a hyphen at a line end must work: "s41586-" and "019" join with the hyphen
    // kept, "s4158-" and "6-019" with it dropped. What follows the DOI matters too: a full stop at
    // the end is punctuation, but ".x2" makes it a longer, different DOI.
    const std::vector<Case> cases = {
        {"plain", "Nature 571 (2019). doi:10.1038/s41586-019-1234-5\nReceived", true},
        {"other letter case", "DOI: 10.1038/S41586-019-1234-5", true},
        {"resolver address", "https://doi.org/10.1038/s41586-019-1234-5.", true},
        {"broken at a hyphen of its own", "doi:10.1038/s41586-\n019-1234-5 and more", true},
        {"hyphen added at the break", "https://doi.org/10.1038/s4158-\n6-019-1234-5", true},
        {"broken with spaces round the break", "10.1038/ \n  s41586-019-1234-5", true},
        {"at the very end", "see 10.1038/s41586-019-1234-5", true},
        {"in brackets", "(10.1038/s41586-019-1234-5)", true},
        {"a longer DOI that starts with it", "10.1038/s41586-019-1234-56", false},
        {"a longer DOI with a dot", "10.1038/s41586-019-1234-5.x2", false},
        {"a longer DOI with a slash", "10.1038/s41586-019-1234-5/suppl", false},
        {"broken by a space, not a line end", "10.1038/s41586 -019-1234-5", false},
        {"another paper's DOI", "doi:10.1038/s41586-019-9999-9", false},
        {"no DOI at all", "A volume of proceedings", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(names_doi(c.text, DOI), c.named) << c.name;
        // With an empty title the title cannot rescue the verdict, so verify_text() has to follow
        // names_doi() exactly.
        EXPECT_EQ(verify_text(c.text, DOI, QString()),
                  c.named ? verification::VERIFIED : verification::UNVERIFIED)
            << c.name;
    }
}

TEST(VerifyText, TheTitleFoundCloselyIsATitleMatch) {
    struct Case {
        const char* name;
        QString title;
        QString text;
        bool matched;
    };
    // Closeness has a limit: one wrong letter in this 38-character title is accepted, the loss of
    // the whole word "cells" is not. A title without letters or digits must not match, even where
    // the text contains it literally.
    const std::vector<Case> cases = {
        {"as printed", TITLE, "Journal of Cells\nDeep learning for cells under pressure\nA. Smith",
         true},
        {"other case and a line break", TITLE, "DEEP LEARNING FOR CELLS\nUNDER PRESSURE", true},
        {"hyphenated at a line end", TITLE, "Deep learning for cells under pres-\nsure", true},
        {"ligature and accents", QStringLiteral("Fibre élan in cells"),
         QStringLiteral("ﬁbre elan in cells"), true},
        {"markup in the title", QStringLiteral("Growth of <i>E. coli</i> under pressure"),
         "Growth of E. coli under pressure", true},
        {"one letter wrong in a long title", TITLE, "Deep learning for celis under pressure", true},
        {"a word missing", TITLE, "Deep learning for under pressure", false},
        {"another paper", TITLE, "Proceedings of the annual meeting, volume 12", false},
        {"no title known", QString(), "Deep learning for cells under pressure", false},
        {"a title of punctuation only", QStringLiteral("?!"), "?! ... ?!", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matches_title(c.text, c.title), c.matched) << c.name;
        // None of these texts names the DOI passed in, so the verdict rests on the title alone.
        EXPECT_EQ(verify_text(c.text, DOI, c.title),
                  c.matched ? verification::TITLE_MATCH : verification::UNVERIFIED)
            << c.name;
    }
}

TEST(VerifyText, TheDoiWinsOverTheTitle) {
    // The text satisfies both tests, and the title by itself would give only a title match.
    EXPECT_EQ(verify_text(TITLE + "\n" + DOI, DOI, TITLE), verification::VERIFIED);
}

} // namespace
