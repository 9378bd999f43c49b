// A reference file of any bytes, read in every format the importer knows: it never crashes, and
// every DOI it gives is one the program takes.
#include "fuzz_support.h"

#include "engine/resolver.h"
#include "importers/bibutils_reader.h"
#include "importers/reference_export.h"
#include "importers/reference_import.h"

using namespace vellumark;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = decode_reference_text(fuzz::bytes_of(data, size));
    if (!text)
        return 0;
    // Detected by content, and forced into each of bibutils' formats as a wrong guess would be.
    QList<QList<ImportedEntry>> readings{
        import_reference_text(*text, QStringLiteral("in")).entries};
    for (const ReferenceFormat format :
         {ReferenceFormat::Ris, ReferenceFormat::Bibtex, ReferenceFormat::Biblatex,
          ReferenceFormat::EndnoteXml, ReferenceFormat::EndnoteRefer, ReferenceFormat::WosPlain,
          ReferenceFormat::Medline, ReferenceFormat::PubmedXml})
        readings.append(read_with_bibutils(*text, format));
    for (const QList<ImportedEntry>& entries : readings) {
        for (const ImportedEntry& entry : entries) {
            FUZZ_CHECK(entry.doi.isEmpty() || entry.doi.startsWith(QLatin1String("10.")));
            FUZZ_CHECK(!entry.line().contains(QLatin1Char('\n')));
        }
        reference_export({}, ExportFormat::Ris, entries);
        reference_export({}, ExportFormat::Bibtex, entries);
    }
    return 0;
}
