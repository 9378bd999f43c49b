// The window in every language at its default size: Arabic mirrors the layout, and no header of
// the results table is cut.
#include "i18n.h"
#include "results_table.h"
#include "support/window_fixture.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>

using namespace vellumark;
using namespace vellumark::test;

namespace {

TEST_F(WindowTest, ArabicMirrorsTheWindowAndEveryOtherLanguageReadsFromTheLeft) {
    for (const LanguageName& language : LANG_NAMES()) {
        write_settings({{"lang", language.code.toStdString()}});
        open_window();
        window->show();
        const bool arabic = language.code == QLatin1String("ar");
        const Qt::LayoutDirection expected = arabic ? Qt::RightToLeft : Qt::LeftToRight;
        EXPECT_EQ(QGuiApplication::layoutDirection(), expected) << language.code.toStdString();
        EXPECT_EQ(window->layoutDirection(), expected) << language.code.toStdString();
        for (QMenu* menu : window->menuBar()->findChildren<QMenu*>())
            EXPECT_EQ(menu->layoutDirection(), expected) << language.code.toStdString();
        window.reset();
    }
    // A switch from the menu mirrors the open window, and a switch back undoes it.
    write_settings({{"lang", "en"}});
    open_window();
    menu_action(QStringLiteral("العربية"))->trigger();
    EXPECT_EQ(window->layoutDirection(), Qt::RightToLeft);
    menu_action(QStringLiteral("English"))->trigger();
    EXPECT_EQ(window->layoutDirection(), Qt::LeftToRight);
}

// The detail panel is closed: the title column has what the others leave, and the widths
// start from those of the window's default size without the panel.
TEST_F(WindowTest, NoHeaderOfTheResultsTableIsCutAtTheDefaultSizeInAnyLanguage) {
    for (const LanguageName& language : LANG_NAMES()) {
        write_settings({{"lang", language.code.toStdString()}, {"detail_panel_visible", false}});
        open_window();
        window->show();
        QCoreApplication::processEvents();
        QHeaderView* header = window->results_table()->horizontalHeader();
        const QFontMetrics metrics = header->fontMetrics();
        for (int column = 0; column < header->count(); ++column) {
            const QString text = window->results_table()->horizontalHeaderItem(column)->text();
            // The text and the sheet's padding of 10 pixels on either side.
            EXPECT_LE(metrics.horizontalAdvance(text) + 20, header->sectionSize(column))
                << language.code.toStdString() << " column " << column << " \""
                << text.toStdString() << "\" in " << header->sectionSize(column);
        }
        window.reset();
    }
}

} // namespace
