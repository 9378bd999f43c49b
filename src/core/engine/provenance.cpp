/*
 * Turns a download result into its provenance record and reads such a record back into a result.
 * Writing starts from the result's own JSON and adds the facts of the file, the copy, the work and
 * the failure, with null standing for what is not known. Reading goes the other way and takes
 * missing members as empty values, so records with fewer members still load.
 */
#include "engine/provenance.h"

#include "engine/failure_category.h"

namespace vellumark {

namespace {

Json text_or_null(const QString& text) {
    return text.isEmpty() ? Json() : Json(to_std(text));
}

// Writes both members even when the fact is empty, so each fact has the same shape in every
// record.
Json to_json(const CopyFact& fact) {
    return Json{{"value", text_or_null(fact.value)}, {"from", text_or_null(fact.from)}};
}

QList<SourceAttempt> attempts_of(const Json& record) {
    QList<SourceAttempt> attempts;
    const auto list = record.find("attempts");
    if (list == record.end() || !list->is_array())
        return attempts;
    for (const Json& a : *list)
        attempts << SourceAttempt{json_text(a, "source"), json_text(a, "status"),
                                  json_text(a, "detail")};
    return attempts;
}

// A "copy" that is null, as in the record of a failed download, takes the end() branch and gives
// an empty fact like a missing key does.
CopyFact copy_fact(const Json& copy, const char* key) {
    const auto fact = copy.is_object() ? copy.find(key) : copy.end();
    if (fact == copy.end())
        return {};
    return {json_text(*fact, "value"), json_text(*fact, "from")};
}

CopyKind copy_of(const Json& record) {
    const auto copy = record.find("copy");
    if (copy == record.end())
        return {};
    return {copy_fact(*copy, "oa_status"), copy_fact(*copy, "version"), copy_fact(*copy, "license"),
            copy_fact(*copy, "host_type")};
}

// Null, a missing member, a text and a fraction such as 12.5 all give nullopt, which the callers
// turn into 0.
std::optional<qint64> integer_member(const Json& record, const char* key) {
    const auto value = record.find(key);
    if (value == record.end() || !value->is_number_integer())
        return std::nullopt;
    return value->get<qint64>();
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
    // The hash decides whether the size is known. Without it the default size 0 would be written
    // as if the file had no bytes; with it absent, "size" is null.
    const bool digested = !result.origin.sha256.isEmpty();
    record["url"] = text_or_null(result.origin.url);
    record["size"] = digested ? Json(result.origin.size) : Json();
    record["sha256"] = text_or_null(result.origin.sha256);
    record["copy"] = result.success ? to_json(result.copy) : Json();
    record["year"] = result.year > 0 ? Json(result.year) : Json();
    record["publisher"] = text_or_null(result.publisher);
    const auto failure = failure_category(result);
    record["failure"] = failure ? Json(to_std(failure_text(*failure))) : Json();
    // Converted to UTC before formatting, so 14:00 at UTC+2 is written as 12:00:00.000Z.
    record["time"] = to_std(time.toUTC().toString(Qt::ISODateWithMs));
    return record;
}

// The record must be a JSON object, because value() throws on other kinds. "failure" and "time"
// are not read back, as the result has no fields for them.
DownloadResult result_from_record(const Json& record) {
    DownloadResult r;
    r.doi = json_text(record, "doi");
    r.title = json_text(record, "title");
    // Only a JSON true counts as success; a missing member, null or the text "true" reads as
    // failure.
    r.success = record.value("success", Json()) == Json(true);
    r.source = json_text(record, "source");
    r.path = json_text(record, "path");
    r.error = json_text(record, "error");
    r.attempts = attempts_of(record);
    r.original = json_text(record, "original");
    if (record.contains("title_translated"))
        r.title_translated = json_text(record, "title_translated");
    if (const QString verdict = json_text(record, "verification"); !verdict.isEmpty())
        r.verification = verdict;
    r.origin.url = json_text(record, "url");
    r.origin.sha256 = json_text(record, "sha256");
    r.origin.size = integer_member(record, "size").value_or(0);
    r.copy = copy_of(record);
    r.year = static_cast<int>(integer_member(record, "year").value_or(0));
    r.publisher = json_text(record, "publisher");
    return r;
}

// Only a lower-case ".log" ending is replaced: "run.log" gives "run.jsonl", while "run.txt" gives
// "run.txt.jsonl".
QString provenance_path(const QString& run_log_path) {
    QString path = run_log_path;
    if (path.endsWith(QLatin1String(".log")))
        path.chop(4);
    return path + QStringLiteral(".jsonl");
}

} // namespace vellumark
