#include "literature/reference_extract.h"

#include "text.h"

#include <QRegularExpression>

namespace vellumark {

namespace {

constexpr qsizetype MIN_ENTRY_LENGTH = 10;
constexpr qsizetype TITLE_LENGTH = 200;

QRegularExpression unicode_regex(const char* pattern) {
    return QRegularExpression(QString::fromLatin1(pattern),
                              QRegularExpression::UseUnicodePropertiesOption);
}

const QRegularExpression DOI = unicode_regex(R"(10\.\d{4,9}/[-._;()/:<>A-Za-z0-9]+)");
const QRegularExpression WHOLE_FOUR_DIGITS = unicode_regex(R"((?<![\p{L}\d_])\d{4}(?![\p{L}\d_]))");
// The end of a line on which a DOI is still being printed, and the start of the line that may
// carry on with it.
const QRegularExpression DOI_AT_LINE_END =
    unicode_regex(R"((?:10\.\d{4,9}/[-._;()/:<>A-Za-z0-9]*|10\.\d{0,9})$)");
const QRegularExpression DOI_CONTINUATION = unicode_regex(R"(^[-._;()/:<>A-Za-z0-9]+)");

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

// Whether a DOI broken at the end of `row` goes on at the start of `next`: after a hyphen, a
// slash or a full stop it does; after a letter or digit only when the next line begins with a
// piece made of DOI characters that holds a digit (a word of the entry has none).
bool doi_goes_on(const QString& row, const QString& next) {
    const QRegularExpressionMatch tail = DOI_AT_LINE_END.match(row);
    const QRegularExpressionMatch head = DOI_CONTINUATION.match(next);
    if (!tail.hasMatch() || !head.hasMatch() || next.startsWith('('))
        return false;
    const QChar last = row.back();
    if (last == '-' || last == '/' || last == '.' || last == '_' || next.front() == '-')
        return true;
    const QString piece = head.captured();
    return std::any_of(piece.begin(), piece.end(), [](QChar c) { return c.isDigit(); });
}

// A closing bracket at the end belongs to the DOI only when it closes one of the DOI's own.
QString without_trailing_punctuation(QString doi) {
    for (;;) {
        const QChar last = doi.back();
        if (last == '.' || last == ',' || last == ';' || last == ':') {
            doi.chop(1);
        } else if ((last == ')' && doi.count('(') < doi.count(')')) ||
                   (last == '>' && doi.count('<') < doi.count('>'))) {
            doi.chop(1);
        } else {
            return doi;
        }
    }
}

} // namespace

QList<ReferenceEntry> ReferenceExtractor::_extract_refs_from_text(const QString& text) {
    return _extract_refs_from_lines(plain_lines(text));
}

QList<ReferenceEntry>
ReferenceExtractor::_extract_refs_from_lines(const QList<PrintedLine>& lines) {
    QList<ReferenceEntry> entries;
    for (const EntryLines& entry : ReferenceList(lines).entries()) {
        ReferenceEntry ref = _entry(lines, entry);
        if (character_count(ref.title) >= MIN_ENTRY_LENGTH)
            entries << ref;
    }
    return entries;
}

int ReferenceExtractor::_first_list_page(const QStringList& pages) {
    for (int page = 0; page < pages.size(); ++page) {
        for (const PrintedLine& line : plain_lines(pages[page])) {
            if (ReferenceList::may_open_list(line.text))
                return page;
        }
    }
    return -1;
}

ReferenceEntry ReferenceExtractor::_entry(const QList<PrintedLine>& lines,
                                          const EntryLines& entry) {
    QStringList rows;
    for (const qsizetype i : entry) {
        if (!lines[i].text.isEmpty())
            rows << lines[i].text;
    }
    const QString clean_text = rows.join(' ').simplified();
    ReferenceEntry ref;
    ref.doi = _doi(rows);
    ref.title = cut(clean_text, TITLE_LENGTH);
    ref.year = _year(clean_text);
    return ref;
}

QString ReferenceExtractor::_doi(const QStringList& rows) {
    QString joined;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        joined += rows[i];
        if (i + 1 < rows.size() && !doi_goes_on(rows[i], rows[i + 1]))
            joined += ' ';
    }
    const QString doi = DOI.match(joined).captured();
    return doi.isEmpty() ? doi : without_trailing_punctuation(doi);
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
