/*
 * Reduces abstracts with markup to plain paragraphs and splits plain abstracts into them. Both
 * functions treat an empty line as the boundary, so the output of the first can be fed to the
 * second.
 */
#include "literature/abstract_text.h"

#include "translate/html_entities.h"

#include <QRegularExpression>

namespace vellumark {

namespace {

const QString PARAGRAPH_BREAK = QStringLiteral("\n\n");

// An element name with or without its namespace prefix ("jats:p", "p").
const QString NAME = QStringLiteral(R"((?:[A-Za-z][\w.-]*:)?)");

// A bare "p < 0.05" does not count, since a letter must follow the bracket. Text without a match
// keeps its line breaks and spacing.
bool carries_markup(const QString& text) {
    static const QRegularExpression markup(QStringLiteral(R"(</?[A-Za-z][^<>]*>|&#?\w+;)"));
    return markup.match(text).hasMatch();
}

} // namespace

QString abstract_text(const QString& abstract) {
    if (!carries_markup(abstract))
        return abstract;
    static const QRegularExpression leading_title(
        QStringLiteral(R"(^\s*<%1title\b[^>]*>.*?</%1title\s*>)").arg(NAME),
        QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression block(
        QStringLiteral(R"(</?%1(?:p|sec|title|list|list-item|div|br|abstract)\b[^>]*>)").arg(NAME),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(QStringLiteral("<[^<>]*>"));
    static const QRegularExpression space(QStringLiteral(R"(\s+)"));
    // Line ends in the markup are layout; only the elements make paragraphs.
    QString text = QString(abstract).replace(space, QStringLiteral(" "));
    // Before the block step, which would remove only the title's tags and leave its heading as a
    // first paragraph.
    text.remove(leading_title);
    text.replace(block, PARAGRAPH_BREAK);
    // Inline tags go without a space in their place, so "H<sub>2</sub>O" becomes "H2O".
    text.remove(tag);
    // Decoded after the tags are gone: an encoded "&lt;" stays the character, not markup.
    QStringList paragraphs;
    for (const QString& piece : decode_html_entities(text).split(PARAGRAPH_BREAK)) {
        const QString paragraph = QString(piece).replace(space, QStringLiteral(" ")).trimmed();
        if (!paragraph.isEmpty())
            paragraphs << paragraph;
    }
    return paragraphs.join(PARAGRAPH_BREAK);
}

QStringList abstract_paragraphs(const QString& abstract) {
    // A line of only spaces or tabs counts as empty; a single line break stays inside its
    // paragraph.
    static const QRegularExpression empty_line(QStringLiteral(R"(\n[ \t]*\n)"));
    QStringList paragraphs;
    for (const QString& piece : abstract.split(empty_line)) {
        const QString paragraph = piece.trimmed();
        if (!paragraph.isEmpty())
            paragraphs << paragraph;
    }
    return paragraphs;
}

} // namespace vellumark
