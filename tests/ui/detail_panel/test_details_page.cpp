/*
 * Runs the detail panel against a fake Crossref and checks what the reader then sees. Most tests
 * register an answer for a DOI, hand the DOI to the panel, let wait_idle run until the fetch has
 * ended, and read the page as plain text along with its links and colours. What is read before
 * wait_idle is the loading page. Where timing matters, a gate holds the server's reply until the
 * test opens it. Clicks on the download button are judged by the signal they send or the message
 * they raise.
 */
#include "detail_html.h"
#include "panel_fixture.h"

#include "config.h"
#include "i18n.h"
#include "theme_colours.h"

#include <QSignalSpy>
#include <QTextCursor>

using namespace vellumark;
using namespace vellumark::test;

namespace {

const std::string FULL = "10.1000/full";

// Four references, each made to reach a different step in the choice of a heading: the first has a
// title, the second only unstructured text, the third an author and a year, the last nothing but a
// key. Only the first has a DOI, which gives the counts of 4 and 1 and the single reference link
// expected below.
Json full_record() {
    return {
        {"title", {"Cells under pressure"}},
        {"author", {{{"given", "Ann"}, {"family", "Lee"}}, {{"given", "Bo"}, {"family", "Chen"}}}},
        {"container-title", {"Journal of Cells"}},
        {"published", {{"date-parts", {{2021, 5}}}}},
        {"volume", "12"},
        {"issue", "3"},
        {"page", "45-67"},
        {"publisher", "Cell Press"},
        {"type", "journal-article"},
        {"is-referenced-by-count", 42},
        {"ISSN", {"1234-5678"}},
        {"subject", {"Biology"}},
        {"abstract", "<jats:p>Cells grow under load.</jats:p>"},
        {"reference",
         {{{"DOI", "10.1038/nature1"},
           {"article-title", "Deep learning for cells"},
           {"year", "2019"},
           {"journal-title", "Nature"}},
          {{"unstructured", "Roe R. A study of things. Cell 2001."}},
          {{"author", "Poe P."}, {"year", "1999"}},
          {{"key", "ref4"}}}},
    };
}

TEST_F(DetailPanelTest, FullRecordShowsEveryPartOfTheDetailsPage) {
    crossref_answers(FULL, full_record());
    panel.set_literature(QString::fromStdString(FULL), "Cells under pressure (hint)");
    // These checks come before wait_idle, so they see the page that set_literature draws at once,
    // with the hint standing in for the title not yet known.
    EXPECT_TRUE(page_text().contains("Loading...")) << page_text().toStdString();
    EXPECT_TRUE(page_text().contains("Cells under pressure (hint)"));
    EXPECT_FALSE(spinner()->isHidden());
    EXPECT_TRUE(download_button()->isHidden());
    wait_idle();

    const QString text = page_text();
    // The citation count right after the title also shows that the hint is gone, as "(hint)" would
    // stand between them.
    EXPECT_TRUE(text.startsWith("Cells under pressure cited 42x")) << text.toStdString();
    EXPECT_TRUE(spinner()->isHidden());

    // Label rows in order, each value in its colour; the DOI row links to the resolver.
    const struct {
        const char* label;
        const char* value;
        const char* colour;
    } rows[] = {
        {"Authors", "Ann Lee; Bo Chen", "#a0b8cc"},
        {"Journal", "Journal of Cells", "#7fa8c8"},
        {"Year", "2021", "#c9a227"},
        {"Vol/Issue", "12(3):45-67", "#c9d1d9"},
        {"Publisher", "Cell Press", "#c9d1d9"},
        {"Type", "journal-article", "#c9d1d9"},
        {"ISSN", "1234-5678", "#c9d1d9"},
        {"Subjects", "Biology", "#c9d1d9"},
    };
    // Each search starts where the last row was found, which is what checks the order. A missing
    // row gives -1 and fails the comparison, and std::max then keeps the old position, so later
    // rows are still searched from the last good place.
    qsizetype at = 0;
    for (const auto& row : rows) {
        const qsizetype found = text.indexOf(QString("%1\n%2").arg(row.label, row.value), at);
        EXPECT_GT(found, at) << row.label << " in " << text.toStdString();
        at = std::max(at, found);
        EXPECT_EQ(colour_of(row.value), row.colour) << row.label;
    }
    EXPECT_TRUE(text.contains("DOI\n10.1000/full"));
    // The whole list is compared, so the paper's own link must come first and the three references
    // without a DOI must add none.
    EXPECT_EQ(links(), (QStringList{world.url("doi_resolver", FULL),
                                    world.url("doi_resolver", "10.1038/nature1")}));

    EXPECT_TRUE(text.contains("Abstract\nCells grow under load.")) << text.toStdString();
    EXPECT_TRUE(text.contains("References (4 with DOI: 1)")) << text.toStdString();

    // References with and without DOI: title, else the cut unstructured text, else the author,
    // else the italic mark.
    EXPECT_TRUE(text.contains("1. Deep learning for cells\n2019 \u00B7 Nature\n10.1038/nature1"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("2. Roe R. A study of things. Cell 2001.\n"));
    EXPECT_TRUE(text.contains("3. Poe P.\n1999"));
    EXPECT_TRUE(text.contains("4. untitled"));
    EXPECT_TRUE(format_of("untitled").fontItalic());
    EXPECT_EQ(colour_of("untitled"), ink(Ink::DetailUntitled, "dark").name());

    // The button counts all 4 references, though only one of them has a DOI to queue.
    EXPECT_FALSE(download_button()->isHidden());
    EXPECT_EQ(download_button()->toolTip(), "Download All Citations  (4)");
}

TEST_F(DetailPanelTest, ClickingADoiLinkOpensTheResolverAndLeavesThePage) {
    crossref_answers(FULL, full_record());
    panel.set_literature(QString::fromStdString(FULL));
    wait_idle();
    const QString before = page_text();
    QTextCursor at_link(content()->document());
    // Three characters into the DOI puts the cursor inside the link text and not on its edge,
    // where the click could miss it.
    at_link.setPosition(position_of("10.1038/nature1") + 3);
    content()->setTextCursor(at_link); // scrolls the link into view
    // cursorRect is in viewport coordinates, so the click goes to the viewport. It is read after
    // the scroll, which may have moved the link.
    QTest::mouseClick(content()->viewport(), Qt::LeftButton, {},
                      content()->cursorRect(at_link).center());
    EXPECT_EQ(prompts::take_opened(),
              QList<QUrl>{QUrl(world.url("doi_resolver", "10.1038/nature1"))});
    // A QTextBrowser that follows links itself would take the address as its next page, so an
    // unchanged text shows that this did not happen.
    EXPECT_EQ(page_text(), before);
}

TEST_F(DetailPanelTest, RecordWithoutTitleShowsTheDoiAsHeadingAndTheDoiRowAlone) {
    // No service knows the text, as when a pending row holds a title instead of a DOI.
    panel.set_literature("A paper title, not a DOI");
    wait_idle();
    // The text appears twice, as the heading and as the value of the DOI row. Comparing the whole
    // page rules out empty label rows and an error line.
    EXPECT_EQ(page_text().trimmed(), "A paper title, not a DOI\nDOI\nA paper title, not a DOI");
    EXPECT_EQ(links(),
              QStringList{world.url("doi_resolver", "A%20paper%20title%2C%20not%20a%20DOI")});
    EXPECT_TRUE(download_button()->isHidden());
}

TEST_F(DetailPanelTest, FreeTextIsEscapedSoMarkupInAnswersShowsAsText) {
    // One string with a tag, a bare ampersand and a written entity. Put into the page unescaped,
    // the tag would vanish and "&amp;" would shrink to "&", so the plain text would no longer
    // match.
    const QString marked = "<b>x</b> & y &amp; z";
    const std::string raw = marked.toStdString();
    const struct {
        const char* field;
        // Each message puts the string into a single field. The cases other than the first use the
        // title "T", so a match can only come from the field under test.
        Json message;
    } cases[] = {
        {"title", {{"title", {raw}}}},
        {"author", {{"title", {"T"}}, {"author", {{{"family", raw}}}}}},
        {"publisher", {{"title", {"T"}}, {"publisher", raw}}},
        {"reference title", {{"title", {"T"}}, {"reference", {{{"article-title", raw}}}}}},
        {"reference author", {{"title", {"T"}}, {"reference", {{{"author", raw}}}}}},
        {"reference journal", {{"title", {"T"}}, {"reference", {{{"journal-title", raw}}}}}},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Every round needs its own DOI, 10.1000/esc0 to 10.1000/esc5, because setting the current
        // DOI again fetches nothing.
        const std::string doi = "10.1000/esc" + std::to_string(n++);
        crossref_answers(doi, c.message);
        panel.set_literature(QString::fromStdString(doi));
        wait_idle();
        EXPECT_TRUE(page_text().contains(marked)) << c.field << ": " << page_text().toStdString();
    }
}

// Crossref's usual abstract: a JATS heading, paragraphs, entities. The panel shows the paragraphs
// under its own heading, the entities decoded once and the text then escaped.
TEST_F(DetailPanelTest, AJatsAbstractShowsItsParagraphsWithoutItsOwnHeading) {
    crossref_answers("10.1000/jats",
                     {{"title", {"T"}},
                      {"abstract", "<jats:title>Abstract</jats:title><jats:p>We test &amp; "
                                   "merge &lt;b&gt;.</jats:p><jats:p>Then we stop.</jats:p>"}});
    panel.set_literature(QStringLiteral("10.1000/jats"));
    wait_idle();
    const QString text = page_text();
    // Decoding once turns "&amp;" into "&" and "&lt;b&gt;" into "<b>", and the escaping that
    // follows keeps "<b>" visible as text.
    EXPECT_TRUE(text.contains("Abstract\nWe test & merge <b>.\nThen we stop."))
        << text.toStdString();
    // This is what would appear if the heading's tags were dropped but its word kept, running into
    // the first paragraph.
    EXPECT_FALSE(text.contains("AbstractWe")) << text.toStdString();
    EXPECT_FALSE(text.contains("&amp;")) << text.toStdString();
    EXPECT_EQ(text.count("Abstract"), 1) << text.toStdString();
}

TEST_F(DetailPanelTest, ErrorPageShowsTheFailureUnderTheTranslatedTitle) {
    // Valid JSON with status ok, but the message is an array where a record is an object, so the
    // failure comes from the shape of the answer and not from the network.
    world.route("crossref", "works/.*", Reply::json(R"({"status":"ok","message":[1]})"));
    panel.set_literature("10.1000/odd");
    wait_idle();
    const QString text = page_text();
    EXPECT_TRUE(text.startsWith("Could not fetch the details\nUnexpected answer from Crossref"))
        << text.toStdString();
    EXPECT_EQ(colour_of("Could not fetch the details"), "#f47067");
    EXPECT_TRUE(download_button()->isHidden());
    EXPECT_TRUE(spinner()->isHidden());

    // The same DOI again does nothing, also after a failure.
    panel.set_literature("10.1000/odd");
    wait_idle();
    // One request in all: the failed DOI remains the current one, so setting it again is no retry.
    EXPECT_EQ(world.requests("crossref").size(), 1u);
    EXPECT_EQ(page_text(), text);
}

TEST_F(DetailPanelTest, LoadingPageShowsTheHintCutTo80CharactersWithAnglesEscaped) {
    // The held reply keeps the loading page in place while it is read. The empty 404 only serves
    // to end the fetch once the gate opens.
    world.route("crossref", "works/.*", gate.holding(Reply::text("", 404)));
    // 93 characters in all, so the cut to 80 leaves "<i>" and 77 letters. Unescaped, the "<i>"
    // would be missing from the plain text.
    const QString hint = "<i>" + QString(90, 'h');
    panel.set_literature("10.1000/slow", hint);
    EXPECT_EQ(page_text(), "Loading...\n" + hint.left(80));
    EXPECT_EQ(colour_of("hhh"), ink(Ink::DetailHint, "dark").name());
    gate.open();
    wait_idle();
}

TEST_F(DetailPanelTest, CountLineButtonAndQueuedDoisFollowTheReferenceList) {
    // 25 references, 10 with a DOI, one DOI listed twice.
    Json refs = Json::array();
    QStringList expected;
    for (int i = 1; i <= 25; ++i) {
        Json ref = {{"article-title", "Ref " + std::to_string(i)}};
        // True for i = 1, 3, 6, 8, 11, 13, 16, 18, 21 and 23, which makes 10 DOIs. Number 21
        // repeats the DOI of number 1, so expected holds it twice: the panel counts and queues
        // duplicates as they come, in list order.
        if (i % 5 == 1 || i % 5 == 3) {
            const std::string doi = i == 21 ? "10.1/r1" : "10.1/r" + std::to_string(i);
            ref["DOI"] = doi;
            expected << QString::fromStdString(doi);
        }
        refs.push_back(ref);
    }
    crossref_answers("10.1000/many", {{"title", {"Many"}}, {"reference", refs}});
    panel.set_literature("10.1000/many");
    wait_idle();
    EXPECT_TRUE(page_text().contains("References (25 with DOI: 10)")) << page_text().toStdString();
    EXPECT_EQ(download_button()->toolTip(), "Download All Citations  (25)");

    // The spy must exist before the click, as it records only signals sent after it was made.
    QSignalSpy queued(&panel, &LiteratureDetailPanel::download_citations);
    QTest::mouseClick(download_button(), Qt::LeftButton);
    ASSERT_EQ(queued.count(), 1);
    EXPECT_EQ(queued.at(0).at(0).toStringList(), expected);
    EXPECT_TRUE(prompts::take_shown().isEmpty());

    // After a language change the button and the page read the new language; the count stays.
    panel.set_lang("de");
    // The paper is not fetched again here, so the count must come from what the panel already
    // holds.
    EXPECT_TRUE(download_button()->toolTip().startsWith(t("de", "detail_dl_citations")));
    EXPECT_TRUE(download_button()->toolTip().endsWith("(25)"));
    EXPECT_TRUE(page_text().contains(t("de", "detail_with_doi")));
    EXPECT_FALSE(page_text().contains("with DOI"));
}

TEST_F(DetailPanelTest, AHugeReferenceListShowsItsFirstPartAndSaysHowManyMore) {
    // Going 37 over the limit, whatever the limit is, makes the number left out 37 in the last
    // line of the list.
    const int total = int(MAX_SHOWN_REFERENCES) + 37;
    Json refs = Json::array();
    for (int i = 1; i <= total; ++i)
        refs.push_back({{"article-title", "Ref " + std::to_string(i)},
                        {"DOI", "10.1000/r" + std::to_string(i)}});
    crossref_answers("10.1000/huge", {{"title", {"Huge"}}, {"reference", refs}});
    panel.set_literature("10.1000/huge");
    wait_idle();
    const QString text = page_text();
    // QString::arg replaces every %1, so one number fills both places: each reference here has a
    // DOI.
    EXPECT_TRUE(text.contains(QStringLiteral("References (%1 with DOI: %1)").arg(total)));
    EXPECT_TRUE(text.contains(QStringLiteral("%1. Ref %1").arg(MAX_SHOWN_REFERENCES)));
    // The shown numbers stop at the limit, so none of them can begin with the digits of limit + 1
    // and match by accident.
    EXPECT_FALSE(text.contains(QStringLiteral("Ref %1").arg(MAX_SHOWN_REFERENCES + 1)));
    EXPECT_TRUE(text.contains(t("en", "detail_more_refs", {{"n", "37"}}))) << "says what is left";

    // Every reference is still queued, not only those shown.
    QSignalSpy queued(&panel, &LiteratureDetailPanel::download_citations);
    QTest::mouseClick(download_button(), Qt::LeftButton);
    ASSERT_EQ(queued.count(), 1);
    EXPECT_EQ(queued.at(0).at(0).toStringList().size(), total);
}

TEST_F(DetailPanelTest, ReferencesWithoutAnyDoiShowTheButtonAndAMessageOnClick) {
    crossref_answers("10.1000/nodoi", {{"title", {"T"}},
                                       {"reference", {{{"article-title", "A"}}, {{"year", "1"}}}}});
    panel.set_literature("10.1000/nodoi");
    wait_idle();
    // The button appears as soon as there are references. Whether any of them can be queued is
    // only decided on the click.
    EXPECT_EQ(download_button()->toolTip(), "Download All Citations  (2)");
    QSignalSpy queued(&panel, &LiteratureDetailPanel::download_citations);
    QTest::mouseClick(download_button(), Qt::LeftButton);
    // With no DOI to send, the click must raise the message instead of a signal with an empty
    // list.
    EXPECT_EQ(queued.count(), 0);
    const QList<prompts::Shown> shown = prompts::take_shown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].kind, prompts::Kind::Information);
    EXPECT_EQ(shown[0].title, t("en", "detail_panel_title"));
    EXPECT_EQ(shown[0].text, t("en", "detail_no_doi_refs"));
}

TEST_F(DetailPanelTest, ThemeChangeFetchesTheCurrentPaperAnewInTheNewColours) {
    crossref_answers(FULL, full_record());
    panel.set_literature(QString::fromStdString(FULL));
    wait_idle();
    EXPECT_EQ(colour_of("Cells under pressure"), "#58a6ff");

    // The second round sets the theme already in use, and it still fetches anew. That differs from
    // set_literature, which ignores the current DOI.
    for (const char* theme : {"light", "light"}) {
        panel.set_theme(theme);
        // No hint was given, so the loading page shows the DOI in its place.
        EXPECT_TRUE(page_text().startsWith("Loading...\n10.1000/full")) << theme;
        EXPECT_FALSE(download_button()->isHidden()) << "keeps its state until the fetch ends";
        wait_idle();
        EXPECT_EQ(colour_of("Cells under pressure"), "#2c5aa0");
        // The label rows keep their hues, darker, to stay readable on the white page.
        EXPECT_EQ(colour_of("Ann Lee"), "#34506b");
        EXPECT_EQ(colour_of("Cell Press"), "#2c3e50");
    }
    // One request from set_literature and one from each of the two theme changes.
    EXPECT_EQ(world.requests("crossref").size(), 3u);

    // Without a current paper a theme change shows the empty page.
    panel.clear();
    panel.set_theme("dark");
    wait_idle();
    EXPECT_EQ(page_text(), t("en", "detail_empty"));
    EXPECT_EQ(colour_of(t("en", "detail_empty")), "#587fb6");
    EXPECT_EQ(world.requests("crossref").size(), 3u);
}

TEST_F(DetailPanelTest, FetchesGoThroughTheProxySetBeforeThem) {
    FakeServer proxy;
    // A client sends a proxy the full address of a plain HTTP request, not just the path, so the
    // pattern starts with the scheme and host.
    proxy.route("http://crossref\\.invalid/works/.*", crossref_reply({{"title", {"Proxied"}}}));
    crossref_answers("10.1000/direct", {{"title", {"Direct"}}});
    panel.set_literature("10.1000/direct");
    wait_idle();
    EXPECT_TRUE(page_text().startsWith("Direct"));
    // Proves that the proxy is unused until it is set, so the later request can only come from
    // set_proxy.
    EXPECT_TRUE(proxy.requests().empty());

    // Only the proxy knows this address, so the page can come from nowhere else.
    Endpoints behind_proxy = world.endpoints();
    behind_proxy.set("crossref", "http://crossref.invalid");
    // Both settings must be in place before set_literature, which starts the fetch.
    panel.set_endpoints(behind_proxy);
    panel.set_proxy(proxy.base());
    panel.set_literature("10.1000/proxied");
    wait_idle();
    EXPECT_TRUE(page_text().startsWith("Proxied")) << page_text().toStdString();
    ASSERT_FALSE(proxy.requests().empty());
    // The slash inside the DOI travels as %2F, so the DOI stays one segment of the path.
    EXPECT_EQ(proxy.requests()[0].target, "http://crossref.invalid/works/10.1000%2Fproxied");
}

TEST_F(DetailPanelTest, LateReportOfAnAbandonedFetchNeverReplacesTheNewerPage) {
    // Each DOI has its own gate, so the test alone decides which fetch ends first.
    world.route("crossref", "works/10\\.1000/old",
                gate.holding(crossref_reply({{"title", {"Old paper"}}})));
    world.route("crossref", "works/10\\.1000/new",
                second_gate.holding(crossref_reply({{"title", {"New paper"}}})));
    panel.set_literature("10.1000/old");
    // Wait until the request has reached the server, so that the old fetch is truly blocked in its
    // reply when the new DOI is set.
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.requests("crossref").size() == 1; }, 30'000));
    panel.set_literature("10.1000/new"); // waits for the old fetch, then abandons it

    // The old fetch ends first: its page and its end are dropped, the newer fetch still runs.
    gate.open();
    // The panel's fetch threads are its children. One left means that the old fetch has ended,
    // while the new one is still held by the second gate.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return panel.findChildren<QThread*>().size() == 1; }, 30'000));
    EXPECT_TRUE(page_text().startsWith("Loading...\n10.1000/new")) << page_text().toStdString();
    EXPECT_FALSE(spinner()->isHidden());

    second_gate.open();
    wait_idle();
    EXPECT_TRUE(page_text().startsWith("New paper")) << page_text().toStdString();
    EXPECT_TRUE(spinner()->isHidden());
}

// Built without the fixture, because the test must destroy the panel itself. The gate and the
// world are declared first and so outlive it.
TEST(DetailPanelLifetime, ClosingThePanelDuringAFetchLeavesItsThreadToEndAlone) {
    Gate gate;
    FakeWorld world;
    world.route("crossref", "works/.*", gate.holding(Reply::text("", 404)));
    auto panel = std::make_unique<LiteratureDetailPanel>("en");
    panel->set_endpoints(world.endpoints());
    panel->set_literature("10.1000/x");
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.requests("crossref").size() == 1; }, 30'000));
    // A QPointer turns null when its object is deleted, so it shows whether the thread still
    // exists without owning it.
    const QPointer<QThread> thread = panel->findChild<QThread*>();
    ASSERT_TRUE(thread);
    panel.reset(); // the fetch is blocked in its network call
    // A QObject deletes its children, and deleting a running QThread is fatal, so the panel must
    // have let go of the thread before it went.
    ASSERT_TRUE(thread);
    gate.open();
    // With the reply released, the thread must end and be deleted though no panel is left to do
    // it. qWaitFor keeps events running meanwhile.
    EXPECT_TRUE(QTest::qWaitFor([&] { return thread.isNull(); }, 30'000));
}

} // namespace
