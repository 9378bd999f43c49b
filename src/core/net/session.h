// An HTTP session over one libcurl easy handle: default headers, cookies, proxy, safe limits.
#pragma once

#include <vellumark/http_session.h>

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace vellumark {

class AddressPolicy;
class BodyDigests;
class SharedCaches;

// A request's overall deadline, in multiples of its timeout: an answer read whole, and a body
// streamed to a file (a PDF of some hundred MiB on a slow line).
inline constexpr int ANSWER_DEADLINE_TIMEOUTS = 4;
inline constexpr int FILE_DEADLINE_TIMEOUTS = 20;
// What a request ended by a stop throws, and what a download ended by one says.
inline constexpr const char* STOPPED = "Stopped";

struct SessionOptions {
    HeaderList headers{}; // sent with every request; a request's own header of the same name wins
    QString proxy{};      // one proxy for http and https; empty means a direct connection
    QString cookies{};    // "a=1; b=2": sent to every host, beside the cookies servers set
    // An answer read whole (JSON, HTML): far above any real service answer or landing page,
    // far below the PDF cap, so ten threads meeting endless bodies or gzip bombs at once hold
    // some hundreds of MiB, not gigabytes.
    qint64 max_body_bytes = qint64(32) * 1024 * 1024;
    qint64 max_file_bytes = qint64(512) * 1024 * 1024; // an answer written to a file
    long max_redirects = 20;
    QString download_dir{}; // where get_file writes; empty means the system's temporary folder
    // Connections, DNS answers and TLS sessions shared with the other sessions of a run; none
    // when empty.
    std::shared_ptr<const SharedCaches> shared_caches{};
    // Where get_file leaves the digest of every body it wrote whole; none taken when empty.
    std::shared_ptr<BodyDigests> body_digests{};
    // Where addresses may lead, redirects included; anywhere when empty.
    std::shared_ptr<AddressPolicy> address_policy{};
    // Once set, running transfers end within a second and no new one starts.
    std::shared_ptr<const std::atomic_bool> stop{};
};

// Not thread-safe: a session belongs to one download, on one thread.
class Session final : public HttpSession {
public:
    explicit Session(SessionOptions options = {});
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    HttpResponse get(const QString& url, const RequestOptions& options = {}) override;
    FileResponse get_file(const QString& url, const RequestOptions& options = {}) override;

private:
    struct Handle;
    // Keeps one piece of the body as it arrives; returns why it could not, or an empty text.
    using BodyWriter = std::function<QString(const char* data, qsizetype bytes)>;
    struct Hop;
    // The request made, its redirects followed, its body handed to write piece by piece, at
    // most cap bytes of it, within deadline_timeouts times its timeout.
    HttpResponse _perform(const QString& url, const RequestOptions& options,
                          const BodyWriter& write, qint64 cap, int deadline_timeouts);
    // One answer of the request, a redirect or the final one.
    HttpResponse _perform_hop(Hop& hop, const BodyWriter& write, qint64 cap);
    // Throws when the address may not be asked.
    void _check_address(const QByteArray& address) const;
    SessionOptions _options;
    QString _cookie_header;
    std::unique_ptr<Handle> _handle;
};

// The cookie text of the settings as "name=value; ..." with the pieces cleaned: split at ";",
// trimmed, pieces without "=" skipped, name and value trimmed. A piece holding a line break is
// skipped too: it could not be sent without starting a header of its own.
QString parse_cookie_text(const QString& text);

// The address with characters that may not appear in a URL percent-encoded (spaces, controls,
// non-ASCII, stray "%"); everything already legal is left as it is.
QByteArray requote_url(const QString& url);

// Why a redirect from one address to the next is not followed, or an empty text: only http and
// https are, and never from https to http when the request sends cookies or keys.
QString refused_redirect(const QByteArray& from, const QByteArray& to, bool sends_secrets);

// libcurl's global set-up, done once by the first session or cache share of the process, from
// whichever thread makes it; the window thus does not pay for TLS until it first fetches. The
// command-line program calls it first thing on its main thread.
void init_http();

} // namespace vellumark
