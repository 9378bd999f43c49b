// The window in every language: Arabic mirrors the layout, no header of the results table is cut
// at the default size, and no button of the results pane is cut in a small window.
#include "i18n.h"
#include "results_pane.h"
#include "results_table.h"
#include "support/window_fixture.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>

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
            const QString text = window->results_table()->header_text(column);
            EXPECT_EQ(window->results_table()->horizontalHeaderItem(column)->text(), text);
            // The text and the sheet's padding of 10 pixels on either side.
            EXPECT_LE(metrics.horizontalAdvance(text) + 20, header->sectionSize(column))
                << language.code.toStdString() << " column " << column << " \""
                << text.toStdString() << "\" in " << header->sectionSize(column);
        }
        window.reset();
    }
}

// 1024 × 700 with the detail panel open: every button below the table is as wide as its text
// needs and lies whole inside the pane.
TEST_F(WindowTest, NoButtonOfTheResultsPaneIsCutInASmallWindowInAnyLanguage) {
    for (const LanguageName& language : LANG_NAMES()) {
        write_settings({{"lang", language.code.toStdString()},
                        {"window_geometry", Json::array({0, 0, 1024, 700})}});
        open_window();
        window->show();
        QCoreApplication::processEvents();
        ASSERT_EQ(window->size(), QSize(1024, 700));
        const auto* pane = window->findChild<ResultsPane*>();
        const QList<QPushButton*> buttons = pane->findChildren<QPushButton*>();
        ASSERT_EQ(buttons.size(), 4);
        for (const QPushButton* b : buttons) {
            const std::string what =
                language.code.toStdString() + " \"" + b->text().toStdString() + "\"";
            EXPECT_GE(b->width(), b->sizeHint().width()) << what;
            const QRect place(b->mapTo(pane, QPoint(0, 0)), b->size());
            EXPECT_TRUE(pane->rect().contains(place)) << what;
            EXPECT_TRUE(b->visibleRegion().boundingRect() == b->rect()) << what;
        }
        window.reset();
    }
}

// With the detail panel open the table is narrow: a header its section cannot hold is cut with
// an ellipsis and fits, and keeps its whole text as its tooltip and for a screen reader.
TEST_F(WindowTest, AHeaderTooLongForItsSectionIsCutWithAnEllipsis) {
    write_settings({{"lang", "en"}, {"detail_panel_visible", true}});
    open_window();
    window->resize(1024, 700);
    window->show();
    QCoreApplication::processEvents();
    ResultsTable* table = window->results_table();
    QHeaderView* header = table->horizontalHeader();
    int cut = 0;
    for (int column = 0; column < header->count(); ++column) {
        const QTableWidgetItem* item = table->horizontalHeaderItem(column);
        EXPECT_EQ(item->toolTip(), table->header_text(column));
        EXPECT_LE(header->fontMetrics().horizontalAdvance(item->text()) + 20,
                  header->sectionSize(column))
            << column << " \"" << item->text().toStdString() << "\"";
        if (item->text() != table->header_text(column)) {
            ++cut;
            EXPECT_TRUE(item->text().endsWith(QChar(0x2026))) << item->text().toStdString();
        }
    }
    EXPECT_GT(cut, 0); // this size does cut one, or the case shows nothing
}

} // namespace

namespace {

// A cell as the table's delegate for its column paints it, or as a plain delegate does.
QImage painted_cell(QAbstractItemDelegate& delegate, QTableWidget& table, int row, int column,
                    Qt::LayoutDirection direction) {
    QStyleOptionViewItem option;
    option.initFrom(&table);
    option.direction = direction;
    option.rect = QRect(0, 0, 260, 30);
    option.font = table.font();
    option.fontMetrics = table.fontMetrics();
    QImage image(option.rect.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    delegate.paint(&painter, option, table.model()->index(row, column));
    return image;
}

} // namespace

// In a mirrored table a DOI keeps its order ("10.1038/abc", not "abc/10.1038"), set at the
// cell's right edge.
TEST_F(WindowTest, InArabicADoiReadsFromTheLeftAtTheRightOfItsCell) {
    write_settings({{"lang", "ar"}});
    open_window();
    ResultsTable& table = *window->results_table();
    const int row = table.append_pending(QStringLiteral("10.1038/abc"), QStringLiteral("..."));
    QStyledItemDelegate plain;
    const QImage mirrored = painted_cell(*table.itemDelegateForColumn(ResultsTable::COL_DOI), table,
                                         row, ResultsTable::COL_DOI, Qt::RightToLeft);
    // What a reader from the left sees, moved to the right edge.
    table.item(row, ResultsTable::COL_DOI)
        ->setTextAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
    const QImage expected = painted_cell(plain, table, row, ResultsTable::COL_DOI, Qt::LeftToRight);
    const QImage reordered =
        painted_cell(plain, table, row, ResultsTable::COL_DOI, Qt::RightToLeft);
    EXPECT_EQ(mirrored, expected);
    EXPECT_NE(reordered, expected); // a plain delegate shows the fault
}
