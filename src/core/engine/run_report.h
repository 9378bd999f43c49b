// The report of one run, made from its provenance file alone so that it can be made again for any
// earlier run: the counts a systematic review reports (lines given, duplicates removed, unresolved
// titles, reports sought, retrieved, not retrieved by failure category, the right-paper check's
// verdicts), PDFs per source and failures per category as an inline SVG chart, success by
// publisher and by year, every failure with its last reasons, and the per-paper table, as one
// self-contained HTML page (no script, no font or style from the web) and as CSV.
#pragma once

#include "engine/failure_category.h"
#include "engine/records.h"

#include <vellumark/json.h>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace vellumark {

// One paper of the run: a DOI given on several lines is one paper, shown by its best record.
struct ReportPaper {
    QString doi; // the DOI, or the line itself when it never became one
    QString title;
    int year = 0; // 0: not known
    QString publisher;
    bool success = false;
    QString source;
    QString file; // the saved file's name
    std::optional<FailureCategory> failure;
    QString verification; // "verified", "title match", "unverified"; empty: not checked
    CopyKind copy;
    QStringList reasons; // "Source: detail" of the attempts that decided a failure

    bool has_doi() const;
    QString doi_prefix() const; // "10.1234"; empty without a DOI
};

// Papers sought and retrieved in one group of a table (a DOI prefix, a year).
struct ReportGroup {
    QString key;   // "10.1234"; a year; "unknown"
    QString label; // the publisher's name where Crossref gave one
    int sought = 0;
    int retrieved = 0;
};

struct RunReport {
    QString provenance_name; // the provenance file's name
    QString started;         // when the run started (UTC, ISO 8601); empty when not known
    // Lines given: the run's non-blank input lines, or, for a file that does not name them (from
    // before runs recorded their lines), the records it holds.
    int lines_given = 0;
    bool lines_recorded = false;
    int duplicates = 0;
    int unresolved = 0;
    int sought = 0;
    int retrieved = 0;
    std::array<int, 5> failures{}; // per category, in the order of failure_categories()
    int verified = 0;
    int title_match = 0;
    int unverified = 0;
    int unchecked = 0;
    int unreadable_lines = 0;                   // lines of the file that are no JSON object
    QList<QPair<QString, int>> pdfs_per_source; // most first
    QList<ReportGroup> by_publisher;            // most sought first
    QList<ReportGroup> by_year;                 // oldest first, unknown last
    QList<ReportPaper> papers; // the records' in their order, then the lines never reached

    int failed(FailureCategory category) const;
    int not_retrieved() const { return sought - retrieved; }
};

// The report of a provenance file's text: one JSON object a line, records of results (they have
// "doi") and the run's start mark ({"run_start": {"time", "lines"}}); anything else is passed over.
// Records without the members later versions added are read as not knowing them; their failure
// category is worked out from their attempts.
RunReport make_run_report(const QByteArray& provenance, const QString& provenance_name);

// The counts as one JSON object: "lines_given", "lines_recorded", "duplicates", "unresolved",
// "sought", "retrieved", "not_retrieved", "failures" (category text to count, every category),
// "verified", "title_match", "unverified", "unchecked", "pdfs_per_source" (source to count).
Json report_counts(const RunReport& report);

QByteArray run_report_html(const RunReport& report, const QString& csv_name);
// The per-paper table: a header row, then one row per paper, in the form of the CSV export.
QByteArray run_report_csv(const RunReport& report);

// "<provenance without .jsonl>_report.html"; the CSV is beside the page, with ".csv".
QString run_report_path(const QString& provenance_path);
QString run_report_csv_path(const QString& html_path);

struct WrittenReport {
    RunReport report;
    QString error; // empty on success: what could not be read or written
};
// Reads the provenance file and writes the page and its CSV, each whole.
WrittenReport write_run_report(const QString& provenance_path, const QString& html_path);

} // namespace vellumark
