// The bookkeeping of one download or retry run, shared by the window and the CLI so that both
// write the same files: the run log is created when the run opens, every finished result is
// collected and its block appended as it arrives.
#pragma once

#include "engine/records.h"
#include "engine/run_log.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace vellumark {

class RunJournal {
public:
    // Makes the output folder and its "logs" folder with any missing parents and writes the
    // run log's header. Returns an empty text on success, otherwise what could not be made.
    QString open(const QString& out_dir, RunKind kind, const QDateTime& started);

    // Collects the result and appends its block to the run log; false when the block could not
    // be written (the result is collected all the same).
    bool record(const DownloadResult& result);

    const QString& log_path() const { return _log_path; }
    const QList<DownloadResult>& results() const { return _results; }

private:
    QString _log_path;
    QList<DownloadResult> _results;
};

} // namespace vellumark
