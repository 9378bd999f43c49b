#include "literature/reference_extract.h"

#include "text.h"

#include <QRegularExpression>

#include <array>

namespace vellumark {

namespace {

constexpr qsizetype MIN_ENTRY_LENGTH = 10;
constexpr qsizetype TITLE_LENGTH = 200;

// The earlier marker wins even when a later one occurs further on.
const std::array<QLatin1StringView, 6> SECTION_MARKERS = {
    QLatin1StringView("References"),   QLatin1StringView("REFERENCES"),
    QLatin1StringView("Bibliography"), QLatin1StringView("BIBLIOGRAPHY"),
    QLatin1StringView("Works Cited"),  QLatin1StringView("Literature Cited"),
};

// \d and \s stand for every script's digits and every white-space character; U+0085 is white
// space to QString's trimming as well, so it is added where \s leaves it out.
QRegularExpression unicode_regex(const char* pattern) {
    return QRegularExpression(QString::fromLatin1(pattern),
                              QRegularExpression::UseUnicodePropertiesOption);
}

// Zero-width patterns, so that every position is tested, also those inside a number.
const QRegularExpression NUMBER_CUT = unicode_regex(R"((?=\[?\d{1,3}[\].)][\s\x{85}]))");
const QRegularExpression AUTHOR_CUT = unicode_regex(R"((?=[A-Z][a-z]+,[\s\x{85}][A-Z]))");
const QRegularExpression DOI = unicode_regex(R"(10\.\d{4,9}/[-._;()/:A-Za-z0-9]+)");
const QRegularExpression WHOLE_FOUR_DIGITS = unicode_regex(R"((?<![\p{L}\d_])\d{4}(?![\p{L}\d_]))");

QList<qsizetype> match_starts(const QRegularExpression& regex, QStringView text) {
    QList<qsizetype> starts;
    for (auto it = regex.globalMatch(text); it.hasNext();)
        starts << it.next().capturedStart();
    return starts;
}

bool is_second_half_of_pair(QStringView text, qsizetype i) {
    return i > 0 && text[i].isLowSurrogate() && text[i - 1].isHighSurrogate();
}

// Lengths count characters: a character outside the BMP (a surrogate pair) is one.
qsizetype character_count(QStringView text) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        count += is_second_half_of_pair(text, i) ? 0 : 1;
    return count;
}

} // namespace

QList<ReferenceEntry> ReferenceExtractor::_extract_refs_from_text(const QString& text) {
    const QStringView section = _section(text);
    const QList<qsizetype> cuts = _cuts(section);
    QList<ReferenceEntry> entries;
    // The stretch before the first cut holds the heading and is never an entry.
    for (qsizetype i = 0; i < cuts.size(); ++i) {
        const qsizetype end = i + 1 < cuts.size() ? cuts[i + 1] : section.size();
        const QStringView piece = section.sliced(cuts[i], end - cuts[i]).trimmed();
        if (character_count(piece) < MIN_ENTRY_LENGTH)
            continue;
        entries << _entry(piece.toString().simplified());
    }
    return entries;
}

QStringView ReferenceExtractor::_section(const QString& text) {
    for (const QLatin1StringView marker : SECTION_MARKERS) {
        const qsizetype at = text.lastIndexOf(marker);
        if (at >= 0)
            return QStringView(text).sliced(at);
    }
    return QStringView(text);
}

// Numbered entries when there are any; otherwise the starts of "Name, I" author lists.
QList<qsizetype> ReferenceExtractor::_cuts(QStringView section) {
    QList<qsizetype> cuts = match_starts(NUMBER_CUT, section);
    if (cuts.isEmpty())
        cuts = match_starts(AUTHOR_CUT, section);
    return cuts;
}

ReferenceEntry ReferenceExtractor::_entry(const QString& clean_text) {
    ReferenceEntry entry;
    entry.doi = _doi(clean_text);
    entry.title = cut(clean_text, TITLE_LENGTH);
    entry.year = _year(clean_text);
    return entry;
}

QString ReferenceExtractor::_doi(const QString& clean_text) {
    QString doi = DOI.match(clean_text).captured();
    while (doi.endsWith('.'))
        doi.chop(1);
    return doi;
}

QString ReferenceExtractor::_year(const QString& clean_text) {
    for (auto it = WHOLE_FOUR_DIGITS.globalMatch(clean_text); it.hasNext();) {
        const QString digits = it.next().captured();
        int value = 0;
        for (const char32_t digit : digits.toUcs4())
            value = value * 10 + QChar::digitValue(digit);
        if (value >= 1900 && value <= 2099)
            return digits;
    }
    return {};
}

} // namespace vellumark
