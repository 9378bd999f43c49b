// What the five sources share: their queries' addresses and timeouts, and errors that end a
// source with a reason (cut to 80 characters) instead of escaping it.
#include "repository_fixture.h"

#include <functional>
#include <stdexcept>

using namespace vellumark;
using namespace vellumark::test;

namespace {

using SourceCall = std::function<SourceResult(HttpSession&, const Endpoints&)>;

// Runs the same checks over five source lookups, wrapped as callables of one shape so that a test
// can swap the session and the endpoints. The table names them for failure messages and notes
// which ones put an error's text into the reason. One test passes sessions that throw, one passes
// endpoints where nothing answers, and one serves working routes and reads back the calls the
// fixture's session recorded. The first two show that errors end as a result without a PDF, the
// last shows the order and timeouts of the calls.
struct NamedSource {
    const char* name;
    SourceCall call;
    // False for DOI Redirect alone: it too ends without a PDF, but its reason stays empty.
    bool describes_errors;
};

const std::vector<NamedSource>& five_sources() {
    // Built on first use and handed out by reference, so the tests walk the same list.
    static const std::vector<NamedSource> sources = {
        {"CORE",
         [](HttpSession& s, const Endpoints& e) { return Sources::_try_core(DOI, s, "key", e); },
         true},
        {"OA Button",
         [](HttpSession& s, const Endpoints& e) { return Sources::_try_oa_button(DOI, s, e); },
         true},
        {"CrossRef",
         [](HttpSession& s, const Endpoints& e) {
             return Sources::_try_crossref_direct(DOI, s, e);
         },
         true},
        {"DOI Redirect",
         [](HttpSession& s, const Endpoints& e) { return Sources::_try_doi_redirect(DOI, s, e); },
         false},
        {"DOAJ", [](HttpSession& s, const Endpoints& e) { return Sources::_try_doaj(DOI, s, e); },
         true},
    };
    return sources;
}

// A session whose every request throws what it was given.
template <typename Error> class ThrowingSession : public HttpSession {
public:
    explicit ThrowingSession(Error error)
        : _error(std::move(error)) {}
    // Throws a copy with the static type Error, so a handler for NetworkError matches, and the
    // same session can throw again for the next source.
    HttpResponse get(const QString&, const RequestOptions&) override { throw _error; }
    FileResponse get_file(const QString&, const RequestOptions&) override { throw _error; }

private:
    Error _error;
};

TEST_F(RepositorySourcesTest, ErrorsEndTheSourceWithTheirDescriptionCut) {
    // 53 characters plus 150 make 203; the cut to 80 keeps the sentence and 27 of the x.
    const QString long_text =
        QStringLiteral("Connection reset by peer while reading the answer of ") +
        QString(150, QLatin1Char('x'));
    ThrowingSession network(NetworkError(to_std(long_text)));
    // A standard exception that is no network error; its five characters pass the cut whole.
    ThrowingSession logic(std::logic_error("short"));
    // An int has no what() and slips past a handler for std::exception. It takes a catch-all to
    // stop it, and the reason is then a fixed text.
    ThrowingSession odd(42);
    for (const NamedSource& source : five_sources()) {
        SCOPED_TRACE(source.name);
        const auto expect_reason = [&](HttpSession& s, const QString& description) {
            const SourceResult result = source.call(s, endpoints);
            EXPECT_FALSE(result.has_pdf());
            EXPECT_EQ(result.reason, source.describes_errors ? description : QString());
        };
        expect_reason(network, long_text.left(80));
        expect_reason(logic, QStringLiteral("short"));
        expect_reason(odd, QStringLiteral("unknown error"));
    }
}

TEST_F(RepositorySourcesTest, UnreachableServiceIsAReasonNotAnEscape) {
    // All five services are pointed at a local port where no listener is expected, so the failure
    // comes from a real connection attempt.
    Endpoints closed;
    for (const char* name : {"core", "oa_works", "crossref", "doi_resolver", "doaj"})
        closed.set(name, QStringLiteral("http://127.0.0.1:1"));
    for (const NamedSource& source : five_sources()) {
        SCOPED_TRACE(source.name);
        const SourceResult result = source.call(session, closed);
        EXPECT_FALSE(result.has_pdf());
        if (source.describes_errors) {
            // The wording is left open; what is fixed is that there is some and that it is at most
            // 80 characters long.
            EXPECT_FALSE(result.reason.isEmpty());
            EXPECT_LE(result.reason.size(), 80);
        } else {
            EXPECT_EQ(result.reason, QString());
        }
    }
}

TEST_F(RepositorySourcesTest, QueriesWaitFifteenSecondsCandidatesThirty) {
    world.route("core", "v3/search/works",
                json(R"({"results": [{"downloadUrl": "$BASE/files/ok.pdf"}]})"));
    world.route("oa_works", "find", json(R"({"url": "$BASE/files/ok.pdf"})"));
    world.route("crossref", "works/10\\.1000/xyz",
                json(R"({"message": {"link": [{"URL": "$BASE/files/ok.pdf",
                                               "content-type": "application/pdf"}]}})"));
    world.route("doi_resolver", "10\\.1000/xyz",
                html(R"(<meta name="citation_pdf_url" content="$BASE/files/ok.pdf">)"));
    world.route("doaj", "api/search/articles/doi:10\\.1000/xyz",
                json(R"({"results": [{"bibjson": {"link": [{"type": "fulltext",
                                                            "url": "$BASE/files/ok.pdf"}]}}]})"));
    const QString pdf_url = world.server.url("/files/ok.pdf");
    for (const NamedSource& source : five_sources()) {
        SCOPED_TRACE(source.name);
        // The session keeps its calls from source to source; without this the second one would
        // show four.
        session.calls.clear();
        expect_outcome(source.call(session, endpoints), true, {});
        // One query and one file, with no retry or extra lookup; the index accesses below rely on
        // it.
        ASSERT_EQ(session.calls.size(), 2u);
        EXPECT_EQ(session.calls[0].options.timeout_s, 15);
        EXPECT_EQ(session.calls[1].url, pdf_url);
        EXPECT_EQ(session.calls[1].options.timeout_s, 30);
    }
}

} // namespace
