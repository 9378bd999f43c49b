/*
 * Turns the merged record into JSON, with fields as text and references as nested objects, and
 * registers the record types with Qt.
 */
#include "literature/literature_info.h"

namespace vellumark {

Json to_json(const LiteratureInfo& info) {
    Json j = Json::object();
    j["doi"] = to_std(info.doi);
    j["title"] = to_std(info.title);
    j["authors"] = to_std(info.authors);
    j["journal"] = to_std(info.journal);
    j["year"] = to_std(info.year);
    j["volume"] = to_std(info.volume);
    j["issue"] = to_std(info.issue);
    j["pages"] = to_std(info.pages);
    j["publisher"] = to_std(info.publisher);
    j["abstract"] = to_std(info.abstract);
    // Set before the loop so that a paper without references still gets an empty list, not a
    // missing key.
    j["references"] = Json::array();
    for (const ReferenceEntry& ref : info.references)
        j["references"].push_back(to_json(ref));
    // Stays text, which keeps "0" distinct from an unknown count.
    j["cited_by"] = to_std(info.cited_by);
    j["url"] = to_std(info.url);
    j["type"] = to_std(info.type);
    j["issn"] = to_std(info.issn);
    j["subjects"] = to_std(info.subjects);
    j["source"] = to_std(info.source);
    return j;
}

void register_literature_metatypes() {
    qRegisterMetaType<LiteratureInfo>();
    qRegisterMetaType<ReferenceEntry>();
}

} // namespace vellumark
