// The landing-page reader over any page, with any declared charset.
#include "fuzz_support.h"

#include "engine/landing_page.h"

#include <QUrl>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    static const char* const charsets[] = {"",       "utf-8",  "iso-8859-1", "shift_jis",
                                           "utf-16", "gb2312", "no-such",    "windows-1252"};
    // The first byte picks the charset and the rest is the page: a byte of 11 gives 11 % 8 = 3,
    // shift_jis. An input of one byte is an empty page.
    const QString charset = QString::fromLatin1(charsets[data[0] % std::size(charsets)]);
    const QByteArray html = vellumark::fuzz::bytes_of(data + 1, size - 1);
    const vellumark::LandingPageLinks links = vellumark::read_landing_page(
        html, charset, QStringLiteral("https://publisher.example/article/7"));
    for (const QString& url : links.candidates()) {
        FUZZ_CHECK(!url.isEmpty());
        // QUrl counts an address without a scheme as relative, so each link must come back already
        // resolved.
        FUZZ_CHECK(!QUrl(url).isRelative());
    }
    return 0;
}
