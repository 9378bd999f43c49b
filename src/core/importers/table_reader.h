// Tables with a header row (CSV, TSV, Web of Science tab-delimited), one record per row.
#pragma once

#include "importers/bibutils_reader.h"
#include "importers/imported_entry.h"

#include <QList>
#include <QString>

namespace vellumark {

// The rows under the header as records; empty when the header names no DOI and no title column.
// A row longer than the header (a newer export layout with an added column) still gives the DOI,
// PMID and PMCID it holds near their header's places.
QList<ImportedEntry> read_table_with_header(const QString& text, const QString& file_name,
                                            const ImportProgress& progress = {});

// Every non-empty cell of a table without a header, each one entry as a line of its own.
QStringList table_cells(const QString& text, const QString& file_name);

} // namespace vellumark
