// The detail panel in every language and at its narrowest: the citations button keeps its count
// in view, every page is drawn again in a new language, the heading stays small, and a screen
// reader gets the page as a document of plain text.
#include "count_button.h"
#include "i18n.h"
#include "panel_fixture.h"

#include <QAccessible>

using namespace vellumark;
using namespace vellumark::test;

namespace {

const std::string PAPER = "10.1000/cited";

Json cited_record(const std::string& title = "Cells under load") {
    return {
        {"DOI", PAPER},
        {"title", {title}},
        {"publisher", "Cell Press"},
        {"type", "journal-article"},
        {"reference",
         {{{"DOI", "10.1/a"}, {"article-title", "First"}},
          {{"DOI", "10.1/b"}, {"article-title", "Second"}},
          {{"DOI", "10.1/c"}, {"article-title", "Third"}}}},
    };
}

QString tr(const QString& lang, const char* key) {
    return t(lang, QLatin1String(key));
}

TEST_F(DetailPanelTest, CitationsButtonKeepsItsCountInViewAtTheNarrowestPanelInEveryLanguage) {
    crossref_answers(PAPER, cited_record());
    panel.resize(panel.minimumWidth(), 500);
    panel.set_literature(QString::fromStdString(PAPER));
    wait_idle();
    auto* button = qobject_cast<CountButton*>(download_button());
    ASSERT_NE(button, nullptr);
    int cut = 0; // languages whose caption is too long for the narrowest panel
    for (const LanguageName& language : LANG_NAMES()) {
        panel.set_lang(language.code);
        QCoreApplication::processEvents(); // the footer's layout gives the button its width
        const std::string code = language.code.toStdString();
        const QString shown = button->shown_text();
        EXPECT_TRUE(shown.endsWith(QStringLiteral("(3)"))) << code;
        EXPECT_LE(button->fontMetrics().horizontalAdvance(shown), button->contentsRect().width())
            << code << ": " << shown.toStdString();
        EXPECT_LE(button->geometry().right(), panel.width()) << code;
        const QString whole = tr(language.code, "detail_dl_citations") + QStringLiteral("  (3)");
        EXPECT_EQ(button->text(), whole) << code;
        EXPECT_EQ(button->toolTip(), whole) << code;
        EXPECT_EQ(button->accessibleName(), whole) << code;
        cut += shown != whole;
    }
    EXPECT_GT(cut, 0); // the narrowest panel is narrow enough to need the cut
}

TEST_F(DetailPanelTest, ALanguageSwitchDrawsTheShownPageAgainInTheNewLanguage) {
    // The empty page.
    LiteratureDetailPanel chinese(QStringLiteral("zh"), {}, QStringLiteral("dark"));
    auto* page = chinese.findChild<QTextBrowser*>(QStringLiteral("DetailContent"));
    EXPECT_EQ(page->toPlainText().trimmed(), tr(QStringLiteral("zh"), "detail_empty"));
    chinese.set_lang(QStringLiteral("en"));
    EXPECT_EQ(page->toPlainText().trimmed(), tr(QStringLiteral("en"), "detail_empty"));

    // A paper's page, from German to Arabic: its labels follow, its values stay.
    crossref_answers(PAPER, cited_record());
    panel.set_lang(QStringLiteral("de"));
    panel.set_literature(QString::fromStdString(PAPER));
    wait_idle();
    for (const char* code : {"de", "ar"}) {
        const QString lang = QLatin1String(code);
        panel.set_lang(lang);
        const QString text = page_text();
        for (const char* label : {"detail_publisher", "detail_type", "detail_references"})
            EXPECT_TRUE(text.contains(tr(lang, label))) << code << " " << label;
        EXPECT_TRUE(text.contains(QStringLiteral("Cell Press"))) << code;
    }
    EXPECT_FALSE(page_text().contains(tr(QStringLiteral("de"), "detail_publisher")));
}

TEST_F(DetailPanelTest, AVeryLongTitleIsCutAndShownNoLargerThanTheText) {
    const std::string title(1500, 'w');
    crossref_answers(PAPER, cited_record(title));
    panel.set_literature(QString::fromStdString(PAPER));
    wait_idle();
    const QTextCharFormat heading = format_of(QStringLiteral("wwww"));
    const QTextCharFormat body = format_of(QStringLiteral("Cell Press"));
    EXPECT_LE(heading.font().pixelSize(), body.font().pixelSize() + 2);
    EXPECT_GT(heading.font().pixelSize(), 0);
    const QString first_line = page_text().section(u'\n', 0, 0);
    EXPECT_LE(first_line.size(), 201) << first_line.size();
    EXPECT_TRUE(first_line.endsWith(u'…'));
}

TEST_F(DetailPanelTest, AScreenReaderGetsThePageAsANamedDocumentOfPlainText) {
    crossref_answers(PAPER, cited_record());
    panel.set_literature(QString::fromStdString(PAPER));
    wait_idle();
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(content());
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Document);
    EXPECT_EQ(face->text(QAccessible::Name), tr(QStringLiteral("en"), "detail_panel_title"));
    const QString text = face->text(QAccessible::Value);
    EXPECT_TRUE(text.contains(QStringLiteral("Cells under load")));
    EXPECT_TRUE(text.contains(QStringLiteral("Cell Press")));
    // The page holds a table, whose frame marks the engine keeps in the document's own text.
    EXPECT_TRUE(content()->document()->toRawText().contains(QChar(0xFDD0)));
    for (const QChar c : text)
        EXPECT_NE(c.category(), QChar::Other_PrivateUse) << int(c.unicode());
    EXPECT_FALSE(text.contains(QChar(0xFDD0)) || text.contains(QChar(0xFDD1)));
}

} // namespace
