// The right-paper check: whether a saved PDF is the paper that was asked for (a proceedings
// volume, a supplement or a cover page often stands where the article should be). It reads the
// first two pages and the document metadata through the PDF text helper process.
#pragma once

#include "engine/records.h"
#include "engine/title_match.h"
#include "literature/pdf_text.h"

#include <QString>

namespace vellumark {

namespace verification {
inline constexpr const char* VERIFIED = "verified";       // the text names the DOI
inline constexpr const char* TITLE_MATCH = "title match"; // only the title is found
inline constexpr const char* UNVERIFIED = "unverified";   // neither
} // namespace verification

// The DOI appears in the text, in any letter case, also behind a resolver address and broken
// by a line end (with or without a hyphen added at the break).
bool names_doi(const QString& text, const QString& doi);

// The verdict on a document's text; an empty title is never matched.
QString verify_text(const QString& text, const QString& doi, const QString& title);

class PdfCheck {
public:
    static constexpr int PAGES = 2;

    // The helper's limits for two pages: far below those for reading a whole document.
    static PdfTextLimits limits();

    explicit PdfCheck(PdfTextReader reader = PdfTextReader(PdfTextReader::default_helper_path(),
                                                           limits()));

    // For a result with a saved file: its verification, and the size and SHA-256 of the file
    // when the download did not already give them.
    // Never changes whether the result is a success; a file the helper cannot read is
    // "unverified". Blocks while the helper runs.
    void apply(DownloadResult& result) const;

private:
    PdfTextReader _reader;
};

} // namespace vellumark
