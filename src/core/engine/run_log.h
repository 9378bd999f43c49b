// The plain-text log file of a download or retry run, in the folder "logs" of the output folder:
// a two-line header when the run starts, then one block per finished result.
#pragma once

#include "engine/records.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace vellumark {

enum class RunKind { Download, Retry };

// "%Y%m%d_%H%M%S" of the given local time.
QString log_time_stamp(const QDateTime& time);

QString run_log_name(RunKind kind, const QString& stamp); // "download_<stamp>.log"
QByteArray run_log_header(RunKind kind, const QString& stamp);
QByteArray run_log_block(const DownloadResult& result);

// The saved file's name, or the error when nothing was saved (also the results table's text).
QString file_or_error(const DownloadResult& result);

struct CreatedRunLog {
    QString path;       // the file's full path; empty on failure
    QString provenance; // the empty provenance file made beside it ("<name>.jsonl")
    QString error;      // why the folder or the files could not be made
};

// Makes out_dir/logs with any missing parents, open to its owner only, and creates the run log
// with its header and the empty provenance file beside it, both new: when a run of the same
// second (or anything else, a symbolic link included) holds a name, both get " (2)", " (3)"...
// before their extension. The start time is a parameter so that callers decide the clock.
CreatedRunLog create_run_log(const QString& out_dir, RunKind kind, const QDateTime& started);

// Adds the result's block at the end in one write, never through a symbolic link; false when it
// could not be written.
bool append_run_log(const QString& path, const DownloadResult& result);
// Appends a line of its own after the blocks (a stopped run's closing count).
bool append_run_log_line(const QString& path, const QString& line);

} // namespace vellumark
