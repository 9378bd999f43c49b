/*
 * Pins down how a session turns addresses, cookies, headers and limits into requests, and how it
 * reports answers and failures. The first tests check the text helpers and the endpoint table
 * without any traffic. The rest register routes on a local fake server, send requests through a
 * session, and compare both the answer and what the server recorded. An HTTP status of any kind
 * comes back as an answer, while refused schemes, exceeded limits, timeouts and connection
 * failures are thrown as NetworkError.
 */
#include "config.h"
#include "net/endpoints.h"
#include "net/session.h"
#include "support/fake_server.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

using namespace vellumark;
using vellumark::test::FakeServer;
using vellumark::test::Reply;

// The text is split at ";", and each piece is trimmed around its name and value: " a = 1 ; b=2;"
// becomes "a=1; b=2". Only the first "=" separates, so "k=v=w" keeps its value "v=w". Pieces
// without "=" are dropped, and so is a whole piece holding a line break, since it would break up
// the header.
TEST(CookieText, PiecesAreCleaned) {
    struct Case {
        const char* text;
        const char* header;
    } cases[] = {
        {"", ""},           {"a=1", "a=1"}, {" a = 1 ; b=2;", "a=1; b=2"}, {"novalue; c=3", "c=3"},
        {"k=v=w", "k=v=w"}, {" ; ;", ""},   {"empty=", "empty="},          {"a=1\nb=2; c=3", "c=3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_cookie_text(QString::fromUtf8(c.text)), QString::fromUtf8(c.header))
            << c.text;
}

TEST(UrlText, IllegalCharactersAreEncodedLegalOnesKept) {
    // Encoding must leave legal text alone, because servers may treat an address with needlessly
    // encoded characters as a different one.
    EXPECT_EQ(requote_url("http://h/a b"), QByteArray("http://h/a%20b"));
    EXPECT_EQ(requote_url("http://h/10.1000/x(1)?q=a:b"),
              QByteArray("http://h/10.1000/x(1)?q=a:b"));
    // "%41" is a valid escape and stays as it is, neither decoded nor encoded twice. "%zz" isn't
    // one, so its percent sign becomes "%25".
    EXPECT_EQ(requote_url("http://h/%41%zz"), QByteArray("http://h/%41%25zz"));
    EXPECT_EQ(requote_url("http://h/get?langpair=en|de"),
              QByteArray("http://h/get?langpair=en|de"));
    // Other characters are encoded by their UTF-8 bytes; this letter has two, C3 and A9.
    EXPECT_EQ(requote_url(QString::fromUtf8("http://h/é")), QByteArray("http://h/%C3%A9"));
}

TEST(EndpointsTable, JoinsWithOneSlashAndTakesOverrides) {
    EXPECT_EQ(join_url("http://h/", "/v2/x"), "http://h/v2/x");
    EXPECT_EQ(join_url("http://h", "v2/x"), "http://h/v2/x");
    // Any number of slashes at the joint shrinks to one, while those elsewhere in the base remain.
    EXPECT_EQ(join_url("http://h/base//", "//p"), "http://h/base/p");

    // One override is usable, one names an unknown service and one has the wrong type. The last
    // two are ignored without an error, so a damaged setting leaves the built-in address in force.
    Json settings = Json::parse(R"({"endpoints": {"crossref": "http://127.0.0.1:9/", "nope": "x",
                                     "arxiv": 5}})");
    const Endpoints e = Endpoints::from_settings(settings);
    EXPECT_EQ(e.url("crossref", "works/10.1/a"), "http://127.0.0.1:9/works/10.1/a");
    EXPECT_EQ(e.base("arxiv"), "https://arxiv.org");
    EXPECT_EQ(e.base("nope"), "");
    // Settings of the wrong shape, at the inner level here and at the outer one below, also fall
    // back to the defaults rather than throw.
    EXPECT_EQ(Endpoints::from_settings(Json::parse(R"({"endpoints": []})")).base("doaj"),
              "https://doaj.org");
    EXPECT_EQ(Endpoints::from_settings(Json::array({1})).base("doaj"), "https://doaj.org");
}

TEST(EndpointsTable, AnAddressBelongsToTheServiceWithTheLongestBaseItStartsWith) {
    Endpoints e;
    // Both services share a host, so an address under /core starts with both bases, and the longer
    // one has to win.
    e.set("crossref", "http://127.0.0.1:9/").set("core", "http://127.0.0.1:9/core");
    // A base matches only up to a boundary: the end of the address, a slash or a question mark.
    // That is why "/corex" falls back to crossref, port 90 isn't port 9, and a host that merely
    // begins with "arxiv.org" belongs to no service. A wrong match would send one service's key to
    // another.
    const struct {
        const char* url;
        const char* service;
    } cases[] = {
        {"http://127.0.0.1:9/works/10.1/a", "crossref"},
        {"http://127.0.0.1:9", "crossref"},
        {"http://127.0.0.1:9?x=1", "crossref"},
        {"http://127.0.0.1:9/core/v3/search/works", "core"},
        {"http://127.0.0.1:9/corex", "crossref"},
        {"http://127.0.0.1:90/works", ""},
        {"https://arxiv.org/pdf/2301.01234", "arxiv"},
        {"https://www.ncbi.nlm.nih.gov/pmc/articles/PMC1/pdf/", "ncbi"},
        {"https://pubmed.ncbi.nlm.nih.gov/?term=x", "pubmed"},
        {"https://arxiv.org.evil.example/pdf/1", ""},
        {"https://pub.example.org/article.pdf", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(e.service_of(c.url), c.service) << c.url;
}

TEST(EndpointsTable, KeysContactAndPacingComeFromTheSettings) {
    // Values of the wrong type count as absent: "no" leaves pacing on, and a number or a list
    // gives no key. Keys are trimmed, so " k2 " is read as "k2".
    const struct {
        const char* settings;
        bool pacing;
        const char* contact;
        const char *s2, *openalex, *ncbi;
    } cases[] = {
        {"{}", true, config::PLACEHOLDER_EMAIL, "", "", ""},
        {R"({"pacing": false, "email": "me@lab.org", "s2_key": "k1", "openalex_key": " k2 ",
             "ncbi_key": ""})",
         false, "me@lab.org", "k1", "k2", ""},
        {R"({"pacing": "no", "s2_key": 5, "ncbi_key": ["k"]})", true, config::PLACEHOLDER_EMAIL, "",
         "", ""},
        {R"({"pacing": true, "ncbi_key": "k3"})", true, config::PLACEHOLDER_EMAIL, "", "", "k3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        const Endpoints e = Endpoints::from_settings(Json::parse(c.settings));
        EXPECT_EQ(e.pacing(), c.pacing);
        EXPECT_EQ(e.contact(), c.contact);
        EXPECT_EQ(e.key("semantic_scholar"), c.s2);
        EXPECT_EQ(e.key("openalex"), c.openalex);
        EXPECT_EQ(e.key("ncbi"), c.ncbi);
        // No setting supplies a key for this service, and asking for one gives an empty string
        // rather than an error.
        EXPECT_EQ(e.key("crossref"), "");
    }
}

// Every test gets a new fixture, so its server starts without routes or recorded requests, and
// indexes into the record count from the test's own first request.
class SessionTest : public ::testing::Test {
protected:
    FakeServer server;
};

TEST_F(SessionTest, SendsDefaultHeadersCookiesAndRequestHeaders) {
    server.route("/h", Reply::text("ok"));
    Session s({.headers = {{"User-Agent", "UA/1"}, {"Accept", "text/html"}},
               .cookies = " sid = abc ; junk; theme=dark"});
    // Accept is set at both levels to show that the request's value replaces the session's, while
    // User-Agent, set once, passes through unchanged.
    const HttpResponse r = s.get(
        server.url("/h"), {.headers = {{"Accept", "application/json"}, {"Referer", "http://r/"}},
                           .query = {{"email", "a@b.org"}, {"q", "x y"}}});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "ok");
    const auto req = server.requests().at(0);
    EXPECT_EQ(req.header("User-Agent"), "UA/1");
    EXPECT_EQ(req.header("Accept"), "application/json");
    EXPECT_EQ(req.headers.count("accept"), 1u);
    EXPECT_EQ(req.header("Referer"), "http://r/");
    // The session's cookie text goes through the same cleaning as above: spaces go, and "junk" is
    // dropped for want of a value.
    EXPECT_EQ(req.header("Cookie"), "sid=abc; theme=dark");
    // Parameters keep their order. The "@" is legal in a query and stays, and the space becomes
    // "%20" rather than "+".
    EXPECT_EQ(req.raw_query, "email=a@b.org&q=x%20y");
    EXPECT_NE(req.header("Accept-Encoding").find("gzip"), std::string::npos);
}

// One handle serves every request of a session: what one request asked for stays with it.
TEST_F(SessionTest, ARequestsOwnHeadersQueryAndLimitsGoWithItAlone) {
    server.route("/a", Reply::text("a"));
    Reply slow = Reply::text("late");
    // The silence of 1.5 s lies between the first request's 1 s limit and the session's default.
    // If the limit stuck to the handle, the second request would time out.
    slow.silence_ms = 1500;
    server.route("/slow", slow);
    Session s({.headers = {{"User-Agent", "UA/1"}}});
    s.get(server.url("/a"), {.headers = {{"Referer", "http://r/"}, {"User-Agent", "Other"}},
                             .query = {{"q", "1"}},
                             .timeout_s = 1});
    EXPECT_EQ(s.get(server.url("/slow")).body, "late") << "the first request's 1 s limit is gone";
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].header("User-Agent"), "UA/1");
    EXPECT_FALSE(seen[1].has_header("Referer"));
    EXPECT_EQ(seen[1].raw_query, "");
}

TEST_F(SessionTest, CookiesGoToEveryHostAndServerCookiesAreKept) {
    FakeServer other;
    server.route("/set", [](const auto&) {
        Reply r = Reply::text("set");
        r.headers.emplace_back("Set-Cookie", "srv=1; Path=/");
        return r;
    });
    server.route("/again", Reply::text("again"));
    server.route("/hop", Reply::redirect(other.url("/x").toStdString()));
    other.route("/x", Reply::text("x"));
    Session s({.cookies = "user=me"});
    // The order matters: /set must come first, so that /again, recorded at index 1, can show the
    // cookie the server handed out.
    s.get(server.url("/set"));
    s.get(server.url("/again"));
    s.get(other.url("/x"));
    s.get(server.url("/hop"));
    // The server's cookie and the user's own travel together; storing one must not push out the
    // other.
    EXPECT_EQ(server.requests().at(1).header("Cookie").find("srv=1") != std::string::npos, true);
    EXPECT_NE(server.requests().at(1).header("Cookie").find("user=me"), std::string::npos);
    ASSERT_EQ(other.requests().size(), 2u);
    for (const auto& req : other.requests()) // asked directly, then through a redirect
        EXPECT_NE(req.header("Cookie").find("user=me"), std::string::npos);
}

TEST_F(SessionTest, FollowsRedirectsAndReportsFinalAddress) {
    // The first hop uses a relative target and the second an absolute one. Both must resolve, and
    // the reported address is that of the last.
    server.route("/start", Reply::redirect("/middle", 301));
    server.route("/middle", Reply::redirect(server.url("/end").toStdString(), 302));
    server.route("/end", Reply::html("<p>done</p>"));
    Session s;
    const HttpResponse r = s.get(server.url("/start"));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.final_url, server.url("/end"));
    EXPECT_EQ(r.charset, "utf-8");
    EXPECT_EQ(r.body, "<p>done</p>");
}

TEST_F(SessionTest, RefusesOtherSchemesAlsoAfterRedirect) {
    server.route("/to-file", Reply::redirect("file:///etc/passwd"));
    server.route("/to-ftp", Reply::redirect("ftp://127.0.0.1/x"));
    Session s;
    // The scheme is checked on each redirect target too, as the first address here is plain http
    // and would pass.
    for (const char* path : {"/to-file", "/to-ftp"})
        EXPECT_THROW(s.get(server.url(path)), NetworkError) << path;
    EXPECT_THROW(s.get("file:///etc/passwd"), NetworkError);
    try {
        s.get(server.url("/to-file"));
    } catch (const NetworkError& e) {
        // The message has to name the refused target and not the address first asked for, which by
        // itself looks acceptable.
        const QString what = QString::fromUtf8(e.what());
        EXPECT_TRUE(what.contains("only http and https")) << e.what();
        EXPECT_TRUE(what.contains("file:///etc/passwd")) << e.what(); // the refused target
    }
}

TEST_F(SessionTest, EndlessRedirectsAreBounded) {
    server.route("/loop", Reply::redirect("/loop"));
    Session s({.max_redirects = 5});
    EXPECT_THROW(s.get(server.url("/loop")), NetworkError);
    // Five redirects may be followed, so the server sees the first request and five more; the
    // sixth redirect is answered with the error.
    EXPECT_EQ(server.requests().size(), 6u);
}

TEST_F(SessionTest, DecodesGzip) {
    Reply r = Reply::json(std::string(5000, 'a'));
    r.gzip = true;
    server.route("/z", r);
    Session s;
    EXPECT_EQ(s.get(server.url("/z")).body, QByteArray(5000, 'a'));
}

TEST_F(SessionTest, SteadyDripOutlivesTimeoutButSilenceDoesNot) {
    // Margins wide enough for a busy machine: a piece every 100 ms against a 2 s timeout.
    Reply drip = Reply::text(std::string(30, 'd'));
    drip.drip_interval_ms = 100; // 3 s in all, never 2 s without data
    server.route("/drip", drip);
    Reply silent = Reply::text("late");
    silent.silence_ms = 30'000; // the server's end cuts it short
    server.route("/silent", silent);
    Session s;
    // The timeout measures silence, not duration. A limit on the whole transfer would stop this
    // one after 2 s, with about 20 of the 30 bytes received.
    EXPECT_EQ(s.get(server.url("/drip"), {.timeout_s = 2}).body, QByteArray(30, 'd'));
    try {
        s.get(server.url("/silent"), {.timeout_s = 2});
        ADD_FAILURE() << "a silent server must time out";
    } catch (const NetworkError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Timed out")) << e.what();
    }
}

TEST_F(SessionTest, BodyOverCapFailsCleanly) {
    // The three routes exceed the cap in different ways: a body without end, one that is simply
    // too long, and one that is too long once unpacked. The endless one must be stopped while it
    // arrives, as its second piece already brings it to 131,072 bytes.
    Reply endless;
    endless.endless = true;
    endless.drip_bytes = 64 * 1024;
    endless.drip_interval_ms = 1;
    server.route("/endless", endless);
    server.route("/big", Reply::text(std::string(300000, 'b')));
    Reply bomb = Reply::text(std::string(300000, 'z')); // about 1 KB on the wire
    bomb.gzip = true;
    server.route("/bomb", bomb);
    Session s({.max_body_bytes = 100000});
    for (const char* path : {"/endless", "/big", "/bomb"}) {
        try {
            s.get(server.url(path));
            ADD_FAILURE() << path;
        } catch (const NetworkError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains("larger than")) << e.what();
        }
    }
}

// A gzip bomb of 40 MiB: too large for an answer read into memory, fine for a PDF on disk.
TEST_F(SessionTest, AnswersReadWholeHaveAFarSmallerCapThanFiles) {
    // The cast comes before the shift so that the size is computed as size_t: 40 << 20 is
    // 41,943,040 bytes, between the 32 MiB cap for memory and the larger one for files.
    Reply bomb = Reply::text(std::string(std::size_t(40) << 20, '0'));
    bomb.gzip = true;
    server.route("/bomb", bomb);
    Session s;
    try {
        s.get(server.url("/bomb"));
        ADD_FAILURE() << "read whole";
    } catch (const NetworkError& e) {
        EXPECT_STREQ(e.what(), "Answer larger than 32 MiB refused");
    }
    // The same session and the same route now succeed, so the difference lies in the call and not
    // in the answer.
    EXPECT_EQ(s.get_file(server.url("/bomb")).body.size(), qint64(40) << 20);
}

TEST_F(SessionTest, HugeResponseHeadersFailCleanly) {
    Reply r = Reply::text("ok");
    // A hundred headers of 50,000 bytes each add up to 5 MB. The body cap doesn't cover them, as
    // the body here is two bytes long.
    for (int i = 0; i < 100; ++i)
        r.headers.emplace_back("X-Filler-" + std::to_string(i), std::string(50000, 'h'));
    server.route("/headers", r);
    Session s;
    try {
        s.get(server.url("/headers"));
        ADD_FAILURE() << "5 MB of headers must be refused";
    } catch (const NetworkError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("headers")) << e.what();
    }
}

TEST_F(SessionTest, UsesProxyWhenSet) {
    server.route(".*", Reply::text("via proxy"));
    Session s({.proxy = server.base()});
    // The ".invalid" domain is reserved and resolves nowhere, so an answer can only have come
    // through the proxy. A proxy is sent the full address as its request target, which the record
    // confirms.
    const HttpResponse r = s.get("http://vellumark.invalid/probe?x=1");
    EXPECT_EQ(r.body, "via proxy");
    EXPECT_EQ(server.requests().at(0).target, "http://vellumark.invalid/probe?x=1");
    // https takes the same proxy: the fake refuses the tunnel it is asked for.
    try {
        s.get("https://vellumark.invalid/probe");
        ADD_FAILURE() << "the fake proxy opens no tunnel";
    } catch (const NetworkError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("CONNECT")) << e.what();
    }
}

TEST_F(SessionTest, UnreachableHostIsANetworkErrorWithAShortText) {
    // Taken from a server that has just stopped, the port is a valid number with nobody listening
    // any more, so the connection is refused instead of running into a timeout.
    int closed_port;
    {
        FakeServer gone;
        closed_port = gone.port();
    }
    Session s;
    try {
        s.get(QStringLiteral("http://127.0.0.1:%1/x").arg(closed_port));
        ADD_FAILURE();
    } catch (const NetworkError& e) {
        const QString what = QString::fromUtf8(e.what());
        EXPECT_FALSE(what.isEmpty());
        // The text is meant to be short enough to show as it is, so its length is bounded as well.
        EXPECT_LT(what.size(), 200);
    }
}

TEST_F(SessionTest, StatusesAreAnswersNotErrors) {
    server.route("/missing", Reply::text("Resource not found.", 404));
    Session s;
    const HttpResponse r = s.get(server.url("/missing"));
    // The caller decides what a 404 means, and the body stays readable, as it may hold the
    // service's own explanation.
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body, "Resource not found.");
}

TEST_F(SessionTest, LineBreaksInHeaderTextNeverStartAnotherHeader) {
    server.route("/h", Reply::text("ok"));
    // Split at ";", the first piece contains the line break and is dropped whole; "ok=1" remains
    // and the request goes ahead.
    Session cookies({.cookies = "sid=abc\r\nX-Injected: 1; ok=1"});
    cookies.get(server.url("/h"));
    Session defaults({.headers = {{"X-Note", "a\r\nX-Injected: 2"}}});
    Session plain;
    const RequestOptions extra{.headers = {{"Referer", "http://r/\nX-Injected: 3"}}};
    // Headers are treated more strictly than cookies: a line break refuses the request, whether
    // the header comes from the session's defaults or from the request. Pointers let the loop use
    // the sessions above without copying them.
    for (auto [session, options] :
         std::vector<std::pair<Session*, RequestOptions>>{{&defaults, {}}, {&plain, extra}}) {
        try {
            session->get(server.url("/h"), options);
            ADD_FAILURE() << "a header with a line break must be refused";
        } catch (const NetworkError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains("line break")) << e.what();
        }
    }
    // Just the cookie request arrived, which shows that both refusals happened before anything was
    // sent.
    ASSERT_EQ(server.requests().size(), 1u);
    const auto req = server.requests().at(0);
    EXPECT_FALSE(req.has_header("X-Injected")) << req.header("X-Injected");
    EXPECT_EQ(req.header("Cookie"), "ok=1");
}
