/*
 * Loads PDFs built by the tests into the detail panel and checks the page made from their
 * reference lists. A file enters through the footer button and its file dialog, or directly
 * through load_local_pdf; in both cases the page is read once the loading has ended. The local
 * page uses the same browser, spinner and download button as a paper's page, so one test runs both
 * kinds of loading at once to fix which of them keeps the page.
 */
#include "i18n.h"
#include "panel_fixture.h"
#include "paper_fixture.h"
#include "theme_colours.h"

#include <QSignalSpy>

using namespace vellumark;
using namespace vellumark::test;

namespace {

class LocalPdfPageTest : public DetailPanelTest {
protected:
    // Writes the pages as a PDF into the test's workspace and returns its path. A helper that
    // returns a value cannot use ASSERT, so a failed write is recorded and the test goes on with
    // the path.
    QString write_pdf(const QString& name, const QList<PdfPage>& pages) {
        const QString path = ws.path(name);
        EXPECT_TRUE(write_file(path, make_pdf(pages)));
        return path;
    }
};

TEST_F(LocalPdfPageTest, FooterButtonOpensAPdfAndListsItsReferences) {
    const QString path = write_pdf("paper.pdf", paper_pages());
    // The answer to the file dialog must be queued before the click that asks for it.
    prompts::queue_file_name(path);
    QTest::mouseClick(open_pdf_button(), Qt::LeftButton);
    EXPECT_TRUE(page_text().startsWith("Loading...\n" + path.left(80)))
        << page_text().toStdString();
    EXPECT_FALSE(spinner()->isHidden());
    wait_idle();

    const QList<ReferenceEntry> refs = paper_references();
    const QString text = page_text();
    EXPECT_TRUE(text.startsWith("Local PDF References\nReferences from local PDF (4 found)\n"
                                "DOI identified: 1\n"))
        << text.toStdString();
    EXPECT_EQ(colour_of("DOI identified"), ink(Ink::DetailLocalNote, "dark").name());
    // The page numbers entries from 1 while the list counts from 0, so refs[0] must appear as
    // "1.".
    for (qsizetype i = 0; i < refs.size(); ++i) {
        const QString item = QString("%1. %2\n%3").arg(i + 1).arg(refs[i].title, refs[i].year);
        EXPECT_TRUE(text.contains(item)) << item.toStdString() << " in " << text.toStdString();
    }
    EXPECT_EQ(links(), QStringList{world.url("doi_resolver", refs[0].doi.toStdString())});
    EXPECT_TRUE(spinner()->isHidden());

    // The count here is 1, the entries with a DOI, and not the 4 found. On a Crossref page the
    // button counts every reference.
    EXPECT_EQ(download_button()->toolTip(), "Download All Citations  (1)");
    QSignalSpy queued(&panel, &LiteratureDetailPanel::download_citations);
    QTest::mouseClick(download_button(), Qt::LeftButton);
    ASSERT_EQ(queued.count(), 1);
    EXPECT_EQ(queued.at(0).at(0).toStringList(), QStringList{refs[0].doi});
}

TEST_F(LocalPdfPageTest, LongEntriesShowTheirFirst160Characters) {
    // One entry over four lines of numbered words, so the cut shows where it falls.
    QStringList lines{"References"};
    // Collects the bare words of all the lines, from which the expected text is put together
    // further down.
    QStringList words;
    for (int line = 0; line < 4; ++line) {
        QStringList line_words;
        for (int i = 0; i < 10; ++i)
            line_words << QString("w%1").arg(line * 10 + i, 3, 10, QChar('0'));
        lines << (line == 0 ? "[1] " : "") + line_words.join(' ');
        words << line_words;
    }
    lines << "2020";
    panel.load_local_pdf(write_pdf("long.pdf", {{lines}}));
    wait_idle();
    // 208 characters: 4 for "[1] ", 199 for 40 words of 4 with their spaces, and 5 for " 2020".
    // The first 160 end after w030 and the "w" of w031, so a cut one character off would show.
    const QString clean = "[1] " + words.join(' ') + " 2020";
    EXPECT_TRUE(page_text().contains("1. " + clean.left(160) + "\n2020"))
        << page_text().toStdString();
    EXPECT_FALSE(page_text().contains(clean.left(161)));
    EXPECT_TRUE(download_button()->isHidden()) << "no entry has a DOI";
}

TEST_F(LocalPdfPageTest, FailuresAndEmptyListsShowTheErrorPage) {
    const QString damaged = ws.path("damaged.pdf");
    ASSERT_TRUE(write_file(damaged, "%PDF-1.4\nthis is not a PDF body at all\n"));
    // An empty message means that the wording is left open and only some reason must be shown. The
    // scanned file is a readable PDF of two pages without text, so it fails for its empty list
    // alone.
    const struct {
        const char* name;
        QString path;
        const char* message;
    } cases[] = {
        {"damaged", damaged, ""},
        {"scanned", write_pdf("scanned.pdf", {{}, {}}), "No references found in PDF."},
    };
    for (const auto& c : cases) {
        panel.load_local_pdf(c.path);
        wait_idle();
        const QStringList lines = page_text().split('\n');
        // Exactly the title and one reason. As an ASSERT it also guards the reads of lines[1]
        // below.
        ASSERT_EQ(lines.size(), 2) << c.name << ": " << page_text().toStdString();
        EXPECT_EQ(lines[0], t("en", "detail_fetch_error")) << c.name;
        EXPECT_FALSE(lines[1].isEmpty()) << c.name;
        if (*c.message) {
            EXPECT_EQ(lines[1], c.message) << c.name;
        }
        EXPECT_TRUE(download_button()->isHidden()) << c.name;
        EXPECT_TRUE(spinner()->isHidden()) << c.name;
    }
}

TEST_F(LocalPdfPageTest, ARunningFetchReportingLaterLeavesTheLocalPageAndTheCurrentDoi) {
    world.route("crossref", "works/.*", gate.holding(crossref_reply({{"title", {"Slow paper"}}})));
    panel.set_literature("10.1000/slow");
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.requests("crossref").size() == 1; }, 30'000));
    panel.load_local_pdf(write_pdf("paper.pdf", paper_pages()));
    // The held Crossref fetch is still running, so the test waits for the text of the page and
    // leaves wait_idle until the gate is open.
    wait_for_text("Local PDF References");
    gate.open();
    wait_idle();
    EXPECT_TRUE(page_text().startsWith("Local PDF References")) << page_text().toStdString();

    // The current paper stays: selecting it again does not bring its details back.
    panel.set_literature("10.1000/slow");
    wait_idle();
    // Still the first request: loading a PDF does not change the current DOI, so setting that DOI
    // again does nothing.
    EXPECT_EQ(world.requests("crossref").size(), 1u);
    EXPECT_TRUE(page_text().startsWith("Local PDF References"));

    // A theme change fetches the current paper anew.
    panel.set_theme("light");
    wait_idle();
    EXPECT_TRUE(page_text().startsWith("Slow paper")) << page_text().toStdString();
}

} // namespace

namespace {

TEST_F(LocalPdfPageTest, TheLocalPagesAreInTheInterfaceLanguageAndFollowASwitch) {
    // The default n of -1 stands for a text without a number in it; 0 or more fills the {n} of the
    // translation.
    const auto text_in = [](const char* lang, const char* key, qsizetype n = -1) {
        return n < 0 ? t(QLatin1String(lang), QLatin1String(key))
                     : t(QLatin1String(lang), QLatin1String(key),
                         {{QStringLiteral("n"), QString::number(n)}});
    };
    panel.set_lang(QStringLiteral("de"));
    panel.load_local_pdf(write_pdf("paper.pdf", paper_pages()));
    wait_idle();
    // The file is loaded once, so each later language must be drawn from the references the panel
    // kept.
    for (const char* lang : {"de", "ja", "en"}) {
        panel.set_lang(QLatin1String(lang));
        EXPECT_TRUE(page_text().startsWith(text_in(lang, "detail_local_heading") + u'\n' +
                                           text_in(lang, "detail_local_found", 4) + u'\n' +
                                           text_in(lang, "detail_local_doi", 1) + u'\n'))
            << lang << ": " << page_text().toStdString();
    }
    EXPECT_FALSE(page_text().contains(text_in("de", "detail_local_heading")));

    panel.set_lang(QStringLiteral("de"));
    panel.load_local_pdf(write_pdf("scanned.pdf", {{}, {}}));
    wait_idle();
    for (const char* lang : {"de", "ar"}) {
        panel.set_lang(QLatin1String(lang));
        // value(1) gives an empty string when there is no second line, so a page without a reason
        // fails the comparison and does not read past the end.
        EXPECT_EQ(page_text().split(u'\n').value(1), text_in(lang, "detail_local_none")) << lang;
    }
}

} // namespace
