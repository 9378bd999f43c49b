// Writes small but complete PDF files (Helvetica text, one list of lines per page) so that the
// PDF tests and the reference benchmark need no binary fixtures.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace vellumark::test {

struct PdfPage {
    // Lines from the top; Latin-1 text. A page without lines shows a small image only, as a
    // scanned page does.
    QStringList lines;
};

struct PdfOptions {
    // Adds a standard security handler whose user password is not the empty one, so the
    // document cannot be opened without a password.
    bool password_protected = false;
};

QByteArray make_pdf(const QList<PdfPage>& pages, const PdfOptions& options = {});

// Writes the bytes to the file whole; false when that fails.
bool write_file(const QString& path, const QByteArray& bytes);

} // namespace vellumark::test
