// Cutting texts to a number of characters, as reports, logs and records do everywhere, or to a
// number of UTF-8 bytes where a service counts those; and the control characters that outside
// text must not carry into a file name, a log or a terminal.
#pragma once

#include <QString>

#include <algorithm>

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

// The longest start of a text whose UTF-8 form has at most max_bytes bytes: cut between
// characters, never inside one.
inline QString cut_utf8(const QString& text, qsizetype max_bytes) {
    qsizetype bytes = 0;
    qsizetype units = 0;
    while (units < text.size()) {
        const bool pair = text[units].isHighSurrogate() && units + 1 < text.size() &&
                          text[units + 1].isLowSurrogate();
        const char32_t c =
            pair ? QChar::surrogateToUcs4(text[units], text[units + 1]) : text[units].unicode();
        const qsizetype width = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        if (bytes + width > max_bytes)
            break;
        bytes += width;
        units += pair ? 2 : 1;
    }
    return text.left(units);
}

// The C0 controls, DEL and the C1 controls: none of them prints, and ESC, CSI and their kin make
// a terminal act on what follows.
inline bool is_control_character(QChar c) {
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

inline bool has_control_character(const QString& text) {
    return std::any_of(text.begin(), text.end(), is_control_character);
}

// The text without its control characters, tab aside: what a log line or a terminal may show of
// text that came from outside.
inline QString printable(const QString& text) {
    if (!has_control_character(text))
        return text;
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text)
        if (c == QLatin1Char('\t') || !is_control_character(c))
            kept += c;
    return kept;
}

} // namespace vellumark
