// One reference file read on a thread of its own, so that a file of many thousand records never
// freezes the window. The job lives on the thread that made it and reports there: its progress
// while the file is read, done() once it has been. Stopping or destroying the job ends the
// reading at its next step and waits for its thread, and no report of it comes after that.
#pragma once

#include "importers/reference_import.h"

#include <QObject>
#include <QString>

#include <atomic>

QT_BEGIN_NAMESPACE
class QThread;
QT_END_NAMESPACE

namespace vellumark {

class ReferenceImportJob : public QObject {
    Q_OBJECT

public:
    ReferenceImportJob(const QString& path, QObject* parent);
    ~ReferenceImportJob() override;

    const QString& path() const { return _path; }
    // Valid once done() has been emitted.
    const ReferenceImport& result() const { return _result; }

    // Connect to the job, then start it.
    void start();
    // Ends the reading and waits for its thread; done() is not emitted.
    void stop();

signals:
    void progress(int done, int total);
    void done();

private:
    const QString _path;
    ReferenceImport _result;    // written by the reading thread until it ends
    QThread* _thread = nullptr; // a child of the job
    std::atomic_bool _stopped{false};
};

} // namespace vellumark
