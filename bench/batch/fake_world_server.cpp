// A fake of every web service for whole-run benchmarks of `vellumark-cli download`: each answer
// is sent after the same fixed latency, so the ideal schedule of a run can be computed from the
// number of requests alone.
//
//   fake_world_server LATENCY_MS       prints "port N" once it listens on 127.0.0.1
//
// DOIs 10.5555/ok-* are found by Unpaywall at once (title, Unpaywall, PDF: three answers);
// DOIs 10.5555/late-* are missing from Unpaywall and found by Semantic Scholar (title, Unpaywall,
// pause, Semantic Scholar, PDF: four answers and one pause). GET /stats gives the number of
// answers since the last GET /reset; neither is delayed or counted.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>

namespace {

constexpr size_t PDF_BYTES = 64 * 1024;
constexpr size_t SERVER_THREADS = 64;

std::string pdf_body() {
    std::string body = "%PDF-1.4\n";
    body.resize(PDF_BYTES, 'x');
    return body;
}

void answer(httplib::Response& res, const std::string& body, const char* type, int status = 200) {
    res.status = status;
    res.set_content(body, type);
}

class World {
public:
    World(httplib::Server& server, int latency_ms)
        : _base()
        , _latency(latency_ms) {
        server.Get("/stats", [this](const httplib::Request&, httplib::Response& res) {
            answer(res, std::to_string(_answers.load()) + "\n", "text/plain");
        });
        server.Get("/reset", [this](const httplib::Request&, httplib::Response& res) {
            _answers = 0;
            answer(res, "0\n", "text/plain");
        });
        server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(_latency));
            ++_answers;
            _serve(req, res);
        });
    }

    void set_base(std::string base) { _base = std::move(base); }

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
                          R"({"is_oa":true,"best_oa_location":{"url_for_pdf":")" + _base +
                              "/files" + req.path.substr(std::string("/unpaywall/v2").size()) +
                              R"("}})",
                          "application/json");
        if (std::regex_match(req.path, scholar))
            return answer(res,
                          R"({"paperId":"x","openAccessPdf":{"url":")" + _base + "/files/" +
                              req.path.substr(req.path.find("DOI:") + 4) + R"("}})",
                          "application/json");
        if (std::regex_match(req.path, file))
            return answer(res, _pdf, "application/pdf");
        answer(res, "Not Found", "text/plain", 404);
    }

    std::string _base;
    const int _latency;
    const std::string _pdf = pdf_body();
    std::atomic<long> _answers{0};
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fake_world_server LATENCY_MS\n");
        return 2;
    }
    httplib::Server server;
    server.new_task_queue = [] {
        return new httplib::ThreadPool(SERVER_THREADS);
    };
    server.set_tcp_nodelay(true);
    server.set_keep_alive_max_count(100000);
    World world(server, std::atoi(argv[1]));
    const int port = server.bind_to_any_port("127.0.0.1");
    world.set_base("http://127.0.0.1:" + std::to_string(port));
    std::printf("port %d\n", port);
    std::fflush(stdout);
    return server.listen_after_bind() ? 0 : 1;
}
