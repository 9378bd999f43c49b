// Translating result titles, without widgets. Each run's work items carry their position in the
// run, and the run keeps the row of each item: a translation that arrives after rows were
// removed, the table cleared or a new run started reaches its own paper's row or none. Starting a
// run while another still works asks the earlier one to stop before its next title and drops
// whatever it still reports; its thread ends on its own and then deletes itself, so no thread is
// ever destroyed while it runs.
#pragma once

#include "net/endpoints.h"
#include "row_records.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

QT_BEGIN_NAMESPACE
class QThread;
QT_END_NAMESPACE

namespace vellumark {

class TranslateWorker;

class TranslationController : public QObject {
    Q_OBJECT

public:
    // pause: the pause between titles; empty for the translation's own.
    explicit TranslationController(std::function<void()> pause = {}, QObject* parent = nullptr);
    ~TranslationController() override;

    // Also a stopped earlier run whose thread has not ended yet.
    bool active() const { return _running > 0; }

    // Translates the titles into lang, ending the current run first.
    void translate_titles(const QList<TitleToTranslate>& titles, const QString& lang,
                          const Endpoints& endpoints);
    // The current run, if one works, ends before its next title and reports nothing more. With
    // a wait, its thread is given that long to end; one still in a network call after it is left
    // to end and delete itself.
    void end_translation(int wait_ms);

signals:
    void translated(vellumark::RowId row, const QString& text);
    void log(const QString& text);

private:
    std::function<void()> _pause;
    QPointer<QThread> _thread;
    QPointer<TranslateWorker> _worker;
    quint64 _run = 0; // only the current run's reports are taken
    int _running = 0; // translation threads, the current and stopped ones, not yet ended
};

} // namespace vellumark
