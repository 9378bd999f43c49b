// A realistic fake of every web service for whole-run benchmarks of `vellumark-cli`: each
// service answers after its own latency (a few hundred milliseconds, with spread), enforces its
// published limits by answering 429 beyond them, and answers "nothing" the way the real one
// does. The papers are told apart by their DOIs:
//
//   10.5555/ua-*    Unpaywall has it: half name the PDF, half only a landing page that does
//   10.5555/epmc-*  only Europe PMC has it (a PMC copy)
//   10.5555/core-*  only CORE has it
//   10.5555/arx-*   only arXiv has it, named as the preprint in the Crossref record
//   anything else   nobody has it
//   titles          "Realistic paper number N" is found by the works search as 10.5555/ua-tN,
//                   with a score below 60 for odd N (as true matches of bare titles often are)
//
//   realistic_world_server [--seed N]
//
// prints "ports P" once it listens on 127.0.0.1. GET /stats gives one line per service:
// "service requests refused" (refused: answered 429) since the last GET /reset; neither is
// delayed or counted.
#include "common/bench_pdf.h"
#include "support/listen_backlog.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <regex>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The two caps work separately and a request must pass both. The window slides rather than
// restarting on a clock tick, so {0, 3, 1000 ms} admits three requests in any 1000 ms however many
// are still running.
struct Limit {
    int in_flight = 0;  // 0: none
    int per_window = 0; // 0: none
    milliseconds window{1000};
};

// The delay is drawn evenly from latency_ms - spread_ms to latency_ms + spread_ms, so 300 and 150
// give 150 to 450 ms. An entry that leaves out its limits is never refused.
struct Service {
    int latency_ms;
    int spread_ms;
    Limit limit{};
    Limit public_limit{}; // Crossref without mailto
};

// Latencies as the services answer from Europe on a good day; limits as published.
const std::map<std::string, Service>& services() {
    // Each key is also the first segment of the request path and the name of a Counter, so a new
    // entry is routed and counted at once. It still needs a branch in _serve, or it answers with
    // the 404 at the end.
    static const std::map<std::string, Service> table = {
        {"crossref", {300, 150, {3, 10, milliseconds(1000)}, {1, 5, milliseconds(1000)}}},
        {"unpaywall", {250, 100}},
        {"semantic_scholar", {300, 150}},
        {"ncbi", {350, 150, {0, 3, milliseconds(1000)}}},
        {"europepmc", {400, 200}},
        {"europepmc_site", {300, 100}},
        {"arxiv", {450, 150, {1, 1, milliseconds(3000)}}},
        {"core", {600, 300}},
        {"oa_works", {350, 150}},
        {"doi_resolver", {250, 100}},
        {"doaj", {300, 150}},
        {"openalex", {250, 100}},
        {"pages", {250, 100}}, // publishers' landing pages
        {"files", {200, 100}}, // the PDFs themselves
    };
    return table;
}

// Arrivals and requests in flight of one service, as the service itself counts them.
class Counter {
public:
    // False when the request is beyond the limit (and is then not counted as admitted).
    bool admit(const Limit& limit) {
        // The check and the bookkeeping share one lock, so two threads cannot both take the last
        // free place.
        std::lock_guard lock(_mutex);
        ++_requests;
        const auto now = Clock::now();
        // An arrival exactly one window old no longer counts. With arXiv's 3000 ms, a request
        // admitted at 0 blocks another at 2999 but not at 3000. This also keeps the queue short
        // for services without a limit.
        while (!_arrivals.empty() && now - _arrivals.front() >= limit.window)
            _arrivals.pop_front();
        // A refused request is not added to _arrivals, so retrying too early does not lengthen the
        // wait.
        if ((limit.in_flight > 0 && _in_flight >= limit.in_flight) ||
            (limit.per_window > 0 && int(_arrivals.size()) >= limit.per_window)) {
            ++_refused;
            return false;
        }
        _arrivals.push_back(now);
        ++_in_flight;
        return true;
    }
    // Call this exactly once for each admit() that returned true, and never after a refusal, or
    // the in-flight count drifts and the cap moves with it.
    void done() {
        std::lock_guard lock(_mutex);
        --_in_flight;
    }
    std::string line(const std::string& name) {
        std::lock_guard lock(_mutex);
        return name + " " + std::to_string(_requests) + " " + std::to_string(_refused) + "\n";
    }
    // _in_flight is left alone on purpose: requests still running across a reset will call done(),
    // and starting them from zero would take the count to -1 and let one request too many in.
    // Clearing the arrivals gives the next run a full window.
    void reset() {
        std::lock_guard lock(_mutex);
        _requests = _refused = 0;
        _arrivals.clear();
    }

private:
    std::mutex _mutex;
    long _requests = 0;
    long _refused = 0;
    int _in_flight = 0;
    std::deque<Clock::time_point> _arrivals;
};

void answer(httplib::Response& res, const std::string& body, const char* type, int status = 200) {
    res.status = status;
    res.set_content(body, type);
}

// Cuts by the prefix's length without checking that the text begins with it. The min() keeps
// substr from throwing when the text is shorter, as for the path "/ncbi" and the prefix "/ncbi/",
// which give an empty string.
std::string after(const std::string& text, const std::string& prefix) {
    return text.substr(std::min(text.size(), prefix.size()));
}

bool starts(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// Requests run at the same time on the pool's threads. Each Counter and the random generator has
// its own lock; _counters and _base have none, so both must be complete before the server starts
// to listen.
class World {
public:
    explicit World(unsigned seed)
        : _random(seed)
        , _pdf(vellumark::bench::pdf_body(64 * 1024)) {
        // With every counter made here, handlers only look entries up and the map never changes
        // under them.
        for (const auto& [name, service] : services())
            _counters[name] = std::make_unique<Counter>();
    }

    void serve_on(httplib::Server& server) {
        server.set_tcp_nodelay(true);
        server.set_keep_alive_max_count(100000);
        server.set_keep_alive_timeout(60);
        // A request sleeps out its latency on a pool thread, and a kept-alive connection holds its
        // thread between requests, so the pool must be larger than the number of connections a run
        // keeps open.
        server.new_task_queue = [] {
            return new httplib::ThreadPool(96);
        };
        // httplib tries handlers in the order they are registered, so /stats and /reset must come
        // before the catch-all or they would be treated as unknown services.
        server.Get("/stats", [this](const httplib::Request&, httplib::Response& res) {
            std::string text;
            for (auto& [name, counter] : _counters)
                text += counter->line(name);
            answer(res, text, "text/plain");
        });
        server.Get("/reset", [this](const httplib::Request&, httplib::Response& res) {
            for (auto& [name, counter] : _counters)
                counter->reset();
            answer(res, "0\n", "text/plain");
        });
        server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            _handle(req, res);
        });
    }

    void set_base(std::string base) { _base = std::move(base); }

private:
    void _handle(const httplib::Request& req, httplib::Response& res) {
        // The search starts at 1 to skip the leading slash: "/ncbi/x" has its next slash at 5,
        // which leaves the four characters "ncbi". Without a second slash the whole rest is the
        // name.
        const size_t slash = req.path.find('/', 1);
        const std::string name =
            req.path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
        const auto service = services().find(name);
        // Unknown names leave here, before _counters is indexed, so operator[] below cannot insert
        // an entry while other threads read the map.
        if (service == services().end())
            return answer(res, "Not Found", "text/plain", 404);
        const bool polite = req.has_param("mailto");
        // Both kinds of Crossref request share one counter, so polite requests also use up the
        // allowance of those without mailto.
        const Limit& limit =
            name == "crossref" && !polite ? service->second.public_limit : service->second.limit;
        Counter& counter = *_counters[name];
        // A refusal goes out at once, without latency, and must skip done() because it never took
        // a place.
        if (!counter.admit(limit))
            return answer(res, R"({"message":"Too many requests"})", "application/json", 429);
        // The wait happens while the place is held, which is what makes overlapping requests run
        // into the in-flight cap.
        std::this_thread::sleep_for(milliseconds(_latency(service->second)));
        _serve(name, after(req.path, "/" + name + "/"), req, res);
        // These values repeat the Crossref limits in the table by hand, so change both together.
        // Refused requests leave before this point and carry no such headers.
        if (name == "crossref") {
            res.set_header("x-rate-limit-limit", polite ? "10" : "5");
            res.set_header("x-rate-limit-interval", "1s");
            res.set_header("x-concurrency-limit", polite ? "3" : "1");
        }
        // The place is freed before httplib sends the answer, so a client that waits for it cannot
        // be refused over its own finished request.
        counter.done();
    }

    int _latency(const Service& service) {
        // Drawing changes the generator, hence the lock. The seed fixes the sequence of draws, but
        // which request gets which draw depends on the order of arrival.
        std::lock_guard lock(_random_mutex);
        std::uniform_int_distribution<int> spread(-service.spread_ms, service.spread_ms);
        // The floor keeps a wide spread from giving a tiny or negative wait. The present table
        // does not reach it: its lowest value is 200 - 100 = 100 ms.
        return std::max(20, service.latency_ms + spread(_random));
    }

    std::string _url(const std::string& path) const { return _base + "/" + path; }

    void _serve(const std::string& name, const std::string& path, const httplib::Request& req,
                httplib::Response& res) const {
        const auto json = [&](const std::string& body, int status = 200) {
            answer(res, body, "application/json", status);
        };
        if (name == "crossref")
            return path == "works" ? json(_search(req.get_param_value("query.title")))
                                   : json(_record(after(path, "works/")));
        if (name == "unpaywall") {
            const std::string doi = after(path, "v2/");
            if (!starts(doi, "10.5555/ua-"))
                return answer(res, "<html><body>Not Found</body></html>", "text/html", 404);
            // The parity of the last character's code decides. For digits it equals the digit's
            // own parity: ua-4 names the PDF, while ua-7 ('7' is 55) names a landing page, whose
            // meta tag then leads to files/.
            const bool pdf = doi.back() % 2 == 0;
            const std::string location =
                pdf ? R"({"url":")" + _url("files/" + doi) + R"(","url_for_pdf":")" +
                          _url("files/" + doi) + R"(","host_type":"publisher"})"
                    : R"({"url":")" + _url("pages/" + doi) +
                          R"(","url_for_pdf":null,"host_type":"publisher","evidence":"deprecated"})";
            return json(R"({"doi":")" + doi +
                        R"(","is_oa":true,"oa_status":"gold",)"
                        R"("best_oa_location":)" +
                        location + R"(,"oa_locations":[)" + location +
                        R"(],"journal_issns":"1234-5678","z_authors":null})");
        }
        // Any paper counts as known here but comes with an empty PDF link, so the client has to
        // tell "found" from "has a PDF".
        if (name == "semantic_scholar")
            return json(R"({"paperId":"649def34f8be52c8b662","openAccessPdf":{"url":"",)"
                        R"("status":null,"license":null,"disclaimer":"Notice: ..."}})");
        // The miss is reported inside a record, under HTTP 200 and an outer status of "ok".
        if (name == "ncbi")
            return json(R"({"status":"ok","responseDate":"2026-01-05 10:00:00","request":"x",)"
                        R"("records":[{"doi":")" +
                        req.get_param_value("ids") +
                        R"(","status":"error","errmsg":"Identifier not found in PMC"}]})");
        if (name == "europepmc") {
            const std::string query = req.get_param_value("query");
            const size_t at = query.find("10.5555/epmc-");
            if (at == std::string::npos)
                return json(R"({"version":"6.9","hitCount":0,"resultList":{"result":[]}})");
            // The DOI runs up to the closing quote of the query. Without one, the huge count is
            // clamped by substr and the rest of the query is taken.
            const std::string doi = query.substr(at, query.find('"', at) - at);
            // The number is derived from the DOI, so it stays the same for one DOI during a run.
            // Nothing maps it back, since europepmc_site sends the PDF for any path.
            return json(R"({"version":"6.9","hitCount":1,"resultList":{"result":[{"id":"1",)"
                        R"("source":"MED","pmcid":"PMC)" +
                        std::to_string(std::hash<std::string>()(doi) % 1000000) + R"(","doi":")" +
                        doi + R"(","isOpenAccess":"Y","inPMC":"Y"}]}})");
        }
        if (name == "europepmc_site" || name == "files")
            return _send_pdf(res);
        if (name == "pages")
            return answer(res,
                          R"(<html><head><meta name="citation_pdf_url" content=")" +
                              _url("files/" + path) +
                              R"("></head><body>An article page</body></html>)",
                          "text/html");
        // pdf/2302.10007.pdf is redirected to pdf/2302.10007, which sends the PDF. The second
        // request goes through admit() as well, so following the redirect within 3000 ms of the
        // first request's admission gets a 429. The size check keeps size() - 4 from wrapping
        // round.
        if (name == "arxiv") {
            const bool dotted = path.size() > 4 && path.compare(path.size() - 4, 4, ".pdf") == 0;
            if (!starts(path, "pdf/") || !dotted)
                return _send_pdf(res);
            res.set_header("Location", _url("arxiv/" + path.substr(0, path.size() - 4)));
            return answer(res, "Moved", "text/plain", 301);
        }
        if (name == "core") {
            const std::string q = req.get_param_value("q");
            const size_t at = q.find("10.5555/core-");
            if (at == std::string::npos)
                return json(R"({"totalHits":0,"limit":5,"offset":0,"results":[]})");
            const std::string doi = q.substr(at, q.find('"', at) - at);
            return json(R"({"totalHits":1,"limit":5,"offset":0,"results":[{"id":1,"doi":")" + doi +
                        R"(","title":"A paper","downloadUrl":")" + _url("files/" + doi) +
                        R"(","sourceFulltextUrls":[]}]})");
        }
        if (name == "oa_works")
            return json(R"({"metadata":{"doi":")" + req.get_param_value("id") + R"("}})");
        if (name == "doaj")
            return json(R"({"total":0,"page":1,"pageSize":1,"results":[]})");
        // Reached by the services in the table without a branch above, doi_resolver and openalex.
        answer(res, "<html>DOI Not Found</html>", "text/html", 404);
    }

    static std::string _record(const std::string& doi) {
        std::string relation;
        // The offset keeps the arXiv number at five digits for numbers below 90000: arx-7 becomes
        // 2302.10007.
        if (starts(doi, "10.5555/arx-"))
            relation =
                R"(,"relation":{"has-preprint":[{"id-type":"doi","id":"10.48550/arXiv.2302.)" +
                std::to_string(10000 + std::atoi(after(doi, "10.5555/arx-").c_str())) +
                R"(","asserted-by":"subject"}]})";
        return R"({"status":"ok","message-type":"work","message":{"DOI":")" + doi +
               R"(","title":["Paper )" + doi +
               R"("],"type":"journal-article","abstract":"<jats:title>Abstract</jats:title>)"
               R"(<jats:p>Text.</jats:p>","link":[{"URL":"https://publisher.invalid/x",)"
               R"("content-type":"text/html","content-version":"vor"}])" +
               relation + "}}";
    }

    // The pattern must match the whole title. Number 7 gives ua-t7 with 46.9 and number 12 gives
    // ua-t12 with 64.1; since parity also steers the Unpaywall answer, the low scores go with the
    // landing pages. The title comes back in different letter case from the query.
    static std::string _search(const std::string& title) {
        static const std::regex known("Realistic paper number ([0-9]+)");
        std::smatch m;
        if (!std::regex_match(title, m, known))
            return R"({"status":"ok","message-type":"work-list","message":{"items":[]}})";
        const int n = std::atoi(m[1].str().c_str());
        return R"({"status":"ok","message-type":"work-list","message":{"items":[{"DOI":)"
               R"("10.5555/ua-t)" +
               std::to_string(n) + R"(","title":["Realistic Paper Number )" + m[1].str() +
               R"("],"score":)" + (n % 2 ? "46.9" : "64.1") + "}]}}";
    }

    void _send_pdf(httplib::Response& res) const { answer(res, _pdf, "application/pdf"); }

    std::mt19937 _random;
    std::mutex _random_mutex;
    const std::string _pdf;
    std::string _base;
    std::map<std::string, std::unique_ptr<Counter>> _counters;
};

} // namespace

int main(int argc, char** argv) {
    unsigned seed = 1;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::strcmp(argv[i], "--seed") == 0)
            seed = unsigned(std::atol(argv[i + 1]));
    World world(seed);
    httplib::Server server;
    world.serve_on(server);
    // The port is known only after binding, and the links in the answers need it, so the base is
    // set between binding and listening.
    const int port = vellumark::test::bind_with_backlog(server);
    if (port <= 0) {
        std::fprintf(stderr, "realistic_world_server: cannot listen on 127.0.0.1\n");
        return 1;
    }
    world.set_base("http://127.0.0.1:" + std::to_string(port));
    std::printf("ports %d\n", port);
    // Output to a pipe is buffered and the next call blocks, so without the flush a script waiting
    // for the port would not see it.
    std::fflush(stdout);
    return server.listen_after_bind() ? 0 : 1;
}
