// The reference heuristic over any text a PDF could hold.
#include "fuzz_support.h"

#include "literature/reference_extract.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Bytes that are not valid UTF-8 become replacement characters, so every input yields a text.
    const QString text = QString::fromUtf8(vellumark::fuzz::bytes_of(data, size));
    for (const vellumark::ReferenceEntry& ref :
         vellumark::ReferenceExtractor::_extract_refs_from_text(text)) {
        FUZZ_CHECK(ref.author.isEmpty() && ref.journal.isEmpty());
        FUZZ_CHECK(ref.doi.isEmpty() || ref.doi.startsWith(QLatin1String("10.")));
        // A year has to be copied from the text; one that was computed or completed would stop the
        // run here.
        FUZZ_CHECK(ref.year.isEmpty() || text.contains(ref.year));
    }
    return 0;
}
