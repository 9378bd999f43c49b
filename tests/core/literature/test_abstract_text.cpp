// Abstracts as the services send them, made plain text: Crossref's JATS (shaped like its recorded
// answers), and the HTML that Semantic Scholar's and OpenAlex's sometimes carry.
#include "literature/abstract_text.h"

#include <gtest/gtest.h>

using namespace vellumark;

namespace {

// Each row feeds one piece of markup through abstract_text and compares the whole result, so
// spaces and empty lines count. The rows drop Abstract, Summary or Zusammenfassung when it opens
// the text, but keep Background, which follows the dropped heading, and Note, which follows a
// paragraph.
TEST(AbstractText, JatsAndHtmlBecomeParagraphsOfPlainText) {
    // The markup row with "&lt;b&gt; &amp;amp;" fixes the order of work: tags go first and
    // entities are decoded once. Decoding first would turn "&lt;b&gt;" into a tag and lose it, and
    // a second decoding would shorten "&amp;amp;" to "&".
    const struct {
        const char* name;
        const char* markup;
        const char* plain;
    } cases[] = {
        {"heading glued to the text before",
         "<jats:title>Abstract</jats:title><jats:p>We test &amp; merge.</jats:p>",
         "We test & merge."},
        {"heading in another language, layout white space",
         "<jats:title>Zusammenfassung</jats:title>\n  <jats:p>Wir testen\n  gr&#252;ndlich."
         "</jats:p>\n",
         "Wir testen gründlich."},
        {"Summary with attributes",
         "<jats:title content-type=\"abstract\">Summary</jats:title>"
         "<jats:p>One.</jats:p>",
         "One."},
        {"two paragraphs stay two", "<jats:p>First part.</jats:p><jats:p>Second part.</jats:p>",
         "First part.\n\nSecond part."},
        {"structured abstract: section titles are paragraphs of their own",
         "<jats:title>Abstract</jats:title><jats:sec><jats:title>Background</jats:title>"
         "<jats:p>Why.</jats:p></jats:sec><jats:sec><jats:title>Results</jats:title>"
         "<jats:p>What.</jats:p></jats:sec>",
         "Background\n\nWhy.\n\nResults\n\nWhat."},
        {"a title after text is kept", "<jats:p>Text.</jats:p><jats:title>Note</jats:title>",
         "Text.\n\nNote"},
        {"inline markup joins its words",
         "<jats:p>H<jats:sub>2</jats:sub>O in <jats:italic>vivo</jats:italic> at 5&#x2009;K"
         "</jats:p>",
         "H2O in vivo at 5\u2009K"},
        {"plain <p> and <br>", "<p>One<br/>two</p><p>three</p>", "One\n\ntwo\n\nthree"},
        {"entities decoded once, so an encoded tag stays text",
         "<jats:p>a &lt;b&gt; &amp;amp; c</jats:p>", "a <b> &amp; c"},
        {"entities without tags", "Cats &amp; dogs", "Cats & dogs"},
        {"a non-breaking space is white space", "<p>&nbsp;Lead&nbsp;</p>", "Lead"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(abstract_text(QString::fromUtf8(c.markup)), QString::fromUtf8(c.plain)) << c.name;
}

// These strings must come back unchanged, outer spaces included: the brackets in "a < b and c > d"
// are no tag, and the ampersand in "AT&T" starts no entity.
TEST(AbstractText, TextWithoutMarkupIsLeftAsItIs) {
    // An abstract rebuilt from an inverted index shows a missing position as a doubled space.
    for (const char* text : {"Deep  nets", " Plain abstract. ", "a < b and c > d", "AT&T rules"})
        EXPECT_EQ(abstract_text(QString::fromUtf8(text)), QString::fromUtf8(text)) << text;
}

TEST(AbstractText, ParagraphsAreThePiecesBetweenEmptyLines) {
    // A line holding only a space separates as well as an empty one, while a single line break
    // stays inside its paragraph.
    EXPECT_EQ(abstract_paragraphs(QStringLiteral("One.\n\nTwo\nlines.\n \nThree.")),
              (QStringList{"One.", "Two\nlines.", "Three."}));
    EXPECT_EQ(abstract_paragraphs(QStringLiteral("Single.")), QStringList{"Single."});
    // Blank input gives an empty list, not a list with one empty string.
    EXPECT_TRUE(abstract_paragraphs(QStringLiteral(" \n\n ")).isEmpty());
}

} // namespace
