/*
 * Writes attempts and results as JSON and registers both types with Qt's meta-type system. The
 * result's JSON is also the base that the provenance record extends, so a member renamed here
 * changes that record and must be renamed in its reader too.
 */
#include "engine/records.h"

namespace vellumark {

Json to_json(const SourceAttempt& attempt) {
    Json j = Json::object();
    j["source"] = to_std(attempt.source);
    j["status"] = to_std(attempt.status);
    j["detail"] = to_std(attempt.detail);
    return j;
}

Json to_json(const DownloadResult& result) {
    Json j = Json::object();
    j["doi"] = to_std(result.doi);
    j["title"] = to_std(result.title);
    j["success"] = result.success;
    j["source"] = to_std(result.source);
    j["path"] = to_std(result.path);
    j["error"] = to_std(result.error);
    j["attempts"] = Json::array();
    for (const SourceAttempt& a : result.attempts)
        j["attempts"].push_back(to_json(a));
    j["original"] = to_std(result.original);
    // Left out rather than written as null, so a reader can tell "not set" from an empty text.
    if (result.title_translated)
        j["title_translated"] = to_std(*result.title_translated);
    if (result.verification)
        j["verification"] = to_std(*result.verification);
    return j;
}

void register_engine_metatypes() {
    qRegisterMetaType<DownloadResult>();
    qRegisterMetaType<SourceAttempt>();
}

} // namespace vellumark
