#include "engine/traced_session.h"

#include "engine/paper_downloader.h"

namespace vellumark {

HttpResponse TracedSession::get(const QString& url, const RequestOptions& options) {
    HttpResponse response = _inner.get(url, options);
    if (PaperDownloader::_is_pdf(response.body))
        _seen.append({response.body, response.final_url});
    return response;
}

FileResponse TracedSession::get_file(const QString& url, const RequestOptions& options) {
    FileResponse response = _inner.get_file(url, options);
    if (PaperDownloader::_is_pdf(response.body))
        _files.append({response.body.path(), response.answer.final_url});
    return response;
}

QString TracedSession::address_of_file(const QString& body_path) const {
    for (auto it = _files.crbegin(); it != _files.crend(); ++it)
        if (it->first == body_path)
            return it->second;
    return {};
}

void TracedSession::forget() {
    _seen.clear();
    _files.clear();
}

QString TracedSession::address_of(const QByteArray& pdf) const {
    for (auto it = _seen.crbegin(); it != _seen.crend(); ++it)
        if (it->first == pdf)
            return it->second;
    return {};
}

} // namespace vellumark
