// A session that remembers how every answer that could be a PDF arrived, so that the PDF a source
// hands back can be traced to where it came from: sources return only the bytes. A witness, when
// given, reads every answer that passes, for what the services say about the paper's copies.
#pragma once

#include "engine/copy_kind.h"

#include <vellumark/http_session.h>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace vellumark {

class TracedSession : public HttpSession {
public:
    explicit TracedSession(HttpSession& inner, CopyWitness* witness = nullptr)
        : _inner(inner)
        , _witness(witness) {}

    HttpResponse get(const QString& url, const RequestOptions& options = {}) override;
    FileResponse get_file(const QString& url, const RequestOptions& options = {}) override;

    // How a PDF arrived: the address asked for, the final one after redirects, and the Referer
    // it was asked with (the page that named it); empty texts where none was seen.
    struct Arrival {
        QString requested;
        QString final_url;
        QString referer;

        QStringList addresses() const { return {requested, final_url, referer}; }
    };
    // The last answer whose body was this PDF, read whole or written to the body file at this path.
    Arrival arrival_of(const QByteArray& pdf) const;
    Arrival arrival_of_file(const QString& body_path) const;
    // Forgets what was seen, between two sources; the witness keeps what it read.
    void forget();

private:
    HttpSession& _inner;
    CopyWitness* _witness;
    QList<QPair<QByteArray, Arrival>> _seen; // bodies share their data with the answers
    QList<QPair<QString, Arrival>> _files;   // body file path
};

} // namespace vellumark
