#include "engine/run_journal.h"

#include "engine/provenance.h"
#include "engine/run_files.h"
#include "engine/run_summary.h"

#include <QDir>

namespace vellumark {

namespace {

void append_line(const QString& path, const Json& record) {
    append_to_file(path, QByteArray::fromStdString(json_dump(record)) + '\n');
}

bool same_download(const DownloadResult& a, const DownloadResult& b) {
    return a.doi == b.doi && a.original == b.original && a.path == b.path;
}

} // namespace

QString RunJournal::open(const QString& out_dir, RunKind kind, const QDateTime& started) {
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
    _log_path = log.path;
    _provenance_path = log.provenance;
    return {};
}

bool RunJournal::record(const DownloadResult& result) {
    _entries.append({result, QDateTime::currentDateTimeUtc(), !result.success});
    _release();
    return !_log_path.isEmpty() && append_run_log(_log_path, result);
}

void RunJournal::record_check(const DownloadResult& checked) {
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

void RunJournal::_release() {
    while (_released < _entries.size() && _entries[_released].complete) {
        const Entry& entry = _entries[_released++];
        const Json line = provenance_record(entry.result, entry.time);
        if (!_provenance_path.isEmpty())
            append_line(_provenance_path, line);
        if (_listener)
            _listener(line);
    }
}

QStringList RunJournal::finish() {
    for (Entry& entry : _entries)
        entry.complete = true;
    _release();
    return run_summary(results());
}

QList<DownloadResult> RunJournal::results() const {
    QList<DownloadResult> results;
    results.reserve(_entries.size());
    for (const Entry& entry : _entries)
        results.append(entry.result);
    return results;
}

} // namespace vellumark
