// The merged bibliographic record of one paper, as the metadata fetch hands it to its callers.
#pragma once

#include "literature/reference_entry.h"

#include <vellumark/json.h>

#include <QList>
#include <QMetaType>
#include <QString>

namespace vellumark {

struct LiteratureInfo {
    QString doi;
    QString title;
    QString authors; // at most 8 names joined by "; ", then "et al." when there were more
    QString journal;
    QString year;
    QString volume;
    QString issue;
    QString pages;
    QString publisher;
    QString abstract;
    QList<ReferenceEntry> references;
    QString cited_by; // "0" is a value; empty means no service gave a count
    QString url;
    QString type;
    QString issn;
    QString subjects;
    QString source; // "CrossRef", "SemanticScholar", "OpenAlex" joined by "+" in asking order

    bool operator==(const LiteratureInfo&) const = default;
};

// Every field in declared order; the references as a list of reference objects.
Json to_json(const LiteratureInfo& info);

// Registers the literature records for queued signals; safe to call more than once.
void register_literature_metatypes();

} // namespace vellumark

Q_DECLARE_METATYPE(vellumark::LiteratureInfo)
