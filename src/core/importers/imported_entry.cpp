/*
 * Picks the one text that stands for a record in the input box, and writes its identifiers as JSON
 * without files or fields.
 */
#include "importers/imported_entry.h"

#include "importers/identifiers.h"

namespace vellumark {

QString ImportedEntry::line() const {
    if (!doi.isEmpty())
        return doi;
    if (!title.isEmpty())
        return title;
    if (!pmcid.isEmpty())
        return pmcid;
    // Bare digits would be read back as a title, so the PMID gets its prefix.
    if (!pmid.isEmpty())
        return pmid_line(pmid);
    if (!arxiv.isEmpty())
        return arxiv_line(arxiv);
    return {};
}

Json to_json(const ImportedEntry& entry) {
    Json j = Json::object();
    j["line"] = to_std(entry.line());
    j["doi"] = to_std(entry.doi);
    j["title"] = to_std(entry.title);
    j["pmid"] = to_std(entry.pmid);
    j["pmcid"] = to_std(entry.pmcid);
    j["arxiv"] = to_std(entry.arxiv);
    j["format"] = to_std(entry.format);
    return j;
}

} // namespace vellumark
