/*
 * Queues results in order of arrival and writes their provenance records in that same order,
 * although a saved PDF's record is complete only after its check. Recording and checking both end
 * by draining the complete entries at the front of the queue; finish forces the others through
 * before the end mark. open comes first, since it clears the queue and sets the paths: while these
 * are empty, results are collected but not written to either file.
 */
#include "engine/run_journal.h"

#include "engine/provenance.h"
#include "engine/run_files.h"
#include "engine/run_summary.h"

#include <QDir>

#include <algorithm>

namespace vellumark {

namespace {

void append_line(const QString& path, const Json& record) {
    append_to_file(path, QByteArray::fromStdString(json_dump(record)) + '\n');
}

Json start_mark(RunKind kind, const QDateTime& started, const QStringList& lines) {
    Json mark = Json::object();
    mark["kind"] = to_std(run_kind_name(kind));
    mark["time"] = to_std(started.toUTC().toString(Qt::ISODateWithMs));
    mark["lines"] = Json::array();
    for (const QString& line : lines)
        mark["lines"].push_back(to_std(line));
    return Json{{JOURNAL_START, mark}};
}

Json end_mark(const QList<DownloadResult>& results) {
    const auto succeeded = std::count_if(results.begin(), results.end(),
                                         [](const DownloadResult& r) { return r.success; });
    Json mark = Json::object();
    mark["time"] = to_std(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    mark["succeeded"] = succeeded;
    // Both counts come from the same list, so they add up to its size: 3 results with 2 successes
    // give 1 failed.
    mark["failed"] = results.size() - succeeded;
    return Json{{JOURNAL_END, mark}};
}

bool same_download(const DownloadResult& a, const DownloadResult& b) {
    // The check's result is matched by these three fields, so it has to carry them unchanged to
    // find its entry.
    return a.doi == b.doi && a.original == b.original && a.path == b.path;
}

} // namespace

QString run_kind_name(RunKind kind) {
    return kind == RunKind::Retry ? QStringLiteral("retry") : QStringLiteral("download");
}

QString RunJournal::open(const QString& out_dir, RunKind kind, const QDateTime& started,
                         const QStringList& lines) {
    // Cleared before anything can fail, and set again only once the start mark is written: a
    // failed open leaves no path of an earlier run to write to. The listener is kept.
    _log_path.clear();
    _provenance_path.clear();
    _entries.clear();
    _released = 0;
    if (out_dir.isEmpty())
        return QStringLiteral("no output folder is set");
    if (!QDir().mkpath(out_dir))
        return QStringLiteral("cannot create the folder %1").arg(out_dir);
    const CreatedRunLog log = create_run_log(out_dir, kind, started);
    if (!log.error.isEmpty())
        return log.error;
    if (!append_to_file(log.provenance,
                        QByteArray::fromStdString(json_dump(start_mark(kind, started, lines))) +
                            '\n'))
        return QStringLiteral("cannot write %1").arg(log.provenance);
    _log_path = log.path;
    _provenance_path = log.provenance;
    return {};
}

bool RunJournal::record(const DownloadResult& result) {
    // The last value is the complete flag: a failure has no PDF to check, a success waits.
    _entries.append({result, QDateTime::currentDateTimeUtc(), !result.success});
    _release();
    return !_log_path.isEmpty() && append_run_log(_log_path, result);
}

void RunJournal::record_check(const DownloadResult& checked) {
    // Entries before _released are already written and can no longer change. Of two equal waiting
    // entries one check completes only the earlier; a check that matches none changes nothing.
    for (qsizetype i = _released; i < _entries.size(); ++i) {
        Entry& entry = _entries[i];
        if (!entry.complete && same_download(entry.result, checked)) {
            entry.result = checked;
            entry.complete = true;
            break;
        }
    }
    _release();
}

void RunJournal::record_duplicate(const QString& line, const QString& doi) {
    if (!_provenance_path.isEmpty())
        append_line(_provenance_path,
                    Json{{JOURNAL_DUPLICATE, {{"line", to_std(line)}, {"doi", to_std(doi)}}}});
}

void RunJournal::_release() {
    // Stops at the first incomplete entry. With PDF A waiting and failure B behind it nothing is
    // written; once A is checked, A and then B go out.
    while (_released < _entries.size() && _entries[_released].complete) {
        const Entry& entry = _entries[_released++];
        // Carries the time of arrival, not of this possibly much later write.
        const Json line = provenance_record(entry.result, entry.time);
        if (!_provenance_path.isEmpty())
            append_line(_provenance_path, line);
        if (_listener)
            _listener(line);
    }
}

bool RunJournal::record_again(const DownloadResult& result, const QString& sent) {
    // Searches from the newest entry and skips those already replaced, so a line sent a third time
    // takes the place of its second result. The flag affects only results(): the old record stays
    // in the provenance file, where readers let the later one count.
    for (qsizetype i = _entries.size() - 1; i >= 0; --i) {
        Entry& entry = _entries[i];
        if (!entry.replaced && (entry.result.doi == sent || entry.result.original == sent)) {
            entry.replaced = true;
            break;
        }
    }
    return record(result);
}

QStringList RunJournal::finish(std::optional<int> not_started) {
    for (Entry& entry : _entries)
        entry.complete = true;
    _release();
    // Replaced entries are left out here, so the end mark and the summary count the same results.
    const QList<DownloadResult> all = results();
    if (!_provenance_path.isEmpty())
        append_line(_provenance_path, end_mark(all));
    QStringList summary = run_summary(all, not_started);
    if (not_started && !_log_path.isEmpty())
        append_run_log_line(_log_path, summary.first());
    return summary;
}

QList<DownloadResult> RunJournal::results() const {
    QList<DownloadResult> results;
    results.reserve(_entries.size());
    for (const Entry& entry : _entries)
        if (!entry.replaced)
            results.append(entry.result);
    return results;
}

} // namespace vellumark
