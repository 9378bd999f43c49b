// Translates result titles through two keyless web services, the Google Translate web endpoint
// first and MyMemory second. Lives on a thread of its own; one worker, one run over its items.
#pragma once

#include "net/endpoints.h"

#include <vellumark/http_session.h>
#include <vellumark/json.h>

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace vellumark {

struct TranslateItem {
    int row = 0; // the caller's number for the item, handed back with its translation
    QString title;
};

// The code the services get for an interface language: "zh" and unknown codes give "zh-CN".
QString translation_target(const QString& lang);

class TranslateWorker : public QObject {
    Q_OBJECT
public:
    using Pause = std::function<void()>;

    TranslateWorker(QList<TranslateItem> items, const QString& lang, Endpoints endpoints = {},
                    QObject* parent = nullptr);
    ~TranslateWorker() override;

    // Replaces the 0.3 s pause after every translated item (tests pass a recorder).
    void set_pause(Pause pause);
    QString target() const { return _target; }
    // Ends the run before its next title; safe from any thread. A title already being
    // translated still reports.
    void stop() { _stop_requested = true; }

public slots:
    // Ends with finished whatever happens; an error that stops the run is logged.
    void run();

signals:
    void result(int row, QString translated);
    void log(QString text);
    void finished();

private:
    void _translate_all();
    QString _translate(const QString& text);
    QString _try_google_unofficial(const QString& text);
    QString _try_mymemory(const QString& text);
    // The answer as JSON, or nothing on any failure (no answer, error status, bad UTF-8, no JSON).
    std::optional<Json> _get(const QString& address, const HeaderList& headers);

    QList<TranslateItem> _items;
    QString _target;
    Endpoints _endpoints;
    Pause _pause;
    std::unique_ptr<HttpSession> _session; // exists only while run() works
    std::atomic_bool _stop_requested{false};
};

} // namespace vellumark
