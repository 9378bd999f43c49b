// The text of a PDF file, page by page, read by the helper program vellumark-pdftext in a child
// process under a time and a memory limit: a malformed file can crash or hang the helper, never
// the caller.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QProcess;

namespace vellumark {

struct PdfTextLimits {
    int timeout_ms = 120'000;
    qint64 memory_bytes = qint64(1) << 30; // address space of the helper
    // Text the helper may print: a small hostile file can make it print without end, and all
    // of it is held here, far beyond the text of any real document.
    qint64 output_bytes = qint64(256) << 20;
};

// What to read besides the pages; the default is every page and nothing else.
struct PdfTextRequest {
    int first_pages = -1; // only the first pages; -1 for all
    bool metadata = false;
    // Each page as its printed lines with their places and fonts instead of plain text.
    bool lines = false;
    int skip_pages = 0; // the first pages come back empty, unread
};

struct PdfText {
    QStringList pages; // in page order; empty text for a page without any
    QString metadata;  // "Key: value" lines of the document information, then the XMP packet
    QString error;     // empty on success, else a short description of the failure

    bool ok() const { return error.isEmpty(); }
    static PdfText failed(QString why) { return {{}, {}, std::move(why)}; }
};

class PdfTextReader {
public:
    explicit PdfTextReader(QString helper_path = default_helper_path(), PdfTextLimits limits = {});

    // Blocks until the helper has finished or the time limit is over.
    PdfText read(const QString& pdf_path, const PdfTextRequest& request = {}) const;

    // The environment variable VELLUMARK_PDFTEXT when set (tests, scripts), else the helper in
    // the libexec folder next to the running program's folder (bin/../libexec/vellumark, in the
    // build tree and an installed one alike).
    static QString default_helper_path();

private:
    QString _helper_path;
    PdfTextLimits _limits;

    // Waits for the helper to end; stops it when it runs past the time limit or prints past the
    // output limit and then gives the reason.
    std::optional<QString> _wait(QProcess& helper) const;
    QString _failure_text(int exit_code, const QByteArray& stderr_text) const;
};

} // namespace vellumark
