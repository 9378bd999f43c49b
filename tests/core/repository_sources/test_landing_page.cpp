// Reading landing pages: which addresses come out, in which order, from which bytes; and hostile
// markup that must neither crash the parser nor make it talk.
#include "engine/landing_page.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

#include <QTemporaryFile>

#include <cstdio>
#include <random>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vellumark;

namespace {

// Feeds page bytes straight to read_landing_page, with no server involved, and checks which
// addresses come back. The function takes the bytes, the charset declared by the HTTP answer,
// which may be empty, and the page's address, against which relative links are resolved. It
// returns metas and links as separate lists in document order, and candidates() joins them with
// the metas first. The later tests feed it broken markup, also from several threads, while
// stderr_during checks that nothing is printed.
const QString PAGE = QStringLiteral("https://pub.example.org/doi/full/10.1000/xyz");

// The text as UTF-16 little endian with its byte order mark.
QByteArray utf16_le(const QString& text) {
    QByteArray bytes("\xFF\xFE", 2);
    // size() counts 16-bit units, so the byte count is twice that. The units are copied in the
    // host's byte order, which agrees with the mark above on a little-endian machine.
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}

TEST(LandingPage, MetasAndLinksInDocumentOrder) {
    // A link counts if its address or its text points to a PDF: xyz.pdf passes by address,
    // "Download PDF" by text. Each piece of text is looked at alone, so Get followed by a bold pdf
    // counts, but a PDF split as P and DF does not, nor does an image's alt text. Resolving
    // ../epdf/xyz against the page gives /doi/full/epdf/xyz.
    struct Case {
        const char* name;
        QByteArray html;
        QStringList meta;
        QStringList links;
    } cases[] = {
        {"name, property, upper case, entity, in body",
         R"(<html><head><meta name="citation_pdf_url" content="https://a.org/1.pdf">
            <meta property="citation_pdf_url" content="https://a.org/2.pdf?x=1&amp;y=2">
            <META NAME="Citation_PDF_URL" CONTENT="/rel/3.pdf"></head>
            <body><meta name="dc.citation_pdf_url" content="https://a.org/4.pdf"></body></html>)",
         {"https://a.org/1.pdf", "https://a.org/2.pdf?x=1&y=2", "https://pub.example.org/rel/3.pdf",
          "https://a.org/4.pdf"},
         {}},
        {"metas that do not count",
         R"(<meta name="citation_pdf_url"><meta name="citation_pdf_url" content="">
            <meta name="description" property="citation_pdf_url" content="https://a.org/x.pdf">
            <meta content="https://a.org/y.pdf"><meta name="citation_title" content="T.pdf">)",
         {},
         {}},
        {"links resolved against the page",
         R"(<a href="/pdf/10.1000/xyz">Download PDF</a><a href="xyz.pdf">x</a>
            <a href="../epdf/xyz">ePDF reader</a><a href="https://cdn.org/F.PDF?t=1&amp;s=2">F</a>
            <a href=" spaced.pdf ">s</a><a href="//other.org/p.pdf">p</a>)",
         {},
         {"https://pub.example.org/pdf/10.1000/xyz",
          "https://pub.example.org/doi/full/10.1000/xyz.pdf",
          "https://pub.example.org/doi/full/epdf/xyz", "https://cdn.org/F.PDF?t=1&s=2",
          "https://pub.example.org/doi/full/10.1000/spaced.pdf", "https://other.org/p.pdf"}},
        {"link text from the descendants",
         R"(<a href="/a"><span class="icon"></span><span>Get</span><b>pdf</b></a>
            <a href="/b">P<i>DF</i></a><a href="/c"><img alt="PDF"></a><a>PDF</a>
            <a href="/d">Supplementary (PDF, 2 MB)</a>)",
         {},
         {"https://pub.example.org/a", "https://pub.example.org/d"}},
        {"script and comments hold no elements",
         R"(<script>document.write('<a href="/s.pdf">PDF</a>')</script>
            <!-- <meta name="citation_pdf_url" content="https://a.org/c.pdf"> -->
            <a href="/real.pdf">r</a>)",
         {},
         {"https://pub.example.org/real.pdf"}},
        {"duplicates are kept for the caller to skip",
         R"(<a href="/x.pdf">1</a><a href="https://pub.example.org/x.pdf">2</a>)",
         {},
         {"https://pub.example.org/x.pdf", "https://pub.example.org/x.pdf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LandingPageLinks links = read_landing_page(c.html, {}, PAGE);
        EXPECT_EQ(links.meta_urls, c.meta);
        EXPECT_EQ(links.link_urls, c.links);
        EXPECT_EQ(links.candidates(), c.meta + c.links);
    }
}

TEST(LandingPage, DecodedWithTheDeclaredCharsetElseThePagesOwn) {
    // Links come back percent-encoded as UTF-8, which shows how each byte was decoded: 0x80 gives
    // %E2%82%AC as windows-1252 and %C2%80 as iso-8859-1. The declared charset goes before the
    // page's own meta. An unknown name counts as none, and the bytes C3 A9 are then still read as
    // é.
    struct Case {
        const char* name;
        QByteArray html;
        QString charset;
        QString link;
    } cases[] = {
        {"windows-1252", "<a href='/\x80\xE9.pdf'>x</a>", "windows-1252",
         "https://pub.example.org/%E2%82%AC%C3%A9.pdf"},
        {"latin-1 differs in 0x80", "<a href='/\x80\xE9.pdf'>x</a>", "iso-8859-1",
         "https://pub.example.org/%C2%80%C3%A9.pdf"},
        {"utf-16", utf16_le(QStringLiteral("<a href='/\u00e9.pdf'>x</a>")), "utf-16",
         "https://pub.example.org/%C3%A9.pdf"},
        {"the answer beats the page", "<meta charset='windows-1252'><a href='/\xC3\xA9.pdf'>x</a>",
         "utf-8", "https://pub.example.org/%C3%A9.pdf"},
        {"the page's own when the answer is silent",
         "<meta http-equiv='Content-Type' content='text/html; charset=windows-1252'>"
         "<a href='/\x80.pdf'>x</a>",
         "", "https://pub.example.org/%E2%82%AC.pdf"},
        {"an unknown charset is ignored", "<a href='/\xC3\xA9.pdf'>x</a>", "x-no-such-charset",
         "https://pub.example.org/%C3%A9.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read_landing_page(c.html, c.charset, PAGE).link_urls, QStringList{c.link});
    }
}

// Captures what is written to the process's standard error while `work` runs.
template <typename Work> QByteArray stderr_during(Work&& work) {
    QTemporaryFile sink;
    EXPECT_TRUE(sink.open());
    // Text buffered earlier must go to the real standard error, or it would be counted as output
    // of work.
    std::fflush(stderr);
    // Redirecting the descriptor rather than a stream also catches libraries that write to it
    // directly. It applies to the whole process, so output from other threads is caught too.
    const int saved = dup(STDERR_FILENO);
    dup2(sink.handle(), STDERR_FILENO);
    work();
    // Flushed before switching back, otherwise text still in the buffer would miss the file.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    // The redirected descriptor shares its file position with sink, which therefore stands behind
    // the captured text.
    sink.seek(0);
    return sink.readAll();
}

TEST(LandingPage, HostileMarkupNeitherCrashesNorSpeaks) {
    // Part of every case, so that each can check that the parser still delivers a link and does
    // not just give up quietly.
    const QByteArray first = "<a href='/first.pdf'>PDF</a>";
    // The fixed seed makes the noise the same in every run, so a failure can be repeated.
    std::mt19937 random(20240611);
    QByteArray noise;
    for (int i = 0; i < 200000; ++i)
        noise.append(char(random() % 256));
    QByteArray deep = first;
    // Leaves 200000 elements open inside each other, enough to exhaust the stack of a walk that
    // recurses once per level. The link at the bottom is not checked; only the first one has to
    // come out.
    for (int i = 0; i < 100000; ++i)
        deep += "<div><span>";
    deep += "<a href='/deep.pdf'>PDF</a>";
    QByteArray unclosed = first;
    for (int i = 0; i < 50000; ++i)
        unclosed += "<a href='/x.pdf'><b><table><tr><td>";

    // The literals with NUL bytes are given a length, since QByteArray would otherwise stop at the
    // first NUL. The invalid UTF-16 ends in D800, a high surrogate with no low one after it.
    struct Case {
        const char* name;
        QByteArray html;
        QString charset;
    } cases[] = {
        {"random bytes", first + noise, {}},
        {"random bytes declared utf-8", first + noise, "utf-8"},
        {"an unknown charset", first + noise, "x-no-such-charset"},
        {"deep nesting", deep, {}},
        {"a flood of unclosed elements", unclosed, {}},
        {"NUL bytes",
         first + QByteArray("<a href='/n\0.pdf'>\0</a><meta name='citation_pdf_url' \0>", 56),
         {}},
        {"truncated inside an attribute",
         first + "<meta name=citation_pdf_url content=\"https://a",
         {}},
        {"entities and references",
         first + "<a href='&#0;&#xD800;&nosuch;&amp&#99999999;.pdf'>x</a>",
         {}},
        {"external entities and DTD",
         "<!DOCTYPE html SYSTEM \"http://127.0.0.1:1/x.dtd\" [<!ENTITY e SYSTEM "
         "\"file:///etc/passwd\">]>" +
             first + "&e;",
         {}},
        {"invalid utf-16", utf16_le(QString::fromLatin1(first)) + QByteArray("\x00\xD8<\x00", 4),
         "utf-16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LandingPageLinks links;
        const QByteArray said =
            stderr_during([&] { links = read_landing_page(c.html, c.charset, PAGE); });
        EXPECT_EQ(said, QByteArray());
        // value(0) gives an empty string for an empty list, so a lost link shows up as a failed
        // comparison and not as an access out of range.
        EXPECT_EQ(links.link_urls.value(0), "https://pub.example.org/first.pdf");
    }
}

TEST(LandingPage, ParsesOnManyThreadsAtOnce) {
    const QByteArray page = "<meta name='citation_pdf_url' content='https://a.org/m.pdf'>"
                            "<a href='/l.pdf'>x</a>";
    const QByteArray broken =
        utf16_le(QStringLiteral("<a href='/u.pdf'>x</a>")) + QByteArray("\x00\xD8<\x00", 4);
    // Sized before the threads start and not resized later. Each thread writes only to its own
    // element, so no lock is needed.
    std::vector<LandingPageLinks> results(16);
    // One capture surrounds all the threads, because the redirection is shared by the whole
    // process and cannot be done per thread.
    const QByteArray said = stderr_during([&] {
        std::vector<std::thread> threads;
        for (size_t i = 0; i < results.size(); ++i)
            threads.emplace_back([&, i] {
                // Broken and good pages alternate, 50 of each in all 16 threads, so error handling
                // in one thread runs beside normal parsing in others. The broken page's result is
                // dropped; the good page's result from the last round is compared below.
                for (int round = 0; round < 50; ++round) {
                    read_landing_page(broken, QStringLiteral("utf-16"), PAGE);
                    results[i] = read_landing_page(page, {}, PAGE);
                }
            });
        // All threads must end before standard error is restored and the results are read.
        for (std::thread& t : threads)
            t.join();
    });
    EXPECT_EQ(said, QByteArray());
    for (const LandingPageLinks& links : results)
        EXPECT_EQ(links.candidates(),
                  QStringList({"https://a.org/m.pdf", "https://pub.example.org/l.pdf"}));
}

TEST(LandingPage, NoPageNoLinks) {
    // Input without any element, even the start of a PDF, has to give empty lists.
    for (const QByteArray& html :
         {QByteArray(), QByteArray("<"), QByteArray("   "), QByteArray("%PDF-1.4")}) {
        const LandingPageLinks links = read_landing_page(html, {}, PAGE);
        EXPECT_TRUE(links.candidates().isEmpty()) << html.toStdString();
    }
}

} // namespace
