#include "net/url_query.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

using namespace vellumark;

TEST(UrlQuery, OneRuleForEveryQueryValue) {
    const struct {
        const char* value;
        const char* sent;
    } cases[] = {
        {"10.1000/xyz", "10.1000/xyz"},
        {"DOI:\"10.1/a b\"", "DOI:%2210.1/a%20b%22"},
        {"me+papers@uni.org", "me%2Bpapers@uni.org"},
        {"a&b=c#d%e?f", "a%26b%3Dc%23d%25e%3Ff"},
        {"title,authors,year", "title,authors,year"},
        {"en|zh-CN", "en|zh-CN"},
        {"openalex_id:https://openalex.org/W1|https://openalex.org/W2",
         "openalex_id:https://openalex.org/W1|https://openalex.org/W2"},
        {"Über (2019)~_.-", "%C3%9Cber%20%282019%29~_.-"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(encode_query({{"k", QString::fromUtf8(c.value)}}),
                  QByteArray("k=") + QByteArray(c.sent))
            << c.value;
    EXPECT_EQ(encode_query({{"a b", "1"}, {"n", "5"}}), QByteArray("a%20b=1&n=5"));
    EXPECT_EQ(encode_query({}), QByteArray());
}

TEST(UrlQuery, AppendedAfterTheAddressesOwnQuery) {
    EXPECT_EQ(with_query("http://h/p", {{"a", "1"}, {"b", "x y"}}), "http://h/p?a=1&b=x%20y");
    EXPECT_EQ(with_query("http://h/p?x=0", {{"a", "1"}}), "http://h/p?x=0&a=1");
    EXPECT_EQ(with_query("http://h/p", {}), "http://h/p");
}

TEST(UrlQuery, TheTwoFormsOfADoiInAPath) {
    const QString doi = QString::fromUtf8("10.1000/a:b(c)é~_.-#?%");
    EXPECT_EQ(encode_path_segment(doi), "10.1000%2Fa%3Ab%28c%29%C3%A9~_.-%23%3F%25");
    EXPECT_EQ(doi_for_path(doi), QString::fromUtf8("10.1000/a:b(c)é~_.-%23%3F%25"));
}

TEST(UrlQuery, SecretsInAddressesAreHidden) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"http://h/p?api_key=s3cr3t", "http://h/p?api_key=***"},
        {"HTTP error 500 from http://h/p?ids=1&API_KEY=s3cr3t&format=json",
         "HTTP error 500 from http://h/p?ids=1&API_KEY=***&format=json"},
        {"http://h/p?my_api_key=1&x=api_key=2", "http://h/p?my_api_key=1&x=api_key=2"},
        {"http://h/p?api_key=", "http://h/p?api_key=***"},
        {"no address at all", "no address at all"},
        {"https://jo:pa55@login.proxy.example.edu/login?url=https://doi.org/10.1/x",
         "https://***@login.proxy.example.edu/login?url=https://doi.org/10.1/x"},
        {"the prefix http://jo@proxy.example.edu/login?url= is wrong",
         "the prefix http://***@proxy.example.edu/login?url= is wrong"},
        {"https://h/p?contact=me@lab.org", "https://h/p?contact=me@lab.org"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(redact_address(QString::fromUtf8(c.text)), QString::fromUtf8(c.shown)) << c.text;
}
