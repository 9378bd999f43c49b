/*
 * Finds and saves the PDF of one DOI by asking a chain of sources in order until one delivers.
 * download() checks the DOI, builds the layered sessions, reads the Crossref record for title,
 * year and publisher, looks for a file already there, and then hands each source of chain() to
 * run_source, which saves a PDF or turns the failure into an attempt. Sources come back here for
 * their downloads through _fetch_pdf and _fetch_candidate. What counts as a PDF is decided in one
 * place, is_pdf, for new and existing files alike.
 */
#include "engine/paper_downloader.h"

#include "doi.h"
#include "engine/crossref_record.h"
#include "engine/run_files.h"
#include "engine/source_support.h"
#include "engine/sources.h"
#include "engine/traced_session.h"
#include "errors.h"
#include "net/service_session.h"
#include "net/session.h"
#include "text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>
#include <QUrl>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace vellumark {

namespace {

// Seconds allowed for one candidate address; a source that tries several addresses gets this time
// for each.
constexpr int FETCH_TIMEOUT_S = 30;
// Shorter than the fetch timeout, because the record is read before any source is asked and a
// failure costs only the title, year and publisher.
constexpr int TITLE_TIMEOUT_S = 10;
// Applies to the publisher's name as well as to the title.
constexpr qsizetype TITLE_LIMIT = 200;
// A body of 1024 bytes or less is refused even when it begins with "%PDF".
constexpr qsizetype MIN_PDF_BYTES = 1025;

const HeaderList& browser_headers() {
    static const HeaderList headers = {
        {"User-Agent", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, "
                       "like Gecko) Chrome/122.0.0.0 Safari/537.36"},
        {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"},
        {"Accept-Language", "en-US,en;q=0.9"},
        {"Connection", "keep-alive"},
    };
    return headers;
}

// The size comes separately so that callers need not hold the whole file: four leading bytes are
// enough for the first argument, as is_saved_pdf shows.
bool is_pdf(const QByteArray& first_bytes, qint64 size) {
    return size >= MIN_PDF_BYTES && first_bytes.startsWith("%PDF");
}

// The first year of the record's dates of issue and publication; dates may be partial
// ([[2019]]) or empty ([[null]]).
int year_of(const Json& message) {
    // The keys are tried in this order, and one without a usable year passes the turn on: with
    // "issued" as [[null]] and "published" as [[2019, 5]] the result is 2019. Each level is
    // checked before it is indexed, and 0 means that no year was found.
    for (const char* key : {"issued", "published", "published-print", "published-online"}) {
        const Json parts = json_list(json_object(message, key), "date-parts");
        if (!parts.empty() && parts[0].is_array() && !parts[0].empty() &&
            parts[0][0].is_number_integer())
            return parts[0][0].get<int>();
    }
    return 0;
}

// A relative address has no scheme and so fails here, as do ftp and file addresses.
bool is_web_address(const QString& url) {
    const QString scheme = QUrl(url).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Declared as HTML, or beginning with markup: servers often send pages as text/plain.
bool is_html(const HttpResponse& answer, const BodyFile& body) {
    if (answer.content_type.contains(QLatin1String("html"), Qt::CaseInsensitive))
        return true;
    // Leading blanks are trimmed, but a UTF-8 byte order mark is not a blank, so markup behind one
    // needs its own test.
    const QByteArray start = body.head().left(512).trimmed();
    return start.startsWith('<') || start.startsWith("\xEF\xBB\xBF<");
}

// The attempt is filled in whatever happens; an empty path is how download() sees that the source
// did not deliver.
struct Outcome {
    SourceAttempt attempt;
    QString path;                     // set when the attempt is "OK"
    TracedSession::Arrival arrival;   // how the saved PDF came, when the session saw it arrive
    std::optional<FileDigest> digest; // of the saved bytes, when known without reading them back
};

// One source called and its PDF saved; whatever it or the saving throws becomes "ERROR". The
// digests the session took are used only when given: a plug-in may have changed the file it
// hands back, so its file is read again by the check.
Outcome run_source(const SourceEntry& source, const QString& doi, const QString& file_name,
                   TracedSession& session, const QString& out_dir, const BodyDigests* digests) {
    // One traced session serves several sources in turn, so it is cleared before each of them;
    // otherwise an earlier source's traffic could be taken for this one's.
    session.forget();
    try {
        SourceResult result = source.fetch(doi, session);
        Outcome saved;
        if (result.file && PaperDownloader::_is_pdf(*result.file)) {
            // Arrival and digest are looked up before the save, because _save takes the file over
            // by move and renames it, after which result.file no longer describes it.
            saved.arrival = session.arrival_of_file(result.file->path());
            if (digests)
                saved.digest = digests->of(*result.file);
            saved.path = PaperDownloader::_save(std::move(*result.file), file_name, out_dir);
        } else if (result.content && PaperDownloader::_is_pdf(*result.content)) {
            saved.arrival = session.arrival_of(*result.content);
            // The bytes hashed here are the very ones written next, so this digest holds for
            // plug-ins too and does not depend on the digests argument.
            saved.digest = digest_of(*result.content);
            saved.path = PaperDownloader::_save(*result.content, file_name, out_dir);
        }
        // Still empty when the source returned nothing or something that _is_pdf refused; both end
        // as "FAIL" below.
        if (!saved.path.isEmpty()) {
            saved.attempt = {source.name, QStringLiteral("OK"), QFileInfo(saved.path).fileName()};
            return saved;
        }
        // A plug-in's reason may be of any length.
        const QString reason = result.reason.isEmpty() ? QStringLiteral("no PDF")
                                                       : cut(result.reason, ERROR_TEXT_LIMIT);
        return {{source.name, QStringLiteral("FAIL"), reason}, {}, {}, {}};
    } catch (...) {
        // Catching everything keeps one failing source, plug-ins included, from ending the chain:
        // download() records the error and goes on to the next.
        const QString detail = cut(describe_error(std::current_exception()), ERROR_TEXT_LIMIT);
        return {{source.name, QStringLiteral("ERROR"), detail}, {}, {}, {}};
    }
}

} // namespace

// Waits at least 0.2 and less than 0.6 seconds, since generateDouble() gives values from 0 up to
// but not including 1; a draw of 0.5 waits 0.4 seconds.
void random_source_pause() {
    const double seconds = 0.2 + 0.4 * QRandomGenerator::global()->generateDouble();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// With the setting off the result is an empty function, which download() tests for before calling.
PauseFunction source_pause_of(const Settings& settings, PauseFunction pause) {
    return SettingsView(settings).source_pause() ? std::move(pause) : PauseFunction();
}

// The SharedCaches made here are passed to the session of each download() call, so papers fetched
// by one downloader share them.
PaperDownloader::PaperDownloader(QString out_dir, QString email, QString proxy, QString cookies,
                                 QString core_api_key, QList<SourceEntry> plugin_sources,
                                 Endpoints endpoints, PauseFunction pause, bool skip_existing,
                                 std::shared_ptr<const std::atomic_bool> stop)
    : out_dir(std::move(out_dir))
    , email(std::move(email))
    , proxy(std::move(proxy))
    , cookies(std::move(cookies))
    , core_api_key(std::move(core_api_key))
    , plugin_sources(std::move(plugin_sources))
    , endpoints(std::move(endpoints))
    , skip_existing(skip_existing)
    , _pause(std::move(pause))
    , _caches(std::make_shared<const SharedCaches>())
    , _stop(std::move(stop)) {
    // The parameter out_dir hides the member and has been moved from by now, so the body must say
    // this->out_dir. mkpath also succeeds when the folder exists already.
    if (!QDir().mkpath(this->out_dir))
        throw std::runtime_error(to_std(QStringLiteral("cannot create folder ") + this->out_dir));
    remove_stale_part_files(this->out_dir, QDateTime::currentDateTime());
}

// The session, digests, address policy and witness are built anew for each call, so that one
// paper's traffic and permissions do not mix with another's; only the caches and the stop flag are
// shared. Title, year and publisher are filled in before the first source is asked, so a result
// without a PDF has them too when Crossref knew them.
DownloadResult PaperDownloader::download(const QString& doi, const ProgressCallback& progress_cb,
                                         const QString& file_name) const {
    DownloadResult result;
    result.doi = doi.trimmed();
    // Each source is reported as "trying" and then as "success" or "failed"; an existing file goes
    // through the same two steps under the name EXISTING_FILE.
    auto report = [&](const QString& source, const char* status, const QString& detail) {
        if (!progress_cb)
            return;
        try {
            progress_cb(result.doi, source, QString::fromLatin1(status), detail);
        } catch (...) {
            // A failing observer must not cost the download.
        }
    };

    // A DOI names the file, goes into every request and reaches plug-ins: anything else asks
    // nothing of any service.
    if (const QString problem = doi_problem(result.doi); !problem.isEmpty()) {
        // The refused text goes back to the caller for display, so it is made printable first.
        result.doi = printable(result.doi);
        result.error = QStringLiteral("Invalid DOI (%1)").arg(problem);
        return result;
    }
    // The digests and the policy are shared pointers because both sides need them: the session
    // gets them here, while the loop below reads the digests and switches the policy from source
    // to source.
    const auto digests = std::make_shared<BodyDigests>();
    const auto policy = std::make_shared<AddressPolicy>();
    // The sessions are layers, declared from the inside out: the plain session lies within the
    // ServiceSession, the Crossref record goes over that for built-in sources, and a tracing layer
    // lies on top of each way. Each is built on one declared before it, so the order must stay.
    ServiceSession session(_session(proxy, cookies, out_dir, _caches, digests, policy, _stop),
                           endpoints, policy);
    // The built-in steps share the DOI's Crossref record; a plug-in gets whole answers.
    CrossrefRecordSession record(session, endpoints, result.doi, policy.get());
    // Both traced sessions report to this one witness, so that kind_of can be asked at the end
    // whichever kind of source delivered.
    CopyWitness witness(endpoints);
    TracedSession builtin_traced(record, &witness);
    TracedSession plugin_traced(session, &witness);
    // Read before the check for an existing file, so a paper that is skipped gets its title, year
    // and publisher as well.
    CrossrefWork work = _get_work(result.doi, email, record, endpoints);
    result.title = std::move(work.title);
    result.year = work.year;
    result.publisher = std::move(work.publisher);
    // A name given by the caller goes first: in a batch, batch_file_names may have numbered it to
    // keep two DOIs apart.
    const QString name = file_name.isEmpty() ? _file_name(result.doi) : file_name;
    if (const auto existing = _existing_file(name)) {
        const QString source = QString::fromLatin1(EXISTING_FILE);
        report(source, "trying", {});
        result = existing_file_result(std::move(result), *existing);
        report(source, "success", result.attempts.constFirst().detail);
        return result;
    }
    const QList<SourceEntry> sources = chain();
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const SourceEntry& source = sources[i];
        report(source.name, "trying", {});
        // Position alone tells the two kinds apart: chain() puts the plug-ins after its fixed
        // list, so BUILTIN_SOURCES must equal the length of that list.
        const bool builtin = i < BUILTIN_SOURCES;
        // A plug-in is code the user installed, as free to connect anywhere as the program;
        // a built-in source's first request goes to its service, which decides.
        policy->allow_private(!builtin);
        Outcome outcome =
            run_source(source, result.doi, name, builtin ? builtin_traced : plugin_traced, out_dir,
                       builtin ? digests.get() : nullptr);
        // Recorded for successes as well as failures, so the attempts show the whole way up to the
        // source that delivered.
        result.attempts << outcome.attempt;
        if (!outcome.path.isEmpty()) {
            report(source.name, "success", outcome.attempt.detail);
            result.success = true;
            result.source = source.name;
            result.path = outcome.path;
            result.origin.url = redact_address(outcome.arrival.final_url);
            result.copy = witness.kind_of(source.name, outcome.arrival.addresses());
            // A plug-in's file arrives without a digest, because run_source was given none to look
            // in; the origin's size and hash then keep their defaults.
            if (outcome.digest) {
                result.origin.size = outcome.digest->size;
                result.origin.sha256 = outcome.digest->sha256;
            }
            return result;
        }
        report(source.name, "failed", outcome.attempt.detail);
        // Looked at only after a source has failed: a PDF already saved when the stop comes still
        // counts as a success. Standing before the pause, it also spares a stopped run the wait.
        if (_stop && *_stop) {
            result.error = QString::fromLatin1(STOPPED);
            return result;
        }
        if (_pause)
            _pause();
    }
    result.error = QStringLiteral("All sources exhausted");
    return result;
}

// The order of the list is the order of trying, and the first saved PDF wins. The functions
// capture copies of the endpoints, email and key, so the entries do not depend on this object's
// lifetime.
QList<SourceEntry> PaperDownloader::chain() const {
    const Endpoints e = endpoints;
    const QString mail = email;
    const QString key = core_api_key;
    using Plain = SourceResult (*)(const QString&, HttpSession&, const Endpoints&);
    // Adapts the sources that need nothing beyond the endpoints to the signature of
    // SourceFunction; Unpaywall and CORE take an email or a key as well and so have their own
    // lambdas.
    auto bound = [e](Plain fn) -> SourceFunction {
        return [e, fn](const QString& doi, HttpSession& s) {
            return fn(doi, s, e);
        };
    };
    QList<SourceEntry> sources = {
        {QStringLiteral("Unpaywall"),
         [e, mail](const QString& doi, HttpSession& s) {
             return Sources::_try_unpaywall(doi, s, mail, e);
         }},
        {QStringLiteral("Semantic Scholar"), bound(&Sources::_try_semantic_scholar)},
        {QStringLiteral("PubMed Central"), bound(&Sources::_try_pmc)},
        {QStringLiteral("Europe PMC"), bound(&Sources::_try_europepmc)},
        {QStringLiteral("arXiv"), bound(&Sources::_try_arxiv)},
        {QStringLiteral("CORE"),
         [e, key](const QString& doi, HttpSession& s) {
             return Sources::_try_core(doi, s, key, e);
         }},
        {QStringLiteral("OA Button"), bound(&Sources::_try_oa_button)},
        {QStringLiteral("CrossRef"), bound(&Sources::_try_crossref_direct)},
        {QStringLiteral("DOI Redirect"), bound(&Sources::_try_doi_redirect)},
        {QStringLiteral("DOAJ"), bound(&Sources::_try_doaj)},
    };
    sources += plugin_sources;
    return sources;
}

std::unique_ptr<HttpSession> PaperDownloader::_session(
    const QString& proxy, const QString& cookies, const QString& download_dir,
    std::shared_ptr<const SharedCaches> caches, std::shared_ptr<BodyDigests> digests,
    std::shared_ptr<AddressPolicy> policy, std::shared_ptr<const std::atomic_bool> stop) {
    SessionOptions options;
    options.headers = browser_headers();
    options.proxy = proxy;
    options.cookies = cookies;
    // download() passes the output folder here, so a body lies in the folder where it will be
    // saved and _save can rename it, which would fail across file systems.
    options.download_dir = download_dir;
    options.shared_caches = std::move(caches);
    options.body_digests = std::move(digests);
    options.address_policy = std::move(policy);
    options.stop = std::move(stop);
    return std::make_unique<Session>(std::move(options));
}

bool PaperDownloader::_is_pdf(const QByteArray& content) {
    return is_pdf(content, content.size());
}

bool PaperDownloader::_is_pdf(const BodyFile& file) {
    return is_pdf(file.head(), file.size());
}

// For callers with no use for landing pages: an HTML answer gives nothing here, just like an
// unreachable address.
std::optional<BodyFile> PaperDownloader::_fetch_pdf(const QString& url, HttpSession& session,
                                                    const QString& referer) {
    return _fetch_candidate(url, session, referer).pdf;
}

// Ends in one of three ways: a PDF, a page that may lead to one, or neither. A wrong status,
// another kind of content and an exception all give the empty candidate, so callers simply go on
// to the next address.
PaperDownloader::Candidate PaperDownloader::_fetch_candidate(const QString& url,
                                                             HttpSession& session,
                                                             const QString& referer) {
    // Addresses come from outside answers: anything but an absolute web address is skipped.
    if (!is_web_address(url))
        return {};
    try {
        RequestOptions options;
        options.timeout_s = FETCH_TIMEOUT_S;
        // Without a referer to send, the headers of this request are left as they are; no empty
        // Referer goes out.
        if (const QString sent = referer_for(referer, url); !sent.isEmpty())
            options.headers = {{QStringLiteral("Referer"), sent}};
        FileResponse response = session.get_file(url, options);
        if (response.answer.status != 200)
            return {};
        // The bytes are tested before the declared type, so a PDF that a server labels as
        // text/html is still accepted.
        if (_is_pdf(response.body))
            return {std::move(response.body), std::nullopt};
        if (is_html(response.answer, response.body))
            return {std::nullopt, page_of(response)};
    } catch (...) {
        // An unreachable candidate is simply not a PDF.
    }
    return {};
}

// Reads only the first four bytes and takes the size from the open file, so large files cost
// little. A folder or an unreadable file gives false.
bool is_saved_pdf(const QString& path) {
    QFile file(path);
    return QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly) &&
           is_pdf(file.read(4), file.size());
}

// The DOI, title, year and publisher of the given result stay; the error, attempts, verification
// and origin of a download are replaced or cleared, since nothing was fetched this time. There is
// then exactly one attempt, whose detail download() reports.
DownloadResult existing_file_result(DownloadResult paper, const QString& path) {
    const QString source = QString::fromLatin1(PaperDownloader::EXISTING_FILE);
    paper.success = true;
    paper.source = source;
    paper.path = path;
    paper.error.clear();
    paper.attempts = {SourceAttempt{source, QStringLiteral("OK"), QFileInfo(path).fileName()}};
    paper.verification.reset();
    paper.origin = {};
    return paper;
}

// Builds the path just as _save does, so the file looked for is the one a download would write.
// Something there that is not a PDF does not count, and the paper is fetched.
std::optional<QString> PaperDownloader::_existing_file(const QString& file_name) const {
    if (!skip_existing)
        return std::nullopt;
    const QString path = QDir(out_dir).absoluteFilePath(file_name);
    if (!is_saved_pdf(path))
        return std::nullopt;
    return path;
}

// Different DOIs can make the same name, since _file_name replaces several characters with "_":
// "10.1/a:b" and "10.1/a*b" both give "10.1_a_b.pdf". The first in the list keeps it and the
// second becomes "10.1_a_b (2).pdf".
QHash<QString, QString> batch_file_names(const QStringList& dois) {
    QSet<QString> own_names; // the names the DOIs make themselves
    for (const QString& doi : dois)
        own_names.insert(PaperDownloader::_file_name(doi.trimmed()));
    QHash<QString, QString> names; // DOI -> file name
    QSet<QString> taken;
    for (const QString& raw : dois) {
        const QString doi = raw.trimmed();
        // A DOI listed twice is one paper and keeps its first name.
        if (names.contains(doi))
            continue;
        const QString own = PaperDownloader::_file_name(doi);
        QString name = own;
        // A numbered name must also stay clear of names that other DOIs make themselves, even ones
        // further down the list; that is why own_names is filled first. chopped(4) takes off
        // ".pdf" before the number is added.
        for (int n = 2; taken.contains(name) || (name != own && own_names.contains(name)); ++n)
            name = QStringLiteral("%1 (%2).pdf").arg(own.chopped(4)).arg(n);
        taken.insert(name);
        names.insert(doi, name);
    }
    return names;
}

// Replaces characters that Windows forbids in file names, the slash among them, so a DOI cannot
// name a subfolder: "10.1000/x:1" becomes "10.1000_x_1.pdf".
QString PaperDownloader::_file_name(const QString& doi) {
    QString name;
    name.reserve(doi.size() + 4);
    static const QString replaced = QStringLiteral("\\/:*?\"<>|");
    for (const QChar c : doi) {
        if (replaced.contains(c))
            name += QLatin1Char('_');
        else if (!is_control_character(c)) // a NUL would cut the name short
            name += c;
    }
    return name + QStringLiteral(".pdf");
}

QString PaperDownloader::_save(const QByteArray& content, const QString& file_name,
                               const QString& out_dir) {
    const QString path = QDir(out_dir).absoluteFilePath(file_name);
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a failed or short
    // write leaves an earlier file of that name as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw std::runtime_error(
            to_std(QStringLiteral("%1 (writing %2)").arg(file.errorString(), file_name)));
    return path;
}

// For a body that is on disk already: it is renamed into place, not copied, and replaces a file of
// the same name.
QString PaperDownloader::_save(BodyFile file, const QString& file_name, const QString& out_dir) {
    const QString path = QDir(out_dir).absoluteFilePath(file_name);
    if (QFileInfo(path).isFile()) // a file replaced keeps its permissions, as QSaveFile does
        QFile::setPermissions(file.path(), QFile::permissions(path));
    std::error_code error;
    std::filesystem::rename(file.path().toStdU16String(), path.toStdU16String(), error);
    if (error)
        throw std::runtime_error(
            to_std(QStringLiteral("%1 (writing %2)")
                       .arg(QString::fromLocal8Bit(error.message()), file_name)));
    // Only after the rename has worked: until then the BodyFile stays responsible for its file,
    // also when the throw above leaves the function.
    file.release();
    return path;
}

// Title, year and publisher are extras, so every failure, from a bad status to an exception, gives
// an empty CrossrefWork and the search for the PDF goes on.
PaperDownloader::CrossrefWork PaperDownloader::_get_work(const QString& doi, const QString& email,
                                                         HttpSession& session,
                                                         const Endpoints& endpoints) {
    try {
        // The placeholder is never sent to Crossref: without an address of the user's the
        // record is asked for without one.
        QString url = endpoints.url("crossref", "works/" + doi_for_path(doi));
        if (config::is_own_contact(email))
            url = with_query(url, {{QStringLiteral("mailto"), email}});
        RequestOptions options;
        options.timeout_s = TITLE_TIMEOUT_S;
        const HttpResponse response = session.get(url, options);
        if (response.status != 200)
            return {};
        const Json message = json_object(parse_json_object(response), "message");
        CrossrefWork work;
        const Json titles = json_list(message, "title");
        // Cleaned before it is cut, so the limit applies to the text that is kept. The type is
        // checked first, because get<std::string>() throws on anything but a string and would cost
        // the year and publisher too.
        if (!titles.empty() && titles[0].is_string())
            work.title = cut(printable(to_qstring(titles[0].get<std::string>())), TITLE_LIMIT);
        work.year = year_of(message);
        work.publisher = cut(printable(json_text(message, "publisher")), TITLE_LIMIT);
        return work;
    } catch (...) {
        return {};
    }
}

} // namespace vellumark
