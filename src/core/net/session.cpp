#include "net/session.h"

#include "net/address_policy.h"
#include "net/body_digests.h"
#include "net/shared_caches.h"
#include "net/url_query.h"
#include "net/write_follower.h"
#include "text.h"

#include <vellumark/json.h>

#include <curl/curl.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <utility>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vellumark {

namespace {

constexpr const char* PROTOCOLS = "http,https";

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

// What one read from a connection may take: a large PDF arrives in a few thousand pieces instead
// of tens of thousands of 16 KiB, each a call into the system and a write to its file.
constexpr long RECEIVE_BUFFER_BYTES = 512 * 1024;

using Clock = std::chrono::steady_clock;

bool is_redirect_status(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

struct Transfer {
    using Writer = std::function<QString(const char*, qsizetype)>;
    Transfer(const Writer& writer, qint64 limit)
        : write(writer)
        , cap(limit) {}

    const Writer& write;
    const qint64 cap;
    const std::atomic_bool* stop = nullptr;
    bool refuse_private = false; // the address connected to is checked
    qint64 received = 0;         // decoded bytes, whatever the answer declared
    bool over_cap = false;
    bool stopped = false;
    QString refused_peer; // the private address a connection reached
    QString write_error;
    long status = 0;       // of the answer whose headers came last
    bool location = false; // that answer names a Location
    HeaderList headers;

    // A redirect's own body is never the answer.
    bool redirecting() const { return location && is_redirect_status(status); }
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (transfer->redirecting())
        return bytes;
    if (transfer->received + qint64(bytes) > transfer->cap) {
        transfer->over_cap = true;
        return 0; // makes libcurl abort with CURLE_WRITE_ERROR
    }
    transfer->write_error = transfer->write(data, qsizetype(bytes));
    if (!transfer->write_error.isEmpty())
        return 0;
    transfer->received += qint64(bytes);
    return bytes;
}

// libcurl hands over the header lines of every answer on the way, redirects included; a status
// line starts a new answer, so only the final answer's headers remain.
size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    const QByteArray line = QByteArray(data, qsizetype(bytes)).trimmed();
    const qsizetype colon = line.indexOf(':');
    if (line.startsWith("HTTP/")) {
        transfer->headers.clear();
        transfer->status = line.split(' ').value(1).toLong();
        transfer->location = false;
    } else if (colon > 0) {
        const QString name = QString::fromLatin1(line.left(colon).trimmed());
        transfer->location |= name.compare(QLatin1String("Location"), Qt::CaseInsensitive) == 0;
        transfer->headers.emplace_back(name, QString::fromLatin1(line.mid(colon + 1).trimmed()));
    }
    return bytes;
}

// Called at least about once a second while a transfer runs, also when no data comes.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* transfer = static_cast<Transfer*>(user);
    transfer->stopped = transfer->stop && transfer->stop->load();
    return transfer->stopped ? 1 : 0;
}

// Called once a connection is made or reused, before the request is sent: a name may resolve
// to an address on the user's own networks.
int on_connected(void* user, char* peer, char*, int, int) {
    auto* transfer = static_cast<Transfer*>(user);
    if (!transfer->refuse_private || !is_private_host(QString::fromLatin1(peer)))
        return CURL_PREREQFUNC_OK;
    transfer->refused_peer = QString::fromLatin1(peer);
    return CURL_PREREQFUNC_ABORT;
}

// CR or LF would end the header line and let the rest of the text pose as headers of its own;
// NUL would cut it short.
bool breaks_header_line(const QString& text) {
    return text.contains('\r') || text.contains('\n') || text.contains(QChar(0));
}

// Default headers first, each replaced by a request header of the same name.
Slist build_headers(const HeaderList& defaults, const HeaderList& extra) {
    HeaderList merged = defaults;
    for (const auto& header : extra) {
        // Named whole: clang 14 cannot capture a structured binding in a lambda.
        auto same = [&](const auto& h) {
            return h.first.compare(header.first, Qt::CaseInsensitive) == 0;
        };
        std::erase_if(merged, same);
        merged.push_back(header);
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

// Host and port: where a key given for one server would go.
QString server_of(const QByteArray& url) {
    const QUrl address = QUrl::fromEncoded(url);
    const int port = address.port(address.scheme() == QLatin1String("https") ? 443 : 80);
    return address.host().toLower() + ':' + QString::number(port);
}

QString scheme_of(const QByteArray& url) {
    return QUrl::fromEncoded(url).scheme().toLower();
}

QString refused_scheme_text(const QByteArray& url) {
    return QStringLiteral("Refused address (only http and https): %1")
        .arg(QString::fromUtf8(url.left(60)));
}

QString deadline_text(const QByteArray& url, int seconds) {
    return QStringLiteral("Timed out: %1 did not finish within %2 s")
        .arg(host_of(url))
        .arg(seconds);
}

// The limits of one request, over all its redirects.
struct Limits {
    int timeout_s = 0;
    int deadline_s = 0;
    Clock::time_point deadline;
};

QString describe_failure(CURLcode code, const char* errbuf, const Transfer& transfer,
                         const Limits& limits, const QByteArray& url) {
    if (transfer.over_cap)
        return QStringLiteral("Answer larger than %1 MiB refused").arg(transfer.cap >> 20);
    if (!transfer.write_error.isEmpty())
        return QStringLiteral("Answer not written to disk: ") + transfer.write_error;
    if (transfer.stopped)
        return QString::fromLatin1(STOPPED);
    const QString host = host_of(url);
    if (!transfer.refused_peer.isEmpty())
        return QStringLiteral("Refused address on a local or private network: %1 (%2)")
            .arg(host, transfer.refused_peer);
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        if (Clock::now() >= limits.deadline)
            return deadline_text(url, limits.deadline_s);
        return QStringLiteral("Timed out: no data from %1 for %2 s")
            .arg(host)
            .arg(limits.timeout_s);
    case CURLE_UNSUPPORTED_PROTOCOL:
        return refused_scheme_text(url);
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

// Creates a new file of its own in dir, hidden and marked as a part while it is written, with
// the permissions any new file gets there (the umask applies), as a saved PDF will keep them.
bool open_part_file(QFile& file, const QString& dir) {
    constexpr int ATTEMPTS = 16; // a name taken by another file is simply drawn again
    constexpr QFile::Permissions NEW_FILE = QFile::ReadOwner | QFile::WriteOwner |
                                            QFile::ReadGroup | QFile::WriteGroup |
                                            QFile::ReadOther | QFile::WriteOther;
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        const QString name =
            QStringLiteral(".vellumark-%1.part")
                .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        file.setFileName(QDir(dir).filePath(name));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, NEW_FILE))
            return true;
    }
    return false;
}

// Writes a body to its file. A follower takes the file's digest, when asked, and has the system
// write each finished stretch to the disk as the transfer goes on, so that the sync at the end,
// which keeping the file needs, has little left to wait for.
class DiskWriter {
public:
    DiskWriter(QFile& file, bool digest)
        : _file(file)
        , _follower(file.fileName(), digest) {}

    // An empty text, or why the piece could not be written.
    QString write(const char* data, qsizetype bytes) {
        if (_file.write(data, bytes) != bytes)
            return _file.errorString();
        _written += bytes;
        if (_written - _shown >= FOLLOW_STEP)
            _show_written();
        return {};
    }

    // Flushes what the file holds to the disk, so that a rename after it never exposes a file
    // whose content a crash of the machine could still lose.
    QString finish() {
        if (!_file.flush())
            return _file.errorString();
        _follower.close(_written); // its last stretch is read beside the sync
#ifdef Q_OS_WIN
        const bool synced = _commit(_file.handle()) == 0;
#else
        const bool synced = ::fdatasync(_file.handle()) == 0;
#endif
        return synced ? QString() : QString::fromLocal8Bit(std::strerror(errno));
    }

    // After finish(): the digest of everything written; nothing when none was asked for or it
    // could not be taken.
    std::optional<FileDigest> digest() {
        return _follower.digest();
    }

private:
    static constexpr qint64 FOLLOW_STEP = qint64(1) << 20;

    void _show_written() {
        if (!_file.flush())
            return; // the next write or finish() reports it
        _follower.written(_written);
        _shown = _written;
    }

    QFile& _file;
    WriteFollower _follower;
    qint64 _written = 0;
    qint64 _shown = 0; // what the follower has been told is in the file
};

} // namespace

struct Session::Handle {
    // Declared first, so it is released after the handle that uses it.
    std::shared_ptr<const SharedCaches> caches;
    CURL* curl = (init_http(), curl_easy_init());
    Handle() {
        // The cookie engine, with no file behind it, for the handle's whole life. The handle is
        // not reset between requests: libcurl 7.88 loses 17 bytes each time the engine is set
        // again after a reset, and every option is set anew for each request anyway.
        if (curl)
            curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    }
    ~Handle() { curl_easy_cleanup(curl); }
};

void init_http() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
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
    , _handle(std::make_unique<Handle>()) {
    _handle->caches = _options.shared_caches;
    // Set once: the handle is never reset, so it keeps them for every request.
    if (_handle->curl && _handle->caches)
        _handle->caches->attach(_handle->curl);
}

Session::~Session() = default;

HttpResponse Session::get(const QString& url, const RequestOptions& options) {
    QByteArray body;
    const BodyWriter keep = [&body](const char* data, qsizetype bytes) {
        body.append(data, bytes);
        return QString();
    };
    HttpResponse response =
        _perform(url, options, keep, _options.max_body_bytes, ANSWER_DEADLINE_TIMEOUTS);
    response.body = std::move(body);
    return response;
}

FileResponse Session::get_file(const QString& url, const RequestOptions& options) {
    const QString dir = _options.download_dir.isEmpty() ? QDir::tempPath() : _options.download_dir;
    QFile file;
    if (!open_part_file(file, dir))
        throw NetworkError(to_std(QStringLiteral("Cannot create a file in %1: %2")
                                      .arg(QDir::toNativeSeparators(dir), file.errorString())));
    FileResponse result;
    result.body = BodyFile(file.fileName()); // removes the file, also when anything throws
    DiskWriter disk(file, _options.body_digests != nullptr);
    const BodyWriter write = [&disk, &result](const char* data, qsizetype bytes) {
        QString error = disk.write(data, bytes);
        if (error.isEmpty())
            result.body.note_written(data, bytes);
        return error;
    };
    result.answer = _perform(url, options, write, _options.max_file_bytes, FILE_DEADLINE_TIMEOUTS);
    if (const QString error = disk.finish(); !error.isEmpty())
        throw NetworkError(to_std(QStringLiteral("Answer not written to disk: ") + error));
    if (const auto digest = disk.digest())
        _options.body_digests->add(result.body.path(), *digest);
    return result;
}

struct Session::Hop {
    QByteArray address;
    HeaderList headers;
    const Limits& limits;
    QByteArray redirect; // where the answer sends the request next; empty for a final answer
};

namespace {

// Headers that hold a secret for the server they were meant for.
bool is_key_header(const QString& name) {
    for (const char* key : {"x-api-key", "authorization", "cookie"})
        if (name.compare(QLatin1String(key), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool carries_key(const QByteArray& address, const HeaderList& headers) {
    return carries_secret(QString::fromUtf8(address)) ||
           std::any_of(headers.begin(), headers.end(),
                       [](const auto& header) { return is_key_header(header.first); });
}

bool is_web_scheme(const QString& scheme) {
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

// Redirects are followed here rather than by libcurl, which sends a request's own headers (an
// x-api-key among them) to whatever host a redirect names and cannot be asked per step whether
// the next address may be visited at all.
HttpResponse Session::_perform(const QString& url, const RequestOptions& options,
                               const BodyWriter& write, qint64 cap, int deadline_timeouts) {
    if (!_handle->curl)
        throw NetworkError("HTTP client could not be initialised");
    QByteArray address = requote_url(url);
    if (!options.query.empty())
        address += (address.contains('?') ? '&' : '?') + encode_query(options.query);

    Limits limits;
    limits.timeout_s = std::max(1, options.timeout_s);
    limits.deadline_s = limits.timeout_s * deadline_timeouts;
    limits.deadline = Clock::now() + std::chrono::seconds(limits.deadline_s);
    Hop hop{address, options.headers, limits, {}};
    const QString server = server_of(address);
    for (long redirects = 0;; ++redirects) {
        _check_address(hop.address);
        HttpResponse response = _perform_hop(hop, write, cap);
        if (hop.redirect.isEmpty())
            return response;
        const QByteArray from = std::exchange(hop.address, hop.redirect);
        if (redirects == _options.max_redirects)
            throw NetworkError(
                to_std(QStringLiteral("Too many redirects from %1").arg(host_of(from))));
        // Cookies a server set go only where it allowed them (Secure ones never over http); the
        // user's go to every host.
        const bool secrets = carries_key(from, hop.headers) || carries_key(hop.address, {}) ||
                             !_cookie_header.isEmpty();
        if (const QString refusal = refused_redirect(from, hop.address, secrets);
            !refusal.isEmpty())
            throw NetworkError(to_std(redact_address(refusal)));
        if (server_of(hop.address) != server) {
            hop.address = without_secrets(QString::fromUtf8(hop.address)).toUtf8();
            std::erase_if(hop.headers,
                          [](const auto& header) { return is_key_header(header.first); });
        }
    }
}

QString refused_redirect(const QByteArray& from, const QByteArray& to, bool sends_secrets) {
    const QString target = scheme_of(to);
    if (!is_web_scheme(target))
        return refused_scheme_text(to);
    if (sends_secrets && scheme_of(from) == QLatin1String("https") &&
        target == QLatin1String("http"))
        return QStringLiteral("Refused redirect from https to http at %1: it would send cookies "
                              "or keys unencrypted")
            .arg(host_of(from));
    return {};
}

void Session::_check_address(const QByteArray& address) const {
    if (_options.stop && _options.stop->load())
        throw NetworkError(STOPPED);
    const AddressPolicy* policy = _options.address_policy.get();
    if (policy && !policy->private_allowed() && is_private_host(host_of(address)))
        throw NetworkError(
            to_std(QStringLiteral("Refused address on a local or private network: %1")
                       .arg(host_of(address))));
}

HttpResponse Session::_perform_hop(Hop& hop, const BodyWriter& write, qint64 cap) {
    CURL* curl = _handle->curl;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(hop.limits.deadline - Clock::now());
    if (left.count() <= 0)
        throw NetworkError(to_std(deadline_text(hop.address, hop.limits.deadline_s)));
    Transfer transfer(write, cap);
    transfer.stop = _options.stop.get();
    transfer.refuse_private = _options.address_policy &&
                              !_options.address_policy->private_allowed() &&
                              _options.proxy.isEmpty(); // through a proxy, the proxy is the peer
    char errbuf[CURL_ERROR_SIZE] = {};
    const Slist headers = build_headers(_options.headers, hop.headers);
    const QByteArray proxy = _options.proxy.toUtf8();
    const QByteArray cookie = _cookie_header.toUtf8();
    const long timeout = hop.limits.timeout_s;

    curl_easy_setopt(curl, CURLOPT_URL, hop.address.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, PROTOCOLS);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeout);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, timeout);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(left.count()));
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy.constData()); // "" also ignores *_proxy variables
    curl_easy_setopt(curl, CURLOPT_COOKIE, cookie.isEmpty() ? nullptr : cookie.constData());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, on_connected);
    curl_easy_setopt(curl, CURLOPT_PREREQDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, RECEIVE_BUFFER_BYTES);

    const auto code = static_cast<CURLcode>(_handle->caches ? _handle->caches->perform(curl)
                                                            : curl_easy_perform(curl));
    // The handle outlives this call, so it keeps no pointer to what the call owns.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_PREREQDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
    curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, nullptr);
    if (code != CURLE_OK)
        throw NetworkError(to_std(redact_address(describe_failure(
            code, errbuf, transfer, hop.limits, effective_url(curl, hop.address)))));

    HttpResponse response;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    response.final_url = QString::fromUtf8(effective_url(curl, hop.address));
    char* type = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
    response.content_type = QString::fromUtf8(type ? type : "");
    response.charset = charset_of(response.content_type);
    response.headers = std::move(transfer.headers);
    char* next = nullptr;
    curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &next);
    hop.redirect = is_redirect_status(response.status) && next ? QByteArray(next) : QByteArray();
    return response;
}

} // namespace vellumark
