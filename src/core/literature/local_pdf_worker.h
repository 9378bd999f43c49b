// Reads the references of a PDF file on disk, on a thread of its own: moved to a QThread whose
// start calls run().
#pragma once

#include "literature/pdf_text.h"
#include "literature/reference_entry.h"

#include <QList>
#include <QObject>
#include <QString>

namespace vellumark {

class LocalPdfWorker : public QObject {
    Q_OBJECT
public:
    explicit LocalPdfWorker(QString path, PdfTextReader reader = PdfTextReader(),
                            QObject* parent = nullptr);

public slots:
    // Emits done or error, then finished, exactly once each run.
    void run();

signals:
    void done(const QList<vellumark::ReferenceEntry>& refs);
    void error(const QString& message);
    void finished();

private:
    QString _path;
    PdfTextReader _reader;
};

} // namespace vellumark
