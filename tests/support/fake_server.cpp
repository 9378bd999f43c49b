/*
 * Runs a real HTTP server on a background thread and answers GET requests with scripted replies,
 * keeping a log of what arrived. A request goes through Impl::handle, which records it, picks the
 * newest matching route, runs its handler and sends the reply whole, cut off, dripping or
 * gzip-compressed. Worker threads and the test share the routes, the log and the stop flag under
 * one mutex, while the connection count is atomic. The constructor returns only once the server is
 * running, and the destructor wakes silent replies before it joins the thread.
 */
#include "support/fake_server.h"

#include "support/listen_backlog.h"

#include <httplib.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <regex>
#include <thread>

namespace vellumark::test {

namespace {

std::string lower(std::string s) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 127 can be.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

} // namespace

std::string gzip_compress(const std::string& data) {
    z_stream zs{};
    // Window bits of 15 plus 16 make zlib write a gzip header and trailer instead of its own,
    // which Content-Encoding: gzip needs.
    deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    // deflateBound gives the worst-case size for these settings, so one deflate call with Z_FINISH
    // can complete; total_out then trims the unused tail.
    std::string out(deflateBound(&zs, zs.avail_in), '\0');
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

namespace {

RecordedRequest record(const httplib::Request& req) {
    RecordedRequest r;
    r.method = req.method;
    r.path = req.path;
    r.target = req.target;
    // Without a query, find gives npos and substr(0, npos) keeps the whole target. For /a%20b?x=1
    // raw_path is /a%20b and raw_query is x=1.
    const auto q = req.target.find('?');
    r.raw_path = req.target.substr(0, q);
    r.raw_query = q == std::string::npos ? std::string() : req.target.substr(q + 1);
    for (const auto& [name, value] : req.headers)
        r.headers.emplace(lower(name), value);
    for (const auto& [key, value] : req.params)
        r.params.emplace(key, value);
    return r;
}

// Content-Length says the whole body, but the connection ends after the first cut_after bytes.
void send_cut_off(const Reply& reply, httplib::Response& res) {
    // httplib calls the provider after handle has returned and its Reply is gone, so the bytes
    // live in a shared_ptr that the lambda owns.
    auto head = std::make_shared<std::string>(reply.body.substr(0, reply.cut_after));
    res.set_content_provider(reply.body.size(), reply.content_type,
                             [head](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset == 0)
                                     sink.write(head->data(), head->size());
                                 return false; // the rest never comes
                             });
}

// Sends chunks without a Content-Length, so the client can't tell the size beforehand. Five bytes
// with drip_bytes 2 go out as 2, 2 and 1, each after a pause, and the call at offset 5 ends the
// body. drip_bytes must be at least 1, or the offset would never move.
void send_dripping(const Reply& reply, httplib::Response& res) {
    auto body = std::make_shared<std::string>(reply.body);
    const Reply settings = reply;
    res.set_chunked_content_provider(
        reply.content_type, [body, settings](size_t offset, httplib::DataSink& sink) {
            if (!settings.endless && offset >= body->size()) {
                sink.done();
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(settings.drip_interval_ms));
            std::string piece = settings.endless ? std::string(settings.drip_bytes, 'x')
                                                 : body->substr(offset, settings.drip_bytes);
            return sink.write(piece.data(), piece.size());
        });
}

// The server hands every accepted connection to its task queue once: counting them there counts
// the connections.
class CountingQueue : public httplib::TaskQueue {
public:
    explicit CountingQueue(std::atomic<int>& count)
        : _count(count)
        , _pool(CPPHTTPLIB_THREAD_POOL_COUNT) {}

    void enqueue(std::function<void()> fn) override {
        ++_count;
        _pool.enqueue(std::move(fn));
    }
    void shutdown() override { _pool.shutdown(); }

private:
    std::atomic<int>& _count;
    httplib::ThreadPool _pool;
};

} // namespace

std::string RecordedRequest::header(const std::string& name) const {
    auto it = headers.find(lower(name));
    return it == headers.end() ? std::string() : it->second;
}

bool RecordedRequest::has_header(const std::string& name) const {
    return headers.count(lower(name)) > 0;
}

std::string RecordedRequest::param(const std::string& key) const {
    auto it = params.find(key);
    return it == params.end() ? std::string() : it->second;
}

Reply Reply::text(std::string body, int status) {
    Reply r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

Reply Reply::json(std::string body, int status) {
    Reply r = text(std::move(body), status);
    r.content_type = "application/json";
    return r;
}

Reply Reply::html(std::string body, int status) {
    Reply r = text(std::move(body), status);
    r.content_type = "text/html; charset=utf-8";
    return r;
}

Reply Reply::pdf(size_t size) {
    Reply r = text(pdf_bytes(size));
    r.content_type = "application/pdf";
    return r;
}

Reply Reply::redirect(const std::string& location, int status) {
    Reply r = text("", status);
    r.headers.emplace_back("Location", location);
    return r;
}

Reply Reply::endless_body(size_t piece_bytes) {
    Reply r;
    r.endless = true;
    r.drip_bytes = piece_bytes;
    r.drip_interval_ms = 1;
    return r;
}

std::string pdf_bytes(size_t size) {
    std::string body = "%PDF-1.4\n";
    // This pads with x; the next line cuts when size is below the 9 bytes of the header. 2048
    // gives 9 plus 2039 filler bytes, 4 gives just %PDF.
    body.resize(std::max(size, body.size()), 'x');
    body.resize(size);
    return body;
}

struct FakeServer::Impl {
    httplib::Server server;
    std::thread thread;
    // Guards routes, log and stopping. Handlers run without it.
    mutable std::mutex mutex;
    std::vector<std::pair<std::regex, Handler>> routes;
    std::vector<RecordedRequest> log;
    std::atomic<int> connections{0};
    // Set when the server stops: a reply still keeping silent gives up at once, so a test may
    // keep a server silent far longer than any client waits without its end waiting for that.
    std::condition_variable stopping_changed;
    bool stopping = false;

    void keep_silent(int ms) {
        std::unique_lock lock(mutex);
        // Waiting releases the mutex, so other requests go on meanwhile. The predicate also ends
        // the wait at once if stop came first.
        stopping_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
    }

    void stop() {
        {
            // Setting the flag under the mutex keeps a waiter from missing the notification
            // between its check and its sleep.
            std::lock_guard lock(mutex);
            stopping = true;
        }
        stopping_changed.notify_all();
        server.stop();
    }

    void handle(const httplib::Request& req, httplib::Response& res) {
        RecordedRequest rec = record(req);
        // The handler is copied out and called after the lock is released, so it can call route or
        // requests on this server without a deadlock, and a slow one doesn't hold the mutex.
        Handler handler;
        {
            std::lock_guard lock(mutex);
            log.push_back(rec);
            for (auto it = routes.rbegin(); it != routes.rend(); ++it)
                if (std::regex_match(rec.path, it->first)) {
                    handler = it->second;
                    break;
                }
        }
        const Reply reply = handler ? handler(rec) : Reply::text("Not Found", 404);
        if (reply.silence_ms > 0)
            keep_silent(reply.silence_ms);
        res.status = reply.status;
        for (const auto& [name, value] : reply.headers)
            res.set_header(name.c_str(), value);
        // The first case that fits wins, so gzip has no effect on a reply that is cut off or
        // dripping. cut_after defaults to npos, which no body size exceeds.
        if (reply.cut_after < reply.body.size()) {
            send_cut_off(reply, res);
        } else if (reply.drip_interval_ms > 0 || reply.endless) {
            send_dripping(reply, res);
        } else if (reply.gzip) {
            res.set_header("Content-Encoding", "gzip");
            res.set_content(gzip_compress(reply.body), reply.content_type.c_str());
        } else {
            res.set_content(reply.body, reply.content_type.c_str());
        }
    }
};

FakeServer::FakeServer()
    : _impl(std::make_unique<Impl>()) {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        _impl->handle(req, res);
    };
    // Only Get is registered: a POST never reaches handle and so isn't logged.
    _impl->server.Get(".*", handler);
    _impl->server.new_task_queue = [this] {
        return new CountingQueue(_impl->connections);
    };
    _impl->server.set_keep_alive_max_count(1000);
    _impl->server.set_tcp_nodelay(true); // no 40 ms delayed-ACK stall per answer
    // Idle kept-alive connections end soon, so stopping the server never waits long for them.
    _impl->server.set_keep_alive_timeout(1);
    _port = bind_with_backlog(_impl->server);
    _impl->thread = std::thread([this] { _impl->server.listen_after_bind(); });
    // httplib's stop does nothing before the server runs, so without this wait a FakeServer
    // destroyed at once could hang in join.
    while (!_impl->server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeServer::~FakeServer() {
    _impl->stop();
    if (_impl->thread.joinable())
        _impl->thread.join();
}

void FakeServer::route(const std::string& path_regex, Handler handler) {
    std::lock_guard lock(_impl->mutex);
    _impl->routes.emplace_back(std::regex(path_regex), std::move(handler));
}

void FakeServer::route(const std::string& path_regex, Reply reply) {
    route(path_regex, [reply](const RecordedRequest&) { return reply; });
}

QString FakeServer::base() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(_port);
}

QString FakeServer::url(const std::string& path) const {
    // rfind with position 0 tests only the start, so a/b and /a/b give the same address.
    return base() + (path.rfind('/', 0) == 0 ? "" : "/") + QString::fromStdString(path);
}

int FakeServer::connections() const {
    return _impl->connections;
}

std::vector<RecordedRequest> FakeServer::requests() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->log;
}

std::vector<RecordedRequest> FakeServer::requests_matching(const std::string& path_regex) const {
    const std::regex re(path_regex);
    std::vector<RecordedRequest> out;
    for (auto& r : requests())
        if (std::regex_match(r.path, re))
            out.push_back(r);
    return out;
}

void FakeServer::clear_requests() {
    std::lock_guard lock(_impl->mutex);
    // Routes and the connection count stay as they are.
    _impl->log.clear();
}

} // namespace vellumark::test
