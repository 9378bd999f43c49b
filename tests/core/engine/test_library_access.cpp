// The addresses through the user's library: the OpenURL on the link resolver, or the login
// prefix before the DOI resolver's address; the checks of both settings; the failed-DOI list
// with the addresses beside the DOIs.
#include "engine/exports.h"
#include "engine/library_access.h"
#include "i18n.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

using namespace vellumark;

namespace {

// An empty title stands for a paper whose title is not known; expected is the whole address, so
// the order of the parameters counts too.
struct AddressCase {
    const char* doi;
    const char* title;
    const char* expected;
};

// The DOI keeps its slashes and colons, while brackets, semicolons and characters with a meaning
// in an address are percent-encoded. Without a title, both the format parameter and rft.atitle are
// left out.
TEST(LibraryAccess, OpenUrlsJoinTheBaseAndEncodeEveryValue) {
    const char* base = "https://resolver.example.edu/openurl";
    const AddressCase cases[] = {
        {"10.1038/nature12373", "",
         "https://resolver.example.edu/openurl?url_ver=Z39.88-2004"
         "&rft_id=info:doi/10.1038/nature12373"},
        {"10.1002/(SICI)1097-4636(199812)43:4<338::AID-JBM16>3.0.CO;2-B", "Über Zellen & Wände",
         "https://resolver.example.edu/openurl?url_ver=Z39.88-2004"
         "&rft_id=info:doi/10.1002/%28SICI%291097-4636%28199812%2943:4%3C338::AID-JBM16%3E3.0.CO%3B"
         "2-B&rft_val_fmt=info:ofi/"
         "fmt:kev:mtx:journal&rft.atitle=%C3%9Cber%20Zellen%20%26%20W%C3%A4nde"},
        {"10.5555/a#b?c=d", "50% + 1",
         "https://resolver.example.edu/openurl?url_ver=Z39.88-2004"
         "&rft_id=info:doi/10.5555/a%23b%3Fc%3Dd&rft_val_fmt=info:ofi/fmt:kev:mtx:journal"
         "&rft.atitle=50%25%20%2B%201"},
    };
    // DOI, title and expected address are read as UTF-8, which the umlauts need: the first letter
    // of the second title becomes the two bytes %C3%9C. A space turns into %20 and a real plus
    // into %2B, so the two stay distinct.
    for (const AddressCase& c : cases)
        EXPECT_EQ(openurl_address(QString::fromLatin1(base), QString::fromUtf8(c.doi),
                                  QString::fromUtf8(c.title)),
                  QString::fromUtf8(c.expected))
            << c.doi;

    // These bases differ in what they already hold after the path. An existing parameter gets an
    // ampersand before the new ones, a trailing question mark or ampersand gets no second
    // separator, and a fragment moves behind the query, as it would otherwise swallow the
    // parameters.
    const struct {
        const char* base;
        const char* expected;
    } bases[] = {
        {"https://sfx.lib.example.edu/sfx?sid=vellumark",
         "https://sfx.lib.example.edu/sfx?sid=vellumark&url_ver=Z39.88-2004"
         "&rft_id=info:doi/10.1000/x"},
        {"https://sfx.lib.example.edu/sfx?", "https://sfx.lib.example.edu/sfx?url_ver=Z39.88-2004"
                                             "&rft_id=info:doi/10.1000/x"},
        {"https://sfx.lib.example.edu/sfx?sid=a&",
         "https://sfx.lib.example.edu/sfx?sid=a&url_ver=Z39.88-2004&rft_id=info:doi/10.1000/x"},
        {"https://sfx.lib.example.edu/#top",
         "https://sfx.lib.example.edu/?url_ver=Z39.88-2004&rft_id=info:doi/10.1000/x#top"},
    };
    for (const auto& b : bases)
        EXPECT_EQ(openurl_address(QString::fromLatin1(b.base), QStringLiteral("10.1000/x")),
                  QString::fromLatin1(b.expected))
            << b.base;
}

TEST(LibraryAccess, TheProxyPrefixLeadsToTheDoiResolver) {
    // Given without a trailing slash, so the slash before the DOI has to be added.
    const QString resolver = QStringLiteral("https://doi.org");
    const struct {
        const char* prefix;
        const char* doi;
        const char* expected;
    } cases[] = {
        {"https://login.proxy.example.edu/login?url=", "10.1038/nature12373",
         "https://login.proxy.example.edu/login?url=https://doi.org/10.1038/nature12373"},
        {"https://login.proxy.example.edu/login?url=",
         "10.1002/(SICI)1097-4636(199812)43:4<338::AID-JBM16>3.0.CO;2-B",
         "https://login.proxy.example.edu/login?url=https://doi.org/10.1002/(SICI)1097-4636"
         "(199812)43:4%3C338::AID-JBM16%3E3.0.CO;2-B"},
        {"https://login.proxy.example.edu/login?url=", "10.5555/a#b?c=d&e",
         "https://login.proxy.example.edu/login?url=https://doi.org/10.5555/a%23b%3Fc%3Dd%26e"},
        {"https://login.proxy.example.edu/login?qurl=", "10.1038/nature12373",
         "https://login.proxy.example.edu/"
         "login?qurl=https%3A%2F%2Fdoi.org%2F10.1038%2Fnature12373"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            proxied_address(QString::fromLatin1(c.prefix), resolver, QString::fromUtf8(c.doi)),
            QString::fromUtf8(c.expected))
            << c.prefix << ' ' << c.doi;
}

TEST(LibraryAccess, BothSettingsAreCheckedWithAClearMessage) {
    // An empty expected string means no problem, and an empty setting counts as that. The prefix
    // ending in url= with a javascript scheme shows that the right ending alone is not enough. A
    // prefix without a target parameter, or with a target already filled in, gets a message of its
    // own.
    const struct {
        const char* link_resolver;
        const char* proxy_prefix;
        const char* resolver_problem;
        const char* prefix_problem;
    } cases[] = {
        {"", "", "", ""},
        {"https://resolver.example.edu/openurl", "https://login.proxy.example.edu/login?url=", "",
         ""},
        {"http://sfx.example.edu/sfx?sid=x", "http://proxy.example.edu/login?qurl=", "", ""},
        {"resolver.example.edu/openurl", "login.proxy.example.edu/login?url=",
         "msg_link_resolver_invalid", "msg_proxy_prefix_invalid"},
        {"ftp://resolver.example.edu/", "javascript:alert(1)//?url=", "msg_link_resolver_invalid",
         "msg_proxy_prefix_invalid"},
        {"https://resolver example.edu/", "https://login.proxy.example.edu/login",
         "msg_link_resolver_invalid", "msg_proxy_prefix_no_target"},
        {"https://", "https://login.proxy.example.edu/login?url=https://doi.org/",
         "msg_link_resolver_invalid", "msg_proxy_prefix_no_target"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(link_resolver_problem(QString::fromLatin1(c.link_resolver)),
                  QString::fromLatin1(c.resolver_problem))
            << c.link_resolver;
        EXPECT_EQ(proxy_prefix_problem(QString::fromLatin1(c.proxy_prefix)),
                  QString::fromLatin1(c.prefix_problem))
            << c.proxy_prefix;
    }
    // The checks return message keys, not texts, so each key must also have an English text that
    // differs from the key.
    for (const char* key :
         {"msg_link_resolver_invalid", "msg_proxy_prefix_invalid", "msg_proxy_prefix_no_target"})
        EXPECT_NE(t(QStringLiteral("en"), QString::fromLatin1(key)), QString::fromLatin1(key));
}

TEST(LibraryAccess, TheLinkResolverComesFirstAndOnlyUsableSettingsGiveAddresses) {
    Settings settings = Json::object();
    // This resolver ends in a slash, yet the address expected below has just one slash before the
    // DOI.
    settings["endpoints"] = Json{{"doi_resolver", "http://127.0.0.1:9/doi/"}};
    settings["proxy_prefix"] = "https://login.proxy.example.edu/login?url=";
    LibraryAccess library = LibraryAccess::from_settings(settings);
    // The blanks around the DOI are trimmed, and the title plays no part in a prefixed address.
    EXPECT_EQ(library_address(library, QStringLiteral(" 10.1000/x "), QStringLiteral("T")),
              QStringLiteral(
                  "https://login.proxy.example.edu/login?url=http://127.0.0.1:9/doi/10.1000/x"));
    // Both settings are usable from here on, and the link resolver wins.
    library.link_resolver = QStringLiteral("https://resolver.example.edu/openurl");
    EXPECT_EQ(library_address(library, QStringLiteral("10.1000/x"), QStringLiteral("T")),
              QStringLiteral("https://resolver.example.edu/openurl?url_ver=Z39.88-2004"
                             "&rft_id=info:doi/10.1000/x&rft_val_fmt=info:ofi/fmt:kev:mtx:journal"
                             "&rft.atitle=T"));
    // Text that is not a DOI gives an empty address even though both settings are usable.
    EXPECT_EQ(library_address(library, QStringLiteral("A title whose lookup failed")), QString());
    // A setting that fails its check is passed over as if it were not there, so the prefix gets
    // its turn.
    library.link_resolver = QStringLiteral("not an address");
    EXPECT_TRUE(library_address(library, QStringLiteral("10.1000/x"))
                    .startsWith(QStringLiteral("https://login.proxy.example.edu/")));
    // Now neither setting is usable, which gives an empty address and no exception.
    library.proxy_prefix = QStringLiteral("https://login.proxy.example.edu/login");
    EXPECT_EQ(library_address(library, QStringLiteral("10.1000/x")), QString());
    EXPECT_TRUE(LibraryAccess::from_settings(Json::object()).empty());
}

TEST(LibraryAccess, TheFailedListCarriesTheAddressBesideEachDoi) {
    DownloadResult failed;
    failed.doi = QStringLiteral("10.1000/x");
    failed.title = QStringLiteral("A, B");
    DownloadResult unresolved;
    // When a title could not be resolved, the doi field holds the title as typed; it is listed,
    // but can have no address.
    unresolved.doi = QStringLiteral("An unknown title");
    DownloadResult saved;
    saved.doi = QStringLiteral("10.1/saved");
    // A successful result must not show up in any of the lists below.
    saved.success = true;
    const QList<DownloadResult> results = {failed, unresolved, saved};
    EXPECT_EQ(failed_doi_list(results), QByteArray("10.1000/x\nAn unknown title\n"));

    LibraryAccess library;
    // The comma in the base stays as it is in the address, while the one in the title becomes %2C.
    // It is there to force quoting in the comma-separated form.
    library.link_resolver = QStringLiteral("https://r.example.edu/o?a=1,2");
    const QByteArray address = "https://r.example.edu/o?a=1,2&url_ver=Z39.88-2004"
                               "&rft_id=info:doi/10.1000/x&rft_val_fmt=info:ofi/fmt:kev:mtx:journal"
                               "&rft.atitle=A%2C%20B";
    // A row without an address has no trailing separator either.
    EXPECT_EQ(failed_doi_list(results, library), "10.1000/x\t" + address + "\nAn unknown title\n");
    // With a comma as separator the address has to be quoted, or its own comma would split it into
    // two columns; the tab form above leaves it bare.
    EXPECT_EQ(failed_doi_list(results, library, QLatin1Char(',')),
              "10.1000/x,\"" + address + "\"\nAn unknown title\n");
}

} // namespace
