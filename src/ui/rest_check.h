// What is left of a run that was cut short, found on a thread of its own: every file the run
// recorded is read whole for its SHA-256, which for hundreds of large PDFs would freeze the
// window. No widgets; the result comes back by a signal.
#pragma once

#include "engine/run_history.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>

QT_BEGIN_NAMESPACE
class QThread;
QT_END_NAMESPACE

namespace vellumark {

class RestCheck : public QObject {
    Q_OBJECT

public:
    // How long the end of a check waits for the file being read.
    static constexpr int CLOSE_WAIT_MS = 3000;

    // What the thread runs; the flag is set when the check is to end early.
    using Check = std::function<RunRest(const RunJournalFile&, const std::atomic_bool*)>;

    explicit RestCheck(Check check = rest_of_run, QObject* parent = nullptr);
    // Ends a running check before its next file and waits a bounded time; a thread still reading
    // then is left to end and delete itself, its result going nowhere.
    ~RestCheck() override;

    bool running() const { return !_thread.isNull(); }
    // Starts checking the journal's files; false, and nothing started, while a check runs.
    bool start(const RunJournalFile& journal);

signals:
    void done(const vellumark::RunRest& rest);

private:
    // Shared with the thread, which may outlive the check.
    struct State {
        std::atomic_bool stop{false};
        RunRest rest; // written by the thread, read once it has finished
    };

    Check _check;
    std::shared_ptr<State> _state;
    QPointer<QThread> _thread;
};

} // namespace vellumark
