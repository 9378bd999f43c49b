/*
 * Cuts a long reference text into pieces that can each be read alone. A layout per format tells
 * where records start and what a piece needs around it; the starts are collected in one pass, and
 * each piece runs from one start to another. Pieces after the first get the repeated head, and
 * those before the last get the closing suffix.
 */
#include "importers/record_chunks.h"

#include <QList>
#include <QRegularExpression>

namespace vellumark {

namespace {

struct Layout {
    QRegularExpression start; // where a record begins
    QString suffix;           // closes a piece that is not the last
    bool repeat_head = false; // the text before the first record goes into every piece
};

Layout layout_of(ReferenceFormat format) {
    const auto lines = [](const char* pattern) {
        return QRegularExpression(QString::fromLatin1(pattern),
                                  QRegularExpression::MultilineOption);
    };
    switch (format) {
    case ReferenceFormat::Ris:
        return {lines(R"(^TY  -)"), {}, false};
    case ReferenceFormat::WosPlain:
        return {lines(R"(^PT )"), {}, true};
    case ReferenceFormat::Medline:
        return {lines(R"(^PMID-)"), {}, false};
    case ReferenceFormat::Bibtex:
    case ReferenceFormat::Biblatex:
        // Blocks such as @string and @comment match too, so they count as records when pieces are
        // measured.
        return {lines(R"(^\s*@\s*\w+\s*[{(])"), {}, false};
    case ReferenceFormat::EndnoteRefer:
        // A record starts at a % that opens the text or follows an empty line, which must be two
        // bare line feeds.
        return {lines(R"((?<=\n\n)%|\A%)"), {}, false};
    case ReferenceFormat::EndnoteXml:
        // The suffix closes the elements that the repeated head, all text before the first record,
        // leaves open.
        return {QRegularExpression(QStringLiteral("<record>")), QStringLiteral("</records></xml>"),
                true};
    case ReferenceFormat::PubmedXml:
        return {QRegularExpression(QStringLiteral("<Pubmed(?:Book)?Article>")),
                QStringLiteral("</PubmedArticleSet>"), true};
    default:
        return {};
    }
}

// Every @string definition of a BibTeX text, braces balanced, for the pieces after the first.
QString string_macros(const QString& text) {
    static const QRegularExpression macro(QStringLiteral(R"(@\s*string\s*([{(]))"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString out;
    for (auto it = macro.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QChar open = m.captured(1).front();
        const QChar close = open == QLatin1Char('{') ? QLatin1Char('}') : QLatin1Char(')');
        qsizetype i = m.capturedStart(1);
        // Starts on the opening bracket, so depth is 1 after the first step. In @string{acm = {ACM
        // Press}} it goes 1, 2, 1, 0 and stops at the last brace. If the brackets never balance,
        // the rest of the text is taken.
        for (int depth = 0; i < text.size(); ++i) {
            if (text[i] == open)
                ++depth;
            else if (text[i] == close && --depth == 0)
                break;
        }
        out += text.mid(m.capturedStart(0), i + 1 - m.capturedStart(0)) + QLatin1Char('\n');
    }
    return out;
}

} // namespace

RecordChunks record_chunks(const QString& text, ReferenceFormat format,
                           qsizetype records_per_chunk) {
    const Layout layout = layout_of(format);
    QList<qsizetype> starts;
    // An empty pattern is valid and would match at every position, so formats without a layout are
    // kept out here. They end up as one piece with a count of 0.
    if (layout.start.isValid() && !layout.start.pattern().isEmpty())
        for (auto it = layout.start.globalMatch(text); it.hasNext();)
            starts.append(it.next().capturedStart(0));
    RecordChunks chunks;
    chunks.records = starts.size();
    // Also takes the case of no starts, so starts.front() below has an element to return.
    if (starts.size() <= records_per_chunk) {
        chunks.texts << text;
        return chunks;
    }
    const bool bibtex = format == ReferenceFormat::Bibtex || format == ReferenceFormat::Biblatex;
    const QString head = layout.repeat_head ? text.left(starts.front())
                         : bibtex           ? string_macros(text)
                                            : QString();
    // With 250 starts and 100 per piece, the pieces begin at starts 0, 100 and 200.
    // records_per_chunk must be at least 1, or the loop would not advance.
    for (qsizetype first = 0; first < starts.size(); first += records_per_chunk) {
        // The first piece begins at the top of the text and so holds the head already.
        const qsizetype from = first == 0 ? 0 : starts[first];
        const qsizetype next = first + records_per_chunk;
        const bool last = next >= starts.size();
        // The last piece runs to the end of the text, taking the file's own closing tags with it,
        // so it needs no suffix.
        const qsizetype to = last ? text.size() : starts[next];
        QString piece = first == 0 ? QString() : head;
        piece += text.mid(from, to - from);
        if (!last)
            piece += layout.suffix;
        chunks.texts << piece;
    }
    return chunks;
}

} // namespace vellumark
