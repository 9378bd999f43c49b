// What the download sources share: the guard that turns any error into a reason, reading service
// answers leniently, quoting a DOI for search engines and fetching candidate addresses.
#pragma once

#include "net/url_query.h"

#include <vellumark/http_session.h>
#include <vellumark/json.h>
#include <vellumark/source.h>

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vellumark {

inline constexpr int SERVICE_TIMEOUT_S = 15; // the query to an index or repository service
inline constexpr qsizetype SOURCE_REASON_LIMIT = 80;

// Runs a source's body; its reason, or the description of whatever it throws, is cut to 80.
SourceResult guard_source(const std::function<SourceResult()>& body);

// A GET with the service query timeout and no extra headers.
RequestOptions service_request();

// Throws for a status from 400 to 599, naming the status and the address.
void require_success_status(const HttpResponse& response, const QString& url);

// The body in UTF-8, decoded from the charset its Content-Type declares.
QByteArray utf8_body(const HttpResponse& response);

// The body as a JSON object, decoded with its declared charset; throws when it is none.
Json parse_json_object(const HttpResponse& response);

// Lenient member reads: an absent, null or mistyped member reads as empty.
Json json_list(const Json& object, const char* key);
Json json_object(const Json& object, const char* key);
// A text member the caller cannot do without; throws when it is absent or not text.
QString required_text(const Json& object, const char* key);

// The DOI as a quoted phrase of a search service's query language, so that the engine matches
// the DOI itself: unquoted, its "/" and its words are read as operators and loose terms that
// also match other papers. Backslashes and quotes inside are escaped.
QString quoted_doi(const QString& doi);

// The results that may be the requested paper: a result whose "doi" member names another DOI
// (compared without regard to case) is another paper's and is left out; a result without a DOI
// stays.
Json results_for_doi(const Json& results, const QString& doi);

// A streamed answer as a page: the body read back from the start of its file, at most
// PAGE_READ_BYTES of it. The links of a page are in its head and first screens, so a page of any
// size is read in bounded memory.
inline constexpr qint64 PAGE_READ_BYTES = qint64(8) * 1024 * 1024;
HttpResponse page_of(const FileResponse& response);

// Fetches candidate addresses in the order they are offered, each distinct address only once:
// services and landing pages often name the same file several times. At most
// MAX_CANDIDATES requests, the hop to a page's PDF included: an answer naming thousands of
// addresses costs no more than that.
class CandidateFetcher {
public:
    static constexpr int MAX_CANDIDATES = 10;

    // FOLLOW: a candidate that answers with an HTML page (services often name an article page
    // instead of its file) has that page's first citation_pdf_url tried once, with the page as
    // Referer.
    enum class Pages { IGNORE, FOLLOW };

    explicit CandidateFetcher(HttpSession& session, QString referer = {},
                              Pages pages = Pages::IGNORE);

    std::optional<BodyFile> fetch(const QString& url);
    // The first of the candidates that yields a PDF.
    std::optional<BodyFile> first(const QStringList& urls);

private:
    std::optional<BodyFile> _pdf_of_page(const HttpResponse& page);
    // Whether url is new and the share of requests allows it; counts it when so.
    bool _take(const QString& url);

    HttpSession& _session;
    QString _referer;
    Pages _pages;
    QSet<QString> _tried;
};

} // namespace vellumark
