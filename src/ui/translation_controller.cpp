/*
 * Runs each translation on a thread of its own and passes on only the reports of the newest run.
 * Every report carries the run number it was connected with and is compared with the current one
 * on arrival, so raising the number is enough to silence an older run.
 */
#include "translation_controller.h"

#include "translate/translate_worker.h"

#include <QThread>

namespace vellumark {

namespace {

constexpr int CLOSE_WAIT_MS = 3000;

} // namespace

TranslationController::TranslationController(std::function<void()> pause, QObject* parent)
    : QObject(parent)
    , _pause(std::move(pause)) {}

TranslationController::~TranslationController() {
    end_translation(CLOSE_WAIT_MS);
}

void TranslationController::translate_titles(const QList<TitleToTranslate>& titles,
                                             const QString& lang, const Endpoints& endpoints) {
    QList<TranslateItem> items;
    QList<RowId> rows; // of each work item, by its number
    for (const TitleToTranslate& title : titles) {
        // The number is the item's index in rows, taken before its row is appended: the first
        // title gets 0, the second 1.
        items.append({static_cast<int>(rows.size()), title.title});
        rows.append(title.row);
    }
    // No wait here, so starting a run does not block on the thread of the one before.
    end_translation(0);

    // Without a parent, so that destroying the controller does not destroy a thread that still
    // runs.
    auto* thread = new QThread;
    auto* worker = new TranslateWorker(items, lang, endpoints);
    if (_pause)
        worker->set_pause(_pause);
    worker->moveToThread(thread);
    const quint64 run = ++_run;
    connect(thread, &QThread::started, worker, &TranslateWorker::run);
    // Row identities are never 0, so an item without one finds no row.
    connect(worker, &TranslateWorker::result, this,
            [this, run, rows](int item, const QString& text) {
                if (run == _run)
                    emit translated(rows.value(item), text);
            });
    connect(worker, &TranslateWorker::log, this, [this, run](const QString& text) {
        if (run == _run)
            emit log(text);
    });
    connect(worker, &TranslateWorker::finished, thread, &QThread::quit);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // Counted with the controller as context, so nothing touches the counter once the controller
    // is gone.
    connect(thread, &QThread::finished, this, [this] { --_running; });
    ++_running;
    _thread = thread;
    _worker = worker;
    thread->start();
}

void TranslationController::end_translation(int wait_ms) {
    ++_run;
    if (_worker)
        _worker->stop();
    if (wait_ms > 0 && _thread)
        _thread->wait(wait_ms);
}

} // namespace vellumark
