// A large reference file cut into pieces of some hundred records at record boundaries, each a
// text of the same format that reads on its own. bibutils' time grows with the square of the
// records it reads at once (50,000 RIS records: 21 s at once, 0.55 s for each 5,000), and the
// pieces give the import its progress.
#pragma once

#include "importers/reference_format.h"

#include <QString>
#include <QStringList>

namespace vellumark {

struct RecordChunks {
    QStringList texts;
    qsizetype records = 0; // the records counted by their starts
};

// Each piece repeats what the records need from the file's head: the XML elements around them,
// a Web of Science header, a BibTeX file's @string macros.
RecordChunks record_chunks(const QString& text, ReferenceFormat format,
                           qsizetype records_per_chunk = 100);

} // namespace vellumark
