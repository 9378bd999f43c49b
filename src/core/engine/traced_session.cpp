/*
 * Passes requests on to an inner session and notes, for each answer that looks like a PDF, the
 * addresses it came by. Bodies read whole are keyed by their bytes and streamed ones by their file
 * path, in two separate lists. A lookup must come before forget, which empties both lists.
 */
#include "engine/traced_session.h"

#include "engine/paper_downloader.h"

namespace vellumark {

namespace {

TracedSession::Arrival arrival(const QString& url, const RequestOptions& options,
                               const HttpResponse& answer) {
    QString referer;
    for (const auto& [name, value] : options.headers)
        if (name.compare(QLatin1String("Referer"), Qt::CaseInsensitive) == 0)
            referer = value;
    return {url, answer.final_url, referer};
}

template <typename Key>
TracedSession::Arrival last_of(const QList<QPair<Key, TracedSession::Arrival>>& seen,
                               const Key& key) {
    // Searching from the end makes the latest arrival win when the same PDF came more than once;
    // an unknown key gives an Arrival of empty texts.
    for (auto it = seen.crbegin(); it != seen.crend(); ++it)
        if (it->first == key)
            return it->second;
    return {};
}

} // namespace

HttpResponse TracedSession::get(const QString& url, const RequestOptions& options) {
    HttpResponse response = _inner.get(url, options);
    // The witness sees the answer before the PDF test, so it also reads the JSON and pages that
    // leave no entry in _seen.
    if (_witness)
        _witness->observe(url, response);
    if (PaperDownloader::_is_pdf(response.body))
        _seen.append({response.body, arrival(url, options, response)});
    return response;
}

FileResponse TracedSession::get_file(const QString& url, const RequestOptions& options) {
    FileResponse response = _inner.get_file(url, options);
    if (PaperDownloader::_is_pdf(response.body))
        _files.append({response.body.path(), arrival(url, options, response.answer)});
    return response;
}

TracedSession::Arrival TracedSession::arrival_of(const QByteArray& pdf) const {
    return last_of(_seen, pdf);
}

TracedSession::Arrival TracedSession::arrival_of_file(const QString& body_path) const {
    return last_of(_files, body_path);
}

void TracedSession::forget() {
    _seen.clear();
    _files.clear();
}

} // namespace vellumark
