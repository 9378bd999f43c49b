/*
 * Pins the exact strings that the detail panel's HTML helpers return, from the volume line and
 * escaping up to the whole styled document. The tests call plain functions and share no state, so
 * they can run in any order. Most compare complete output, so a changed space or tag fails them.
 */
#include "detail_html.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

using namespace vellumark;

namespace {

// The issue takes brackets only after a volume, and the colon appears only when something stands
// before the pages: 12 and 45-67 give 12:45-67, pages alone stay bare.
TEST(DetailHtml, VolIssueJoinsWhatIsThere) {
    const struct {
        const char* volume;
        const char* issue;
        const char* pages;
        const char* shown;
    } cases[] = {
        {"12", "3", "45-67", "12(3):45-67"},
        {"", "3", "45-67", "3:45-67"},
        {"", "", "101-110", "101-110"},
        {"12", "", "45-67", "12:45-67"},
        {"12", "3", "", "12(3)"},
        {"", "3", "", "3"},
        {"12", "", "", "12"},
        {"", "", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vol_issue(c.volume, c.issue, c.pages), c.shown)
            << c.volume << "|" << c.issue << "|" << c.pages;
}

// Were angles replaced first, the < of <b> would end as &amp;lt;. An existing &lt; is escaped
// again by escape_html but survives escape_angles, which leaves ampersands alone.
TEST(DetailHtml, EscapingReplacesAmpersandFirstAndLeavesQuotes) {
    EXPECT_EQ(escape_html("a & <b> \"q\" 'r' &lt;"), "a &amp; &lt;b&gt; \"q\" 'r' &amp;lt;");
    EXPECT_EQ(escape_angles("a & <b> &lt;"), "a & &lt;b&gt; &lt;");
}

TEST(DetailHtml, AbstractParagraphsAreEscapedEachInItsOwnParagraph) {
    EXPECT_EQ(abstract_html("One & <two>"), "One &amp; &lt;two&gt;");
    EXPECT_EQ(abstract_html("A < b.\n\nC & d."), "<p>A &lt; b.</p><p>C &amp; d.</p>");
}

// The base may end in a slash or not; one slash results. In the address # and ? become %23 and
// %3F, as they would otherwise start a fragment or a query.
TEST(DetailHtml, DoiLinkCannotAddMarkupAndKeepsTheDoiOnePath) {
    EXPECT_EQ(doi_link("https://doi.org", "10.1000/xyz"),
              "<a href=\"https://doi.org/10.1000/xyz\">10.1000/xyz</a>");
    // A DOI that an answer made up to break out of the attribute stays text and address.
    EXPECT_EQ(doi_link("https://doi.org/", "10.1/a\" onmouseover=\"x<b>#?&"),
              "<a href=\"https://doi.org/10.1/a%22%20onmouseover%3D%22x%3Cb%3E%23%3F%26\">"
              "10.1/a\" onmouseover=\"x&lt;b&gt;#?&amp;</a>");
}

TEST(DetailHtml, ThemeSelectsTheColoursOverOneLayout) {
    const QString dark = detail_css("dark");
    const QString light = detail_css("light");
    EXPECT_TRUE(dark.contains("#0d0f12"));
    EXPECT_FALSE(dark.contains("#ffffff"));
    EXPECT_TRUE(light.contains("#ffffff"));
    EXPECT_FALSE(light.contains("#0d0f12"));
    // An unknown theme name falls back to dark.
    EXPECT_EQ(detail_css("anything else"), dark);
    for (const QString& css : {dark, light})
        EXPECT_TRUE(css.contains("letter-spacing: 2px")) << "the layout is in both";
    EXPECT_EQ(detail_document("light", "<p>x</p>"),
              "<html><head><style>" + light + "</style></head><body><p>x</p></body></html>");
}

} // namespace
