#include "net/session.h"

#include "net/url_query.h"

#include "text.h"

#include <vellumark/json.h>

#include <curl/curl.h>

#include <QRegularExpression>
#include <QUrl>

#include <cctype>

namespace vellumark {

namespace {

constexpr const char* PROTOCOLS = "http,https";

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

struct Transfer {
    QByteArray body;
    qint64 cap = 0;
    bool over_cap = false;
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (transfer->body.size() + qint64(bytes) > transfer->cap) {
        transfer->over_cap = true;
        return 0; // makes libcurl abort with CURLE_WRITE_ERROR
    }
    transfer->body.append(data, qsizetype(bytes));
    return bytes;
}

// CR or LF would end the header line and let the rest of the text pose as headers of its own;
// NUL would cut it short.
bool breaks_header_line(const QString& text) {
    return text.contains('\r') || text.contains('\n') || text.contains(QChar(0));
}

// Default headers first, each replaced by a request header of the same name.
Slist build_headers(const HeaderList& defaults, const HeaderList& extra) {
    HeaderList merged = defaults;
    for (const auto& [name, value] : extra) {
        auto same = [&](const auto& h) {
            return h.first.compare(name, Qt::CaseInsensitive) == 0;
        };
        std::erase_if(merged, same);
        merged.emplace_back(name, value);
    }
    curl_slist* list = nullptr;
    for (const auto& [name, value] : merged) {
        if (breaks_header_line(name) || breaks_header_line(value)) {
            curl_slist_free_all(list);
            throw NetworkError(to_std(QStringLiteral("Header %1 refused: line break in its text")
                                          .arg(cut(name.simplified(), 40))));
        }
        // "Name;" is libcurl's way of sending a header with an empty value.
        const QByteArray line =
            value.isEmpty() ? (name + ';').toUtf8() : (name + ": " + value).toUtf8();
        list = curl_slist_append(list, line.constData());
    }
    return Slist(list);
}

QString charset_of(const QString& content_type) {
    static const QRegularExpression re(QStringLiteral(R"(charset\s*=\s*["']?([^"';\s]+))"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(content_type);
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

QString host_of(const QByteArray& url) {
    return QUrl::fromEncoded(url).host();
}

QString describe_failure(CURLcode code, const char* errbuf, const Transfer& transfer,
                         const RequestOptions& options, const QByteArray& url) {
    if (transfer.over_cap)
        return QStringLiteral("Answer larger than %1 MiB refused").arg(transfer.cap >> 20);
    const QString host = host_of(url);
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("Timed out: no data from %1 for %2 s")
            .arg(host)
            .arg(options.timeout_s);
    case CURLE_UNSUPPORTED_PROTOCOL:
        return QStringLiteral("Refused address (only http and https): %1")
            .arg(QString::fromUtf8(url.left(60)));
    case CURLE_TOO_MANY_REDIRECTS:
        return QStringLiteral("Too many redirects from %1").arg(host);
    default:
        break;
    }
    const QString detail = QString::fromUtf8(errbuf).trimmed();
    return detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code)) : detail;
}

// The address of the last request libcurl made (after redirects, also when one failed).
QByteArray effective_url(CURL* curl, const QByteArray& requested) {
    char* effective = nullptr;
    curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
    return effective ? QByteArray(effective) : requested;
}

bool is_url_char(unsigned char c) {
    // "|" as well: services such as MyMemory (langpair) and OpenAlex (OR filters) expect it raw.
    static const QByteArray legal = QByteArrayLiteral("-._~:/?#[]@!$&'()*+,;=|");
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           legal.contains(char(c));
}

bool is_hex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

} // namespace

struct Session::Handle {
    CURL* curl = curl_easy_init();
    ~Handle() { curl_easy_cleanup(curl); }
};

void init_http() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

QString parse_cookie_text(const QString& text) {
    QStringList pairs;
    for (const QString& raw : text.split(';')) {
        const QString piece = raw.trimmed();
        const qsizetype eq = piece.indexOf('=');
        if (eq < 0 || breaks_header_line(piece))
            continue;
        pairs << piece.left(eq).trimmed() + '=' + piece.mid(eq + 1).trimmed();
    }
    return pairs.join(QStringLiteral("; "));
}

QByteArray requote_url(const QString& url) {
    const QByteArray raw = url.toUtf8();
    QByteArray out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        const bool escape =
            c == '%' && i + 2 < raw.size() && is_hex(raw[i + 1]) && is_hex(raw[i + 2]);
        if (escape || is_url_char(static_cast<unsigned char>(c)))
            out.append(c);
        else
            out.append(QByteArray(1, c).toPercentEncoding());
    }
    return out;
}

Session::Session(SessionOptions options)
    : _options(std::move(options))
    , _cookie_header(parse_cookie_text(_options.cookies))
    , _handle(std::make_unique<Handle>()) {}

Session::~Session() = default;

HttpResponse Session::get(const QString& url, const RequestOptions& options) {
    CURL* curl = _handle->curl;
    if (!curl)
        throw NetworkError("HTTP client could not be initialised");
    curl_easy_reset(curl); // keeps connections and the cookies received so far
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, ""); // the cookie engine, with no file behind it

    QByteArray address = requote_url(url);
    if (!options.query.empty())
        address += (address.contains('?') ? '&' : '?') + encode_query(options.query);

    Transfer transfer;
    transfer.cap = _options.max_body_bytes;
    char errbuf[CURL_ERROR_SIZE] = {};
    const Slist headers = build_headers(_options.headers, options.headers);
    const QByteArray proxy = _options.proxy.toUtf8();
    const QByteArray cookie = _cookie_header.toUtf8();
    const long timeout = std::max(1, options.timeout_s);

    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, PROTOCOLS);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, PROTOCOLS);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, _options.max_redirects);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeout);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, timeout);
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy.constData()); // "" also ignores *_proxy variables
    if (!cookie.isEmpty())
        curl_easy_setopt(curl, CURLOPT_COOKIE, cookie.constData());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);

    const CURLcode code = curl_easy_perform(curl);
    if (code != CURLE_OK)
        throw NetworkError(to_std(redact_address(
            describe_failure(code, errbuf, transfer, options, effective_url(curl, address)))));

    HttpResponse response;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    response.final_url = QString::fromUtf8(effective_url(curl, address));
    char* type = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
    response.content_type = QString::fromUtf8(type ? type : "");
    response.charset = charset_of(response.content_type);
    response.body = std::move(transfer.body);
    return response;
}

} // namespace vellumark
