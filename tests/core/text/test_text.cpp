#include "support/test_utils.h"
#include "text.h"

#include <gtest/gtest.h>

using vellumark::cut;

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
