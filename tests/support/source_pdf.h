// What a source handed back, read the same way whether it kept the PDF in memory or on disk.
#pragma once

#include <vellumark/source.h>

#include <QByteArray>

#include <optional>

namespace vellumark::test {

// The PDF's bytes, or nothing when the source offered none.
inline std::optional<QByteArray> pdf_of(const SourceResult& result) {
    if (result.file)
        return result.file->read(result.file->size());
    return result.content;
}

} // namespace vellumark::test
