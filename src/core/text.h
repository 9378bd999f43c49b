// Cutting texts to a number of characters, as reports, logs and records do everywhere.
#pragma once

#include <QString>

namespace vellumark {

// The first n characters of a text, counted as Unicode code points: a character outside the
// Basic Multilingual Plane (a surrogate pair) is one character and is never cut in half.
inline QString cut(const QString& text, qsizetype n) {
    qsizetype units = 0;
    for (qsizetype count = 0; count < n && units < text.size(); ++count) {
        const bool pair = text[units].isHighSurrogate() && units + 1 < text.size() &&
                          text[units + 1].isLowSurrogate();
        units += pair ? 2 : 1;
    }
    return text.left(units);
}

} // namespace vellumark
