// One reference file read on a thread of its own, so that a file of many thousand records never
// freezes the window. Once read, the job moves back to the thread that started it and emits
// done() there; that thread takes the result and deletes the job.
#pragma once

#include "importers/reference_import.h"

#include <QObject>
#include <QString>

QT_BEGIN_NAMESPACE
class QThread;
QT_END_NAMESPACE

namespace vellumark {

class ReferenceImportJob : public QObject {
    Q_OBJECT

public:
    // home: the thread the job returns to once it has read the file.
    ReferenceImportJob(const QString& path, QThread* home)
        : _path(path)
        , _home(home) {}

    const QString& path() const { return _path; }
    // Valid once done() has been emitted.
    const ReferenceImport& result() const { return _result; }

    // Reads the file on the calling thread, then moves to home and emits done().
    void run();
    // Connect to the job, then start it: on a thread of its own that ends and deletes itself.
    void start();

signals:
    void progress(int done, int total);
    void done();

private:
    const QString _path;
    QThread* const _home;
    ReferenceImport _result;
};

} // namespace vellumark
