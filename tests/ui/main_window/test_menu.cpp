/*
 * Triggers menu entries on a real window and reads the effect back from its texts, the
 * application's style sheet, the table's colours and widths, and the settings file. Entries are
 * found in two ways: by visible text, which must be given in the language now in use, or by the
 * language code an entry carries, which works in any language. Palette and style sheet belong to
 * the whole application, so they outlive a window and are shared between tests.
 */
#include "stat_card.h"
#include "style.h"
#include "support/test_utils.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QStatusBar>
#include <QTextEdit>

using namespace vellumark;

namespace {

class MenuTest : public test::WindowTest {
protected:
    // One test installs its own application palette. Without this reset its window colour would
    // carry over into the tests after it.
    void TearDown() override { QApplication::setPalette(QPalette()); }

    // Titles come in the order of the bar. The mnemonic mark is cut off so that only the words are
    // compared.
    QStringList menu_titles() const {
        QStringList titles;
        for (QAction* a : window->menuBar()->actions())
            titles << without_mnemonic(a->text());
        return titles;
    }
    // Finds the entry by the code in its data, so it still works after a switch has changed the
    // texts. The callers use the result unchecked, so the code must be one the menu offers.
    QAction* language_entry(const QString& code) const {
        for (QAction* a : window->menuBar()->findChildren<QAction*>())
            if (a->data().toString() == code)
                return a;
        return nullptr;
    }
};

TEST_F(MenuTest, TheMenusStandInOrderWithTheirShortcuts) {
    open_window();
    EXPECT_EQ(menu_titles(),
              (QStringList{"File", "Edit", "Run", "View", "Tools", "Settings", "Help"}));
    struct Entry {
        const char* key;
        const char* shortcut;
    };
    // Each element names its type because a list of bare braces gives the loop nothing to deduce
    // one from. The shortcuts are compared in Qt's portable text form, which does not change with
    // the platform or the locale.
    for (const Entry& e : {Entry{"menu_select_all", "Ctrl+A"}, Entry{"menu_copy_dois", "Ctrl+D"},
                           Entry{"menu_remove_selected", "Del"}, Entry{"menu_view_log", "Ctrl+L"},
                           Entry{"ctx_open_pdf", "Ctrl+O"}, Entry{"ctx_translate_title", "Ctrl+T"},
                           Entry{"btn_start", "Ctrl+Return"}, Entry{"btn_pause", "Ctrl+P"},
                           Entry{"btn_resume", "Ctrl+Shift+P"}, Entry{"btn_stop", "Ctrl+."}})
        EXPECT_EQ(menu_action(t("en", e.key))->shortcut().toString(), QLatin1String(e.shortcut))
            << e.key;
    QAction* detail = menu_action(QStringLiteral("Literature Details"));
    EXPECT_TRUE(detail->isCheckable());
    EXPECT_TRUE(detail->isChecked());
    EXPECT_EQ(detail->shortcut().toString(), QStringLiteral("Ctrl+I"));
}

TEST_F(MenuTest, SwitchingTheLanguageRetextsTheWindowAndKeepsOldRowsWords) {
    open_window();
    // The row gets its status word from the caller as plain text. The switch must leave it alone,
    // since it belongs to what the table already recorded.
    window->results_table()->append_pending(QStringLiteral("10.1/x"), QStringLiteral("Pending"));
    // Stands in for an older message, so the test can tell that the switch puts the ready text in
    // its place.
    window->statusBar()->showMessage(QStringLiteral("a run's status"));
    language_entry(QStringLiteral("de"))->trigger();

    EXPECT_EQ(window->statusBar()->currentMessage(), t("de", "status_ready"));
    EXPECT_EQ(menu_titles().first(), t("de", "menu_file"));
    EXPECT_EQ(window->results_table()->horizontalHeaderItem(0)->text(), t("de", "col_doi"));
    EXPECT_EQ(cell(0, ResultsTable::COL_STATUS), QStringLiteral("Pending"));
    EXPECT_EQ(saved_settings()["lang"], "de");
    // Every entry is checked, not just the chosen one, so a tick left on the previous language
    // would fail.
    for (const LanguageName& l : LANG_NAMES())
        EXPECT_EQ(language_entry(l.code)->isChecked(), l.code == QLatin1String("de"))
            << l.code.toStdString();
}

TEST_F(MenuTest, ChoosingTheCurrentLanguageChangesNothingAndWritesNothing) {
    open_window();
    // A real switch would replace this message with the ready text, so finding it unchanged shows
    // that none took place.
    window->statusBar()->showMessage(QStringLiteral("kept"));
    // With the file gone, a write of any kind would bring it back, even one with the same content.
    QFile::remove(ws.config());
    language_entry(QStringLiteral("en"))->trigger();
    EXPECT_FALSE(QFile::exists(ws.config()));
    EXPECT_EQ(window->statusBar()->currentMessage(), QStringLiteral("kept"));
    // Triggering a checkable entry can toggle it, so choosing the current language again must not
    // leave it without its tick.
    EXPECT_TRUE(language_entry(QStringLiteral("en"))->isChecked());
}

TEST_F(MenuTest, ThemesInstallTheirSheetsAndTheTableOwnAlternateColour) {
    open_window();
    // A style sheet reaches a widget's palette when the widget is polished, which normally happens
    // on showing. This window is never shown, so polishing is forced before the colour is read.
    const auto alternate_colour = [this] {
        window->results_table()->ensurePolished();
        return window->results_table()->palette().color(QPalette::AlternateBase).name();
    };
    EXPECT_EQ(qApp->styleSheet(), STYLE_DARK());
    EXPECT_EQ(alternate_colour(), QStringLiteral("#0f1216"));
    menu_action(t("en", "theme_light"))->trigger();
    EXPECT_EQ(qApp->styleSheet(), STYLE_LIGHT());
    EXPECT_EQ(alternate_colour(), QStringLiteral("#f5f5f5"));
    EXPECT_EQ(saved_settings()["theme"], "light");
    EXPECT_TRUE(menu_action(t("en", "theme_light"))->isChecked());
    EXPECT_FALSE(menu_action(t("en", "theme_dark"))->isChecked());
}

// The side panel's two hints keep their own small blue-grey text whatever the theme, lighter on
// the dark sheet so that it stays readable there.
TEST_F(MenuTest, SideHintsKeepTheirLookInBothThemes) {
    open_window();
    // The window opens dark, so with light first both passes are real switches.
    for (const auto& [theme, colour] :
         {std::pair{"theme_light", "#3d6e99"}, std::pair{"theme_dark", "#4882b4"}}) {
        menu_action(t("en", theme))->trigger();
        const QList<QLabel*> hints = window->findChildren<QLabel*>(QStringLiteral("SideHint"));
        ASSERT_EQ(hints.size(), 2);
        for (QLabel* hint : hints) {
            // Font and palette come from the style sheet, and the hints are not shown here, so
            // they have to be polished before either is read.
            hint->ensurePolished();
            EXPECT_EQ(hint->palette().color(QPalette::WindowText).name(), colour) << theme;
            // pixelSize() gives -1 for a font set in points, so this also requires that the size
            // was given in pixels.
            EXPECT_EQ(hint->font().pixelSize(), 11) << theme;
            EXPECT_TRUE(hint->wordWrap());
        }
    }
}

TEST_F(MenuTest, SystemFollowsThePaletteLightnessAndStaysSystemInTheFile) {
    open_window();
    struct Case {
        int lightness;
        // Points at the sheet the style function returns by reference, so the table of cases
        // copies no text.
        const QString* sheet;
    };
    // These are the two values on either side of the border: 127 still counts as dark, 128 already
    // as light.
    for (const Case& c : {Case{127, &STYLE_DARK()}, Case{128, &STYLE_LIGHT()}}) {
        QPalette palette;
        // With no saturation the colour is a pure grey whose three channels equal the lightness,
        // such as 127, 127, 127.
        palette.setColor(QPalette::Window, QColor::fromHsl(0, 0, c.lightness));
        // Has to come before the trigger, which reads the palette to choose a sheet. In the second
        // pass the system theme is already the current one, so choosing it again must look at the
        // palette anew.
        QApplication::setPalette(palette);
        menu_action(t("en", "theme_system"))->trigger();
        EXPECT_EQ(qApp->styleSheet(), *c.sheet) << c.lightness;
        // The choice is stored, not the sheet it led to; otherwise later starts would no longer
        // follow the system.
        EXPECT_EQ(saved_settings()["theme"], "system");
    }
}

// The status column cannot be resized by the user: its width follows the theme's font and the
// language's status words, as narrow after a switch as a fresh start makes it.
TEST_F(MenuTest, AfterASwitchTheStatusColumnIsAsWideAsAFreshStartMakesIt) {
    struct Case {
        const char* theme;
        const char* lang;
        const char* to_theme;
        const char* to_lang;
    };
    const Case cases[] = {
        {"dark", "en", "light", "en"}, // monospaced to proportional
        {"light", "en", "dark", "en"},
        {"dark", "de", "dark", "en"}, // long words to short ones
        {"light", "ru", "dark", "zh"},
    };
    // Goes through the window member at every call, because each case replaces the window twice.
    const auto status_width = [this] {
        return window->results_table()->horizontalHeader()->sectionSize(ResultsTable::COL_STATUS);
    };
    for (const Case& c : cases) {
        const std::string label =
            std::string(c.theme) + " " + c.lang + " to " + c.to_theme + " " + c.to_lang;
        // The reference width is measured from a window started directly in the target theme and
        // language. It depends on the fonts installed, so no fixed number could be expected.
        write_settings({{"theme", c.to_theme}, {"lang", c.to_lang}});
        open_window();
        const int fresh = status_width();
        window.reset();

        write_settings({{"theme", c.theme}, {"lang", c.lang}});
        open_window();
        language_entry(QLatin1String(c.to_lang))->trigger();
        // The language has already changed, so the theme entry's text is looked up in the new one.
        // Where the case keeps its theme or language, that trigger chooses what is already set.
        menu_action(t(QLatin1String(c.to_lang), QStringLiteral("theme_") + c.to_theme))->trigger();
        EXPECT_EQ(status_width(), fresh) << label;
        EXPECT_GE(status_width(), 68) << label;

        // A restart over the layout saved by the switched window gives the same width.
        window->close();
        // Closing has saved the column layout. The window opened next restores it, and an old
        // status width restored with it would show up as a difference from the fresh one.
        window.reset();
        open_window();
        EXPECT_EQ(status_width(), fresh) << label;
        window.reset();
    }
}

// The fallback applies to the display only: the stored value is kept, and no theme entry is ticked
// because none of them matches it.
TEST_F(MenuTest, AnUnknownStoredThemeIsDarkAndLeftAsItIs) {
    write_settings({{"theme", "purple"}});
    open_window();
    EXPECT_EQ(qApp->styleSheet(), STYLE_DARK());
    EXPECT_EQ(saved_settings()["theme"], "purple");
    for (const char* key : {"theme_dark", "theme_light", "theme_system"})
        EXPECT_FALSE(menu_action(t("en", key))->isChecked()) << key;
}

// A screen reader finds every control by a name: buttons by their text, the rest by the name
// the window gives them.
TEST_F(MenuTest, EveryControlHasANameAScreenReaderCanRead) {
    open_window();
    // A button fails only when it has neither a text nor an accessible name, so one that shows
    // just an icon passes if it was given a name.
    for (QPushButton* b : window->findChildren<QPushButton*>())
        EXPECT_FALSE(b->text().isEmpty() && b->accessibleName().isEmpty())
            << b->objectName().toStdString();
    EXPECT_EQ(window->findChild<QTextEdit*>(QStringLiteral("DoiInput"))->accessibleName(),
              t("en", "doi_list"));
    EXPECT_EQ(window->findChild<QTextEdit*>(QStringLiteral("LogOutput"))->accessibleName(),
              t("en", "log"));
    EXPECT_EQ(window->results_table()->accessibleName(), t("en", "results"));
    EXPECT_EQ(window->findChild<QProgressBar*>()->accessibleName(), t("en", "progress"));
    const QList<StatCard*> cards = window->findChildren<StatCard*>();
    ASSERT_EQ(cards.size(), 3);
    // A card's name holds both its title and its value, so it has to be rebuilt whenever the value
    // changes, as the step from 0 to 12 checks.
    EXPECT_EQ(cards[0]->accessibleName(), t("en", "stat_total") + QStringLiteral(": 0"));
    cards[0]->set_value(12);
    EXPECT_EQ(cards[0]->accessibleName(), t("en", "stat_total") + QStringLiteral(": 12"));
}

} // namespace
