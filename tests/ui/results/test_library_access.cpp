// The user's library for a failed row: the context menu and the detail panel open its address in
// the browser, and the failed-DOI export writes the addresses beside the DOIs.
#include "engine/library_access.h"
#include "log_view.h"
#include "results_fixture.h"
#include "support/files.h"

#include <QPushButton>

using namespace vellumark;

namespace {

const char* const RESOLVER = "https://resolver.example.edu/openurl";
// Ends in "url=" because the paper's own address is appended to it directly.
const char* const PREFIX = "https://login.proxy.example.edu/login?url=";

class LibraryAccessTest : public test::ResultsWindowTest {
protected:
    // Settings are written before the window opens, so that it starts with them. Afterwards row 0
    // is the saved paper and row 1 the failed one; the tests rely on these numbers.
    void open_with(const char* resolver, const char* prefix) {
        write_settings({{"link_resolver", resolver}, {"proxy_prefix", prefix}});
        open_shown();
        add_row(QStringLiteral("10.1234/a"),
                test::saved_result(QStringLiteral("10.1234/a"), QStringLiteral("A"),
                                   ws.path(QStringLiteral("a.pdf"))));
        add_row(QStringLiteral("10.1234/b"),
                test::failed_result(QStringLiteral("10.1234/b"), QStringLiteral("Bee paper")));
    }
    // Compares the whole text, so the symbol and both spaces after it must match the menu's
    // exactly. An empty list, as when no menu opened, gives false.
    static bool offers(const QList<prompts::MenuEntry>& menu) {
        for (const prompts::MenuEntry& line : menu)
            if (line.text == entry("🏛  ", "ctx_open_library"))
                return true;
        return false;
    }
    QPushButton* panel_button() const {
        return window->findChild<QPushButton*>(QStringLiteral("DetailLibraryBtn"));
    }
    // Selects the row; whether the detail panel then offers its paper through the library.
    bool panel_offers(int row) {
        select_rows({row});
        const QPushButton* button = panel_button();
        // ASSERT_NE cannot be used in a function that returns a value, so a missing button is
        // recorded here and the null check below keeps it from being dereferenced.
        EXPECT_NE(button, nullptr);
        // isHidden() tells whether the button itself was hidden; isVisible() would also be false
        // when a parent is not on screen.
        return button && !button->isHidden();
    }
};

TEST_F(LibraryAccessTest, AFailedRowOpensItsAddressThroughTheLibraryThatIsSet) {
    struct Case {
        const char* what;
        const char* resolver;
        const char* prefix;
        QString address; // empty: not offered
    };
    // Taken from the test world, so the expected address follows whatever base the endpoints hold.
    const QString doi_resolver = world.endpoints().base(QStringLiteral("doi_resolver"));
    const Case cases[] = {
        {"neither set", "", "", {}},
        {"link resolver", RESOLVER, "",
         QStringLiteral(
             "https://resolver.example.edu/openurl?url_ver=Z39.88-2004&rft_id=info:doi/")},
        {"proxy prefix", "", PREFIX, QLatin1String(PREFIX) + doi_resolver},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open_with(c.resolver, c.prefix);
        EXPECT_FALSE(offers(right_click(0))); // a saved row never
        // The choice is queued even when neither setting is there; the empty list of opened
        // addresses then shows that nothing was launched.
        const QList<prompts::MenuEntry> menu = right_click(1, entry("🏛  ", "ctx_open_library"));
        const QList<QUrl> opened = prompts::take_opened();
        if (c.address.isEmpty()) {
            EXPECT_FALSE(offers(menu));
            EXPECT_TRUE(opened.isEmpty());
            continue;
        }
        ASSERT_TRUE(offers(menu));
        ASSERT_EQ(opened.size(), 1);
        // FullyEncoded keeps percent escapes in the text, so the DOI's slash may show as %2F or as
        // itself; both forms are accepted below.
        const QString address = opened[0].toString(QUrl::FullyEncoded);
        EXPECT_TRUE(address.startsWith(c.address)) << address.toStdString();
        EXPECT_TRUE(address.contains(QStringLiteral("10.1234%2Fb")) ||
                    address.contains(QStringLiteral("10.1234/b")))
            << address.toStdString();
    }
}

// The panel and the context menu hand the desktop the same address, and only that.
TEST_F(LibraryAccessTest, TheDetailPanelOpensAFailedRowsPaperAtTheContextMenusAddress) {
    struct Case {
        const char* what;
        const char* resolver;
        const char* prefix;
    };
    for (const Case& c : {Case{"neither set", "", ""}, Case{"link resolver", RESOLVER, ""},
                          Case{"proxy prefix", "", PREFIX}, Case{"both", RESOLVER, PREFIX}}) {
        SCOPED_TRACE(c.what);
        open_with(c.resolver, c.prefix);
        // Reads the first character of each string: "" starts with the terminator and counts as
        // unset. A null pointer must not be passed.
        const bool set = *c.resolver || *c.prefix;
        EXPECT_FALSE(panel_offers(0)); // a saved row never
        // Stops the test on a mismatch, before a button that is not on offer gets clicked.
        ASSERT_EQ(panel_offers(1), set);
        if (!set)
            continue;
        panel_button()->click();
        // Taken before the menu is used, so that each list holds the addresses of one route only.
        const QList<QUrl> from_panel = prompts::take_opened();
        right_click(1, entry("🏛  ", "ctx_open_library"));
        const QList<QUrl> from_menu = prompts::take_opened();
        ASSERT_EQ(from_panel.size(), 1);
        EXPECT_EQ(from_panel, from_menu);
        // Computing the expected address from the window's own settings also covers the case with
        // both set, without spelling out here how the two combine.
        EXPECT_EQ(from_panel[0].toString(QUrl::FullyEncoded),
                  QUrl(library_address(LibraryAccess::from_settings(window->settings()),
                                       QStringLiteral("10.1234/b"), QStringLiteral("Bee paper")))
                      .toString(QUrl::FullyEncoded));
        EXPECT_FALSE(window->run_active());
        EXPECT_FALSE(panel_offers(0)); // the saved row again
    }
}

TEST_F(LibraryAccessTest, AnAddressTheDesktopRefusesIsSaidInTheStatusBarAndTheLog) {
    const QString said = QStringLiteral("Could not open 10.1234/b through your library.");
    open_with(RESOLVER, "");
    // The refused address is still recorded as opened, hence the one entry taken below.
    prompts::queue_open_failure();
    right_click(1, entry("🏛  ", "ctx_open_library"));
    EXPECT_EQ(prompts::take_opened().size(), 1);
    EXPECT_EQ(status(), said);
    EXPECT_EQ(window->log_view()->toPlainText().count(said), 1);

    // Cleared so that the second check cannot pass on the message left by the context menu. The
    // log is not cleared, so its count goes from 1 to 2.
    window->statusBar()->clearMessage();
    ASSERT_TRUE(panel_offers(1));
    prompts::queue_open_failure();
    panel_button()->click();
    EXPECT_EQ(prompts::take_opened().size(), 1);
    EXPECT_EQ(status(), said);
    EXPECT_EQ(window->log_view()->toPlainText().count(said), 2);
}

TEST_F(LibraryAccessTest, TheFailedDoiExportWritesTheAddressesBesideTheDois) {
    open_with(RESOLVER, "");
    const QString path = ws.path(QStringLiteral("failed.txt"));
    prompts::queue_file_name(path);
    choose("menu_export_failed");
    const QString written = QString::fromUtf8(test::read_all(path));
    // A tab parts the DOI from its address. Only the start of the address is compared.
    EXPECT_TRUE(written.startsWith(
        QStringLiteral("10.1234/b\thttps://resolver.example.edu/openurl?url_ver=Z39.88-2004")))
        << written.toStdString();
    EXPECT_FALSE(written.contains(QStringLiteral("10.1234/a")));
}

} // namespace
