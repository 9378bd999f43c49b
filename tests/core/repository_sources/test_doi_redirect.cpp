// DOI Redirect: the resolver leads to a publisher's landing page, whose PDF is found by its
// citation_pdf_url meta elements or by its links.
#include "repository_fixture.h"

#include "engine/paper_downloader.h"
#include "support/temp_settings.h"

#include <QFile>

using namespace vellumark;
using namespace vellumark::test;

namespace {

// Plays the whole lookup against the fake server: the resolver redirects to this address, the page
// served there is read for candidates, and these are requested in turn until one is accepted as a
// PDF. The fixture's constructor sets up the redirect, so most tests change only the page, while
// ResolverAnswers changes the resolver's reply. The path must stay in step with the route
// "article/42" of the service "publisher", under which the pages are registered. What was tried,
// and in which order, is read from the server's recorded requests.
const std::string LANDING = "/publisher/article/42";

class DoiRedirect : public RepositorySourcesTest {
protected:
    DoiRedirect() { resolve_to(Reply::redirect(to_std(world.server.url(LANDING)))); }

    // The route is a pattern, hence the escaped dot. Calling this again replaces the constructor's
    // redirect, which ResolverAnswers relies on.
    void resolve_to(Reply reply) { world.route("doi_resolver", "10\\.1000/xyz", std::move(reply)); }

    SourceResult run() { return Sources::_try_doi_redirect(DOI, session, endpoints); }

    // The landing page with the given markup in its head and body.
    Reply page(const char* head, const char* body) const {
        // The fixture's html() puts the server's address in place of each $BASE, so the cases can
        // write absolute links before the address is known.
        return html((std::string("<!DOCTYPE html><html><head><title>Article</title>") + head +
                     "</head><body><h1>Article</h1>" + body + "</body></html>")
                        .c_str());
    }
};

TEST_F(DoiRedirect, LandingPageCandidates) {
    // Answers with a PDF only if both parameters arrive intact. Were the entity left undecoded,
    // the query id=1&amp;type=pdf would carry a parameter named "amp;type" and get the HTML reply
    // instead.
    world.server.route("/files/get", [](const RecordedRequest& r) {
        return r.param("id") == "1" && r.param("type") == "pdf" ? Reply::pdf() : Reply::html("?");
    });
    // Each row ends with the candidate paths that must be requested, in order. Metas go before
    // links wherever they stand, and the first real PDF ends the search: html.pdf and stub.pdf are
    // tried and rejected, then ok.pdf is taken. Relative addresses start from the page's final
    // address, so ../../files/ok.pdf seen from /publisher/article/42 becomes /files/ok.pdf. The
    // address of short.pdf appears three times, once absolute and twice relative, yet is requested
    // once, because duplicates are compared after resolving.
    run_cases(
        "publisher", "article/42",
        {
            {"meta by name",
             page(R"(<meta name="citation_pdf_url" content="$BASE/files/ok.pdf">)", ""),
             "",
             true,
             {"/files/ok.pdf"}},
            {"meta by property only",
             page(R"(<meta property="citation_pdf_url" content="$BASE/files/ok.pdf">)", ""),
             "",
             true,
             {"/files/ok.pdf"}},
            {"meta with empty name uses property",
             page(R"(<meta name="" property="og:citation_pdf_url" content="$BASE/files/ok.pdf">)",
                  ""),
             "",
             true,
             {"/files/ok.pdf"}},
            {"a name beats the property",
             page(
                 R"(<meta name="description" property="citation_pdf_url" content="$BASE/files/ok.pdf">)",
                 ""),
             "",
             false,
             {}},
            {"upper case",
             page(R"(<META NAME="CITATION_PDF_URL" CONTENT="$BASE/files/ok.pdf">)", ""),
             "",
             true,
             {"/files/ok.pdf"}},
            {"entity in the address",
             page(R"(<meta name="citation_pdf_url" content="$BASE/files/get?id=1&amp;type=pdf">)",
                  ""),
             "",
             true,
             {"/files/get"}},
            {"several metas in order, the one in the body too",
             page(R"(<meta name="citation_pdf_url" content="$BASE/files/html.pdf">
                     <meta name="citation_pdf_url" content="">)",
                  R"(<meta name="citation_pdf_url" content="$BASE/files/stub.pdf">
                     <meta name="citation_pdf_url" content="$BASE/files/ok.pdf">)"),
             "",
             true,
             {"/files/html.pdf", "/files/stub.pdf", "/files/ok.pdf"}},
            {"relative meta resolved against the page's final address",
             page(R"(<meta name="citation_pdf_url" content="../../files/ok.pdf">)", ""),
             "",
             true,
             {"/files/ok.pdf"}},
            {"relative link reading Download PDF",
             page(R"(<meta name="citation_pdf_url" content="/files/missing.pdf">)",
                  R"(<p><a href="../../files/ok.pdf?download=1">Download PDF</a></p>)"),
             "",
             true,
             {"/files/missing.pdf", "/files/ok.pdf"}},
            {"link by its address or its nested text",
             page("", R"(<a href="/files/html.PDF">Full text</a>
                         <a href="/files/other.pdf#page=1"><span>Get</span> <i>PDF</i></a>)"),
             "",
             true,
             {"/files/html.PDF", "/files/other.pdf"}},
            {"links that are no PDF",
             page("", R"(<a href="/files/ok">Home</a><a name="pdf">PDF</a>
                         <a href="/files/ok.html">P<b>DF</b> viewer</a>)"),
             "",
             false,
             {}},
            {"metas before links, each address once",
             page("", R"(<a href="/files/short.pdf">PDF</a><a href="$BASE/files/html.pdf">PDF</a>
                         <meta name="citation_pdf_url" content="$BASE/files/short.pdf">
                         <a href="/files/short.pdf">PDF again</a>)"),
             "",
             false,
             {"/files/short.pdf", "/files/html.pdf"}},
            {"malformed markup is recovered",
             page(R"(<meta name=citation_pdf_url content=$BASE/files/denied.pdf>)",
                  R"(<table><p><a href="/files/ok.pdf">PDF<div></span></b></table></a><a href=")"),
             "",
             true,
             {"/files/denied.pdf", "/files/ok.pdf"}},
            {"nothing on the page", page("", "<p>Abstract only.</p>"), "", false, {}},
            {"empty page", Reply::html(""), "", false, {}},
        },
        [&] { return run(); });
}

TEST_F(DoiRedirect, ResolverAnswers) {
    // An HTTP error gives its status as the reason, also when it comes after a redirect, while a
    // successful reply that is no PDF leaves the reason empty. In the third case two redirects
    // lead to ok.pdf, which is taken directly without any page to read. The last case fixes the
    // size limit: 1024 bytes are still too few.
    struct Case {
        const char* name;
        Reply resolver;
        const char* reason;
        bool found;
    } cases[] = {
        {"unknown DOI", Reply::html("<html>DOI Not Found</html>", 404), "HTTP 404", false},
        {"challenge after redirects",
         Reply::redirect(to_std(world.server.url("/files/denied.pdf"))), "HTTP 403", false},
        {"the landing page is the PDF", Reply::redirect(to_std(world.server.url("/files/moved"))),
         "", true},
        {"a 1024-byte PDF is no PDF", Reply::pdf(1024), "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resolve_to(c.resolver);
        // Cleared for each case, so that the count below proves a single request to the resolver,
        // even after an error.
        world.server.clear_requests();
        expect_outcome(run(), c.found, QString::fromUtf8(c.reason));
        EXPECT_EQ(world.requests("doi_resolver").size(), 1u);
    }
}

TEST_F(DoiRedirect, CandidatesCarryTheFinalAddressAsReferer) {
    // The meta leads to HTML, which forces a second request for the link. Both kinds of candidate
    // are thus checked for the landing page's address, not the resolver's, as Referer.
    world.route("publisher", "article/42",
                page(R"(<meta name="citation_pdf_url" content="$BASE/files/html.pdf">)",
                     R"(<a href="/files/ok.pdf">PDF</a>)"));
    expect_outcome(run(), true, {});
    const std::string landing = to_std(world.server.url(LANDING));
    const auto candidates = world.server.requests_matching("/files/.*");
    // Stops the test on a wrong count, since the loop below would pass on an empty list.
    ASSERT_EQ(candidates.size(), 2u);
    for (const RecordedRequest& r : candidates)
        EXPECT_EQ(r.header("Referer"), landing) << r.path;
    EXPECT_FALSE(world.requests("doi_resolver")[0].has_header("Referer"));
    EXPECT_EQ(world.requests("doi_resolver")[0].path, "/doi_resolver/10.1000/xyz");
}

TEST_F(DoiRedirect, LandingPageDecodedWithTheDeclaredCharset) {
    // Byte 0x80 is the euro sign in windows-1252 but the control character U+0080 in ISO-8859-1.
    // The same link therefore leads to two different paths, E2 82 AC or C2 80 in UTF-8, and only
    // the first of them serves a PDF.
    world.server.route("/files/\xE2\x82\xAC\\.pdf", Reply::pdf());         // "€"
    world.server.route("/files/r\xC3\xA9sum\xC3\xA9\\.pdf", Reply::pdf()); // "résumé"
    world.server.route("/files/\xC2\x80\\.pdf", Reply::html("U+0080 is no file"));
    struct Case {
        const char* content_type;
        std::string body;
        std::string fetched;
        bool found;
    } cases[] = {
        {"text/html; charset=windows-1252", "<a href='/files/\x80.pdf'>x</a>",
         "/files/\xE2\x82\xAC.pdf", true},
        {"text/html; charset=ISO-8859-1", "<a href='/files/r\xE9sum\xE9.pdf'>x</a>",
         "/files/r\xC3\xA9sum\xC3\xA9.pdf", true},
        {"text/html; charset=iso-8859-1", "<a href='/files/\x80.pdf'>x</a>", "/files/\xC2\x80.pdf",
         false},
        {"text/html; charset=\"UTF-8\"",
         "<meta charset='windows-1252'><a href='/files/r\xC3\xA9sum\xC3\xA9.pdf'>x</a>",
         "/files/r\xC3\xA9sum\xC3\xA9.pdf", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content_type);
        Reply landing = Reply::html(c.body);
        // Replaces the type set by Reply::html, so the charset under test is the one in the
        // header. In the last case it is quoted and must win over the page's own meta charset,
        // which would turn the two bytes of é into two characters.
        landing.content_type = c.content_type;
        world.route("publisher", "article/42", landing);
        world.server.clear_requests();
        expect_outcome(run(), c.found, {});
        EXPECT_EQ(fetched(), std::vector<std::string>{c.fetched});
    }
}

TEST_F(DoiRedirect, NeverReadsLocalFiles) {
    TempWorkspace ws;
    QFile local(ws.path("secret.pdf"));
    ASSERT_TRUE(local.open(QIODevice::WriteOnly));
    // A real PDF above the size limit: if the file were read, the source would report it as found
    // and the test would fail.
    local.write(QByteArray::fromStdString(pdf_bytes(4096)));
    local.close();
    const std::string file_url = "file://" + to_std(ws.path("secret.pdf"));
    // The local address is offered in three ways: as a meta, as a link with the full path, and as
    // a link with a relative file: address.
    world.route("publisher", "article/42",
                Reply::html("<meta name='citation_pdf_url' content='" + file_url + "'><a href='" +
                            file_url + "'>PDF</a><a href='file:secret.pdf'>PDF</a>"));
    expect_outcome(run(), false, {});
}

TEST_F(DoiRedirect, NothingFoundIsNoPdfInTheDownloadersAttempts) {
    world.route("publisher", "article/42", page("", "<p>Abstract only.</p>"));
    TempWorkspace ws;
    const PaperDownloader downloader(ws.out_dir(), QStringLiteral("reader@uni.example.org"), {}, {},
                                     {}, {}, endpoints, [] {});
    const DownloadResult result = downloader.download(DOI);
    ASSERT_EQ(result.attempts.size(), 10);
    // The source itself gives an empty reason here; the downloader's list of attempts shows it as
    // "no PDF".
    EXPECT_EQ(result.attempts[8], (SourceAttempt{"DOI Redirect", "FAIL", "no PDF"}));
}

} // namespace
