// The HTTP session a download source makes all its calls through. Plug-ins see only this
// interface, so they never link against the HTTP library the application uses.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <algorithm>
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
    HeaderList headers;   // the final answer's headers as sent, in order (Retry-After, rate limits)

    // The value of the first header of that name, in any letter case; empty when there is none.
    QString header(const QString& name) const {
        for (const auto& [key, value] : headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return {};
    }
};

// A decoded answer body written to a temporary file as it arrived. The file is removed when its
// last owner lets go of it, unless release() handed it over first; so a body that is dropped,
// or an error on the way, never leaves a file behind. Move-only.
class BodyFile {
public:
    static constexpr qsizetype HEAD_BYTES = 1024;

    BodyFile() = default;
    // Takes charge of the file at path at once, before it is complete.
    explicit BodyFile(QString path)
        : _path(std::move(path)) {}
    ~BodyFile() { _remove(); }
    BodyFile(BodyFile&& other) noexcept
        : _path(std::exchange(other._path, {}))
        , _size(other._size)
        , _head(std::move(other._head)) {}
    BodyFile& operator=(BodyFile&& other) noexcept {
        if (this != &other) {
            _remove();
            _path = std::exchange(other._path, {});
            _size = other._size;
            _head = std::move(other._head);
        }
        return *this;
    }
    BodyFile(const BodyFile&) = delete;
    BodyFile& operator=(const BodyFile&) = delete;

    const QString& path() const { return _path; } // empty once released
    qint64 size() const { return _size; }
    const QByteArray& head() const { return _head; } // the first HEAD_BYTES bytes, or all

    // Up to max_bytes from the start of the body.
    QByteArray read(qint64 max_bytes) const {
        QFile file(_path);
        return file.open(QIODevice::ReadOnly) ? file.read(max_bytes) : QByteArray();
    }

    // The writer's bookkeeping, called with every piece it wrote to the file.
    void note_written(const char* data, qint64 bytes) {
        if (_head.size() < HEAD_BYTES)
            _head.append(data, qsizetype(std::min<qint64>(bytes, HEAD_BYTES - _head.size())));
        _size += bytes;
    }

    // The file is the caller's from now on: it is no longer removed. Returns its path.
    QString release() { return std::exchange(_path, {}); }

private:
    void _remove() {
        if (!_path.isEmpty())
            QFile::remove(_path);
    }

    QString _path;
    qint64 _size = 0;
    QByteArray _head;
};

// The answer of HttpSession::get_file: status and addresses as get() gives them, the body on disk.
struct FileResponse {
    HttpResponse answer; // its body stays empty
    BodyFile body;
};

// A request that produced no HTTP answer (no connection, timeout, refused address or header,
// too large, a body that could not be written). what() is a short description meant for users:
// it is cut to 80 or 120 characters in reports.
class NetworkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class HttpSession {
public:
    virtual ~HttpSession() = default;
    // The answer read whole into memory. Throws NetworkError when no answer arrived; any HTTP
    // status is an answer.
    virtual HttpResponse get(const QString& url, const RequestOptions& options = {}) = 0;
    // The same request, its body written to a temporary file as it arrives, so a large answer
    // (a PDF) never sits in memory. The file lies in the folder where the download keeps its
    // PDFs, so keeping one is a rename. Throws as get() does.
    virtual FileResponse get_file(const QString& url, const RequestOptions& options = {}) = 0;
};

} // namespace vellumark
