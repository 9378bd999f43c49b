// Results of a run as the tests build them by hand, without a run.
#pragma once

#include "engine/records.h"

#include <QString>

namespace vellumark::test {

// A line that was its own DOI and that no source had a copy of.
inline DownloadResult exhausted_result(const char* doi) {
    DownloadResult r;
    r.doi = QString::fromLatin1(doi);
    r.original = r.doi;
    r.error = QStringLiteral("All sources exhausted");
    return r;
}

} // namespace vellumark::test
