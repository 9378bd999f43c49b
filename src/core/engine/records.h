// The records the download engine hands to its callers; they cross threads by value.
#pragma once

#include <vellumark/json.h>
#include <vellumark/source.h>

#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

namespace vellumark {

struct SourceAttempt {
    QString source;
    QString status; // "OK", "FAIL" or "ERROR"
    QString detail;

    bool operator==(const SourceAttempt&) const = default;
};

// Where a saved PDF came from and what it is, for the provenance file.
struct PdfOrigin {
    QString url; // the final address it came from, after redirects; empty when not known
    // Bytes, and the file's SHA-256 in lower-case hex: set by the download when it saw every
    // byte it saved, otherwise by the check.
    qint64 size = 0;
    QString sha256;

    bool operator==(const PdfOrigin&) const = default;
};

// One fact about the kind of copy a saved PDF is, and the service that said it. An empty value is
// not known: nothing said it.
struct CopyFact {
    QString value;
    QString from; // a source's display name; empty with an empty value

    bool operator==(const CopyFact&) const = default;
};

struct CopyKind {
    CopyFact oa_status; // gold, green, hybrid, bronze or closed, as the service says it
    CopyFact version;   // submitted, accepted or published
    CopyFact license;   // as the service writes it ("cc-by")
    CopyFact host_type; // publisher or repository

    bool operator==(const CopyKind&) const = default;
};

struct DownloadResult {
    QString doi;
    QString title;
    bool success = false;
    QString source;
    QString path;
    QString error;
    QList<SourceAttempt> attempts;
    QString original;
    std::optional<QString> title_translated;
    // "verified", "title match" or "unverified"; absent until the saved PDF has been checked.
    std::optional<QString> verification;
    PdfOrigin origin; // empty when nothing was saved
    CopyKind copy;    // empty when nothing was saved
    // From the Crossref record of the DOI: the year of issue (0 when not known) and the publisher.
    int year = 0;
    QString publisher;

    bool operator==(const DownloadResult&) const = default;
};

// The fields in their declared order; title_translated and verification only when set. The
// origin is the provenance record's (engine/provenance.h).
Json to_json(const SourceAttempt& attempt);
Json to_json(const DownloadResult& result);

// Registers the records for queued signals; call once before the first worker starts.
void register_engine_metatypes();

} // namespace vellumark

Q_DECLARE_METATYPE(vellumark::DownloadResult)
Q_DECLARE_METATYPE(vellumark::SourceAttempt)
