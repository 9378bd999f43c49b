/*
 * Checks two ways to shorten text without breaking a character: cut limits the code points,
 * cut_utf8 the bytes of the UTF-8 form.
 */
#include "support/test_utils.h"
#include "text.h"

#include <gtest/gtest.h>

using vellumark::cut;

// Two clefs and an x cut at 2 give both clefs, four UTF-16 units, where a cut by units would keep
// just one.
TEST(Cut, CountsCodePointsAndNeverSplitsOne) {
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E"); // one character, two UTF-16 units
    struct Case {
        QString text;
        qsizetype n;
        QString expected;
    } cases[] = {
        {"abcdef", 3, "abc"},
        {"abc", 3, "abc"},
        {"ab", 80, "ab"},
        {"", 5, ""},
        {"abc", 0, ""},
        {clef + clef + "x", 2, clef + clef},
        {"a" + clef + "b", 2, "a" + clef},
        {"a" + clef.left(1) + "b", 2, "a" + clef.left(1)}, // a lone surrogate counts as one
    };
    for (const auto& c : cases)
        EXPECT_EQ(cut(c.text, c.n), c.expected) << c.text.toStdString() << " " << c.n;
}

// A character that does not fit whole is dropped. At a limit of 3 the a takes one byte and the
// euro needs three more, so the a stays alone; at 4 both fit.
TEST(CutUtf8, AtMostThatManyBytesBetweenCharacters) {
    const QString e = QString::fromUtf8("é");                   // 2 bytes
    const QString euro = QString::fromUtf8("€");                // 3 bytes
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E"); // 4 bytes
    struct Case {
        QString text;
        qsizetype bytes;
        QString expected;
    } cases[] = {
        {"abcdef", 3, "abc"},
        {e + e + e, 5, e + e},
        {e + e + e, 6, e + e + e},
        {"a" + euro + "b", 3, "a"},
        {"a" + euro + "b", 4, "a" + euro},
        {clef + clef, 7, clef},
        {"ab" + clef, 5, "ab"},
        {"", 500, ""},
        {"abc", 0, ""},
    };
    for (const auto& c : cases) {
        const QString got = vellumark::cut_utf8(c.text, c.bytes);
        EXPECT_EQ(got, c.expected) << c.text.toStdString() << " " << c.bytes;
        EXPECT_LE(got.toUtf8().size(), c.bytes);
    }
}
