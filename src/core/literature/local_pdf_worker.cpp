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
            if (text.ok())
                emit done(ReferenceExtractor::_extract_refs_from_text(_document_text(text.pages)));
            else
                emit error(text.error);
        },
        [this](const QString& message) { emit error(message); });
    emit finished();
}

QString LocalPdfWorker::_document_text(const QStringList& pages) {
    QString text;
    for (const QString& page : pages) {
        if (!page.isEmpty())
            text += page + '\n';
    }
    return text;
}

} // namespace vellumark
