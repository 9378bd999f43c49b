// The user's library for a failed row: the context menu opens its address in the browser, and
// the failed-DOI export writes the addresses beside the DOIs.
#include "engine/library_access.h"
#include "results_fixture.h"
#include "support/files.h"

using namespace vellumark;

namespace {

const char* const RESOLVER = "https://resolver.example.edu/openurl";
const char* const PREFIX = "https://login.proxy.example.edu/login?url=";

class LibraryAccessTest : public test::ResultsWindowTest {
protected:
    void open_with(const char* resolver, const char* prefix) {
        write_settings({{"link_resolver", resolver}, {"proxy_prefix", prefix}});
        open_shown();
        add_row(QStringLiteral("10.1234/a"),
                test::saved_result(QStringLiteral("10.1234/a"), QStringLiteral("A"),
                                   ws.path(QStringLiteral("a.pdf"))));
        add_row(QStringLiteral("10.1234/b"),
                test::failed_result(QStringLiteral("10.1234/b"), QStringLiteral("Bee paper")));
    }
    static bool offers(const QList<prompts::MenuEntry>& menu) {
        for (const prompts::MenuEntry& line : menu)
            if (line.text == entry("🏛  ", "ctx_open_library"))
                return true;
        return false;
    }
};

TEST_F(LibraryAccessTest, AFailedRowOpensItsAddressThroughTheLibraryThatIsSet) {
    struct Case {
        const char* what;
        const char* resolver;
        const char* prefix;
        QString address; // empty: not offered
    };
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
        const QList<prompts::MenuEntry> menu = right_click(1, entry("🏛  ", "ctx_open_library"));
        const QList<QUrl> opened = prompts::take_opened();
        if (c.address.isEmpty()) {
            EXPECT_FALSE(offers(menu));
            EXPECT_TRUE(opened.isEmpty());
            continue;
        }
        ASSERT_TRUE(offers(menu));
        ASSERT_EQ(opened.size(), 1);
        const QString address = opened[0].toString(QUrl::FullyEncoded);
        EXPECT_TRUE(address.startsWith(c.address)) << address.toStdString();
        EXPECT_TRUE(address.contains(QStringLiteral("10.1234%2Fb")) ||
                    address.contains(QStringLiteral("10.1234/b")))
            << address.toStdString();
    }
}

TEST_F(LibraryAccessTest, AnAddressTheDesktopRefusesIsSaidInTheStatusBar) {
    open_with(RESOLVER, "");
    prompts::queue_open_failure();
    right_click(1, entry("🏛  ", "ctx_open_library"));
    EXPECT_EQ(prompts::take_opened().size(), 1);
    EXPECT_EQ(status(), QStringLiteral("Could not open 10.1234/b through your library."));
}

TEST_F(LibraryAccessTest, TheFailedDoiExportWritesTheAddressesBesideTheDois) {
    open_with(RESOLVER, "");
    const QString path = ws.path(QStringLiteral("failed.txt"));
    prompts::queue_file_name(path);
    choose("menu_export_failed");
    const QString written = QString::fromUtf8(test::read_all(path));
    EXPECT_TRUE(written.startsWith(
        QStringLiteral("10.1234/b\thttps://resolver.example.edu/openurl?url_ver=Z39.88-2004")))
        << written.toStdString();
    EXPECT_FALSE(written.contains(QStringLiteral("10.1234/a")));
}

} // namespace
