// Where each result of a run came from: one JSON line per result in a file beside the run log,
// and the same record on the CLI's standard output.
#pragma once

#include "engine/records.h"

#include <vellumark/json.h>

#include <QDateTime>
#include <QString>

namespace vellumark {

// The result's fields, then "url" (the final address the PDF came from), "size" and "sha256"
// of the saved file; "copy", what kind of copy the PDF is ("oa_status", "version", "license",
// "host_type", each {"value", "from"}, both null when not known; null when nothing was saved);
// "year" and "publisher" of the Crossref record; "failure", the category of a failed result
// (null on success); and "time" (UTC, ISO 8601 with milliseconds). Each of the three facts of
// the file is null when it is not known: nothing was saved, the file was already there, or it
// has not been checked. Readers take records without the later members as not knowing them.
Json provenance_record(const DownloadResult& result, const QDateTime& time);

Json to_json(const CopyKind& copy);

// The result a record holds, its file's facts in the origin; members a record lacks (one from
// an older version) are read as not known.
DownloadResult result_from_record(const Json& record);

// "download_<stamp>.jsonl" beside "download_<stamp>.log".
QString provenance_path(const QString& run_log_path);

} // namespace vellumark
