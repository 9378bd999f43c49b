// The lines of a document as they are printed: text with its place on the page and its font
// size, read from the helper's line mode, or bare lines of plain text without a place.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace vellumark {

struct PrintedLine {
    QString text; // trimmed
    int page = 0;
    // Points from the page's top left corner; all zero for a line of plain text.
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    double size = 0; // font size; zero for a line of plain text
    double page_width = 0;
    double page_height = 0;
    // A page number, a running head or foot: printed on the page, but outside its text flow.
    bool margin = false;

    bool placed() const { return size > 0; }
    // 0 for the left column or a page of one column, 1 for the right one.
    int column() const { return placed() && left > page_width * 0.45 ? 1 : 0; }
};

// The lines of plain text, blank ones included (they separate paragraphs); none is a margin
// line, as nothing tells where a page ends.
QList<PrintedLine> plain_lines(const QString& text);

// The lines the helper prints for each page in its line mode, in reading order; page numbers,
// running heads and feet are marked as margin lines. A malformed record is skipped.
QList<PrintedLine> placed_lines(const QStringList& pages);

} // namespace vellumark
