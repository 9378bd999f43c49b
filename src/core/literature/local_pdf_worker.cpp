#include "literature/local_pdf_worker.h"

#include "errors.h"
#include "literature/reference_extract.h"

namespace vellumark {

LocalPdfWorker::LocalPdfWorker(QString path, PdfTextReader reader, QObject* parent)
    : QObject(parent)
    , _path(std::move(path))
    , _reader(std::move(reader)) {}

void LocalPdfWorker::run() {
    run_guarded(
        [this] {
            const PdfText text = _reader.read(_path);
            if (!text.ok()) {
                emit error(text.error);
                return;
            }
            const int first = ReferenceExtractor::_first_list_page(text.pages);
            if (first < 0) {
                emit done({});
                return;
            }
            // Then the printed lines with their places, where an entry begins shows in the
            // layout; only from the page on which the list may begin, as reading the layout
            // takes several times as long as the text.
            PdfTextRequest request;
            request.lines = true;
            request.skip_pages = first;
            const PdfText layout = _reader.read(_path, request);
            if (layout.ok())
                emit done(ReferenceExtractor::_extract_refs_from_lines(placed_lines(layout.pages)));
            else
                emit error(layout.error);
        },
        [this](const QString& message) { emit error(message); });
    emit finished();
}

} // namespace vellumark
