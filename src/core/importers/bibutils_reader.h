// The formats bibutils reads (RIS, BibTeX, BibLaTeX, EndNote XML and refer, Web of Science plain
// text, MEDLINE, PubMed XML), read through it, with the identifiers taken from every field in
// which the formats carry them: bibutils' own reading drops DOIs with five-digit prefixes and
// DOIs written as addresses.
#pragma once

#include "importers/imported_entry.h"
#include "importers/reference_format.h"

#include <QList>
#include <QString>

#include <functional>

namespace vellumark {

// Called with the records handled so far and their number; false ends the reading there, with
// the records read until then (a reader that is no longer wanted, the window closing).
using ImportProgress = std::function<bool(qsizetype done, qsizetype total)>;

// The records of a text in one of bibutils' formats, in file order; their `format` is left
// empty. An empty list when bibutils finds no record.
QList<ImportedEntry> read_with_bibutils(const QString& text, ReferenceFormat format,
                                        const ImportProgress& progress = {});

} // namespace vellumark
