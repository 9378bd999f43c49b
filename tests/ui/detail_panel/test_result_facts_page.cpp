// What the run found for a paper, on the panel's page: why a failed paper failed and what kind of
// copy a saved one is, in the interface language, on every page that shows the paper.
#include "i18n.h"
#include "panel_fixture.h"

using namespace vellumark;
using namespace vellumark::test;

namespace {

const std::string PAPER = "10.1000/facts";

// A failed run in which both sources found no open copy. From these attempts the page is expected
// to name the category failure_no_oa_copy and to quote the reasons, such as "OpenAlex: no
// open-access PDF".
DownloadResult closed_everywhere() {
    DownloadResult result;
    result.doi = QString::fromStdString(PAPER);
    result.error = QStringLiteral("All sources exhausted");
    result.attempts = {{"Unpaywall", "FAIL", "not open access"},
                       {"OpenAlex", "FAIL", "no open-access PDF"}};
    return result;
}

// Each known fact is a pair of value and source, which the page joins as "gold (from Unpaywall)".
DownloadResult saved_gold_copy() {
    DownloadResult result;
    result.doi = QString::fromStdString(PAPER);
    result.success = true;
    result.source = QStringLiteral("Unpaywall");
    result.path = QStringLiteral("/tmp/facts.pdf");
    result.copy.oa_status = {QStringLiteral("gold"), QStringLiteral("Unpaywall")};
    result.copy.version = {QStringLiteral("publishedVersion"), QStringLiteral("Unpaywall")};
    return result; // no licence, no host type said
}

QString tr(const char* lang, const char* key) {
    return t(QLatin1String(lang), QLatin1String(key));
}

class ResultFactsPageTest : public DetailPanelTest {
protected:
    // The result is set before the paper, so it is there when the page is drawn. The DOI is the
    // same on each call, so a second call in a test fetches nothing and the page must follow the
    // result alone. An empty optional takes the earlier result away.
    void show(const std::optional<DownloadResult>& result) {
        panel.set_result(result);
        panel.set_literature(QString::fromStdString(PAPER));
        wait_idle();
    }
};

TEST_F(ResultFactsPageTest, AFailedRowSaysWhyInTheInterfaceLanguageAndFollowsASwitch) {
    crossref_answers(PAPER, {{"title", {"A closed paper"}}, {"publisher", "Closed Press"}});
    panel.set_lang(QStringLiteral("de"));
    show(closed_everywhere());
    for (const char* lang : {"de", "en", "ja"}) {
        panel.set_lang(QLatin1String(lang));
        const QString text = page_text();
        // Joined by line breaks, so the heading, the label and the category must follow each other
        // with nothing between them.
        EXPECT_TRUE(text.contains(tr(lang, "detail_run_facts") + u'\n' +
                                  tr(lang, "failure_category_label") + u'\n' +
                                  tr(lang, "failure_no_oa_copy")))
            << lang << ": " << text.toStdString();
        EXPECT_TRUE(text.contains(tr(lang, "failure_last_reasons")))
            << lang << ": " << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("OpenAlex: no open-access PDF"))) << lang;
        EXPECT_TRUE(text.contains(QStringLiteral("Closed Press"))) << lang;
    }
    // The loop ends in Japanese, so German or English text still here would be left over from an
    // earlier drawing.
    EXPECT_FALSE(page_text().contains(tr("de", "failure_no_oa_copy")));
    EXPECT_FALSE(page_text().contains(tr("en", "failure_no_oa_copy")));
}

TEST_F(ResultFactsPageTest, TheCategoryShowsWhileLoadingAndWhenTheDetailsCannotBeFetched) {
    // One held answer serves both halves of the test: the gate keeps the loading page up, and once
    // opened it delivers a message of the wrong shape, which leads to the error page.
    world.route("crossref", "works/.*",
                gate.holding(Reply::json(R"({"status":"ok","message":[1]})")));
    panel.set_result(closed_everywhere());
    panel.set_literature(QString::fromStdString(PAPER));
    // Once the request has arrived, the fetch is known to be waiting at the gate, so the page read
    // next is the loading page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.requests("crossref").size() == 1; }, 30'000));
    EXPECT_TRUE(page_text().startsWith(tr("en", "detail_loading")));
    EXPECT_TRUE(page_text().contains(tr("en", "failure_no_oa_copy"))) << page_text().toStdString();
    gate.open();
    wait_idle();
    EXPECT_TRUE(page_text().startsWith(tr("en", "detail_fetch_error")))
        << page_text().toStdString();
    EXPECT_TRUE(page_text().contains(tr("en", "failure_no_oa_copy"))) << page_text().toStdString();
}

TEST_F(ResultFactsPageTest, ASavedCopySaysEachFactWithItsSourceAndUnknownForTheRest) {
    crossref_answers(PAPER, {{"title", {"An open paper"}}});
    show(saved_gold_copy());
    const QString text = page_text();
    // A label and its value stand on separate lines in the plain text, so matching both together
    // ties each value to its own row.
    const auto row = [](const char* key, const QString& value) {
        return tr("en", key) + u'\n' + value;
    };
    EXPECT_TRUE(text.contains(row("copy_oa_status", "gold (from Unpaywall)")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(row("copy_version", "publishedVersion (from Unpaywall)")));
    EXPECT_TRUE(text.contains(row("copy_license", tr("en", "copy_unknown"))));
    EXPECT_TRUE(text.contains(row("copy_host_type", tr("en", "copy_unknown"))));
    // A saved copy has no failure, so even the label of that row must be missing.
    EXPECT_FALSE(text.contains(tr("en", "failure_category_label")));
}

TEST_F(ResultFactsPageTest, TheSamePaperShownAgainShowsItsNewResultAndARowWithoutOneShowsNone) {
    crossref_answers(PAPER, {{"title", {"A retried paper"}}});
    show(closed_everywhere());
    // Makes sure that the category was on the page at first; without this, its absence after the
    // retry would prove nothing.
    ASSERT_TRUE(page_text().contains(tr("en", "failure_no_oa_copy")));
    show(saved_gold_copy()); // the row's retry saved it
    EXPECT_FALSE(page_text().contains(tr("en", "failure_no_oa_copy")));
    EXPECT_TRUE(page_text().contains(QStringLiteral("gold (from Unpaywall)")));
    show(std::nullopt);
    EXPECT_FALSE(page_text().contains(tr("en", "copy_oa_status"))) << page_text().toStdString();
    EXPECT_EQ(world.requests("crossref").size(), 1u); // shown again, not fetched again
}

} // namespace
