#include "engine/verification.h"

#include <QFile>
#include <QRegularExpression>

#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

namespace vellumark {

namespace {

constexpr int TIMEOUT_MS = 30'000;
constexpr qint64 OUTPUT_BYTES = qint64(16) << 20;
constexpr qsizetype CHARS_PER_EDIT = 10;
constexpr qsizetype READ_BLOCK_BYTES = qsizetype(1) << 20;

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

// Letters and digits only, compatibility-decomposed without accents, case folded: hyphenation,
// ligatures, punctuation and line breaks stop mattering.
QString compact(const QString& text) {
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.isLetterOrNumber())
            out += c.toCaseFolded();
    return out;
}

// The least number of edits that turn the needle into some stretch of the haystack (Sellers'
// dynamic programme), stopping early once a stretch within the budget is found.
bool found_within(const QString& needle, const QString& haystack, qsizetype budget) {
    const qsizetype m = needle.size();
    std::vector<qsizetype> column(m + 1);
    std::iota(column.begin(), column.end(), 0);
    for (const QChar c : haystack) {
        qsizetype diagonal = 0; // a stretch may start anywhere: the top cell stays 0
        for (qsizetype i = 1; i <= m; ++i) {
            const qsizetype above = column[i];
            column[i] =
                std::min({above + 1, column[i - 1] + 1, diagonal + (needle[i - 1] == c ? 0 : 1)});
            diagonal = above;
        }
        if (column[m] <= budget)
            return true;
    }
    return false;
}

struct Digest {
    qint64 size = 0;
    QString sha256;
};

// OpenSSL's SHA-256 uses the processor's SHA instructions where it has them: several times the
// speed of a software digest on a PDF of hundreds of megabytes.
std::optional<QString> sha256_of(QFile& file) {
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                          &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return std::nullopt;
    std::vector<char> block(READ_BLOCK_BYTES);
    for (;;) {
        const qint64 read = file.read(block.data(), qint64(block.size()));
        if (read < 0)
            return std::nullopt;
        if (read == 0)
            break;
        if (EVP_DigestUpdate(context.get(), block.data(), size_t(read)) != 1)
            return std::nullopt;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        return std::nullopt;
    return QString::fromLatin1(
        QByteArray::fromRawData(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

std::optional<Digest> file_digest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    const auto sha256 = sha256_of(file);
    if (!sha256)
        return std::nullopt;
    return Digest{file.size(), *sha256};
}

} // namespace

bool names_doi(const QString& text, const QString& doi) {
    return !doi.isEmpty() && doi_pattern(doi).match(text).hasMatch();
}

bool matches_title(const QString& text, const QString& title) {
    static const QRegularExpression markup(QStringLiteral("<[^<>]*>"));
    const QString wanted = compact(QString(title).replace(markup, QStringLiteral(" ")));
    if (wanted.isEmpty())
        return false;
    const QString haystack = compact(text);
    return haystack.contains(wanted) ||
           found_within(wanted, haystack, wanted.size() / CHARS_PER_EDIT);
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
    if (const auto digest = file_digest(result.path)) {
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
