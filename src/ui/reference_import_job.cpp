#include "reference_import_job.h"

#include <QThread>

namespace vellumark {

ReferenceImportJob::ReferenceImportJob(const QString& path, QObject* parent)
    : QObject(parent)
    , _path(path) {}

ReferenceImportJob::~ReferenceImportJob() {
    stop();
}

void ReferenceImportJob::start() {
    // The progress is emitted on the reading thread and reaches the receivers through their own
    // threads' event loops.
    _thread = QThread::create([this] {
        _result = import_reference_file(_path, [this](qsizetype done, qsizetype total) {
            emit progress(static_cast<int>(done), static_cast<int>(total));
            return !_stopped;
        });
    });
    _thread->setParent(this);
    connect(_thread, &QThread::finished, this, [this] {
        if (!_stopped)
            emit done();
    });
    _thread->start();
}

void ReferenceImportJob::stop() {
    _stopped = true;
    if (_thread)
        _thread->wait();
}

} // namespace vellumark
