// One entry of a paper's reference list, from a metadata service or cut out of a local PDF.
#pragma once

#include <vellumark/json.h>

#include <QMetaType>
#include <QString>

namespace vellumark {

struct ReferenceEntry {
    QString doi;
    QString title;
    QString year;
    QString author;
    QString journal;

    bool operator==(const ReferenceEntry&) const = default;
};

inline Json to_json(const ReferenceEntry& ref) {
    Json j = Json::object();
    j["doi"] = to_std(ref.doi);
    j["title"] = to_std(ref.title);
    j["year"] = to_std(ref.year);
    j["author"] = to_std(ref.author);
    j["journal"] = to_std(ref.journal);
    return j;
}

} // namespace vellumark

Q_DECLARE_METATYPE(vellumark::ReferenceEntry)
