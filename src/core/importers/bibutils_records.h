// The one place that speaks to libbibutils: records read from a text in one of its formats, and
// records written as RIS or BibTeX. Everything else sees EntryField lists.
#pragma once

#include "importers/imported_entry.h"
#include "importers/reference_format.h"

#include <QByteArray>
#include <QList>

namespace vellumark {

using BibutilsRecords = QList<QList<EntryField>>;

enum class BibutilsReading {
    AsWritten, // the format's own tags ("DO", "doi", "%R"), characters decoded
    Converted, // bibutils' internal tags ("DOI", "TITLE", "FILEATTACH"), which its writers take
};

// The records of UTF-8 text in the given format (one bibutils reads); empty when it reads none.
BibutilsRecords read_bibutils_records(const QByteArray& utf8, ReferenceFormat format,
                                      BibutilsReading reading);

enum class BibutilsOutput { Ris, Bibtex };

// Records in bibutils' internal form written as UTF-8 RIS or BibTeX, without BOM.
QByteArray write_bibutils_records(const BibutilsRecords& records, BibutilsOutput output);

} // namespace vellumark
