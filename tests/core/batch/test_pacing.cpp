// A ten-thread batch with pacing on keeps Crossref's published limits, or the lower ones its
// answers ask for, measured where a service measures them: at the server, from the requests'
// arrival.
#include "config.h"
#include "engine/download_worker.h"
#include "net/service_session.h"
#include "net/session.h"
#include "support/fake_world.h"
#include "support/temp_settings.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using namespace vellumark;
using vellumark::test::FakeWorld;
using vellumark::test::RecordedRequest;
using vellumark::test::Reply;
using vellumark::test::TempWorkspace;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Crossref as the batch meets it: every record lookup takes a while to answer (so that ten
// threads would pile up without a gate) and is unknown, as DataCite DOIs are. Its answers carry
// the rate-limit headers given.
struct CountingCrossref {
    std::mutex mutex;
    std::vector<Clock::time_point> arrivals;
    std::vector<std::string> contacts;
    std::vector<std::pair<std::string, std::string>> headers;
    std::atomic_int inside{0};
    std::atomic_int most_inside{0};

    Reply answer(const RecordedRequest& r) {
        const int now_inside = ++inside;
        {
            std::lock_guard lock(mutex);
            arrivals.push_back(Clock::now());
            contacts.push_back(r.param("mailto"));
            most_inside = std::max(most_inside.load(), now_inside);
        }
        std::this_thread::sleep_for(milliseconds(120));
        --inside;
        Reply reply = Reply::text("Resource not found.", 404);
        reply.headers = headers;
        return reply;
    }
};

struct Limits {
    int in_flight;
    int per_second;
};

// A ten-thread batch of DOIs that no source has, pacing on; checked at the server: at most the
// limit's requests in flight, and never more starts within one second than it allows.
void expect_batch_within(const QString& email, Limits limits, int dois,
                         std::vector<std::pair<std::string, std::string>> headers = {}) {
    FakeWorld world;
    CountingCrossref crossref;
    crossref.headers = std::move(headers);
    world.route("crossref", "works/.*",
                [&crossref](const RecordedRequest& r) { return crossref.answer(r); });
    QStringList lines;
    for (int i = 0; i < dois; ++i)
        lines << QStringLiteral("10.5555/paced.%1").arg(i);

    TempWorkspace ws;
    Endpoints paced = world.endpoints();
    paced.set_pacing(true).set_contact(email);
    if (!crossref.headers.empty()) // the headers are learnt from a first answer
        ServiceSession(std::make_unique<Session>(), paced)
            .get(world.url("crossref", "works/10.5555/first"));
    DownloadWorker worker(lines, {.out_dir = ws.out_dir(),
                                  .email = email,
                                  .threads = 10,
                                  .endpoints = paced,
                                  .source_pause = [] {
                                  }});
    worker.run();

    std::lock_guard lock(crossref.mutex);
    // The title, the arXiv source's lookup and the CrossRef source share one record.
    ASSERT_EQ(crossref.arrivals.size(), size_t(dois) + (crossref.headers.empty() ? 0 : 1));
    std::vector<Clock::time_point> arrivals(crossref.arrivals.end() - dois,
                                            crossref.arrivals.end());
    EXPECT_LE(crossref.most_inside.load(), limits.in_flight) << "too many requests in flight";
    std::sort(arrivals.begin(), arrivals.end());
    const size_t n = size_t(limits.per_second);
    for (size_t i = 0; i + n < arrivals.size(); ++i)
        EXPECT_GE(arrivals[i + n] - arrivals[i], milliseconds(1000))
            << n + 1 << " requests arrived within one second, from the " << i << "th on";
    const bool own = email != QLatin1String(config::PLACEHOLDER_EMAIL);
    for (const std::string& contact : crossref.contacts)
        EXPECT_EQ(contact, own ? to_std(email) : std::string()) << "mailto";
}

TEST(Pacing, TenThreadsStayWithinCrossrefsPolitePool) {
    expect_batch_within(QStringLiteral("me@lab.org"), {3, 10}, 15);
}

TEST(Pacing, WithoutAnAddressCrossrefIsAskedAtThePublicPoolsPace) {
    expect_batch_within(QString::fromLatin1(config::PLACEHOLDER_EMAIL), {1, 5}, 8);
}

TEST(Pacing, RateLimitHeadersLowerThePaceButNeverRaiseIt) {
    expect_batch_within(QStringLiteral("me@lab.org"), {3, 10}, 15,
                        {{"x-rate-limit-limit", "50"},
                         {"x-rate-limit-interval", "1s"},
                         {"x-concurrency-limit", "10"}});
    expect_batch_within(QStringLiteral("me@lab.org"), {2, 3}, 6,
                        {{"x-rate-limit-limit", "3"},
                         {"x-rate-limit-interval", "1s"},
                         {"x-concurrency-limit", "2"}});
}

} // namespace
