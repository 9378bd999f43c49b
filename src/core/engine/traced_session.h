// A session that remembers the final address of every answer that could be a PDF, so that the
// PDF a source hands back can be traced to where it came from: sources return only the bytes.
#pragma once

#include <vellumark/http_session.h>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace vellumark {

class TracedSession : public HttpSession {
public:
    explicit TracedSession(HttpSession& inner)
        : _inner(inner) {}

    HttpResponse get(const QString& url, const RequestOptions& options = {}) override;
    FileResponse get_file(const QString& url, const RequestOptions& options = {}) override;

    // The final address of the last answer whose body was this PDF, read whole or written to
    // the body file at this path; empty when none was seen.
    QString address_of(const QByteArray& pdf) const;
    QString address_of_file(const QString& body_path) const;
    // Forgets what was seen, between two sources.
    void forget();

private:
    HttpSession& _inner;
    QList<QPair<QByteArray, QString>> _seen; // bodies share their data with the answers
    QList<QPair<QString, QString>> _files;   // body file path, final address
};

} // namespace vellumark
