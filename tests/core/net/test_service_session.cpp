// What every request goes through: the final answer's headers, Retry-After, the services'
// published limits kept across threads, their keys and Crossref's contact address.
#include "config.h"
#include "net/pacing.h"
#include "net/service_session.h"
#include "net/session.h"
#include "support/fake_server.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using namespace vellumark;
using vellumark::test::FakeServer;
using vellumark::test::RecordedRequest;
using vellumark::test::Reply;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The reply comes in by value, so the caller's copy stays unchanged. The extra headers are
// appended after its own, and a repeated name is kept rather than merged.
Reply with_headers(Reply reply, std::vector<std::pair<std::string, std::string>> headers) {
    reply.headers.insert(reply.headers.end(), headers.begin(), headers.end());
    return reply;
}

TEST(ResponseHeaders, TheFinalAnswersHeadersReachTheCaller) {
    FakeServer server;
    // The hop carries names that the final answer lacks. If headers of both answers were gathered
    // in one list, X-Hop and the 9 s wait would show up below.
    server.route("/hop", with_headers(Reply::redirect(to_std(server.url("/end"))),
                                      {{"X-Hop", "1"}, {"Retry-After", "9"}}));
    server.route("/end", with_headers(Reply::text("ok"), {{"X-Rate-Limit-Limit", "10"},
                                                          {"x-concurrency-limit", "3"}}));
    Session session;
    const HttpResponse r = session.get(server.url("/hop"));
    EXPECT_EQ(r.status, 200);
    // The lookup ignores case in both directions: a name sent capitalised is read in lower case
    // here, and the reverse on the next line.
    EXPECT_EQ(r.header("x-rate-limit-limit"), "10");
    EXPECT_EQ(r.header("X-Concurrency-Limit"), "3");
    EXPECT_EQ(r.header("Content-Type"), "text/plain");
    EXPECT_EQ(r.header("X-Hop"), "") << "a redirect's headers are not the answer's";
    EXPECT_EQ(r.header("Retry-After"), "");
}

TEST(RetryAfter, SecondsOrADateOnA429Or503Only) {
    // A fixed time makes the date form computable: 10:00:20 less 10:00:00 is 20 s, while 09:59:00
    // is already past and gives 0 rather than -60.
    const QDateTime now(QDate(2026, 2, 3), QTime(10, 0, 0), Qt::UTC);
    const struct {
        long status;
        const char* value; // nullptr: no header
        int seconds;       // -1: no wait asked for
    } cases[] = {
        {429, "1", 1},
        {503, " 30 ", 30},
        {429, "120", 120},
        {429, "0", 0},
        {429, "Tue, 03 Feb 2026 10:00:20 GMT", 20},
        {503, "Tue, 03 Feb 2026 09:59:00 GMT", 0},
        {429, "-5", -1},
        {429, "soon", -1},
        {429, nullptr, -1},
        {500, "1", -1},
        {200, "1", -1},
    };
    for (const auto& c : cases) {
        HttpResponse r;
        r.status = c.status;
        if (c.value)
            r.headers = {{"Retry-After", QString::fromLatin1(c.value)}};
        // A wait of zero and no wait are different results: "0" or a past date means ask again at
        // once, while "-5", "soon" or another status gives an empty optional.
        const auto wait = retry_after(r, now);
        SCOPED_TRACE(std::to_string(c.status) + " " + (c.value ? c.value : "-"));
        if (c.seconds < 0)
            EXPECT_FALSE(wait.has_value());
        else
            EXPECT_EQ(wait, std::chrono::seconds(c.seconds));
    }
}

// Runs requests through a ServiceSession with several services mapped onto one fake server, where
// the first path segment tells them apart.
class ServiceSessionTest : public ::testing::Test {
protected:
    // Pacing is off so that the published limits add no delay. No key or contact is set here; a
    // test that needs them adds them to its own copy.
    Endpoints endpoints() const {
        return Endpoints()
            .set_pacing(false)
            .set("crossref", server.url("/crossref"))
            .set("semantic_scholar", server.url("/s2"))
            .set("openalex", server.url("/openalex"))
            .set("ncbi", server.url("/ncbi"));
    }

    // Each call builds a new session, so cookies and connections of one request can't influence
    // the next. What a test observes comes from the endpoints and options it passes.
    HttpResponse get(const std::string& path, const Endpoints& e, const RequestOptions& o = {}) {
        ServiceSession session(std::make_unique<Session>(), e);
        return session.get(server.url(path), o);
    }

    FakeServer server;
};

TEST_F(ServiceSessionTest, AShortRetryAfterIsAskedOnceMoreALongOneIsTheFailure) {
    // The handler answers while the test thread is blocked inside get(), hence an atomic counter.
    // The first ask gets the 429 and later ones succeed.
    std::atomic_int asked{0};
    server.route("/busy", [&](const RecordedRequest&) {
        return ++asked == 1 ? with_headers(Reply::json(R"({"message":"slow down"})", 429),
                                           {{"Retry-After", "1"}})
                            : Reply::text("ok");
    });
    // A wait of 0 s still counts as a request to try again, so this route tests the bound on
    // repeats without slowing the run.
    server.route("/always", with_headers(Reply::text("busy", 503), {{"Retry-After", "0"}}));
    server.route("/long", with_headers(Reply::json("{}", 429), {{"Retry-After", "120"}}));
    server.route("/none", Reply::json(R"({"message":"Too Many Requests","code":"429"})", 429));

    const struct {
        const char* path;
        long status;
        size_t asks;
    } cases[] = {
        {"/busy", 200, 2},   // answered on the second ask
        {"/always", 503, 2}, // asked once more only
        {"/long", 429, 1},   // 120 s is more than a run waits for
        {"/none", 429, 1},   // Semantic Scholar's 429 carries no Retry-After
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The server goes on recording across cases; without clearing, the second case would count
        // 4 requests instead of 2.
        server.clear_requests();
        EXPECT_EQ(get(c.path, endpoints()).status, c.status);
        EXPECT_EQ(server.requests().size(), c.asks);
    }
}

TEST_F(ServiceSessionTest, KeysGoToTheirOwnServiceOnlyAndCrossrefGetsOnlyTheUsersContact) {
    // One pattern answers every path, so the checks below depend on what was sent and not on what
    // came back.
    server.route(".*", Reply::text("ok"));
    Endpoints keyed = endpoints();
    keyed.set_key("semantic_scholar", "S2SECRET")
        .set_key("openalex", "OASECRET")
        .set_key("ncbi", "NCBISECRET")
        .set_contact("me@lab.org");
    get("/s2/graph/v1/paper/DOI:10.1/x?fields=title", keyed);
    get("/openalex/works", keyed, {.query = {{"select", "doi"}}});
    get("/ncbi/pmc/utils/idconv/v1.0/?ids=10.1/x", keyed);
    get("/crossref/works/10.1/x", keyed);
    get("/crossref/works?mailto=own@lab.org", keyed);
    get("/elsewhere/paper.pdf", keyed);
    get("/crossref/works/10.1/y", endpoints());

    // Requests are recorded in call order: 0 is Semantic Scholar, 1 OpenAlex, 2 NCBI, 3 and 4
    // Crossref, 5 an address of no service, and 6 Crossref without a contact. Moving a call above
    // shifts these indexes.
    const auto r = server.requests();
    ASSERT_EQ(r.size(), 7u);
    // This service takes its key as a header, so the query must stay free of it; the next two take
    // theirs as a query parameter.
    EXPECT_EQ(r[0].header("x-api-key"), "S2SECRET");
    EXPECT_EQ(r[0].param("api_key"), "");
    // The key joins the caller's own query with "&" after the existing parameter, whose text is
    // unchanged.
    EXPECT_EQ(r[1].raw_query, "select=doi&api_key=OASECRET");
    EXPECT_FALSE(r[1].has_header("x-api-key"));
    EXPECT_EQ(r[2].param("api_key"), "NCBISECRET");
    // Here the query was already part of the address rather than given in the options, and it must
    // survive the added key.
    EXPECT_EQ(r[2].param("ids"), "10.1/x");
    EXPECT_EQ(r[3].raw_query, "mailto=me@lab.org");
    EXPECT_EQ(r[4].raw_query, "mailto=own@lab.org") << "a caller's own mailto stays alone";
    // All three went out with the full set of keys configured, so a key here would mean it had
    // reached a service it doesn't belong to.
    for (size_t i : {3u, 4u, 5u})
        EXPECT_TRUE(!r[i].has_header("x-api-key") && r[i].param("api_key").empty()) << r[i].path;
    EXPECT_EQ(r[5].raw_query, "");
    EXPECT_FALSE(r[6].params.count("mailto")) << "the placeholder is never sent to Crossref";
}

TEST_F(ServiceSessionTest, AFailureNamingTheAddressHidesTheKey) {
    // A move that keeps the query, as servers moving a service to another address do.
    server.route("/ncbi/moved", [](const RecordedRequest& r) {
        // Echoing the query puts the key into the redirect target. Since ftp is refused, that
        // target is what the error message has to name.
        return Reply::redirect("ftp://127.0.0.1:1/file?" + r.raw_query);
    });
    Endpoints keyed = endpoints();
    keyed.set_key("ncbi", "NCBISECRET");
    try {
        get("/ncbi/moved", keyed);
        ADD_FAILURE() << "an ftp address was followed";
    } catch (const NetworkError& e) {
        const std::string text = e.what();
        // Two checks are needed: the key's absence alone would also hold for a message without any
        // address, so the masked parameter must be present too.
        EXPECT_EQ(text.find("NCBISECRET"), std::string::npos) << text;
        EXPECT_NE(text.find("api_key=***"), std::string::npos) << text;
    }
}

TEST(Pacing, PublishedLimits) {
    const struct {
        const char* service;
        bool keyed, contact;
        int in_flight, per_window, window_ms; // per_window 0 and window 0: none published
    } cases[] = {
        {"crossref", false, true, 3, 10, 1000},
        {"crossref", true, true, 3, 10, 1000},
        {"crossref", false, false, 1, 5, 1000},
        {"arxiv", false, true, 1, 1, 3000},
        {"ncbi", false, true, 0, 3, 1000},
        {"ncbi", true, true, 0, 10, 1000},
        {"semantic_scholar", true, true, 0, 1, 1000},
        {"semantic_scholar", false, true, 0, 0, 0},
        {"unpaywall", false, false, 0, 0, 0},
        {"openalex", true, true, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.service) + (c.keyed ? " keyed" : "") +
                     (c.contact ? " with contact" : ""));
        // Crossref's limit depends on the contact and not on a key: 3 at once and 10 a second with
        // one, 1 and 5 without. NCBI's key raises 3 a second to 10, and Semantic Scholar has a
        // limit only when keyed.
        const auto limit = published_limit(QString::fromLatin1(c.service), c.keyed, c.contact);
        // A window of 0 in the table stands for an empty optional. An in_flight of 0 is different:
        // the limit exists but doesn't bound how many run at once.
        ASSERT_EQ(limit.has_value(), c.window_ms > 0);
        if (!limit)
            continue;
        EXPECT_EQ(limit->in_flight, c.in_flight);
        EXPECT_EQ(limit->per_window, c.per_window);
        EXPECT_EQ(limit->window, milliseconds(c.window_ms));
    }
}

TEST(Pacing, TheTighterLimitOnEachCount) {
    // The two counts are decided separately, and 0 means unbounded. In the third row 3 at once
    // beats unbounded, while 50 per 60 s is slower than 10 per second, so count and window are
    // taken together from the other side.
    const struct {
        PaceLimit a, b;
        int in_flight, per_window, window_ms;
    } cases[] = {
        {{3, 10, milliseconds(1000)}, {5, 50, milliseconds(1000)}, 3, 10, 1000},
        {{3, 10, milliseconds(1000)}, {1, 3, milliseconds(1000)}, 1, 3, 1000},
        {{3, 10, milliseconds(1000)}, {0, 50, milliseconds(60000)}, 3, 50, 60000}, // 0.83 a second
        {{0, 0, milliseconds(1000)}, {0, 1, milliseconds(2500)}, 0, 1, 2500},
        {{2, 0, milliseconds(1000)}, {0, 0, milliseconds(1000)}, 2, 0, 1000},
    };
    for (const auto& c : cases)
        for (const auto& [x, y] : {std::pair(c.a, c.b), std::pair(c.b, c.a)}) {
            // Both argument orders must give the same result, so a caller may combine a published
            // and an advertised limit either way round.
            const PaceLimit t = tighter(x, y);
            EXPECT_EQ(t.in_flight, c.in_flight);
            EXPECT_EQ(t.per_window, c.per_window);
            // Without a count the window has no meaning, so it isn't compared.
            if (t.per_window > 0) {
                EXPECT_EQ(t.window, milliseconds(c.window_ms));
            }
        }
}

// What Crossref's and CORE's rate-limit headers ask for, read from an answer.
TEST(Pacing, AdvertisedLimitsFromTheHeaders) {
    // This second is the base of the Unix reset times in the table: 1766000010 lies 10 s ahead and
    // 1765999990 lies 10 s back.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'766'000'000, Qt::UTC);
    // The wall clock serves to read a reset time, but the expiry is expressed on the steady clock,
    // which later changes of the system time don't move. The value itself is arbitrary.
    const auto steady = std::chrono::steady_clock::time_point(std::chrono::hours(1));
    // CORE's remaining requests are spread evenly over the time to the reset: 10 left for 20 s
    // becomes one per 2000 ms, 4 left for 10 s one per 2500 ms. With none left for 5 s, one per
    // 5000 ms holds requests back until then. A day's wait or a reset already past yields no
    // limit.
    const struct {
        const char* name;
        const char* service;
        HeaderList headers;
        int in_flight, per_window, window_ms; // window 0: nothing advertised
        int lasts_s;                          // 0: until replaced
    } cases[] = {
        {"Crossref's polite pool",
         "crossref",
         {{"X-Rate-Limit-Limit", "10"},
          {"X-Rate-Limit-Interval", "1s"},
          {"X-Concurrency-Limit", "3"}},
         3,
         10,
         1000,
         0},
        {"Crossref per minute",
         "crossref",
         {{"x-rate-limit-limit", "50"}, {"x-rate-limit-interval", "60s"}},
         0,
         50,
         60000,
         0},
        {"Crossref concurrency alone", "crossref", {{"x-concurrency-limit", "1"}}, 1, 0, 1000, 0},
        {"Crossref unreadable",
         "crossref",
         {{"x-rate-limit-limit", "many"}, {"x-rate-limit-interval", "1s"}},
         0,
         0,
         0,
         0},
        {"CORE, 10 left for 20 s",
         "core",
         {{"X-RateLimit-Remaining", "10"}, {"X-RateLimit-Reset", "20"}},
         0,
         1,
         2000,
         20},
        {"CORE, a Unix reset time",
         "core",
         {{"X-RateLimit-Remaining", "4"}, {"X-RateLimit-Reset", "1766000010"}},
         0,
         1,
         2500,
         10},
        {"CORE, none left",
         "core",
         {{"X-RateLimit-Remaining", "0"}, {"X-RateLimit-Reset", "5"}},
         0,
         1,
         5000,
         5},
        {"CORE, a day's budget used up",
         "core",
         {{"X-RateLimit-Remaining", "0"}, {"X-RateLimit-Reset", "86400"}},
         0,
         0,
         0,
         0},
        {"CORE, reset passed",
         "core",
         {{"X-RateLimit-Remaining", "3"}, {"X-RateLimit-Reset", "1765999990"}},
         0,
         0,
         0,
         0},
        {"another service",
         "unpaywall",
         {{"x-rate-limit-limit", "1"}, {"x-rate-limit-interval", "1s"}},
         0,
         0,
         0,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpResponse answer;
        answer.status = 200;
        answer.headers = c.headers;
        // Both clocks are passed in, so the result depends on the arguments and not on when the
        // test runs.
        const auto limit = advertised_limit(QString::fromLatin1(c.service), answer, now, steady);
        ASSERT_EQ(limit.has_value(), c.window_ms > 0);
        if (!limit)
            continue;
        EXPECT_EQ(limit->limit.in_flight, c.in_flight);
        EXPECT_EQ(limit->limit.per_window, c.per_window);
        // A concurrency header alone gives a limit without a count; its window is then left
        // unchecked.
        if (c.per_window > 0) {
            EXPECT_EQ(limit->limit.window, milliseconds(c.window_ms));
        }
        // CORE's limits end at the reset they were computed from, while Crossref's carry no end
        // and hold until another answer replaces them.
        EXPECT_EQ(limit->until.has_value(), c.lasts_s > 0);
        if (limit->until) {
            EXPECT_EQ(*limit->until, steady + std::chrono::seconds(c.lasts_s));
        }
    }
}

// Many threads at one gate: never more at once than allowed, never more starts within one
// window. The limits are checked from the recorded starts, not from how long it all took.
TEST(Pacing, AGateKeepsItsLimitAcrossThreads) {
    // Eight threads pass twice each, so 16 starts compete for 2 places and 3 starts per 200 ms.
    // From the first to the last start that takes at least five windows, or one second.
    const PaceLimit limit{2, 3, milliseconds(200)};
    std::mutex mutex;
    std::vector<Clock::time_point> starts;
    std::atomic_int inside{0};
    std::atomic_int most_inside{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2; ++i) {
                // All threads name the same gate and so share its state. The ticket lives to the
                // end of the pass, which keeps the place taken during the sleep and until the
                // counter has dropped.
                const PaceTicket ticket = enter_gate(QStringLiteral("gate under test"), limit);
                {
                    std::lock_guard lock(mutex);
                    starts.push_back(Clock::now());
                }
                const int now_inside = ++inside;
                int seen = most_inside;
                // Raises the maximum without a lock. A failed exchange reloads seen with the
                // current value, so the loop ends either by storing now_inside or by finding that
                // another thread has stored at least as much.
                while (now_inside > seen && !most_inside.compare_exchange_weak(seen, now_inside)) {
                }
                // Holding the place for a while makes passes overlap; with instant ones, a gate
                // that let too many in could go unnoticed.
                std::this_thread::sleep_for(milliseconds(30));
                --inside;
            }
        });
    for (std::thread& t : threads)
        t.join();
    ASSERT_EQ(starts.size(), 16u);
    std::sort(starts.begin(), starts.end());
    EXPECT_LE(most_inside.load(), 2);
    // If at most three starts fit in a window, start i + 3 must come a full window after start i.
    // The 16 sorted starts give 13 such pairs, which covers windows beginning at any start, not
    // just at fixed multiples of 200 ms.
    for (size_t i = 0; i + 3 < starts.size(); ++i)
        EXPECT_GE(starts[i + 3] - starts[i], limit.window) << "four starts within one window";
}

} // namespace
