// The HTTP session a download source makes all its calls through. Plug-ins see only this
// interface, so they never link against the HTTP library the application uses.
#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>
#include <utility>
#include <vector>

namespace vellumark {

using HeaderList = std::vector<std::pair<QString, QString>>;
using QueryList = std::vector<std::pair<QString, QString>>;

struct RequestOptions {
    HeaderList headers{}; // added to the session's default headers for this request only
    QueryList query{};    // appended to the address in order, form-encoded
    int timeout_s = 30;   // limit on connecting and on each wait for data, not on the transfer
};

struct HttpResponse {
    long status = 0;
    QByteArray body;      // decoded (gzip/deflate already undone)
    QString final_url;    // the address after every redirect
    QString content_type; // the Content-Type header of the final answer, as sent
    QString charset;      // the charset that Content-Type declares, lower case; empty if none
};

// A request that produced no HTTP answer (no connection, timeout, refused address or header,
// too large). what() is a short description meant for users: it is cut to 80 or 120 characters in
// reports.
class NetworkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class HttpSession {
public:
    virtual ~HttpSession() = default;
    // Throws NetworkError when no answer arrived; any HTTP status is an answer.
    virtual HttpResponse get(const QString& url, const RequestOptions& options = {}) = 0;
};

} // namespace vellumark
