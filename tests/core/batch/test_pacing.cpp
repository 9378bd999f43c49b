// A ten-thread batch with pacing on keeps Crossref's published limits, measured where a service
// measures them: at the server, from the requests' arrival.
#include "engine/download_worker.h"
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
// threads would pile up without a gate) and is unknown, as DataCite DOIs are.
struct CountingCrossref {
    std::mutex mutex;
    std::vector<Clock::time_point> arrivals;
    std::vector<std::string> contacts;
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
        return Reply::text("Resource not found.", 404);
    }
};

TEST(Pacing, TenThreadsStayWithinCrossrefsLimits) {
    FakeWorld world;
    CountingCrossref crossref;
    world.route("crossref", "works/.*",
                [&crossref](const RecordedRequest& r) { return crossref.answer(r); });
    QStringList dois;
    for (int i = 0; i < 12; ++i)
        dois << QStringLiteral("10.5555/paced.%1").arg(i);

    TempWorkspace ws;
    Endpoints paced = world.endpoints();
    paced.set_pacing(true);
    DownloadWorker worker(dois, {.out_dir = ws.out_dir(),
                                 .email = QStringLiteral("me@lab.org"),
                                 .threads = 10,
                                 .endpoints = paced,
                                 .source_pause = [] {
                                 }});
    worker.run();

    std::lock_guard lock(crossref.mutex);
    // The title, the arXiv source's lookup and the CrossRef source: three asks a DOI.
    ASSERT_EQ(crossref.arrivals.size(), size_t(3 * dois.size()));
    EXPECT_LE(crossref.most_inside.load(), 3) << "more than 3 requests in flight";
    std::vector<Clock::time_point> arrivals = crossref.arrivals;
    std::sort(arrivals.begin(), arrivals.end());
    for (size_t i = 0; i + 10 < arrivals.size(); ++i)
        EXPECT_GE(arrivals[i + 10] - arrivals[i], milliseconds(1000))
            << "11 requests arrived within one second, from the " << i << "th on";
    for (const std::string& contact : crossref.contacts)
        EXPECT_FALSE(contact.empty()) << "a Crossref request without mailto";
}

} // namespace
