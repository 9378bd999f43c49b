#include "engine/verification.h"

#include "file_digest.h"

#include <QRegularExpression>

namespace vellumark {

namespace {

constexpr int TIMEOUT_MS = 30'000;
constexpr qint64 OUTPUT_BYTES = qint64(16) << 20;

// Between two characters of a DOI a line may end, with a hyphen added before the break.
const QString LINE_BREAK = QStringLiteral("(?:-?\\h*\\R\\h*)?");
// A match that goes on with a letter or digit, or with one of .-_/ and then one, is the start of
// a longer DOI (10.1000/182 inside 10.1000/1823 or 10.1000/182.5).
const QString DOI_END = QStringLiteral("(?![\\p{L}\\p{N}]|[-._/][\\p{L}\\p{N}])");

QRegularExpression doi_pattern(const QString& doi) {
    QString pattern;
    for (qsizetype i = 0; i < doi.size(); ++i) {
        if (i > 0)
            pattern += LINE_BREAK;
        pattern += QRegularExpression::escape(doi.mid(i, 1));
    }
    return QRegularExpression(pattern + DOI_END, QRegularExpression::CaseInsensitiveOption);
}

} // namespace

bool names_doi(const QString& text, const QString& doi) {
    return !doi.isEmpty() && doi_pattern(doi).match(text).hasMatch();
}

QString verify_text(const QString& text, const QString& doi, const QString& title) {
    if (names_doi(text, doi))
        return QString::fromLatin1(verification::VERIFIED);
    if (matches_title(text, title))
        return QString::fromLatin1(verification::TITLE_MATCH);
    return QString::fromLatin1(verification::UNVERIFIED);
}

PdfTextLimits PdfCheck::limits() {
    PdfTextLimits limits;
    limits.timeout_ms = TIMEOUT_MS;
    limits.output_bytes = OUTPUT_BYTES;
    return limits;
}

PdfCheck::PdfCheck(PdfTextReader reader)
    : _reader(std::move(reader)) {}

void PdfCheck::apply(DownloadResult& result) const {
    if (!result.success || result.path.isEmpty())
        return;
    // A digest the download took of the bytes as it wrote them spares reading the file again.
    if (result.origin.sha256.isEmpty())
        if (const auto digest = digest_of_file(result.path)) {
            result.origin.size = digest->size;
            result.origin.sha256 = digest->sha256;
        }
    const PdfText text = _reader.read(result.path, {PAGES, true});
    result.verification =
        text.ok()
            ? verify_text(text.pages.join(QLatin1Char('\n')) + QLatin1Char('\n') + text.metadata,
                          result.doi, result.title)
            : QString::fromLatin1(verification::UNVERIFIED);
}

} // namespace vellumark
