// Gathers the identifiers of one record from its fields, whatever the format: a field meant for
// the DOI wins over a DOI found in a link, the first of each kind wins over later ones.
#pragma once

#include "importers/imported_entry.h"

#include <QString>

namespace vellumark {

class IdentifierCollector {
public:
    void doi_field(const QString& value);
    void address(const QString& value); // also an arXiv id in an arxiv.org address
    void pmid(const QString& value);
    void pmcid(const QString& value);
    void arxiv(const QString& value);
    void title(const QString& value);

    // Sets the entry's doi, title, pmid, pmcid and arxiv.
    void fill(ImportedEntry& entry) const;

private:
    QString _doi_from_field;
    QString _doi_from_address;
    QString _pmid;
    QString _pmcid;
    QString _arxiv;
    QString _title;
};

// A title as one line: white space run together, markup such as <i>...</i> removed.
QString clean_title(const QString& title);

} // namespace vellumark
