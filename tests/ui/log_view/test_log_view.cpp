// The log view on its own: its lines, and its context menu (copy, copy all, select all, save,
// clear).
#include "i18n.h"
#include "log_view.h"
#include "prompts.h"
#include "support/files.h"
#include "support/menu_shape.h"
#include "support/temp_settings.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTextBlock>

using namespace vellumark;

namespace {

class LogViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // From here on menus and file choosers are recorded and answered from queues, so this
        // comes before any test opens one; otherwise they would wait for a user.
        prompts::begin_test_mode();
        log.resize(400, 200);
        log.show();
    }

    // A context-menu entry's text: its symbol prefix and the English text of its key.
    static QString entry(const char* prefix, const char* key) {
        // The prefixes hold symbols outside Latin-1, so they are decoded as UTF-8; the keys are
        // plain ASCII.
        return QString::fromUtf8(prefix) + t(QStringLiteral("en"), QLatin1String(key));
    }

    // Right-clicks the log, choosing the entry `choice` (or nothing); returns the entries the
    // menu offered.
    QList<prompts::MenuEntry> log_menu(const QString& choice = {}) {
        // Queued first, because the menu opens and takes its answer within the emit below.
        if (!choice.isEmpty())
            prompts::queue_menu_choice(choice);
        emit log.customContextMenuRequested(QPoint(5, 5));
        // Taking the menus also empties the record, so first() is the menu of this request and not
        // of an earlier one.
        const QList<QList<prompts::MenuEntry>> menus = prompts::take_menus();
        return menus.isEmpty() ? QList<prompts::MenuEntry>() : menus.first();
    }

    // The last report for the status bar.
    QString status() const {
        return statuses.isEmpty() ? QString() : statuses.last().at(0).toString();
    }

    test::TempWorkspace ws;
    LogView log;
    // Declared after `log`, since members are initialised in order and the spy connects to it.
    QSignalSpy statuses{&log, &LogView::status_message};
};

TEST_F(LogViewTest, LogLinesAreTextInTheColourOfTheirLevel) {
    // An unknown level is accepted and gets the info colour, and the tags stay visible as text.
    log.append_line(QStringLiteral("<b>bold?</b>"), QStringLiteral("nonsense"));
    EXPECT_EQ(log.document()->lastBlock().text(), QStringLiteral("<b>bold?</b>"));
    // The leading and double spaces must survive; read as HTML they would collapse.
    log.append_line(QStringLiteral("   ✓ a  b.pdf"), QStringLiteral("success"));
    EXPECT_EQ(log.document()->lastBlock().text(), QStringLiteral("   ✓ a  b.pdf"));
    EXPECT_EQ(LogView::level_ink(QStringLiteral("nonsense")), Ink::LogInfo);
    EXPECT_EQ(LogView::level_ink(QStringLiteral("warn")), Ink::LogWarn);
    // A message of several lines keeps them, each in its level's colour.
    log.append_line(QStringLiteral("first\nsecond"), QStringLiteral("error"));
    // Each line of a message becomes a block of its own, so "second" is the last block and "first"
    // the one before it.
    const QTextBlock last = log.document()->lastBlock();
    EXPECT_EQ(last.text(), QStringLiteral("second"));
    EXPECT_EQ(last.previous().text(), QStringLiteral("first"));
    EXPECT_EQ(last.begin().fragment().charFormat().foreground().color(), ink(Ink::LogError));
}

TEST_F(LogViewTest, AnEmptyLogOffersNothingButItsEntries) {
    // In the shape, "|off" marks a disabled entry and "-" a separator: with no lines, all five
    // entries are there but disabled.
    EXPECT_EQ(test::menu_shape(log_menu()),
              (QStringList{entry("📋  ", "log_ctx_copy") + "|off",
                           entry("📄  ", "log_ctx_copy_all") + "|off",
                           entry("☐  ", "log_ctx_select_all") + "|off", "-",
                           entry("💾  ", "log_ctx_save") + "|off", "-",
                           entry("🧹  ", "log_ctx_clear") + "|off"}));
}

TEST_F(LogViewTest, TheLogIsCopiedSelectedSavedAndCleared) {
    log.append_line(QStringLiteral("first <line>"), QStringLiteral("info"));
    log.append_line(QStringLiteral("second line"), QStringLiteral("error"));
    // The lines are joined by a single newline with none at the end, and "<line>" is not escaped.
    // The clipboard and the saved file must both match this exactly.
    const QString plain = QStringLiteral("first <line>\nsecond line");

    log_menu(entry("📄  ", "log_ctx_copy_all"));
    EXPECT_EQ(QApplication::clipboard()->text(), plain);
    EXPECT_EQ(status(), QStringLiteral("Log copied to clipboard"));

    // Copy needs a selection, and copying the whole log leaves none behind. Select all makes one,
    // so the next menu offers Copy.
    EXPECT_FALSE(test::menu_offers(log_menu(), entry("📋  ", "log_ctx_copy")));
    log_menu(entry("☐  ", "log_ctx_select_all"));
    EXPECT_TRUE(test::menu_offers(log_menu(), entry("📋  ", "log_ctx_copy")));

    const QString path = ws.path(QStringLiteral("saved log.txt"));
    // The name has to be queued before Save is chosen, as the chooser opens while the menu's
    // choice is carried out.
    prompts::queue_file_name(path);
    log_menu(entry("💾  ", "log_ctx_save"));
    const QList<prompts::Chooser> asked = prompts::take_choosers();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].caption, QStringLiteral("Save Log"));
    EXPECT_EQ(asked[0].filter, QStringLiteral("Text files (*.txt);;All files (*)"));
    EXPECT_EQ(test::read_all(path), plain.toUtf8());
    EXPECT_EQ(status(), QStringLiteral("Log saved to ") + path);

    // Clearing comes last, since the steps above need the two lines.
    log_menu(entry("🧹  ", "log_ctx_clear"));
    EXPECT_TRUE(log.toPlainText().isEmpty());
}

} // namespace
