#include "engine/provenance.h"

#include "engine/failure_category.h"

namespace vellumark {

namespace {

Json text_or_null(const QString& text) {
    return text.isEmpty() ? Json() : Json(to_std(text));
}

Json to_json(const CopyFact& fact) {
    return Json{{"value", text_or_null(fact.value)}, {"from", text_or_null(fact.from)}};
}

} // namespace

Json to_json(const CopyKind& copy) {
    Json j = Json::object();
    j["oa_status"] = to_json(copy.oa_status);
    j["version"] = to_json(copy.version);
    j["license"] = to_json(copy.license);
    j["host_type"] = to_json(copy.host_type);
    return j;
}

Json provenance_record(const DownloadResult& result, const QDateTime& time) {
    Json record = to_json(result);
    const bool digested = !result.origin.sha256.isEmpty();
    record["url"] = text_or_null(result.origin.url);
    record["size"] = digested ? Json(result.origin.size) : Json();
    record["sha256"] = text_or_null(result.origin.sha256);
    record["copy"] = result.success ? to_json(result.copy) : Json();
    record["year"] = result.year > 0 ? Json(result.year) : Json();
    record["publisher"] = text_or_null(result.publisher);
    const auto failure = failure_category(result);
    record["failure"] = failure ? Json(to_std(failure_text(*failure))) : Json();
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
