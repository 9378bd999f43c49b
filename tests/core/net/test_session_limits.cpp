#include "net/address_policy.h"
#include "net/session.h"
#include "support/fake_server.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

using namespace vellumark;
using vellumark::test::FakeServer;
using vellumark::test::RecordedRequest;
using vellumark::test::Reply;

namespace {

constexpr auto HANG_GUARD = std::chrono::seconds(60); // a bound against hangs, never a speed claim

// The text of the NetworkError the call throws; empty when it throws none.
template <typename Call> std::string failure_of(Call call) {
    try {
        call();
    } catch (const NetworkError& e) {
        return e.what();
    }
    return {};
}

} // namespace

TEST(RedirectKeys, KeysGoToTheirOwnServerAndNoFurther) {
    FakeServer home;
    FakeServer other;
    other.route("/land", Reply::text("other"));
    home.route("/land", Reply::text("home"));
    home.route("/away", Reply::redirect(other.url("/land?api_key=K1&x=1").toStdString()));
    home.route("/stay", Reply::redirect("/land?api_key=K1&x=1"));
    const struct {
        const char* name;
        RequestOptions options;
    } cases[] = {
        {"x-api-key header", {.headers = {{"x-api-key", "K1"}}}},
        {"Authorization header", {.headers = {{"Authorization", "Bearer K1"}}}},
        {"api_key parameter", {.query = {{"api_key", "K1"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        home.clear_requests();
        other.clear_requests();
        Session s;
        EXPECT_EQ(s.get(home.url("/away"), c.options).body, "other");
        EXPECT_EQ(s.get(home.url("/stay"), c.options).body, "home");
        ASSERT_EQ(other.requests().size(), 1u);
        const RecordedRequest away = other.requests()[0];
        EXPECT_FALSE(away.has_header("x-api-key"));
        EXPECT_FALSE(away.has_header("Authorization"));
        EXPECT_EQ(away.raw_query, "x=1") << "the key the redirect carried is dropped";
        const RecordedRequest stay = home.requests_matching("/land").at(0);
        EXPECT_EQ(stay.param("api_key"), "K1");
        const bool header_kept = stay.header("x-api-key") == "K1" ||
                                 stay.header("Authorization") == "Bearer K1" ||
                                 stay.raw_query.find("api_key=K1") != std::string::npos;
        EXPECT_TRUE(header_kept) << "the same server keeps what it was given";
    }
}

TEST(RedirectKeys, RedirectsAreRefusedToOtherSchemesAndFromHttpsToHttpWithSecrets) {
    const struct {
        const char* from;
        const char* to;
        bool secrets;
        const char* refusal; // a piece of the reason; empty when followed
    } cases[] = {
        {"https://a.example/x", "http://b.example/y", true, "from https to http"},
        {"https://a.example/x", "http://a.example/y", true, "from https to http"},
        {"https://a.example/x", "http://b.example/y", false, ""},
        {"http://a.example/x", "https://b.example/y", true, ""},
        {"https://a.example/x", "https://b.example/y", true, ""},
        {"http://a.example/x", "http://b.example/y", true, ""},
        {"https://a.example/x", "file:///etc/passwd", false, "only http and https"},
        {"http://a.example/x", "ftp://b.example/y", false, "only http and https"},
    };
    for (const auto& c : cases) {
        const QString reason = refused_redirect(c.from, c.to, c.secrets);
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        if (*c.refusal == '\0')
            EXPECT_TRUE(reason.isEmpty()) << reason.toStdString();
        else
            EXPECT_TRUE(reason.contains(QString::fromLatin1(c.refusal))) << reason.toStdString();
    }
}

TEST(RequestDeadline, ATrickleOfDataEndsAtTheOverallDeadline) {
    FakeServer server;
    Reply trickle = Reply::endless_body(1);
    trickle.drip_interval_ms = 100; // ten bytes a second: never idle for the timeout
    server.route("/trickle", trickle);
    // Two seconds, not one: libcurl measures the speed it holds against the idle limit once a
    // second, so a one-second limit can end a transfer that has been receiving all along.
    auto call = std::async(std::launch::async, [&] {
        Session s;
        return failure_of([&] { s.get(server.url("/trickle"), {.timeout_s = 2}); });
    });
    ASSERT_EQ(call.wait_for(HANG_GUARD), std::future_status::ready);
    const std::string failure = call.get();
    EXPECT_NE(failure.find("did not finish within 8 s"), std::string::npos) << failure;
}

TEST(RequestStop, AStopEndsARunningTransferAndPreventsTheNext) {
    FakeServer server;
    std::promise<void> arrived;
    server.route("/endless", [&](const RecordedRequest&) {
        arrived.set_value();
        return Reply::endless_body(64);
    });
    const auto stop = std::make_shared<std::atomic_bool>(false);
    SessionOptions options;
    options.stop = stop;
    Session s(options);
    auto call = std::async(std::launch::async,
                           [&] { return failure_of([&] { s.get_file(server.url("/endless")); }); });
    arrived.get_future().wait();
    *stop = true;
    ASSERT_EQ(call.wait_for(HANG_GUARD), std::future_status::ready);
    EXPECT_EQ(call.get(), "Stopped");
    EXPECT_EQ(failure_of([&] { s.get(server.url("/endless")); }), "Stopped");
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(PrivateAddresses, HostsOnTheUsersOwnNetworksAreKnown) {
    const struct {
        const char* host;
        bool local;
    } cases[] = {
        {"127.0.0.1", true},       {"127.1", true},           {"2130706433", true},
        {"0x7f000001", true},      {"10.2.3.4", true},        {"172.16.0.1", true},
        {"172.31.255.255", true},  {"172.32.0.1", false},     {"192.168.1.1", true},
        {"169.254.169.254", true}, {"100.64.0.1", true},      {"0.0.0.0", true},
        {"[::1]", true},           {"::ffff:10.0.0.1", true}, {"fe80::1", true},
        {"fd12::1", true},         {"localhost", true},       {"LocalHost.", true},
        {"db.localhost", true},    {"example.org", false},    {"8.8.8.8", false},
        {"2001:db8::1", false},    {"192.169.0.1", false},    {"localhost.example", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_private_host(QString::fromLatin1(c.host)), c.local) << c.host;
}

TEST(PrivateAddresses, TheSessionAsksThemOnlyWhenThePolicyAllows) {
    FakeServer local;
    local.route("/x", Reply::text("local"));
    FakeServer proxy; // plays public servers, one of which redirects into a private range
    proxy.route("http://pub\\.example/hop", Reply::redirect("http://10.0.0.7/x"));
    proxy.route("http://pub\\.example/ok", Reply::text("public"));
    const auto policy = std::make_shared<AddressPolicy>();
    SessionOptions direct_options;
    direct_options.address_policy = policy;
    Session direct(direct_options);
    SessionOptions proxied_options = direct_options;
    proxied_options.proxy = proxy.base();
    Session proxied(proxied_options);

    EXPECT_NE(failure_of([&] { direct.get(local.url("/x")); }).find("local or private network"),
              std::string::npos);
    EXPECT_TRUE(local.requests().empty());
    EXPECT_NE(failure_of([&] { proxied.get("http://pub.example/hop"); }).find("10.0.0.7"),
              std::string::npos);
    EXPECT_EQ(proxied.get("http://pub.example/ok").body, "public");
    ASSERT_EQ(proxy.requests().size(), 2u) << "nothing went to 10.0.0.7";

    policy->allow_private(true);
    EXPECT_EQ(direct.get(local.url("/x")).body, "local");
}
