#include "engine/run_journal.h"

#include <QDir>

namespace vellumark {

QString RunJournal::open(const QString& out_dir, RunKind kind, const QDateTime& started) {
    _log_path.clear();
    _results.clear();
    if (out_dir.isEmpty())
        return QStringLiteral("no output folder is set");
    if (!QDir().mkpath(out_dir))
        return QStringLiteral("cannot create the folder %1").arg(out_dir);
    const CreatedRunLog log = create_run_log(out_dir, kind, started);
    if (!log.error.isEmpty())
        return log.error;
    _log_path = log.path;
    return {};
}

bool RunJournal::record(const DownloadResult& result) {
    _results.append(result);
    return !_log_path.isEmpty() && append_run_log(_log_path, result);
}

} // namespace vellumark
