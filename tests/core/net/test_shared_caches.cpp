#include "net/session.h"
#include "net/shared_caches.h"
#include "support/fake_server.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace vellumark;
using vellumark::test::FakeServer;
using vellumark::test::Reply;

namespace {

Session session_of(std::shared_ptr<const SharedCaches> caches) {
    SessionOptions options;
    options.shared_caches = std::move(caches);
    return Session(std::move(options));
}

} // namespace

TEST(SharedCaches, SessionsOfARunReuseOneConnectionButKeepTheirOwnCookies) {
    FakeServer server;
    Reply login = Reply::text("in");
    login.headers.emplace_back("Set-Cookie", "sid=first; Path=/");
    server.route("/login", login);
    server.route("/page", Reply::text("page"));
    const auto caches = std::make_shared<const SharedCaches>();
    {
        Session first = session_of(caches);
        first.get(server.url("/login"));
        first.get(server.url("/page"));
    }
    {
        Session second = session_of(caches);
        EXPECT_EQ(second.get(server.url("/page")).body, "page");
    }
    EXPECT_EQ(server.connections(), 1) << "the second session took the first one's connection";
    const auto pages = server.requests_matching("/page");
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].header("Cookie"), "sid=first");
    EXPECT_FALSE(pages[1].has_header("Cookie")) << "cookies are never shared";

    for (int i = 0; i < 2; ++i) {
        Session alone = session_of(nullptr);
        alone.get(server.url("/page"));
    }
    EXPECT_EQ(server.connections(), 3) << "sessions without shared caches connect anew";
}

TEST(SharedCaches, ThreadsShareTheCachesSafely) {
    FakeServer server;
    server.route("/n/.*", [](const test::RecordedRequest& r) { return Reply::text(r.path); });
    const auto caches = std::make_shared<const SharedCaches>();
    constexpr int THREADS = 8;
    constexpr int REQUESTS = 25;
    std::atomic<int> right{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < REQUESTS; ++i) {
                Session s = session_of(caches); // a session per paper, as in a run
                const std::string path = "/n/" + std::to_string(t) + "-" + std::to_string(i);
                if (s.get(server.url(path)).body == QByteArray::fromStdString(path))
                    ++right;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(right, THREADS * REQUESTS);
    EXPECT_LE(server.connections(), THREADS) << "a connection is only made when none is idle";
}

// libcurl does not support one connection cache used by threads at once: each thread keeps its
// own connections, so a connection is never handed from one thread to another.
TEST(SharedCaches, ConnectionsStayWithTheThreadThatMadeThem) {
    FakeServer server;
    server.route("/page", Reply::text("page"));
    const auto caches = std::make_shared<const SharedCaches>();
    const auto fetch = [&] {
        Session s = session_of(caches);
        s.get(server.url("/page"));
    };
    std::thread(fetch).join();
    std::thread(fetch).join();
    EXPECT_EQ(server.connections(), 2);
    fetch();
    fetch();
    EXPECT_EQ(server.connections(), 3) << "one thread's sessions reuse its connection";
}
