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
            // The printed lines with their places: where an entry begins shows in the layout.
            PdfTextRequest request;
            request.lines = true;
            const PdfText text = _reader.read(_path, request);
            if (text.ok())
                emit done(ReferenceExtractor::_extract_refs_from_lines(placed_lines(text.pages)));
            else
                emit error(text.error);
        },
        [this](const QString& message) { emit error(message); });
    emit finished();
}

} // namespace vellumark
