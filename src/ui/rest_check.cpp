#include "rest_check.h"

#include <QThread>

namespace vellumark {

RestCheck::RestCheck(Check check, QObject* parent)
    : QObject(parent)
    , _check(std::move(check)) {}

RestCheck::~RestCheck() {
    if (!_thread)
        return;
    _state->stop = true;
    if (_thread->wait(CLOSE_WAIT_MS))
        delete _thread.data();
}

bool RestCheck::start(const RunJournalFile& journal) {
    if (_thread)
        return false;
    auto state = std::make_shared<State>();
    QThread* thread = QThread::create(
        [state, check = _check, journal] { state->rest = check(journal, &state->stop); });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // Queued: the thread's end reaches the check on its own thread, after the result was written.
    connect(thread, &QThread::finished, this, [this, state] {
        _thread.clear();
        emit done(state->rest);
    });
    _state = std::move(state);
    _thread = thread;
    thread->start();
    return true;
}

} // namespace vellumark
