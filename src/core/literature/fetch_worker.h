// Gathers one paper's metadata and reference list from Crossref, Semantic Scholar and OpenAlex
// and merges them into one LiteratureInfo. Lives on a thread of its own; one worker, one fetch.
#pragma once

#include "literature/literature_info.h"
#include "net/endpoints.h"

#include <vellumark/http_session.h>
#include <vellumark/json.h>

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace vellumark {

class FetchWorker : public QObject {
    Q_OBJECT
public:
    // proxy: used for plain and TLS connections alike; empty means a direct connection.
    FetchWorker(QString doi, QString proxy, Endpoints endpoints = {}, QObject* parent = nullptr);
    ~FetchWorker() override;

public slots:
    // Emits done (or error for an answer of an unexpected shape), then finished, exactly once.
    void run();

signals:
    void done(vellumark::LiteratureInfo info);
    void error(QString message);
    void finished();

private:
    LiteratureInfo _fetch();
    void _merge_openalex(const Json& work, LiteratureInfo& info);
    // The parsed answer, or nothing on any failure (no answer, error status, not JSON).
    std::optional<Json> _get(const QString& address);

    QString _doi;
    QString _proxy;
    Endpoints _endpoints;
    std::unique_ptr<HttpSession> _session; // exists only while run() works
};

// An abstract rebuilt from an inverted index (word -> its word positions): the words in position
// order, a position no word names left as an empty slot. Empty when the index cannot be rebuilt.
QString abstract_from_inverted_index(const Json& index);

} // namespace vellumark
