// Writes small but complete PDF files (Helvetica text, one list of lines per page) so that the
// PDF tests and the reference benchmark need no binary fixtures.
#pragma once

#include "support/files.h" // write_file, for the PDFs made here

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace vellumark::test {

// A piece of text set at a place of its own: `x` and `y` in points from the page's top left
// corner to the start of the text's baseline.
struct PlacedText {
    double x;
    double y;
    double size;
    QString text;
};

struct PdfPage {
    // Lines from the top; Latin-1 text. A page without lines and placed text shows a small
    // image only, as a scanned page does.
    QStringList lines;
    // Text set where a layout puts it (columns, indents, headings), after the lines.
    QList<PlacedText> placed{};
};

struct PdfOptions {
    // Adds a standard security handler whose user password is not the empty one, so the
    // document cannot be opened without a password.
    bool password_protected = false;
    // The document information dictionary ("Title", "Subject", "doi"...); Latin-1 text. None
    // when empty.
    QList<QPair<QString, QString>> info{};
};

QByteArray make_pdf(const QList<PdfPage>& pages, const PdfOptions& options = {});

} // namespace vellumark::test
