/*
 * Opens a real main window over a settings file in the test's workspace and checks what it makes
 * of its sizes, splitters and table columns, and what it writes back. A test usually writes
 * settings, opens the window, measures it and then closes or drops it, so a second window shows
 * what survived in the file. The order counts: sizes are mostly read after show(), when the
 * layouts have run, and a saved layout is read only after close().
 */
#include "literature_detail_panel.h"
#include "results_table.h"
#include "support/files.h"
#include "support/test_utils.h"
#include "support/window_fixture.h"

#include <QFile>
#include <QHeaderView>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>

#include <sys/stat.h>

using namespace vellumark;

namespace {

class LayoutTest : public test::WindowTest {
protected:
    QList<QSplitter*> splitters() const { return window->findChildren<QSplitter*>(); }
    // Gives the first splitter of that orientation. The tests use the result without checking it,
    // so the window must hold one of each orientation.
    QSplitter* splitter(Qt::Orientation o) const {
        for (QSplitter* s : splitters())
            if (s->orientation() == o)
                return s;
        return nullptr;
    }
    // Sections are addressed by logical index, which stays with a column when it is moved;
    // visualIndex() tells where it stands on screen.
    QHeaderView* header() const { return window->results_table()->horizontalHeader(); }
    // Closing comes first because the close handling needs a living window; the reset then
    // destroys it, so the next open_window() builds a new one.
    void close_window() {
        window->close();
        window.reset();
    }
};

TEST_F(LayoutTest, FirstStartWithoutAFileHasTheDefaultsAndWritesEveryDefaultKeyPlusTheTheme) {
    QFile::remove(ws.config());
    open_window();
    // A splitter hands out its real sizes only once it is laid out, so the window is shown before
    // they are read.
    window->show();
    EXPECT_EQ(window->size(), QSize(1280, 820));
    EXPECT_EQ(window->minimumSize(), QSize(900, 600));
    // The handles' 8 pixels come out of the stretching main pane; the log keeps its proportion.
    EXPECT_EQ(splitter(Qt::Horizontal)->sizes(), (QList<int>{340, 612, 320}));
    // The heights left for the two panes depend on the bars around them and so on the font. Only
    // the ratio is compared: 480 / 180 is about 2.667, and 0.02 either way absorbs rounding to
    // whole pixels.
    const QList<int> v = splitter(Qt::Vertical)->sizes();
    EXPECT_NEAR(double(v[0]) / v[1], 480.0 / 180.0, 0.02);
    EXPECT_FALSE(window->findChild<LiteratureDetailPanel*>()->isHidden());
    EXPECT_EQ(header()->sectionSize(5), 36);
    // Cells are not wrapped, so a long DOI is cut at its column's edge, not at its first slash.
    EXPECT_FALSE(window->results_table()->wordWrap());

    QStringList keys;
    // Held in a named variable because items() only refers to the object; a temporary would be
    // gone before the loop body ran.
    const Json saved = saved_settings();
    for (const auto& [key, value] : saved.items())
        keys << QString::fromStdString(key);
    QStringList expected;
    for (const auto& [key, value] : config::DEFAULTS().items())
        expected << QString::fromStdString(key);
    // Lists compare in order, so the theme must also come after every default key.
    expected << QStringLiteral("theme");
    EXPECT_EQ(keys, expected);
}

// A start that changes nothing in the settings file leaves it alone: same file, same time.
TEST_F(LayoutTest, AStartWithNothingNewLeavesTheSettingsFileAlone) {
    open_window(); // the first start adds the defaults and the theme
    // The window is gone before the stamp is taken, so nothing it does while being destroyed can
    // count as a write of the second start.
    window.reset();
    // Identifies the file by inode and modification time. A file replaced by renaming another over
    // it gets a new inode, and one rewritten in place gets a new time. Seconds are scaled to
    // nanoseconds, so 2 s and 5 ns give 2000000005.
    const auto stamp = [this] {
        struct stat info {};
        EXPECT_EQ(::stat(QFile::encodeName(ws.config()).constData(), &info), 0);
        return std::pair(info.st_ino, info.st_mtim.tv_nsec + info.st_mtim.tv_sec * 1000000000LL);
    };
    const auto before = stamp();
    // The bytes are compared as well, since a file system with coarse time stamps could give two
    // quick writes the same time.
    const QByteArray content = test::read_all(ws.config());
    open_window();
    EXPECT_EQ(stamp(), before);
    EXPECT_EQ(test::read_all(ws.config()), content);
}

TEST_F(LayoutTest, GeometrySplittersAndColumnsComeBackAfterARestart) {
    open_window();
    window->show();
    // Differs from the default 1280 x 820 and lies above the minimum 900 x 600, so it can be kept
    // exactly and a fall back to the defaults would show.
    window->setGeometry(40, 50, 1100, 760);
    splitter(Qt::Vertical)->setSizes({300, 200});
    header()->moveSection(4, 0); // title first
    // Takes a logical index. After the move the order on screen is 4, 0, 1, 2, 3, 5 and so on, so
    // column 2 is now the fourth from the left.
    header()->resizeSection(2, 150);
    splitter(Qt::Horizontal)->setSizes({320, 500, 260});
    // A splitter fits the sizes it is given to the room it has: 320 + 500 + 260 is 1080, not the
    // width of a 1100 pixel window less its handles. What it really chose is read back and
    // compared later.
    const QList<int> h_sizes = splitter(Qt::Horizontal)->sizes();
    const QList<int> v_sizes = splitter(Qt::Vertical)->sizes();
    const QRect geometry = window->geometry();
    close_window();

    const Json saved = saved_settings();
    EXPECT_EQ(saved["window_geometry"],
              Json::array({geometry.x(), geometry.y(), geometry.width(), geometry.height()}));
    // The header's state is an opaque value, so only its type is checked here; the order and width
    // after the restart show whether it works.
    EXPECT_TRUE(saved["table_col_state"].is_string());

    open_window();
    window->show();
    EXPECT_EQ(window->geometry(), geometry);
    EXPECT_EQ(splitter(Qt::Horizontal)->sizes(), h_sizes);
    EXPECT_EQ(splitter(Qt::Vertical)->sizes(), v_sizes);
    EXPECT_EQ(header()->visualIndex(4), 0);
    EXPECT_EQ(header()->sectionSize(2), 150);
}

TEST_F(LayoutTest, SavedSplitterSizesAreRepairedForTheDetailPane) {
    struct Case {
        // Kept as Json rather than a list of numbers, so that a case can hold an entry of the
        // wrong type.
        Json sizes;
        bool panel_visible;
        QList<int> expected;
    };
    const Case cases[] = {
        {Json::array({330, 700}), true, {330, 700, 320}},         // two entries: 320 appended
        {Json::array({330, 700, 0}), true, {330, 700, 320}},      // shown panel never gets 0
        {Json::array({330, 700, 0}), false, {330, 700, 0}},       // hidden panel: applied as it is
        {Json::array({300, "wide", 320}), true, {340, 620, 320}}, // not whole numbers: ignored
    };
    for (const Case& c : cases) {
        write_settings({{"splitter_h_sizes", c.sizes}, {"detail_panel_visible", c.panel_visible}});
        open_window();
        window->show();
        // Only the outer panes are compared, because the main pane stretches over the rest. At
        // 1280 pixels the first case leaves it 1280 - 8 - 330 - 320 = 622, not the 700 that was
        // saved.
        const QList<int> sizes = splitter(Qt::Horizontal)->sizes();
        EXPECT_EQ(sizes[0], c.expected[0]) << c.sizes.dump();
        EXPECT_EQ(sizes[2], c.expected[2]) << c.sizes.dump();
        EXPECT_EQ(window->findChild<LiteratureDetailPanel*>()->isHidden(), !c.panel_visible);
        window.reset();
    }
}

TEST_F(LayoutTest, ClosingWithTheDetailPanelHiddenStores320ForIt) {
    write_settings({{"detail_panel_visible", false}});
    open_window();
    window->show();
    close_window();
    const Json sizes = saved_settings()["splitter_h_sizes"];
    // Indexing a const array does not check the range, so a short array has to end the test here.
    ASSERT_EQ(sizes.size(), 3u);
    // A hidden pane takes no room on screen, yet its stored width must not be 0, or the next start
    // that shows the panel would have to repair it.
    EXPECT_EQ(sizes[2], 320);
}

// The columns share the table's width: every one keeps a part in view, Title gets what the others
// leave, and with the detail panel closed at the default size they have their starting widths.
TEST_F(LayoutTest, TheColumnsShareTheTablesWidth) {
    const struct {
        const char* name;
        QSize size;
        bool panel;
        int least_title;
    } cases[] = {
        {"default size, panel closed", {1280, 820}, false, 250},
        {"default size, panel open", {1280, 820}, true, 100},
        {"small window, panel open", {1024, 700}, true, 20},
        {"wide window, panel open", {2400, 820}, true, 600},
    };
    for (const auto& c : cases) {
        write_settings({{"detail_panel_visible", c.panel}});
        open_window();
        window->resize(c.size);
        window->show();
        // Delivers the pending resize and layout events; without it the header could still have
        // the widths of an earlier size.
        QCoreApplication::processEvents();
        const QTableWidget* table = window->results_table();
        int sum = 0;
        for (int column = 0; column < ResultsTable::COLUMN_COUNT; ++column) {
            EXPECT_GE(header()->sectionSize(column), 20) << c.name << " column " << column;
            sum += header()->sectionSize(column);
        }
        EXPECT_LE(sum, table->viewport()->width() + 1) << c.name << ": no sideways scrolling";
        EXPECT_GE(header()->sectionSize(ResultsTable::COL_TITLE), c.least_title) << c.name;
        EXPECT_GE(header()->sectionSize(ResultsTable::COL_FILE), 20) << c.name;
        // Exact widths are expected only here, where the table has room for them. In the other
        // cases the columns may have been squeezed or stretched, so lower bounds have to do.
        if (!c.panel && c.size == QSize(1280, 820)) {
            EXPECT_EQ(header()->sectionSize(ResultsTable::COL_DOI), 200);
            EXPECT_EQ(header()->sectionSize(ResultsTable::COL_SOURCE), 110);
            EXPECT_NEAR(header()->sectionSize(ResultsTable::COL_FILE), 160, 20);
        }
        window.reset();
    }
}

// Filled, DOI and Source are as wide as their contents; a column the user sized keeps its width
// when the window changes, also after a restart.
TEST_F(LayoutTest, ColumnsFollowTheirContentsUntilTheUserSizesThem) {
    open_window();
    window->show();
    ResultsTable* table = window->results_table();
    DownloadResult r;
    r.doi = QStringLiteral("10.1/a");
    r.success = true;
    r.source = QStringLiteral("arXiv");
    r.path = ws.path(QStringLiteral("a.pdf"));
    // The value append_pending() returns tells show_result() which row to fill.
    table->show_result(table->append_pending(r.doi, QStringLiteral("Pending")), r,
                       QStringLiteral("Success"));
    QCoreApplication::processEvents();
    EXPECT_LT(header()->sectionSize(ResultsTable::COL_DOI), 200) << "a short DOI, a narrow column";
    // Resizing from code emits the same sectionResized signal as dragging the edge, so it stands
    // in for the user.
    header()->resizeSection(ResultsTable::COL_DOI, 170);
    window->resize(1500, 820);
    QCoreApplication::processEvents();
    EXPECT_EQ(header()->sectionSize(ResultsTable::COL_DOI), 170);
    close_window();
    open_window();
    window->show();
    // The first window grew to 1500 and this one shrinks to 1100, so the chosen 170 has to hold in
    // both directions and across the restart.
    window->resize(1100, 820);
    QCoreApplication::processEvents();
    EXPECT_EQ(header()->sectionSize(ResultsTable::COL_DOI), 170);
}

TEST_F(LayoutTest, AnUnreadableColumnStateLeavesTheDefaultColumns) {
    // The value has the right type but unusable content, so the failure comes in decoding or
    // restoring it and must change neither width nor order.
    write_settings({{"table_col_state", "not base64 of a header state"}});
    open_window();
    EXPECT_EQ(header()->sectionSize(0), 200);
    EXPECT_EQ(header()->visualIndex(4), 4);
}

} // namespace

// At the default size the side panel never scrolls sideways: it is as wide as its buttons need in
// the language and the theme, also after switching either.
TEST_F(LayoutTest, TheSidePanelHoldsItsButtonsInEveryLanguageAndTheme) {
    // A scroll area's horizontal range is the content's width less the viewport's, and never below
    // 0. Content of 345 pixels in a view of 340 would give 5, so 0 means that everything fits.
    const auto fits = [this] {
        QCoreApplication::processEvents();
        return window->findChild<QScrollArea*>(QStringLiteral("SideScroll"))
                   ->horizontalScrollBar()
                   ->maximum() == 0;
    };
    for (const char* theme : {"dark", "light"}) {
        for (const LanguageName& language : LANG_NAMES()) {
            write_settings({{"theme", theme}, {"lang", language.code.toStdString()}});
            open_window();
            window->show();
            EXPECT_TRUE(fits()) << theme << " " << language.code.toStdString();
            window.reset();
        }
    }
    // Starts from the settings the last round of the loop wrote, then switches within this one
    // window, where a width left over from the previous language or theme would show.
    open_window();
    window->show();
    for (const char* lang : {"ja", "ru", "zh", "de"}) {
        for (QAction* a : window->menuBar()->findChildren<QAction*>())
            if (a->data().toString() == QLatin1String(lang))
                a->trigger();
        for (const char* theme : {"theme_light", "theme_dark"}) {
            // The entry is looked up by its visible text, so the text must be in the language just
            // switched to.
            menu_action(t(QLatin1String(lang), QLatin1String(theme)))->trigger();
            EXPECT_TRUE(fits()) << lang << " after switching to " << theme;
        }
    }
}
