/*
 * Drives the main window's commands for translating and restoring titles against a fake Google
 * translator, and checks the cells, tooltips, stored results, status bar and log. A test first
 * calls open_in(), which builds the window and sets the language the other helpers look texts up
 * in, then fills rows with add_titled(), triggers a command with choose() and waits for the run to
 * end. To change the table in the middle of a run, a test clears released before the command,
 * waits until held is 1, makes its change and sets released again.
 */
#include "log_view.h"
#include "support/held_replies.h"
#include "support/test_utils.h"
#include "support/window_fixture.h"
#include "theme_colours.h"

#include <QHeaderView>
#include <QStatusBar>
#include <QTextDocument>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

using namespace vellumark;
using test::RecordedRequest;
using test::Reply;

namespace {

// Google echoes every title with its target language; titles starting with "Held" wait for the
// test to release them.
class WindowTranslateTest : public test::WindowTest {
protected:
    // The base class prepares the world first; the translator is then added to it and works on
    // these two atomics themselves, since atomics cannot be copied.
    void SetUp() override {
        WindowTest::SetUp();
        test::add_echo_translator(world, held, released);
    }
    // A failed ASSERT leaves its test at once, perhaps with a reply still held; this lets the
    // reply go before the fixture's members are destroyed.
    void TearDown() override { released = true; }

    // Writes the language before the window is built and gives it an empty pause function, so that
    // the pause costs the tests no time. A second call replaces the window and with it the rows.
    MainWindow& open_in(const char* lang) {
        write_settings({{"lang", lang}});
        MainWindowOptions o = options();
        o.translate_pause = [] {
        };
        window = std::make_unique<MainWindow>(o);
        lang_ = QLatin1String(lang);
        return *window;
    }

    // Takes a row the way a download does, from pending to a successful result. An empty title
    // gives a finished row with nothing to translate. The returned number holds only until rows
    // are removed.
    int add_titled(const QString& doi, const QString& title) {
        ResultsTable* table = window->results_table();
        const int row = table->append_pending(doi, QStringLiteral("Pending"));
        DownloadResult r;
        r.doi = doi;
        r.title = title;
        r.success = true;
        table->show_result(row, r, QStringLiteral("Success"));
        return row;
    }

    // Finds the action by its text in the language of open_in(), which must have run before. The
    // action's directly connected slots have run when trigger() returns.
    void choose(const char* key) { menu_action(t(lang_, QLatin1String(key)))->trigger(); }
    bool wait_for_translation() {
        return wait_until([this] { return !window->translation_active(); });
    }
    // The text the title's tooltip shows: a tooltip that looks like markup is rendered as such.
    QString tooltip(int row) const {
        const QString tip = window->results_table()->item(row, ResultsTable::COL_TITLE)->toolTip();
        // A plain tooltip is returned as it is, since reading it as HTML would swallow its line
        // breaks.
        if (!Qt::mightBeRichText(tip))
            return tip;
        QTextDocument shown;
        shown.setHtml(tip);
        return shown.toPlainText();
    }
    // The titles Google was asked for, in alphabetical order.
    std::vector<std::string> asked_titles() const {
        std::vector<std::string> titles;
        for (const RecordedRequest& r : world.requests("google_translate"))
            titles.push_back(r.param("q"));
        // Two runs can overlap, so the comparison must not depend on which request came first.
        std::sort(titles.begin(), titles.end());
        return titles;
    }

    QString lang_;
    // True from the start, so only a test that clears it holds replies back. Both flags are atomic
    // because a held reply has to wait outside the test's own thread, which keeps handling events.
    std::atomic_bool released{true};
    std::atomic_int held{0};
};

TEST_F(WindowTranslateTest, TitlesAreTranslatedIntoTheInterfaceLanguageAndRestored) {
    struct Case {
        const char* lang;
        const char* target;
    };
    // The English interface asks for Chinese, the Japanese one for its own language, so a target
    // that differs from the interface language and one that equals it are both covered.
    for (const Case c : {Case{"en", "zh-CN"}, Case{"ja", "ja"}}) {
        open_in(c.lang);
        const QString to = QLatin1String(c.target) + QLatin1Char(':');
        add_titled(QStringLiteral("10.1/a"), QStringLiteral("Deep learning"));
        // An untitled row between the two titled ones: the translations have to land in rows 0 and
        // 2, and the message has to count 2 titles, not 3 rows.
        window->results_table()->append_pending(QStringLiteral("10.1/pending"), QString());
        add_titled(QStringLiteral("10.1/b"), QStringLiteral("Cell biology"));
        choose("ctx_translate_title"); // nothing selected: every row
        const QString lang = QLatin1String(c.lang);
        const auto said = [&lang](const char* key, int n) {
            return t(lang, QLatin1String(key), {{QStringLiteral("n"), QString::number(n)}});
        };
        // Read straight after the command, before any waiting lets the run go on and change the
        // message.
        EXPECT_EQ(window->statusBar()->currentMessage(), said("status_translating", 2));
        if (lang == QLatin1String("en")) { // the English text as it was before the tables
            EXPECT_EQ(said("status_translating", 2), QStringLiteral("Translating 2 titles..."));
        }
        ASSERT_TRUE(wait_for_translation()) << c.lang;

        EXPECT_EQ(cell(0, ResultsTable::COL_TITLE), to + "Deep learning\n[Deep learning]");
        // The height of a row with a single line; restoring the title has to bring the row back to
        // it.
        const int one_line = window->results_table()->verticalHeader()->defaultSectionSize();
        EXPECT_GT(window->results_table()->rowHeight(0), one_line); // both lines in view
        EXPECT_EQ(tooltip(0), t(lang, QStringLiteral("tip_title_translation"),
                                {{QStringLiteral("original"), QStringLiteral("Deep learning")},
                                 {QStringLiteral("translated"), to + "Deep learning"}}));
        // Two truth values that must differ: the English tooltip starts with "Original: ", the
        // Japanese one must not.
        EXPECT_NE(tooltip(0).startsWith(QStringLiteral("Original: ")), lang == QLatin1String("ja"));
        EXPECT_EQ(cell(1, ResultsTable::COL_TITLE), QString());
        EXPECT_EQ(cell(2, ResultsTable::COL_TITLE), to + "Cell biology\n[Cell biology]");
        // The translation is stored beside the title, not over it, which is what makes restoring
        // possible.
        EXPECT_EQ(window->results_table()->result(2)->title_translated, to + "Cell biology");
        EXPECT_EQ(window->results_table()->result(2)->title, QStringLiteral("Cell biology"));
        EXPECT_TRUE(window->log_view()->toPlainText().contains(
            QStringLiteral("✓ Translated: Deep learning → ") + to + "Deep learning"));
        EXPECT_TRUE(window->log_view()->toHtml().contains(
            QStringLiteral("color:%1;").arg(ink(Ink::LogDim).name())));

        // Unlike the command for all titles further down, this one counts the untitled row as
        // well, hence 3.
        choose("ctx_restore_title"); // nothing selected: every row, counted translated or not
        EXPECT_EQ(window->statusBar()->currentMessage(), said("status_restored_titles", 3));
        EXPECT_EQ(cell(0, ResultsTable::COL_TITLE), QStringLiteral("Deep learning"));
        EXPECT_EQ(tooltip(0), QStringLiteral("Deep learning")) << "the title alone again";
        EXPECT_FALSE(window->results_table()->result(0)->title_translated.has_value());
        EXPECT_EQ(window->results_table()->rowHeight(0), one_line);

        choose("ctx_translate_all");
        ASSERT_TRUE(wait_for_translation());
        // Takes the translation from row 0 by hand, so that only row 2 still has one and the
        // expected count is 1.
        window->results_table()->set_translation(0, std::nullopt);
        choose("ctx_restore_all_titles"); // only the rows that had a translation count
        EXPECT_EQ(window->statusBar()->currentMessage(), said("status_restored_all_titles", 1));
        EXPECT_EQ(cell(2, ResultsTable::COL_TITLE), QStringLiteral("Cell biology"));
    }
    // The world outlives both windows, so this goes over the requests of both languages.
    for (const RecordedRequest& r : world.requests("google_translate"))
        EXPECT_TRUE(r.param("tl") == "zh-CN" || r.param("tl") == "ja");
}

// Covers both ways to have no title: a row still pending and a finished download whose title is
// empty.
TEST_F(WindowTranslateTest, NoTitleToTranslateShowsTheMessageAndStartsNothing) {
    open_in("en");
    window->results_table()->append_pending(QStringLiteral("10.1/pending"), QString());
    add_titled(QStringLiteral("10.1/untitled"), QString());
    choose("ctx_translate_all");
    // The message is recorded rather than waited on, so the test can read its kind, title and text
    // afterwards.
    const QList<prompts::Shown> shown = prompts::take_shown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].kind, prompts::Kind::Information);
    EXPECT_EQ(shown[0].title, t("en", "menu_translate_titles"));
    EXPECT_EQ(shown[0].text, QStringLiteral("No titles to translate."));
    EXPECT_FALSE(window->translation_active());
    EXPECT_TRUE(world.requests("google_translate").empty());
}

// The translation of the first title arrives after its row was removed; with the rows keyed by
// their number it would land on the second paper, which moved into the removed row's place.
TEST_F(WindowTranslateTest, ATranslationArrivingAfterItsRowWasRemovedChangesNoOtherRow) {
    open_in("de");
    // Has to be cleared before the command, or the first reply could arrive while its row is still
    // there.
    released = false;
    add_titled(QStringLiteral("10.1/a"), QStringLiteral("Held title"));
    add_titled(QStringLiteral("10.1/b"), QStringLiteral("Other title"));
    choose("ctx_translate_all");
    ASSERT_TRUE(wait_until([this] { return held == 1; }));
    // The second paper moves from row 1 to row 0. Its own translation is still to come and has to
    // follow it there, although row 1 no longer exists.
    window->results_table()->remove_rows({0});
    released = true;
    ASSERT_TRUE(wait_for_translation());

    ASSERT_EQ(window->results_table()->rowCount(), 1);
    EXPECT_EQ(window->results_table()->result(0)->doi, QStringLiteral("10.1/b"));
    EXPECT_EQ(window->results_table()->result(0)->title_translated,
              QStringLiteral("de:Other title"));
    EXPECT_EQ(cell(0, ResultsTable::COL_TITLE), QStringLiteral("de:Other title\n[Other title]"));
}

TEST_F(WindowTranslateTest, ResultsForAClearedTableAreDropped) {
    open_in("de");
    released = false;
    add_titled(QStringLiteral("10.1/a"), QStringLiteral("Held title"));
    choose("ctx_translate_all");
    ASSERT_TRUE(wait_until([this] { return held == 1; }));
    // The new paper takes row 0, the number the held title had, and must stay untranslated when
    // the late reply comes in.
    window->results_table()->clear_rows();
    add_titled(QStringLiteral("10.1/new"), QStringLiteral("A new run's paper"));
    released = true;
    ASSERT_TRUE(wait_for_translation());
    EXPECT_FALSE(window->results_table()->result(0)->title_translated.has_value());
    EXPECT_EQ(cell(0, ResultsTable::COL_TITLE), QStringLiteral("A new run's paper"));
}

// The second start stops the first run before its next title and drops what it still reports;
// the first run's thread ends on its own.
TEST_F(WindowTranslateTest, ANewTranslationWhileOneWorksReplacesIt) {
    open_in("de");
    released = false;
    add_titled(QStringLiteral("10.1/a"), QStringLiteral("Held title"));
    add_titled(QStringLiteral("10.1/b"), QStringLiteral("Second title"));
    add_titled(QStringLiteral("10.1/c"), QStringLiteral("Third title"));
    choose("ctx_translate_all");
    ASSERT_TRUE(wait_until([this] { return held == 1; }));
    window->results_table()->selectRow(2);
    choose("ctx_translate_title");
    // Waits while the first title is still held, which shows that the second run does not have to
    // wait for the first one to end.
    ASSERT_TRUE(
        wait_until([this] { return !cell(2, ResultsTable::COL_TITLE).startsWith("Third"); }));
    released = true;
    ASSERT_TRUE(wait_for_translation());

    // "Second title" is missing: the replaced run had it next in line but did not ask for it once
    // its held reply was let go.
    EXPECT_EQ(asked_titles(), (std::vector<std::string>{"Held title", "Third title"}));
    EXPECT_FALSE(window->results_table()->result(0)->title_translated.has_value());
    EXPECT_FALSE(window->results_table()->result(1)->title_translated.has_value());
    EXPECT_EQ(window->results_table()->result(2)->title_translated,
              QStringLiteral("de:Third title"));
    // The dropped translation leaves no trace in the log either.
    EXPECT_FALSE(window->log_view()->toPlainText().contains(QStringLiteral("Held title")));
}

TEST_F(WindowTranslateTest, TheRowMenuTranslatesAndRestoresItsOwnRow) {
    open_in("en");
    // Shown so that the table is laid out and the row's rectangle gives a usable position for the
    // menu.
    window->show();
    add_titled(QStringLiteral("10.1/a"), QStringLiteral("First"));
    add_titled(QStringLiteral("10.1/b"), QStringLiteral("Second"));
    ResultsTable* table = window->results_table();
    // Stays valid for the second menu too: row 0 keeps its height, and row 1 only grows downwards
    // when its translation adds a line.
    const QPoint second = table->visualItemRect(table->item(1, 0)).center();
    // The choice is queued before the signal, because the menu opens and needs its answer while
    // the signal is being handled. It has to equal the whole entry, symbol and blanks included.
    prompts::queue_menu_choice(QStringLiteral("🌐  ") + t("en", "ctx_translate_title"));
    emit table->customContextMenuRequested(second);
    ASSERT_TRUE(wait_for_translation());
    EXPECT_EQ(cell(0, ResultsTable::COL_TITLE), QStringLiteral("First"));
    EXPECT_EQ(cell(1, ResultsTable::COL_TITLE), QStringLiteral("zh-CN:Second\n[Second]"));

    prompts::queue_menu_choice(QStringLiteral("↩  ") + t("en", "ctx_restore_title"));
    // No waiting here: restoring asks the translator for nothing and is done when the signal
    // returns.
    emit table->customContextMenuRequested(second);
    EXPECT_EQ(cell(1, ResultsTable::COL_TITLE), QStringLiteral("Second"));
    EXPECT_EQ(tooltip(1), QStringLiteral("Second"));
}

} // namespace

// Sets the translation directly, without the translator. The tooltip has to escape both texts:
// tags left as markup would vanish when tooltip() turns it into plain text, and the comparison
// would fail. The "&" checks that a lone special character comes through unchanged as well.
TEST_F(WindowTranslateTest, MarkupInTitlesIsShownAsTextInTheTooltip) {
    open_in("en");
    const QString title = QStringLiteral("<img src=\"file:///etc/passwd\">Deep <b>learning</b>");
    const QString translated = QStringLiteral("<a href=\"javascript:alert(1)\">Tief</a> & mehr");
    const int row = add_titled(QStringLiteral("10.1/a"), title);
    window->results_table()->set_translation(row, translated);
    EXPECT_EQ(tooltip(row), "Original: " + title + "\nTranslated: " + translated);
}
