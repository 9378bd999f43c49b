/*
 * Plays a set of paper services that answer correctly for made-up DOIs, except that a seeded share
 * of the requests gets a fault instead. _answer draws a number from the seed, the address and how
 * often that address was asked, then returns the reply of _faithful or hands it to _fault to be
 * spoiled. The seed also fixes which service holds each paper and the bytes of its PDF, so pdf can
 * tell a test what a download should contain. The counters are shared by the server's threads
 * under _mutex; the replies are built without it.
 */
#include "support/fault_world.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QRegularExpression>

#include <regex>
#include <stdexcept>
#include <thread>

namespace vellumark::test {

namespace {

// Each name is also the first path segment that _faithful compares with, so the two have to be
// changed together.
const char* const SERVICES[] = {
    "crossref", "unpaywall", "semantic_scholar", "ncbi",         "europepmc", "europepmc_site",
    "arxiv",    "core",      "oa_works",         "doi_resolver", "doaj",      "openalex"};

// The service that holds a paper's copy; the others answer that they have none.
enum class Home {
    unpaywall,
    semantic_scholar,
    europepmc,
    core,
    oa_works,
    crossref,
    doi_resolver,
    doaj,
    none
};
// Has to equal the number of Home values, none included: draws are taken modulo this, so about one
// paper in nine has no copy anywhere.
constexpr int HOMES = 9;

// Every draw here goes through this: equal input gives equal output on any platform, and the
// unsigned overflow is well defined.
std::uint64_t mix(std::uint64_t x) { // splitmix64
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Unlike std::hash, this gives the same value with any standard library. The unsigned char keeps
// bytes above 127 from being sign-extended.
std::uint64_t hash_text(const std::string& text) { // FNV-1a
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : text)
        h = (h ^ c) * 0x100000001b3ull;
    return h;
}

// Drops the low 11 bits and keeps 53, as many as a double holds exactly, so the result is at least
// 0 and below 1.
double unit(std::uint64_t draw) {
    return double(draw >> 11) / double(1ull << 53);
}

const std::string& gzip_bomb() {
    static const std::string bomb = gzip_compress(std::string(std::size_t(64) << 20, '0'));
    return bomb;
}

// Well-formed text with the wrong types: lists where objects belong, numbers too large for a
// double (1e999) or for 64 bits (2 to the 64th), and arrays nested 600 deep.
const std::vector<std::string>& wrong_shapes() {
    static const std::vector<std::string> shapes = {
        "[]",
        R"("text")",
        R"({"results":"x","message":[],"records":{},"resultList":7,"openAccessPdf":"u",
            "oa_locations":{"a":1},"is_oa":"yes","url":{"x":1},"bibjson":null})",
        R"({"is_oa":true,"best_oa_location":{"url_for_pdf":1e999},"message":{"volume":1e999}})",
        R"({"status":"ok","message":{"title":[null,5],"link":[{"URL":null,"content-type":["pdf"]}]}})",
        R"({"totalHits":18446744073709551616,"results":[{"downloadUrl":-1,"doi":[]}]})",
        "{\"a\":" + std::string(600, '[') + std::string(600, ']') + "}",
    };
    return shapes;
}

constexpr int SERVER_ERRORS[] = {500, 502, 503};

Reply with_type(Reply reply, const char* type) {
    reply.content_type = type;
    return reply;
}

} // namespace

// The names are indexed by the value of the enum, so their order and number have to follow Fault.
const char* fault_name(Fault fault) {
    static const char* const names[] = {"stall past the time limit",
                                        "connection reset",
                                        "truncated body",
                                        "slow drip",
                                        "endless body",
                                        "gzip bomb (64 MiB)",
                                        "redirect loop",
                                        "garbage bytes",
                                        "wrongly shaped JSON",
                                        "HTML sent as application/pdf",
                                        "truncated PDF as application/pdf",
                                        "429 Too Many Requests",
                                        "500/502/503"};
    return names[int(fault)];
}

// Accepts connections and resets each at once (SO_LINGER 0 makes close send RST).
struct FaultWorld::ResetListener {
    int fd = -1;
    int port = 0;
    std::thread thread;

    ResetListener() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // sin_port stays 0, so the system picks a free port, which getsockname writes back into
        // address.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(fd, 64) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("reset listener cannot listen");
        port = ntohs(address.sin_port);
        thread = std::thread([this] {
            for (;;) {
                const int client = ::accept(fd, nullptr, nullptr);
                if (client < 0)
                    return; // the listening socket was shut down
                const linger reset_on_close{1, 0};
                ::setsockopt(client, SOL_SOCKET, SO_LINGER, &reset_on_close, sizeof reset_on_close);
                ::close(client);
            }
        });
    }
    // The shutdown makes the blocked accept fail, which ends the thread. The descriptor is closed
    // only after the join, so the thread never calls accept on a number that has been reused.
    ~ResetListener() {
        ::shutdown(fd, SHUT_RDWR);
        thread.join();
        ::close(fd);
    }
};

FaultWorld::FaultWorld(std::uint64_t seed, double share, int stall_ms)
    : _seed(seed)
    , _share(share)
    , _stall_ms(stall_ms)
    , _reset(std::make_unique<ResetListener>()) {
    gzip_bomb(); // made once, before threads ask for it
    _server.route(".*", [this](const RecordedRequest& request) { return _answer(request); });
}

FaultWorld::~FaultWorld() = default;

QString FaultWorld::doi(int n) {
    return QStringLiteral("10.5555/soak.%1").arg(n);
}

Endpoints FaultWorld::endpoints() const {
    Endpoints endpoints;
    for (const char* name : SERVICES)
        endpoints.set(QString::fromLatin1(name), _server.url(std::string("/") + name));
    return endpoints;
}

QByteArray FaultWorld::pdf(const QString& doi) const {
    static const QRegularExpression number(QStringLiteral(R"(^10\.5555/soak\.(\d+)$)"));
    const auto match = number.match(doi);
    const int n = match.hasMatch() ? match.captured(1).toInt() : -1;
    // Finds the paper's home with the same formula as _faithful; if the two differed, services
    // would offer papers that have no bytes. A DOI not made by doi and a paper without a home both
    // give an empty array.
    if (n < 0 || Home(mix(_seed ^ std::uint64_t(n)) % HOMES) == Home::none)
        return {};
    std::uint64_t state = mix(_seed + 7 * std::uint64_t(n));
    QByteArray bytes = "%PDF-1.4\n%soak paper " + QByteArray::number(n) + '\n';
    // The size lies between 1500 and 41499 bytes and, like the filler, follows from the seed and n
    // alone.
    const qsizetype size = 1500 + qsizetype(state % 40000);
    while (bytes.size() < size) {
        state = mix(state);
        bytes.append(char(state & 0xff));
    }
    return bytes;
}

std::map<Fault, int> FaultWorld::injected() const {
    std::lock_guard lock(_mutex);
    std::map<Fault, int> counts;
    for (int i = 0; i < FAULT_KINDS; ++i)
        counts[Fault(i)] = _injected[i];
    return counts;
}

int FaultWorld::requests() const {
    std::lock_guard lock(_mutex);
    return _requests;
}

Reply FaultWorld::_answer(const RecordedRequest& request) {
    static const std::regex loop(R"(/loop/(\d+))");
    static const std::regex paper(R"(soak\.(\d+))");
    std::smatch m;
    // Each step redirects to the next number, /loop/0 to /loop/1 and so on, so a client can't spot
    // the loop by a repeated address. These steps are answered before the counting, so requests
    // leaves them out and no other fault is drawn for them.
    if (std::regex_match(request.path, m, loop))
        return Reply::redirect(to_std(_server.url("/loop/" + std::to_string(std::stoi(m[1]) + 1))));
    const std::string address = request.path + '?' + request.raw_query;
    // The paper number can be in the path or in a query value, so both are searched:
    // 10.5555/soak.12 and /files/soak.12.pdf both give 12. -1 means that no paper was named.
    std::string decoded = request.path;
    for (const auto& [key, value] : request.params)
        decoded += ' ' + value;
    const int n = std::regex_search(decoded, m, paper) ? std::stoi(m[1]) : -1;
    const std::string service = request.path.substr(1, request.path.find('/', 1) - 1);
    const bool pdf_request = service == "files";

    std::uint64_t draw = 0;
    {
        std::lock_guard lock(_mutex);
        ++_requests;
        // The count of earlier asks goes into the draw, so a retry of the same address gets a new
        // chance, while the order in which threads ask for different addresses changes nothing.
        draw = mix(_seed ^ hash_text(address) ^ mix(std::uint64_t(_asked[address]++)));
    }
    Reply faithful = _faithful(service, n, pdf_request);
    // A share of 0 never gives a fault, as unit is at least 0, and a share of 1 gives one each
    // time, as unit stays below 1.
    if (unit(draw) >= _share)
        return faithful;
    // Stalls weigh a quarter of the others (each costs a thread its time limit); no stall or
    // endless body for a PDF, whose 30 s limit and 512 MiB cap only make the run long.
    std::vector<std::pair<Fault, int>> weights;
    for (int i = 0; i < FAULT_KINDS; ++i) {
        const Fault f = Fault(i);
        const bool pdf_only = f == Fault::html_as_pdf || f == Fault::truncated_pdf;
        const bool service_only =
            f == Fault::stall || f == Fault::endless || f == Fault::wrong_shape;
        if ((pdf_request && service_only) || (!pdf_request && pdf_only))
            continue;
        weights.emplace_back(f, f == Fault::stall ? 1 : 4);
    }
    int total = 0;
    for (const auto& [f, w] : weights)
        total += w;
    draw = mix(draw);
    int pick = int(draw % std::uint64_t(total));
    Fault fault = weights.back().first;
    // Walks the weights until pick falls inside one: with weights 1, 4 and 4, pick 0 takes the
    // first, 3 becomes 2 and takes the second, 6 becomes 5, then 1, and takes the third.
    for (const auto& [f, w] : weights) {
        if (pick < w) {
            fault = f;
            break;
        }
        pick -= w;
    }
    {
        std::lock_guard lock(_mutex);
        ++_injected[int(fault)];
    }
    return _fault(fault, std::move(faithful), mix(draw));
}

// Gives the answer without faults. Only the service that is the paper's home links to its file, an
// address under /files/ that comes back here as a PDF request; the others send their own form of a
// miss.
Reply FaultWorld::_faithful(const std::string& service, int n, bool pdf_request) const {
    if (pdf_request) {
        const QByteArray bytes = pdf(doi(n));
        return bytes.isEmpty() ? Reply::html("<html>Not Found</html>", 404)
                               : with_type(Reply::text(bytes.toStdString()), "application/pdf");
    }
    if (n < 0)
        return Reply::html("<html>Not Found</html>", 404);
    const Home home = Home(mix(_seed ^ std::uint64_t(n)) % HOMES);
    const std::string file = to_std(_server.url("/files/soak." + std::to_string(n) + ".pdf"));
    const std::string id = to_std(doi(n));
    const auto held_by = [&](Home h) {
        return home == h;
    };
    if (service == "crossref") {
        std::string links = held_by(Home::crossref)
                                ? R"([{"URL":")" + file + R"(","content-type":"application/pdf"}])"
                                : "[]";
        return Reply::json(R"({"status":"ok","message-type":"work","message":{"DOI":")" + id +
                           R"(","title":["Soak paper )" + std::to_string(n) + R"("],"link":)" +
                           links + "}}");
    }
    if (service == "unpaywall")
        return Reply::json(
            held_by(Home::unpaywall)
                ? R"({"doi":")" + id + R"(","is_oa":true,"best_oa_location":{"url":")" + file +
                      R"(","url_for_pdf":")" + file + R"("},"oa_locations":[{"url_for_pdf":")" +
                      file + R"("}]})"
                : R"({"doi":")" + id +
                      R"(","is_oa":false,"best_oa_location":null,"oa_locations":[]})");
    if (service == "semantic_scholar")
        return held_by(Home::semantic_scholar)
                   ? Reply::json(R"({"paperId":"p","openAccessPdf":{"url":")" + file +
                                 R"(","status":"GREEN"}})")
                   : Reply::json(R"({"paperId":"p","openAccessPdf":null})");
    // No paper has ncbi as its home, so it reports a miss for each of them.
    if (service == "ncbi")
        return Reply::json(R"({"status":"ok","records":[{"doi":")" + id +
                           R"(","status":"error","errmsg":"Identifier not found in PMC"}]})");
    if (service == "europepmc")
        return Reply::json(
            held_by(Home::europepmc)
                ? R"({"hitCount":1,"resultList":{"result":[{"id":"1","doi":")" + id +
                      R"(","fullTextUrlList":{"fullTextUrl":[{"documentStyle":"pdf","url":")" +
                      file + R"("}]}}]}})"
                : R"({"hitCount":0,"resultList":{"result":[]}})");
    if (service == "core")
        return Reply::json(held_by(Home::core) ? R"({"totalHits":1,"results":[{"doi":")" + id +
                                                     R"(","downloadUrl":")" + file + R"("}]})"
                                               : R"({"totalHits":0,"results":[]})");
    if (service == "oa_works")
        return Reply::json(held_by(Home::oa_works) ? R"({"url":")" + file + R"(","metadata":{}})"
                                                   : R"({"metadata":{"doi":")" + id + R"("}})");
    if (service == "doi_resolver")
        return Reply::html(
            held_by(Home::doi_resolver)
                ? R"(<html><head><meta name="citation_pdf_url" content="/files/soak.)" +
                      std::to_string(n) + R"(.pdf"></head><body>Article</body></html>)"
                : "<html><head><title>Article</title></head><body>Abstract</body></html>");
    if (service == "doaj")
        return Reply::json(
            held_by(Home::doaj)
                ? R"({"total":1,"results":[{"bibjson":{"link":[{"type":"fulltext","url":")" + file +
                      R"(","content_type":"PDF"}]}}]})"
                : R"({"total":0,"results":[]})");
    // Also reached by arxiv and europepmc_site, which are in SERVICES but hold no papers.
    return Reply::html("<html>Not Found</html>", 404);
}

Reply FaultWorld::_fault(Fault fault, Reply faithful, std::uint64_t draw) const {
    switch (fault) {
    case Fault::stall:
        faithful.silence_ms = _stall_ms;
        return faithful;
    case Fault::reset:
        // The redirect itself arrives whole; the reset comes when the client follows it to the
        // port of the ResetListener.
        return Reply::redirect("http://127.0.0.1:" + std::to_string(_reset->port) + "/");
    case Fault::truncated:
        faithful.cut_after = faithful.body.size() / 2;
        return faithful;
    case Fault::slow_drip:
        faithful.drip_interval_ms = 25;
        // Makes about 30 pieces: 3000 bytes go in pieces of 100 and take at least 750 ms. The
        // lower bound of 1 keeps bodies under 30 bytes moving.
        faithful.drip_bytes = std::max<std::size_t>(1, faithful.body.size() / 30);
        return faithful;
    case Fault::endless: {
        Reply r = Reply::json("");
        r.endless = true;
        r.drip_bytes = 64 * 1024;
        r.drip_interval_ms = 1;
        return r;
    }
    case Fault::gzip_bomb: {
        Reply r = with_type(Reply::text(gzip_bomb()), faithful.content_type.c_str());
        // The body is compressed already, so the header is set by hand and gzip stays false;
        // otherwise handle would compress it a second time.
        r.headers.emplace_back("Content-Encoding", "gzip");
        return r;
    }
    case Fault::redirect_loop:
        return Reply::redirect(to_std(_server.url("/loop/0")));
    case Fault::garbage: {
        std::string bytes(200 + draw % 1800, '\0');
        for (char& c : bytes)
            c = char((draw = mix(draw)) & 0xff);
        return with_type(Reply::text(bytes), faithful.content_type.c_str());
    }
    case Fault::wrong_shape:
        return Reply::json(wrong_shapes()[draw % wrong_shapes().size()]);
    case Fault::html_as_pdf:
        return with_type(Reply::html("<html><body>Checking your browser" + std::string(3000, '.') +
                                     "</body></html>"),
                         "application/pdf");
    case Fault::truncated_pdf:
        // Here the Content-Length fits the shortened body, so unlike with truncated nothing in the
        // transfer shows the loss. 800 is below the smallest PDF of 1500 bytes; a shorter 404 page
        // stays whole.
        faithful.body.resize(std::min<std::size_t>(faithful.body.size(), 800));
        return faithful;
    case Fault::rate_limited: {
        Reply r = Reply::json(R"({"message":"Too Many Requests","code":"429"})", 429);
        r.headers.emplace_back("Retry-After", "1");
        return r;
    }
    case Fault::server_error:
        return Reply::html("<html>Service Unavailable</html>", SERVER_ERRORS[draw % 3]);
    }
    return faithful;
}

} // namespace vellumark::test
