// A fake of every web service for whole-run benchmarks of `vellumark-cli`: each answer is sent
// after the same fixed latency, so the ideal schedule of a run can be computed from the number
// of requests alone.
//
//   fake_world_server LATENCY_MS [--connect-ms N] [--pdf-bytes N] [--hosts K]
//
// prints "ports P1 ... PK" once it listens on K ports of 127.0.0.1 (default 1), all serving the
// same world: a run can give each service a host of its own. The PDFs are served from the last
// port. --connect-ms makes every new connection wait that long before its first answer, as a
// TCP and TLS handshake across an ocean would (default 0). --pdf-bytes sets the PDFs' size
// (default 64 KiB).
//
// DOIs 10.5555/ok-* are found by Unpaywall at once (title, Unpaywall, PDF: three answers);
// DOIs 10.5555/late-* are missing from Unpaywall and found by Semantic Scholar (title, Unpaywall,
// pause, Semantic Scholar, PDF: four answers and one pause). /files/* is a PDF. GET /stats gives
// the number of answers since the last GET /reset, GET /connections the connections accepted
// since then; none of the three is delayed or counted.
#include "common/bench_pdf.h"
#include "support/listen_backlog.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr size_t SERVER_THREADS = 64;
constexpr size_t PIECE_BYTES = 256 * 1024;

struct Options {
    int latency_ms = 0;
    int connect_ms = 0;
    size_t pdf_bytes = 64 * 1024;
    int hosts = 1;
};

void answer(httplib::Response& res, const std::string& body, const char* type, int status = 200) {
    res.status = status;
    res.set_content(body, type);
}

// Every accepted connection passes through the server's task queue once: the wait there is the
// cost of a new connection, paid before its first answer and never again.
class HandshakeQueue : public httplib::TaskQueue {
public:
    HandshakeQueue(int connect_ms, std::atomic<long>& connections)
        : _connect_ms(connect_ms)
        , _connections(connections)
        , _pool(SERVER_THREADS) {}

    void enqueue(std::function<void()> fn) override {
        ++_connections;
        _pool.enqueue([fn = std::move(fn), ms = _connect_ms] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            fn();
        });
    }
    void shutdown() override { _pool.shutdown(); }

private:
    const int _connect_ms;
    std::atomic<long>& _connections;
    httplib::ThreadPool _pool;
};

class World {
public:
    explicit World(const Options& options)
        : _options(options)
        , _pdf(std::make_shared<const std::string>(vellumark::bench::pdf_body(options.pdf_bytes))) {
    }

    void serve_on(httplib::Server& server) {
        server.new_task_queue = [this] {
            return new HandshakeQueue(_options.connect_ms, _connections);
        };
        server.set_tcp_nodelay(true);
        server.set_keep_alive_max_count(100000);
        server.set_keep_alive_timeout(60);
        server.Get("/stats", [this](const httplib::Request&, httplib::Response& res) {
            answer(res, std::to_string(_answers.load()) + "\n", "text/plain");
        });
        server.Get("/connections", [this](const httplib::Request&, httplib::Response& res) {
            answer(res, std::to_string(_connections.load()) + "\n", "text/plain");
        });
        server.Get("/reset", [this](const httplib::Request&, httplib::Response& res) {
            _answers = 0;
            _connections = 0;
            answer(res, "0\n", "text/plain");
        });
        server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(_options.latency_ms));
            ++_answers;
            _serve(req, res);
        });
    }

    void set_files_base(std::string base) { _files_base = std::move(base); }

private:
    void _serve(const httplib::Request& req, httplib::Response& res) const {
        static const std::regex title("/crossref/works/(.+)");
        static const std::regex unpaywall("/unpaywall/v2/10\\.5555/ok-.*");
        static const std::regex scholar("/semantic_scholar/graph/v1/paper/DOI:10\\.5555/late-.*");
        static const std::regex file("/files/.*");
        std::smatch m;
        if (std::regex_match(req.path, m, title))
            return answer(res, R"({"message":{"title":["Paper )" + m[1].str() + R"("]}})",
                          "application/json");
        if (std::regex_match(req.path, unpaywall))
            return answer(res,
                          R"({"is_oa":true,"best_oa_location":{"url_for_pdf":")" + _files_base +
                              "/files" + req.path.substr(std::string("/unpaywall/v2").size()) +
                              R"("}})",
                          "application/json");
        if (std::regex_match(req.path, scholar))
            return answer(res,
                          R"({"paperId":"x","openAccessPdf":{"url":")" + _files_base + "/files/" +
                              req.path.substr(req.path.find("DOI:") + 4) + R"("}})",
                          "application/json");
        if (std::regex_match(req.path, file))
            return _send_pdf(res);
        answer(res, "Not Found", "text/plain", 404);
    }

    // Sent in pieces straight from the one copy, so a large PDF costs the server no copying.
    void _send_pdf(httplib::Response& res) const {
        const auto pdf = _pdf;
        res.status = 200;
        res.set_content_provider(pdf->size(), "application/pdf",
                                 [pdf](size_t offset, size_t length, httplib::DataSink& sink) {
                                     return sink.write(pdf->data() + offset,
                                                       std::min(length, PIECE_BYTES));
                                 });
    }

    const Options _options;
    const std::shared_ptr<const std::string> _pdf;
    std::string _files_base;
    std::atomic<long> _answers{0};
    std::atomic<long> _connections{0};
};

bool parse(int argc, char** argv, Options& options) {
    if (argc < 2 || (argc % 2) != 0)
        return false;
    options.latency_ms = std::atoi(argv[1]);
    for (int i = 2; i + 1 < argc; i += 2) {
        const long value = std::atol(argv[i + 1]);
        if (std::strcmp(argv[i], "--connect-ms") == 0)
            options.connect_ms = int(value);
        else if (std::strcmp(argv[i], "--pdf-bytes") == 0)
            options.pdf_bytes = size_t(value);
        else if (std::strcmp(argv[i], "--hosts") == 0)
            options.hosts = int(value);
        else
            return false;
    }
    return options.hosts >= 1;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: fake_world_server LATENCY_MS [--connect-ms N] "
                             "[--pdf-bytes N] [--hosts K]\n");
        return 2;
    }
    World world(options);
    std::vector<std::unique_ptr<httplib::Server>> servers;
    std::vector<int> ports;
    for (int i = 0; i < options.hosts; ++i) {
        servers.push_back(std::make_unique<httplib::Server>());
        world.serve_on(*servers.back());
        ports.push_back(vellumark::test::bind_with_backlog(*servers.back()));
        if (ports.back() <= 0) {
            std::fprintf(stderr, "fake_world_server: cannot listen on 127.0.0.1\n");
            return 1;
        }
    }
    world.set_files_base("http://127.0.0.1:" + std::to_string(ports.back()));
    std::printf("ports");
    for (int port : ports)
        std::printf(" %d", port);
    std::printf("\n");
    std::fflush(stdout);

    std::vector<std::thread> listeners;
    for (size_t i = 1; i < servers.size(); ++i)
        listeners.emplace_back([&server = *servers[i]] { server.listen_after_bind(); });
    const bool ok = servers.front()->listen_after_bind();
    for (std::thread& t : listeners)
        t.join();
    return ok ? 0 : 1;
}
