/*
 * Turns a file's raw bytes into text and then picks the reference format from that text. Decoding
 * comes first, because the format tests look at characters and line starts, not bytes. Detection
 * is a chain in which the first match wins: markup and tag lines that belong to one format, then a
 * header row, then the file extension, and a plain list when nothing else fits. No state is kept
 * between calls.
 */
#include "importers/reference_format.h"

#include "importers/delimited_table.h"

#include <QRegularExpression>
#include <QStringConverter>

namespace vellumark {

namespace {

// Enough of a file to tell its format: a header, the first records.
constexpr qsizetype SNIFF_CHARS = 64 * 1024;

// The multiline option lets ^ and $ match at every line of the head, not only at its two ends.
// Patterns that end in \s*$ also absorb the carriage return of a Windows line end.
bool has_line(const QString& head, const char* pattern) {
    const QRegularExpression re(QString::fromLatin1(pattern), QRegularExpression::MultilineOption);
    return re.match(head).hasMatch();
}

// Stateless makes an incomplete unit at the end count as an error, so a file cut in the middle of
// a character gives nothing instead of losing its tail unnoticed.
std::optional<QString> decode_utf16(const QByteArray& bytes, QStringConverter::Encoding encoding) {
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    // A BOM left as the first character would keep patterns anchored at a line start from matching
    // on the first line.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// UTF-16 without a BOM: every other byte of the first characters is zero.
std::optional<QStringConverter::Encoding> utf16_by_zeros(const QByteArray& bytes) {
    // Rounded down to an even count so that bytes[i + 1] stays in range: 7 bytes give n = 6.
    const qsizetype n = std::min<qsizetype>(bytes.size(), 200) & ~qsizetype(1);
    if (n < 4)
        return std::nullopt;
    int even = 0;
    int odd = 0;
    for (qsizetype i = 0; i < n; i += 2) {
        even += bytes[i] == '\0';
        odd += bytes[i + 1] == '\0';
    }
    // There are n / 2 pairs, so more than n / 4 zeros means more than half of them. "PMID" in
    // little-endian is 8 bytes with 4 odd zeros and no even one, and 4 > 2 holds. A single zero on
    // the other side rules the encoding out.
    if (odd > n / 4 && even == 0)
        return QStringConverter::Utf16LE;
    if (even > n / 4 && odd == 0)
        return QStringConverter::Utf16BE;
    return std::nullopt;
}

// Only the first line is parsed. It counts as a header when table_columns recognises its cells, so
// a table that starts with data is not one.
bool looks_like_table_header(const QString& head, const QString& file_name) {
    const QString first_line = head.section(QLatin1Char('\n'), 0, 0);
    const QChar delimiter = table_delimiter(first_line, file_name);
    const QList<QStringList> rows = parse_delimited(first_line, delimiter);
    return !rows.isEmpty() && table_columns(rows.front()).has_value();
}

} // namespace

QString reference_format_name(ReferenceFormat format) {
    switch (format) {
    case ReferenceFormat::Ris:
        return QStringLiteral("ris");
    case ReferenceFormat::Bibtex:
        return QStringLiteral("bibtex");
    case ReferenceFormat::Biblatex:
        return QStringLiteral("biblatex");
    case ReferenceFormat::EndnoteXml:
        return QStringLiteral("endnote-xml");
    case ReferenceFormat::EndnoteRefer:
        return QStringLiteral("enw");
    case ReferenceFormat::WosPlain:
        return QStringLiteral("wos");
    case ReferenceFormat::WosTab:
        return QStringLiteral("wos-tab");
    case ReferenceFormat::Medline:
        return QStringLiteral("medline");
    case ReferenceFormat::PubmedXml:
        return QStringLiteral("pubmed-xml");
    case ReferenceFormat::CslJson:
        return QStringLiteral("csl-json");
    case ReferenceFormat::CsvHeader:
        return QStringLiteral("csv");
    case ReferenceFormat::CsvCells:
        return QStringLiteral("csv-cells");
    case ReferenceFormat::PlainList:
        return QStringLiteral("list");
    }
    // Reached only for a value outside the enumerators, since each of them returns above.
    return {};
}

QString formats_read() {
    return QStringLiteral(
        "RIS, BibTeX, BibLaTeX, EndNote XML, EndNote refer (.enw), Web of Science plain text and "
        "tab-delimited, PubMed MEDLINE (.nbib), PubMed XML, CSL-JSON, CSV or TSV with a header "
        "row, and plain lists of DOIs, titles and identifiers");
}

std::optional<QString> decode_reference_text(const QByteArray& bytes) {
    if (bytes.startsWith("\xFF\xFE"))
        return decode_utf16(bytes, QStringConverter::Utf16LE);
    if (bytes.startsWith("\xFE\xFF"))
        return decode_utf16(bytes, QStringConverter::Utf16BE);
    // Has to come before the NUL check: UTF-16 text in Latin letters has a zero in every second
    // byte and would be refused there as binary.
    if (const auto encoding = utf16_by_zeros(bytes))
        return decode_utf16(bytes, *encoding);
    // A NUL byte in what should be text: a PDF, an archive, an image.
    if (bytes.left(SNIFF_CHARS).contains('\0'))
        return std::nullopt;
    QStringDecoder decoder(QStringConverter::Utf8);
    QString text = decoder.decode(bytes);
    // Latin-1 exports exist; a file that is no UTF-8 is read as Latin-1 rather than refused.
    if (decoder.hasError())
        text = QString::fromLatin1(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// The order of the tests is part of the result. A test moved up can claim files that a later, more
// exact one should get.
ReferenceFormat detect_reference_format(const QString& text, const QString& file_name) {
    const QString head = text.left(SNIFF_CHARS);
    const QString start = head.trimmed();
    // An opening "<" alone decides nothing. Without one of these elements the text goes on through
    // the tests below.
    if (start.startsWith(QLatin1Char('<'))) {
        if (head.contains(QLatin1String("<PubmedArticle")) ||
            head.contains(QLatin1String("<PubmedBookArticle")))
            return ReferenceFormat::PubmedXml;
        if (head.contains(QLatin1String("<record")))
            return ReferenceFormat::EndnoteXml;
    }
    // The bracket must come with a quoted key such as "title": so that a plain list whose first
    // line opens with a bracket is not taken for JSON.
    if ((start.startsWith(QLatin1Char('[')) || start.startsWith(QLatin1Char('{'))) &&
        head.contains(QRegularExpression(QStringLiteral(R"re("(?:type|title|DOI|id)"\s*:)re"))))
        return ReferenceFormat::CslJson;
    // Web of Science before RIS: its files are sometimes named .ris.
    if (has_line(head, R"(^(?:FN |VR |PT [A-Z]\s*$))") && has_line(head, R"(^ER\s*$)"))
        return ReferenceFormat::WosPlain;
    if (has_line(head, R"(^TY  -)"))
        return ReferenceFormat::Ris;
    if (has_line(head, R"(^PMID-)"))
        return ReferenceFormat::Medline;
    if (has_line(head, R"(^\s*@\s*\w+\s*[{(])")) {
        // One BibLaTeX field at a line start is enough. "date = {2020}" matches, while "urldate =
        // {2020}" does not, because only white space may stand before the name.
        const bool biblatex = head.contains(QLatin1String("databaseType:biblatex")) ||
                              has_line(head, R"(^\s*(?:journaltitle|date)\s*=)");
        return biblatex ? ReferenceFormat::Biblatex : ReferenceFormat::Bibtex;
    }
    if (has_line(head, R"(^%[0ATJDBV] \S)") && has_line(head, R"(^%[AT] \S)"))
        return ReferenceFormat::EndnoteRefer;
    if (looks_like_table_header(head, file_name)) {
        const bool wos = head.startsWith(QLatin1String("PT\t"));
        return wos ? ReferenceFormat::WosTab : ReferenceFormat::CsvHeader;
    }
    // Content has matched nothing by now, so the name decides: the line "a,b" is read cell by cell
    // from a .csv and as one entry from a .txt.
    if (file_name.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) ||
        file_name.endsWith(QLatin1String(".tsv"), Qt::CaseInsensitive))
        return ReferenceFormat::CsvCells;
    return ReferenceFormat::PlainList;
}

} // namespace vellumark
