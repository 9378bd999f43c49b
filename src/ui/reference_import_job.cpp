#include "reference_import_job.h"

#include <QThread>

namespace vellumark {

void ReferenceImportJob::run() {
    _result = import_reference_file(_path, [this](qsizetype done, qsizetype total) {
        emit progress(static_cast<int>(done), static_cast<int>(total));
    });
    moveToThread(_home);
    emit done();
}

void ReferenceImportJob::start() {
    auto* thread = new QThread;
    moveToThread(thread);
    connect(thread, &QThread::started, this, &ReferenceImportJob::run);
    connect(this, &ReferenceImportJob::done, thread, &QThread::quit);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

} // namespace vellumark
