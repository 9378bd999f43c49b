// Why a paper failed, from its attempts: each case is one chain's attempts and the category a
// reader should be told.
#include "engine/failure_category.h"
#include "engine/paper_downloader.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

using namespace vellumark;

namespace {

// Ten built-in attempts that found nothing, with the given ones put in their places from the
// start of the chain; then the plug-in attempts.
DownloadResult failed_with(QList<SourceAttempt> first, QList<SourceAttempt> plugins = {}) {
    // Padding keeps the length at BUILTIN_SOURCES or more, so with no more than that many first
    // attempts the plug-in ones begin exactly at index BUILTIN_SOURCES. The filler detail "not in
    // DOAJ" counts as a service that did not know the paper, so it changes no category and is
    // never a deciding attempt.
    DownloadResult r;
    r.doi = QStringLiteral("10.1/x");
    r.error = QStringLiteral("All sources exhausted");
    r.attempts = first;
    // Filling must come before the plug-ins are appended; the other way round they would take up
    // built-in places and the filler would stand behind them.
    while (r.attempts.size() < PaperDownloader::BUILTIN_SOURCES)
        r.attempts << SourceAttempt{QStringLiteral("DOAJ"), QStringLiteral("FAIL"),
                                    QStringLiteral("not in DOAJ")};
    r.attempts += plugins;
    return r;
}

// The status is fixed to FAIL, so cases about a source that raised write out their SourceAttempt
// with ERROR instead.
SourceAttempt fail(const char* source, const char* detail) {
    return {QString::fromUtf8(source), QStringLiteral("FAIL"), QString::fromUtf8(detail)};
}

// The table fixes an order of weight: a copy that was named but not fetched beats refused or
// unreachable services, and these beat "no copy known". With a 429 from Unpaywall and "PDF link
// unreachable" from Semantic Scholar, the category is the missed copy, though the 429 comes first.
// Status codes are split too: 429 and 503 are trouble, while 400 and 404 count as answers.
TEST(FailureCategory, FromTheAttempts) {
    const QString none = QStringLiteral("no open-access copy known");
    const QString missed = QStringLiteral("open-access copy not retrievable");
    const QString trouble = QStringLiteral("services refused or unreachable");
    struct Case {
        // Printed when a row fails, since the loop checks them all and the line number alone would
        // not tell them apart.
        const char* name;
        DownloadResult result;
        QString category;
    } cases[] = {
        {"every index said not found or closed",
         failed_with({fail("Unpaywall", "not open access"), fail("Semantic Scholar", "not indexed"),
                      fail("PubMed Central", "HTTP error 404 from https://x/"),
                      fail("Europe PMC", "HTTP 404"), fail("DOI Redirect", "no PDF")}),
         none},
        {"a named PDF that did not come", failed_with({fail("Unpaywall", "PDF link unreachable")}),
         missed},
        {"a PMC copy that did not come",
         failed_with({fail("Unpaywall", "not open access"),
                      fail("Semantic Scholar", "no open-access PDF"),
                      fail("PubMed Central", "PMC123 found but PDF unreachable")}),
         missed},
        {"an arXiv copy that did not come",
         failed_with({fail("Unpaywall", "x"), fail("Semantic Scholar", "x"), fail("PMC", "x"),
                      fail("Europe PMC", "x"), fail("arXiv", "arXiv:2101.00001 PDF unreachable")}),
         missed},
        {"a rate limit", failed_with({fail("Unpaywall", "HTTP error 429 from https://u/")}),
         trouble},
        {"a server error",
         failed_with({fail("Unpaywall", "no PDF URL in OA locations"),
                      fail("Semantic Scholar", "not indexed"),
                      fail("PubMed Central", "no PMC record"), fail("Europe PMC", "HTTP 503")}),
         trouble},
        {"a refused key",
         failed_with({fail("Unpaywall", "DOI not in Unpaywall"),
                      fail("Semantic Scholar", "not indexed"),
                      fail("PubMed Central", "not in PubMed"), fail("Europe PMC", "not indexed"),
                      fail("arXiv", "no arXiv preprint found"), fail("CORE", "API key required")}),
         trouble},
        {"a timeout described",
         failed_with({fail("Unpaywall", "Timed out: no data from api.unpaywall.org for 15 s")}),
         trouble},
        {"an answer that is no JSON", failed_with({fail("Unpaywall", "answer is not valid JSON")}),
         trouble},
        {"a source that raised",
         failed_with(
             {{QStringLiteral("Unpaywall"), QStringLiteral("ERROR"), QStringLiteral("boom")}}),
         trouble},
        {"a copy missed outweighs trouble elsewhere",
         failed_with({fail("Unpaywall", "HTTP error 429 from https://u/"),
                      fail("Semantic Scholar", "PDF link unreachable")}),
         missed},
        {"a plug-in's own words are not trouble",
         failed_with({}, {fail("Plug-in", "nothing here")}), none},
        {"a plug-in that raised",
         failed_with({},
                     {{QStringLiteral("Plug-in"), QStringLiteral("ERROR"), QStringLiteral("x")}}),
         trouble},
        {"other client errors are answers",
         failed_with({fail("CORE", "HTTP 400"), fail("OA Button", "HTTP 404")}), none},
    };
    // The optional is dereferenced directly, so each row must be a failure that gets a category.
    // Comparing the texts also ties every row to the words a reader sees.
    for (const Case& c : cases)
        EXPECT_EQ(failure_text(*failure_category(c.result)), c.category) << c.name;
}

// With an empty attempts list there is no chain to judge, so the category has to come from the
// other fields: a title error gives TitleNotFound, no error and no success gives NotStarted, and
// success gives no category at all.
TEST(FailureCategory, WithoutAttempts) {
    DownloadResult unresolved;
    // The doi field holds the line as typed here, because the title never led to a DOI.
    unresolved.doi = QStringLiteral("Some title");
    unresolved.error = QStringLiteral("Title not found in CrossRef: Some title");
    EXPECT_EQ(failure_category(unresolved), FailureCategory::TitleNotFound);
    DownloadResult pending; // a row the run never reached
    pending.doi = QStringLiteral("10.1/x");
    EXPECT_EQ(failure_category(pending), FailureCategory::NotStarted);
    // A saved paper must yield nullopt rather than some neutral category, so callers can tell it
    // from a failure by the optional alone.
    DownloadResult saved;
    saved.success = true;
    EXPECT_EQ(failure_category(saved), std::nullopt);
}

// Each category's text must be unique, or reading it back would return another category and the
// round trip would fail.
TEST(FailureCategory, TextsReadBack) {
    for (FailureCategory category : failure_categories())
        EXPECT_EQ(failure_from_text(failure_text(category)), category);
    // A result's free error text is not a category text, so it reads back as nullopt instead of
    // being matched loosely.
    EXPECT_EQ(failure_from_text(QStringLiteral("All sources exhausted")), std::nullopt);
    // A new category has to be counted here; the loop above would cover it without anyone
    // noticing.
    EXPECT_EQ(failure_categories().size(), 5);
}

TEST(FailureCategory, TheDecidingAttemptsAreTheOnesOfTheCategory) {
    // The 429 between the two missed copies has to be left out: it belongs to the lighter
    // category, and the remaining attempts keep the order of the chain.
    const DownloadResult missed = failed_with(
        {fail("Unpaywall", "PDF link unreachable"), fail("Semantic Scholar", "HTTP error 429 x"),
         fail("PubMed Central", "PMC1 found but PDF unreachable")});
    EXPECT_EQ(deciding_attempts(missed),
              (QList<SourceAttempt>{fail("Unpaywall", "PDF link unreachable"),
                                    fail("PubMed Central", "PMC1 found but PDF unreachable")}));
    const DownloadResult trouble = failed_with({fail("Unpaywall", "HTTP error 429 x")});
    EXPECT_EQ(deciding_attempts(trouble),
              (QList<SourceAttempt>{fail("Unpaywall", "HTTP error 429 x")}));
    // Ten filler attempts and nothing else: the paper has a category, yet no attempt that explains
    // it, so callers must expect an empty list from a failed result.
    const DownloadResult unknown = failed_with({});
    EXPECT_TRUE(deciding_attempts(unknown).isEmpty()) << "no service knew the paper";
    // Both services knew the paper and called it closed, so both could decide. The limit of 1
    // keeps the later one, OpenAlex, and passes over the fillers that follow it.
    const DownloadResult closed =
        failed_with({fail("Unpaywall", "not open access"), fail("OpenAlex", "no open-access PDF")});
    EXPECT_EQ(deciding_attempts(closed, 1),
              (QList<SourceAttempt>{fail("OpenAlex", "no open-access PDF")}))
        << "the last service that knew it, not the last of the chain";
}

// The one reason a failed line is summed under.
TEST(FailureCategory, TheReasonOfAFailure) {
    // Without attempts there is no source to quote, so the result's own error is expected back
    // unchanged.
    DownloadResult unresolved;
    unresolved.doi = QStringLiteral("Some title");
    unresolved.error = QStringLiteral("Title not found in CrossRef: Some title");
    // A reason reads "source: detail" and comes from one attempt. For closed answers the last
    // service that knew the paper is quoted, but a missed copy wins even when a closed answer
    // follows it, as with Unpaywall before OpenAlex.
    struct Case {
        const char* name;
        DownloadResult result;
        QString reason;
    } cases[] = {
        {"nobody knew the paper", failed_with({}), QStringLiteral("no source had a copy")},
        {"the last service that knew it",
         failed_with({fail("Unpaywall", "not open access"), fail("CORE", "no URL in response")}),
         QStringLiteral("CORE: no URL in response")},
        {"a copy named and missed outweighs a closed answer after it",
         failed_with(
             {fail("Unpaywall", "PDF link unreachable"), fail("OpenAlex", "no open-access PDF")}),
         QStringLiteral("Unpaywall: PDF link unreachable")},
        {"a line never resolved", unresolved, unresolved.error},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failure_reason(c.result), c.reason) << c.name;
}

} // namespace
