// Reading a reference file, whatever its format, into entries: the one call the window (off its
// GUI thread, with progress) and the CLI make.
#pragma once

#include "importers/bibutils_reader.h"
#include "importers/imported_entry.h"
#include "importers/reference_format.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace vellumark {

struct ReferenceImport {
    QString path;
    ReferenceFormat format = ReferenceFormat::PlainList;
    QList<ImportedEntry> entries; // every record in file order, those without identifiers too
    QString error;                // empty when the file was read; else names it and why

    bool ok() const { return error.isEmpty(); }
    // The input lines of the entries that have one, in file order.
    QStringList lines() const;
    // How many entries carry no DOI, title, PMID, PMCID or arXiv id.
    qsizetype unidentified() const;
};

// Reads the file and tells its format from its content. Never throws; an unreadable file, one
// in no format read, and one whose format was recognised but which holds no records come back
// with an error text naming the file (and, for the second, the formats read). progress is
// called on the calling thread.
ReferenceImport import_reference_file(const QString& path, const ImportProgress& progress = {});

// The same for text already read; file_name only tells a table's cells from a plain list.
ReferenceImport import_reference_text(const QString& text, const QString& file_name,
                                      const ImportProgress& progress = {});

// For the log: how many entries were read in which format, and, when some carry nothing to look
// up, how many and the first few of them (by record number and whatever they do hold); in the
// interface language lang.
QStringList import_report(const ReferenceImport& imported,
                          const QString& lang = QStringLiteral("en"));

} // namespace vellumark
