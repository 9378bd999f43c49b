// An HTTP server on 127.0.0.1 and a free port that plays any web service in a test.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vellumark::test {

struct RecordedRequest {
    std::string method;
    std::string path;      // percent-decoded
    std::string raw_path;  // as sent
    std::string raw_query; // as sent, without "?"
    std::string target;    // the request line's target (an absolute address when proxied)
    std::multimap<std::string, std::string> headers; // names in lower case
    std::multimap<std::string, std::string> params;  // decoded query

    std::string header(const std::string& name) const; // empty when absent
    bool has_header(const std::string& name) const;
    std::string param(const std::string& key) const; // decoded query value, empty when absent
};

struct Reply {
    int status = 200;
    std::string body;
    std::string content_type = "text/plain";
    std::vector<std::pair<std::string, std::string>> headers;
    bool gzip = false;        // send the body gzip-compressed with Content-Encoding: gzip
    int silence_ms = 0;       // wait this long before sending anything
    int drip_interval_ms = 0; // send the body in pieces of drip_bytes with this pause between
    size_t drip_bytes = 1;
    bool endless = false; // keep sending drip pieces forever (until the client gives up)
    size_t cut_after = std::string::npos; // announce the whole body, send this much, hang up

    static Reply text(std::string body, int status = 200);
    static Reply json(std::string body, int status = 200);
    static Reply html(std::string body, int status = 200);
    static Reply pdf(size_t size = 2048); // "%PDF-1.4" followed by filler, exactly size bytes
    static Reply redirect(const std::string& location, int status = 302);
    static Reply endless_body(size_t piece_bytes); // pieces of "x", 1 ms apart, never ending
};

using Handler = std::function<Reply(const RecordedRequest&)>;

class FakeServer {
public:
    FakeServer();
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    // path_regex must match the whole decoded path. Later routes are tried first, so a test can
    // override a default route of a fixture.
    void route(const std::string& path_regex, Handler handler);
    void route(const std::string& path_regex, Reply reply);

    int port() const { return _port; }
    QString base() const;                       // "http://127.0.0.1:PORT"
    QString url(const std::string& path) const; // base joined to path

    // The TCP connections accepted so far; a client that reuses one is not counted again.
    int connections() const;

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requests_matching(const std::string& path_regex) const;
    void clear_requests();

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
    int _port = 0;
};

std::string pdf_bytes(size_t size);
std::string gzip_compress(const std::string& data);

} // namespace vellumark::test
