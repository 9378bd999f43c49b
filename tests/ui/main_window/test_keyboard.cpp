// The window from the keyboard alone: where the focus starts, Tab past the table, Enter on a
// button, the run's shortcuts from the box of lines, and a letter of its own for every menu.
#include "mnemonics.h"
#include "support/small_library.h"
#include "support/window_fixture.h"

#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

using namespace vellumark;

namespace {

class KeyboardTest : public test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        test::add_small_library(world);
    }
    // Focus and key presses need an active window, hence the wait. A failed ASSERT leaves only
    // this helper, not the test that called it.
    void open_active() {
        open_window();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    QTextEdit* input() const { return window->findChild<QTextEdit*>(QStringLiteral("DoiInput")); }
};

TEST_F(KeyboardTest, TheFocusStartsInTheBoxOfLines) {
    open_active();
    // No test code has set the focus by now, so this is the window's own choice.
    EXPECT_EQ(QApplication::focusWidget(), input());
}

TEST_F(KeyboardTest, TabLeavesTheTableAndTheArrowsMoveInsideIt) {
    open_active();
    ResultsTable* table = window->results_table();
    // Two rows, so that Down has somewhere to go from row 0.
    for (const char* doi : {"10.1/a", "10.1/b"})
        table->append_pending(QLatin1String(doi), QStringLiteral("Pending"));
    table->setFocus();
    table->setCurrentCell(0, 0);
    QTest::keyClick(table, Qt::Key_Down);
    EXPECT_EQ(table->currentRow(), 1);
    // By default a Qt table uses Tab to step from cell to cell, which would trap the keyboard
    // here; the focus has to move on instead.
    QTest::keyClick(table, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), table);
    // Tab took the focus away, so it is put back before the other direction is tried.
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_NE(QApplication::focusWidget(), table);
}

TEST_F(KeyboardTest, EnterAndSpacePressAFocusedButton) {
    open_active();
    // Return is the key of the main block, Enter that of the keypad. Qt buttons react to Space by
    // themselves, but to the other two only as a default or auto-default button.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        // Clearing an empty table asks nothing.
        QPushButton* clear_button = button("btn_clear_results");
        int pressed = 0;
        // The lambda writes to a local of this pass, so it is disconnected before the pass ends;
        // otherwise the next click would reach a variable that is gone.
        const QMetaObject::Connection counting =
            QObject::connect(clear_button, &QPushButton::clicked, [&pressed] { ++pressed; });
        clear_button->setFocus();
        QTest::keyClick(clear_button, key);
        // Exactly one click: a key handled twice, by the button and by some other handler, would
        // give 2.
        EXPECT_EQ(pressed, 1) << QKeySequence(key).toString().toStdString();
        QObject::disconnect(counting);
        EXPECT_TRUE(prompts::take_shown().isEmpty());
    }
}

TEST_F(KeyboardTest, ControlEnterStartsARunFromTheBoxAndTheRunsShortcutsFollowIt) {
    open_active();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        input()->setPlainText(QStringLiteral("10.5555/ok1"));
        input()->setFocus();
        // Sent to the box itself, which as a text edit could take the key for a line break.
        QTest::keyClick(input(), key, Qt::ControlModifier);
        // Asked without any wait, so the run must be active by the time the key press returns.
        EXPECT_TRUE(window->run_active()) << "the run started";
        EXPECT_EQ(input()->toPlainText(), QStringLiteral("10.5555/ok1")) << "no line was added";
        EXPECT_TRUE(menu_action(t("en", "btn_stop"))->isEnabled());
        EXPECT_FALSE(menu_action(t("en", "btn_start"))->isEnabled());
        // The run has to end before the second key is tried, as Start is disabled while one is
        // active.
        ASSERT_TRUE(wait_for_run_end());
        EXPECT_FALSE(menu_action(t("en", "btn_stop"))->isEnabled());
        EXPECT_TRUE(menu_action(t("en", "btn_start"))->isEnabled());
    }
}

// In every language each menu title and each entry of a menu has a letter no other one in its
// menu has; the languages without such letters have it in brackets at the end.
TEST_F(KeyboardTest, EveryMenuTitleAndEntryHasALetterOfItsOwn) {
    // One window serves for all languages: each is switched to through its menu entry, found by
    // the language code in the action's data.
    open_window();
    for (const LanguageName& language : LANG_NAMES()) {
        for (QAction* a : window->menuBar()->findChildren<QAction*>())
            if (a->data().toString() == language.code)
                a->trigger();
        // The titles in the menu bar form a group of their own, followed by one group for each
        // menu. Letters need to differ only within a group, so a title and an entry below it may
        // share one.
        QList<QList<QAction*>> groups = {window->menuBar()->actions()};
        for (QMenu* menu : window->menuBar()->findChildren<QMenu*>())
            groups << menu->actions();
        for (const QList<QAction*>& group : groups) {
            QSet<QChar> letters;
            for (QAction* a : group) {
                if (a->isSeparator() || !a->data().toString().isEmpty())
                    continue; // the language names stand as they are
                const QString text = a->text();
                // Finds the ampersand that marks the letter: in "&Search && Replace" the match is
                // at 0 and the letter is S.
                const qsizetype at = text.indexOf(QRegularExpression(QStringLiteral("&[^&]")));
                ASSERT_GE(at, 0) << language.code.toStdString() << ": " << text.toStdString();
                // Lower case, because Alt with a letter ignores case: F and f would clash.
                const QChar letter = text[at + 1].toLower();
                EXPECT_FALSE(letters.contains(letter))
                    << language.code.toStdString() << ": " << text.toStdString();
                letters.insert(letter);
            }
        }
    }
}

// The first list holds the shown texts, the second their English forms. "Find" gets "F&ind"
// because "File" has already taken F.
TEST(Mnemonics, MarkTheFirstFreeLetterOrAddTheEnglishOne) {
    EXPECT_EQ(with_mnemonics({"File", "Edit", "Find"}, {"File", "Edit", "Find"}),
              (QStringList{"&File", "&Edit", "F&ind"}));
    // The letter comes from the shown text where it has a usable one: "Ansicht" gets A, not the V
    // of "View".
    EXPECT_EQ(with_mnemonics({"Datei", "Ansicht"}, {"File", "View"}),
              (QStringList{"&Datei", "&Ansicht"}));
    // These texts have no Latin letter, so the first letter of the English form is added in
    // brackets.
    EXPECT_EQ(with_mnemonics({"ファイル", "編集"}, {"File", "Edit"}),
              (QStringList{"ファイル(&F)", "編集(&E)"}));
    // An ampersand belonging to the text is doubled, or Qt would take it for a mark.
    EXPECT_EQ(with_mnemonics({"Search & Replace"}, {"Search & Replace"}),
              (QStringList{"&Search && Replace"}));
    // The way back removes an added bracket whole, but from a marked word only the ampersand, and
    // makes a doubled one single again.
    EXPECT_EQ(without_mnemonic(QStringLiteral("ファイル(&F)")), QStringLiteral("ファイル"));
    EXPECT_EQ(without_mnemonic(QStringLiteral("&Search && Replace")),
              QStringLiteral("Search & Replace"));
}

} // namespace
