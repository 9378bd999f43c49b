// One DOI through the fixed chain of open-access sources until one yields a real PDF.
#pragma once

#include "config.h"
#include "engine/records.h"
#include "net/address_policy.h"
#include "net/body_digests.h"
#include "net/endpoints.h"
#include "net/shared_caches.h"

#include <vellumark/source.h>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

namespace vellumark {

// (DOI, source display name, status "trying"/"success"/"failed", detail)
using ProgressCallback =
    std::function<void(const QString&, const QString&, const QString&, const QString&)>;

// The pause after every failed source; injectable so tests run fast.
using PauseFunction = std::function<void()>;
void random_source_pause(); // 0.2 to 0.6 s, uniformly drawn
// The pause the settings ask for: the given one, or none when "source_pause" is off (each
// service's own pacing keeps its limits either way).
PauseFunction source_pause_of(const Settings& settings, PauseFunction pause = random_source_pause);

// The file name of each DOI of one batch. DOIs whose names coincide (10.1000/a:b and 10.1000/a_b
// both make 10.1000_a_b.pdf) never share a file: the first in input order keeps the name, each
// later one gets " (2)", " (3)"... before ".pdf", never a name another DOI of the batch makes
// itself. The same DOI twice is one paper with one name.
QHash<QString, QString> batch_file_names(const QStringList& dois);

// Whether the file at this path passes the PDF test (engine/paper_downloader.cpp's one rule).
bool is_saved_pdf(const QString& path);

// The successful result of a paper found already saved at this path: what is known of the paper
// itself (DOI, title, original line, year, publisher, kind of copy) kept, source "Existing file"
// with one attempt of that name naming the file, and nothing yet known of the file (where it
// came from, its check, its size and hash).
DownloadResult existing_file_result(DownloadResult paper, const QString& path);

class PaperDownloader {
public:
    // The source of a result whose PDF was already in the output folder.
    static constexpr const char* EXISTING_FILE = "Existing file";
    // The built-in sources lead the chain, in a fixed order; plug-in sources follow them.
    static constexpr qsizetype BUILTIN_SOURCES = 10;

    // Creates out_dir with its parents; throws std::runtime_error when that is impossible.
    // skip_existing: a DOI whose file in out_dir passes the PDF test is not downloaded again.
    // stop, once set, ends the running transfers and every download at its next step.
    explicit PaperDownloader(QString out_dir = QStringLiteral("."),
                             QString email = QString::fromLatin1(config::PLACEHOLDER_EMAIL),
                             QString proxy = {}, QString cookies = {}, QString core_api_key = {},
                             QList<SourceEntry> plugin_sources = {},
                             Endpoints endpoints = Endpoints(),
                             PauseFunction pause = random_source_pause, bool skip_existing = false,
                             std::shared_ptr<const std::atomic_bool> stop = {});

    // Never throws: every failure ends up in the result. file_name: the name the PDF is saved
    // under in out_dir; empty means _file_name(doi).
    DownloadResult download(const QString& doi, const ProgressCallback& progress_cb = {},
                            const QString& file_name = {}) const;

    // The ten built-in sources in chain order, then the plug-in sources.
    QList<SourceEntry> chain() const;

    // A session whose streamed answers go to download_dir, sharing caches when given, leaving
    // the digests of the bodies it writes in digests when given, keeping to policy and ending
    // its transfers on stop when given.
    static std::unique_ptr<HttpSession> _session(const QString& proxy, const QString& cookies,
                                                 const QString& download_dir = {},
                                                 std::shared_ptr<const SharedCaches> caches = {},
                                                 std::shared_ptr<BodyDigests> digests = {},
                                                 std::shared_ptr<AddressPolicy> policy = {},
                                                 std::shared_ptr<const std::atomic_bool> stop = {});
    // One rule, on the first bytes and the size: more than 1024 bytes that begin "%PDF".
    static bool _is_pdf(const QByteArray& content);
    static bool _is_pdf(const BodyFile& file);
    // The candidate's body streamed to a file beside the saved PDFs, when it is a PDF.
    static std::optional<BodyFile> _fetch_pdf(const QString& url, HttpSession& session,
                                              const QString& referer = {});
    // What _fetch_pdf saw: the PDF, or the HTML page that the address answered instead with
    // status 200 (an article page named in place of its file), read back from its start.
    struct Candidate {
        std::optional<BodyFile> pdf;
        std::optional<HttpResponse> page;
    };
    static Candidate _fetch_candidate(const QString& url, HttpSession& session,
                                      const QString& referer = {});
    // Both throw std::runtime_error with the file system's description when writing fails.
    static QString _save(const QByteArray& content, const QString& file_name,
                         const QString& out_dir);
    // Renames the body file into place, replacing any file of that name.
    static QString _save(BodyFile file, const QString& file_name, const QString& out_dir);
    static QString _file_name(const QString& doi);
    // What the Crossref record of a DOI says of the work; empty texts and year 0 when the lookup
    // fails or the record lacks them.
    struct CrossrefWork {
        QString title; // at most 200 characters
        int year = 0;
        QString publisher;
    };
    static CrossrefWork _get_work(const QString& doi, const QString& email, HttpSession& session,
                                  const Endpoints& endpoints);

    const QString out_dir;
    const QString email;
    const QString proxy;
    const QString cookies;
    const QString core_api_key;
    const QList<SourceEntry> plugin_sources;
    const Endpoints endpoints;
    const bool skip_existing;

private:
    // The path of the PDF already saved under the DOI's file name, when skipping is on and the
    // file passes the PDF test.
    std::optional<QString> _existing_file(const QString& file_name) const;

    PauseFunction _pause;
    std::shared_ptr<const SharedCaches> _caches; // the connections of every download of a run
    std::shared_ptr<const std::atomic_bool> _stop;
};

} // namespace vellumark
