// The helper's printed lines as any bytes could make them (a helper that misbehaves on a
// hostile file), read and cut into references; pages part at form feeds.
#include "fuzz_support.h"

#include "literature/printed_line.h"
#include "literature/reference_extract.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(vellumark::fuzz::bytes_of(data, size));
    const QList<vellumark::PrintedLine> lines = vellumark::placed_lines(text.split('\f'));
    for (const vellumark::PrintedLine& line : lines)
        FUZZ_CHECK(!line.text.isEmpty() && line.placed());
    for (const vellumark::ReferenceEntry& ref :
         vellumark::ReferenceExtractor::_extract_refs_from_lines(lines)) {
        FUZZ_CHECK(ref.author.isEmpty() && ref.journal.isEmpty());
        FUZZ_CHECK(ref.doi.isEmpty() || ref.doi.startsWith(QLatin1String("10.")));
        FUZZ_CHECK(ref.year.isEmpty() || text.contains(ref.year));
    }
    return 0;
}
