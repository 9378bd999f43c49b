#include "engine/provenance.h"

namespace vellumark {

namespace {

Json text_or_null(const QString& text) {
    return text.isEmpty() ? Json() : Json(to_std(text));
}

} // namespace

Json provenance_record(const DownloadResult& result, const QDateTime& time) {
    Json record = to_json(result);
    const bool digested = !result.origin.sha256.isEmpty();
    record["url"] = text_or_null(result.origin.url);
    record["size"] = digested ? Json(result.origin.size) : Json();
    record["sha256"] = text_or_null(result.origin.sha256);
    record["time"] = to_std(time.toUTC().toString(Qt::ISODateWithMs));
    return record;
}

QString provenance_path(const QString& run_log_path) {
    QString path = run_log_path;
    if (path.endsWith(QLatin1String(".log")))
        path.chop(4);
    return path + QStringLiteral(".jsonl");
}

} // namespace vellumark
