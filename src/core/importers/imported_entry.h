// One record of an imported reference file: the identifiers it carries, the line the input box
// gets for it, and the record itself in bibutils' internal form, so that an export can write it
// back with all its fields.
#pragma once

#include <vellumark/json.h>

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

namespace vellumark {

// One field of a record: bibutils' internal tag ("TITLE", "DOI", "AUTHOR", "FILEATTACH"...), its
// value, and its level (0 the work itself, 1 the journal or book it appeared in, 2 the series).
struct EntryField {
    QString tag;
    QString value;
    int level = 0;

    bool operator==(const EntryField&) const = default;
};

struct ImportedEntry {
    QString doi; // without resolver prefix, letter case kept
    QString title;
    QString pmid;
    QString pmcid; // "PMC123"
    QString arxiv;
    QString format;           // the file's format name (reference_format_name)
    QStringList files;        // local files the record links, as paths
    QList<EntryField> fields; // the record as read, for writing it back

    // The text the input box gets: the DOI, else the title, else the PMCID, PMID or arXiv id as
    // an identifier line; empty when the record has none of them.
    QString line() const;

    bool operator==(const ImportedEntry&) const = default;
};

// {"line","doi","title","pmid","pmcid","arxiv","format"}, empty texts for what is absent.
Json to_json(const ImportedEntry& entry);

} // namespace vellumark

Q_DECLARE_METATYPE(vellumark::ImportedEntry)
