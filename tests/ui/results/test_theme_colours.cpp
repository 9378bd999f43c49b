// The colours the window draws its rows, log lines and statistic cards in follow the theme: at a
// switch, what is already shown takes the new theme's colours.
#include "i18n.h"
#include "log_view.h"
#include "results_fixture.h"
#include "theme_colours.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTextBlock>

using namespace vellumark;
using namespace vellumark::test;

namespace {

class ThemeColoursTest : public ResultsWindowTest {
protected:
    QColor cell_colour(int row, int column) const {
        return table()->item(row, column)->foreground().color();
    }

    // The colour of the log's last line.
    QColor last_line_colour() const {
        const QTextBlock line = window->log_view()->document()->lastBlock();
        return line.begin().fragment().charFormat().foreground().color();
    }

    QColor card_colour(int index) const {
        QLabel* number = window->findChildren<QLabel*>(QStringLiteral("StatNum"))[index];
        return number->palette().color(QPalette::WindowText);
    }
};

TEST_F(ThemeColoursTest, ShownRowsLogLinesAndCardsTakeTheNewThemesColoursAtASwitch) {
    open_shown();
    const int saved = add_row(QStringLiteral("10.1/ok"),
                              saved_result(QStringLiteral("10.1/ok"), QStringLiteral("A title"),
                                           ws.out_dir() + QStringLiteral("/a.pdf")));
    const int failed = add_row(QStringLiteral("10.1/no"), failed_result(QStringLiteral("10.1/no")));
    const int pending = add_row(QStringLiteral("10.1/later"));
    window->log_view()->append_line(QStringLiteral("   ✓ saved"), QStringLiteral("success"));

    struct Expected {
        int row;
        int column;
        Ink colour;
    };
    const Expected cells[] = {
        {saved, ResultsTable::COL_STATUS, Ink::Succeeded},
        {saved, ResultsTable::COL_SOURCE, Ink::Source},
        {saved, ResultsTable::COL_TITLE, Ink::Title},
        {failed, ResultsTable::COL_STATUS, Ink::Failed},
        {pending, ResultsTable::COL_STATUS, Ink::Pending},
    };
    const Ink cards[] = {Ink::CardTotal, Ink::CardSucceeded, Ink::CardFailed};
    for (const char* theme : {"light", "dark", "light"}) {
        menu_action(t(QStringLiteral("en"), QStringLiteral("theme_") + QLatin1String(theme)))
            ->trigger();
        const QString effective = QLatin1String(theme);
        for (const Expected& cell : cells)
            EXPECT_EQ(cell_colour(cell.row, cell.column), ink(cell.colour, effective))
                << theme << " row " << cell.row << " column " << cell.column;
        EXPECT_EQ(last_line_colour(), ink(Ink::LogSuccess, effective)) << theme;
        for (int index = 0; index < 3; ++index)
            EXPECT_EQ(card_colour(index), ink(cards[index], effective)) << theme << index;
        // The two themes' values differ, so an unchanged colour cannot pass for both.
        EXPECT_NE(ink(Ink::Succeeded, QStringLiteral("light")),
                  ink(Ink::Succeeded, QStringLiteral("dark")));
    }
    // The line keeps its text and its spaces through the switches.
    EXPECT_EQ(window->log_view()->document()->lastBlock().text(), QStringLiteral("   ✓ saved"));
}

} // namespace
