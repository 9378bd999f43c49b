/*
 * Rebuilds the result of a run from its provenance text and writes it out. read_provenance sorts
 * the lines into start mark, records and repeats; make_run_report folds the records into one paper
 * per DOI, adds a paper for each line that nothing answered, and only then counts. The counting
 * functions read the finished list of papers and add to counters that start at zero, so each runs
 * once per report. The JSON counts and the CSV are made from the finished RunReport, and
 * write_run_report joins reading, building and writing.
 */
#include "engine/run_report.h"

#include "engine/exports.h"
#include "engine/provenance.h"
#include "engine/resolver.h"
#include "engine/run_journal.h"
#include "engine/verification.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <vector>

namespace vellumark {

namespace {

// The member of the mark that opens a run's provenance file.
constexpr const char* RUN_START = "run_start";

// What one pass over the file yields, before records of the same DOI are merged.
struct Reading {
    Json start = Json::object(); // the start mark's members; empty when the file has none
    bool has_start = false;
    std::vector<Json> records;
    QStringList duplicates; // the lines the run left out as repeats of earlier ones
    int unreadable = 0;
};

// Each line is parsed by itself, so a damaged one costs only itself and is counted. "doi" is
// tested first: an object that has it is a record whatever else it holds. An object of no known
// kind is passed over without being counted as unreadable.
Reading read_provenance(const QByteArray& text) {
    Reading reading;
    for (const QByteArray& raw : text.split('\n')) {
        // Trimming also removes the carriage return of a CRLF file, and the empty piece after the
        // last newline is skipped instead of counting as unreadable.
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            continue;
        std::optional<Json> value = parse_json(std::string_view(line.constData(), line.size()));
        if (!value || !value->is_object()) {
            ++reading.unreadable;
        } else if (value->contains("doi")) {
            reading.records.push_back(std::move(*value));
        } else if (value->contains(RUN_START) && (*value)[RUN_START].is_object()) {
            // With several start marks in one file, the last one stands.
            reading.start = (*value)[RUN_START];
            reading.has_start = true;
        } else if (value->contains(JOURNAL_DUPLICATE) && (*value)[JOURNAL_DUPLICATE].is_object()) {
            reading.duplicates << json_text((*value)[JOURNAL_DUPLICATE], "line");
        }
    }
    return reading;
}

ReportPaper paper_of(const Json& record) {
    const DownloadResult r = result_from_record(record);
    ReportPaper paper;
    paper.doi = r.doi;
    paper.title = r.title;
    paper.year = r.year;
    paper.publisher = r.publisher;
    paper.success = r.success;
    paper.source = r.source;
    paper.file = QFileInfo(r.path).fileName();
    // A record's own category stands; one from before records carried it is worked out.
    const auto written = failure_from_text(json_text(record, "failure"));
    // Set for failures only: count_papers takes a paper with a failure as not retrieved, so a
    // category on a success would miscount it.
    if (!r.success)
        paper.failure = written ? written : failure_category(r);
    paper.verification = r.verification.value_or(QString());
    paper.copy = r.copy;
    for (const SourceAttempt& a : deciding_attempts(r))
        paper.reasons << a.source + QStringLiteral(": ") + a.detail;
    // A failure that no single attempt decided still gets a reason, when the result as a whole has
    // one.
    if (!r.success && paper.reasons.isEmpty() && !failure_reason(r).isEmpty())
        paper.reasons << failure_reason(r);
    return paper;
}

// The line each record answers: the worker keeps the line in "original"; an unresolved line is
// its own "doi".
QString line_of(const Json& record) {
    const QString original = json_text(record, "original");
    return original.isEmpty() ? json_text(record, "doi") : original;
}

// The run's non-blank lines, cleaned as the worker cleans them.
QStringList given_lines(const Json& start) {
    // A mark without a "lines" array gives an empty list, and entries that are not strings are
    // skipped.
    QStringList lines;
    const auto list = start.find("lines");
    if (list == start.end() || !list->is_array())
        return lines;
    for (const Json& line : *list)
        if (line.is_string())
            lines << to_qstring(line.get<std::string>());
    // unreached_lines compares whole strings with the records' lines, so a line cleaned
    // differently here would match nothing and be reported as not started.
    return usable_input_lines(lines);
}

// The lines no record answers and the run did not leave out as repeats: a stopped run never
// reached them.
QStringList unreached_lines(QStringList lines, const Reading& reading) {
    // One record answers one line, so only one occurrence goes: for the lines A, A, B with one
    // record for A and one repeat A, just B is left. The list is a copy, as the caller still
    // counts the full one.
    for (const Json& record : reading.records)
        lines.removeOne(line_of(record));
    for (const QString& repeat : reading.duplicates)
        lines.removeOne(repeat);
    return lines;
}

// The line stands in for the DOI. If it is one, the paper also counts under its prefix; if it is a
// title, it still counts as sought, with the year unknown.
ReportPaper not_started(const QString& line) {
    ReportPaper paper;
    paper.doi = line;
    paper.failure = FailureCategory::NotStarted;
    return paper;
}

// Papers in order of first appearance; a later record of the same DOI replaces a failed one.
class PaperList {
public:
    // Only a success replaces a kept failure, and it takes over that paper's place in the list;
    // otherwise the first record stays. Three records of one DOI that read failed, retrieved,
    // retrieved leave the second one and two duplicates.
    void add(ReportPaper paper) {
        // DOIs are compared without regard to letter case, so 10.1234/AB and 10.1234/ab are one
        // paper, shown as the kept record spells it.
        const QString key = paper.doi.trimmed().toLower();
        const auto at = _index.constFind(key);
        if (at == _index.constEnd()) {
            _index.insert(key, _papers.size());
            _papers << std::move(paper);
            return;
        }
        ++_duplicates;
        ReportPaper& kept = _papers[*at];
        if (!kept.success && paper.success)
            kept = std::move(paper);
    }
    const QList<ReportPaper>& papers() const { return _papers; }
    int duplicates() const { return _duplicates; }

private:
    QList<ReportPaper> _papers;
    // Key to position in _papers. Positions stay valid because papers are appended or replaced in
    // place, not removed or reordered.
    QHash<QString, qsizetype> _index;
    int _duplicates = 0;
};

// Counts by key in order of first appearance.
template <typename Key> class Groups {
public:
    // The reference holds only until the next call on the same object, since appending can move
    // the list's elements. A new group comes back with an empty key, which the caller fills in.
    ReportGroup& at(const Key& key) {
        const auto it = _index.constFind(key);
        if (it != _index.constEnd())
            return _groups[*it];
        _index.insert(key, _groups.size());
        _groups.append(ReportGroup{});
        return _groups.last();
    }
    QList<ReportGroup>& groups() { return _groups; }

private:
    QList<ReportGroup> _groups;
    QHash<Key, qsizetype> _index;
};

void count_groups(RunReport& report) {
    Groups<QString> publishers;
    QMap<QString, QMap<QString, int>> names; // prefix -> publisher name -> papers
    Groups<int> years;
    for (const ReportPaper& paper : report.papers) {
        // A title that never became a DOI was not sought. Leaving it out makes the sought numbers
        // of the year groups add up to report.sought.
        if (paper.failure == FailureCategory::TitleNotFound)
            continue;
        ReportGroup& year = years.at(paper.year);
        year.key = paper.year > 0 ? QString::number(paper.year) : QStringLiteral("unknown");
        ++year.sought;
        year.retrieved += paper.success ? 1 : 0;
        // A paper without a DOI has no prefix to group by, so it counts in the year table alone.
        if (!paper.has_doi())
            continue;
        ReportGroup& publisher = publishers.at(paper.doi_prefix());
        publisher.key = paper.doi_prefix();
        ++publisher.sought;
        publisher.retrieved += paper.success ? 1 : 0;
        if (!paper.publisher.isEmpty())
            ++names[publisher.key][paper.publisher];
    }
    for (ReportGroup& group : publishers.groups()) {
        // A prefix without a recorded name gives an empty map, and its label stays empty. For A:
        // 2, B: 5, C: 5 the strict comparison below keeps B.
        const QMap<QString, int>& named = names.value(group.key);
        // The name most of the prefix's papers carry; the first in order on a tie.
        int best = 0;
        for (auto it = named.cbegin(); it != named.cend(); ++it)
            if (it.value() > best) {
                best = it.value();
                group.label = it.key();
            }
    }
    report.by_publisher = publishers.groups();
    // The sort is stable, so prefixes with equal numbers keep their order of first appearance.
    std::stable_sort(
        report.by_publisher.begin(), report.by_publisher.end(),
        [](const ReportGroup& a, const ReportGroup& b) { return a.sought > b.sought; });
    report.by_year = years.groups();
    std::sort(report.by_year.begin(), report.by_year.end(),
              [](const ReportGroup& a, const ReportGroup& b) {
                  const int ya = a.key.toInt();
                  const int yb = b.key.toInt();
                  // "unknown" converts to 0 and is moved to INT_MAX, which puts it last: 2019,
                  // unknown, 2003 become 2003, 2019, unknown.
                  return (ya == 0 ? INT_MAX : ya) < (yb == 0 ? INT_MAX : yb);
              });
}

void count_papers(RunReport& report) {
    QList<QPair<QString, int>>& sources = report.pdfs_per_source;
    for (const ReportPaper& paper : report.papers) {
        if (paper.failure) {
            // The array is indexed by the category's position in failure_categories(), so a
            // category has to be in that list and the array needs a slot for each one.
            ++report.failures[failure_categories().indexOf(*paper.failure)];
            continue;
        }
        ++report.retrieved;
        auto source = std::find_if(sources.begin(), sources.end(),
                                   [&](const auto& entry) { return entry.first == paper.source; });
        if (source == sources.end())
            sources.append({paper.source, 1});
        else
            ++source->second;
        // The verdict is matched by its exact text, and an empty or other text counts as
        // unchecked. Each retrieved paper lands in one of the four counters, so they add up to
        // retrieved.
        if (paper.verification == QLatin1String(verification::VERIFIED))
            ++report.verified;
        else if (paper.verification == QLatin1String(verification::TITLE_MATCH))
            ++report.title_match;
        else if (paper.verification == QLatin1String(verification::UNVERIFIED))
            ++report.unverified;
        else
            ++report.unchecked;
    }
    std::stable_sort(sources.begin(), sources.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    // Read only after the loop has filled the failures. Of 10 papers with 2 unresolved and 5
    // retrieved, 8 were sought and not_retrieved() gives 3.
    report.unresolved = report.failed(FailureCategory::TitleNotFound);
    report.sought = static_cast<int>(report.papers.size()) - report.unresolved;
}

} // namespace

bool ReportPaper::has_doi() const {
    return is_doi(doi);
}

// The part before the first slash or backslash: 10.1234/abc gives 10.1234.
QString ReportPaper::doi_prefix() const {
    static const QRegularExpression separator(QStringLiteral("[/\\\\]"));
    return has_doi() ? doi.trimmed().section(separator, 0, 0) : QString();
}

int RunReport::failed(FailureCategory category) const {
    return failures[failure_categories().indexOf(category)];
}

RunReport make_run_report(const QByteArray& provenance, const QString& provenance_name) {
    const Reading reading = read_provenance(provenance);
    RunReport report;
    report.provenance_name = provenance_name;
    report.unreadable_lines = reading.unreadable;
    report.lines_recorded = reading.has_start;
    report.started = json_text(reading.start, "time");
    // Without a time in the start mark, the first record's time is the nearest known.
    if (report.started.isEmpty() && !reading.records.empty())
        report.started = json_text(reading.records.front(), "time");

    PaperList papers;
    // Records go in before the unreached lines, so a line whose DOI already has a paper counts as
    // a duplicate and does not displace the record.
    for (const Json& record : reading.records)
        papers.add(paper_of(record));
    const QStringList lines = given_lines(reading.start);
    for (const QString& line : unreached_lines(lines, reading))
        papers.add(not_started(line));
    report.lines_given = reading.has_start ? static_cast<int>(lines.size())
                                           : static_cast<int>(reading.records.size());
    // Repeats merged here and repeats the run had already left out are separate sets, as the
    // latter have no record in the list.
    report.duplicates = papers.duplicates() + static_cast<int>(reading.duplicates.size());
    report.papers = papers.papers();
    count_papers(report);
    count_groups(report);
    return report;
}

Json report_counts(const RunReport& r) {
    Json counts = Json::object();
    counts["lines_given"] = r.lines_given;
    counts["lines_recorded"] = r.lines_recorded;
    counts["duplicates"] = r.duplicates;
    counts["unresolved"] = r.unresolved;
    counts["sought"] = r.sought;
    counts["retrieved"] = r.retrieved;
    counts["not_retrieved"] = r.not_retrieved();
    counts["failures"] = Json::object();
    for (FailureCategory category : failure_categories())
        counts["failures"][to_std(failure_text(category))] = r.failed(category);
    counts["verified"] = r.verified;
    counts["title_match"] = r.title_match;
    counts["unverified"] = r.unverified;
    counts["unchecked"] = r.unchecked;
    // Set explicitly so that a run without PDFs gives an empty object instead of a missing member.
    counts["pdfs_per_source"] = Json::object();
    for (const auto& [source, count] : r.pdfs_per_source)
        counts["pdfs_per_source"][to_std(source)] = count;
    return counts;
}

QByteArray run_report_csv(const RunReport& report) {
    // The order must match the rows below: ten plain columns, a value and its origin for each of
    // four facts, then the reasons, 19 in all.
    QByteArray out = csv_row(
        {QStringLiteral("doi"), QStringLiteral("title"), QStringLiteral("year"),
         QStringLiteral("publisher"), QStringLiteral("doi_prefix"), QStringLiteral("retrieved"),
         QStringLiteral("source"), QStringLiteral("file"), QStringLiteral("failure"),
         QStringLiteral("verification"), QStringLiteral("oa_status"),
         QStringLiteral("oa_status_from"), QStringLiteral("version"),
         QStringLiteral("version_from"), QStringLiteral("license"), QStringLiteral("license_from"),
         QStringLiteral("host_type"), QStringLiteral("host_type_from"), QStringLiteral("reasons")});
    for (const ReportPaper& p : report.papers) {
        QStringList row = {p.doi,
                           p.title,
                           p.year > 0 ? QString::number(p.year) : QString(),
                           p.publisher,
                           p.doi_prefix(),
                           p.success ? QStringLiteral("True") : QStringLiteral("False"),
                           p.source,
                           p.file,
                           p.failure ? failure_text(*p.failure) : QString(),
                           p.verification};
        // The order of these pointers is the order of the header's columns from "oa_status" to
        // "host_type_from".
        for (const CopyFact* fact :
             {&p.copy.oa_status, &p.copy.version, &p.copy.license, &p.copy.host_type})
            row << fact->value << fact->from;
        row << p.reasons.join(QStringLiteral("; "));
        out += csv_row(row);
    }
    return out;
}

// run.jsonl gives run_report.html; a name with another ending keeps it, so run.txt gives
// run.txt_report.html.
QString run_report_path(const QString& provenance_path) {
    QString path = provenance_path;
    if (path.endsWith(QLatin1String(".jsonl")))
        path.chop(6);
    return path + QStringLiteral("_report.html");
}

// The ending is matched in either letter case: Page.HTML gives Page.csv. A path without it just
// gets ".csv" added, so the CSV does not land on the page itself.
QString run_report_csv_path(const QString& html_path) {
    QString path = html_path;
    if (path.endsWith(QLatin1String(".html"), Qt::CaseInsensitive))
        path.chop(5);
    return path + QStringLiteral(".csv");
}

WrittenReport write_run_report(const QString& provenance_path, const QString& html_path) {
    QFile file(provenance_path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, file.errorString()};
    WrittenReport written;
    written.report = make_run_report(file.readAll(), QFileInfo(provenance_path).fileName());
    const QString csv_path = run_report_csv_path(html_path);
    // Beside the run's files in a folder others may share, or a path from the command line.
    written.error = write_export_file(
        html_path, run_report_html(written.report, QFileInfo(csv_path).fileName()),
        ExportPath::Given);
    // The CSV is tried only once the page is written, so error tells of the first failure. If the
    // CSV fails, the page is already in place, and the report is returned either way.
    if (written.error.isEmpty())
        written.error =
            write_export_file(csv_path, run_report_csv(written.report), ExportPath::Given);
    return written;
}

} // namespace vellumark
