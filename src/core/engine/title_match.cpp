#include "engine/title_match.h"

#include <QRegularExpression>

#include <algorithm>
#include <numeric>
#include <vector>

namespace vellumark {

namespace {

constexpr qsizetype CHARS_PER_EDIT = 10;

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

// A title's markup (<i>, <sub>, JATS tags) stands between words, never for one.
QString compact_title(const QString& title) {
    static const QRegularExpression markup(QStringLiteral("<[^<>]*>"));
    return compact(QString(title).replace(markup, QStringLiteral(" ")));
}

enum class Stretch { ANYWHERE, WHOLE };

// The least number of edits that turn the needle into some stretch of the haystack (Sellers'
// dynamic programme) or into the whole of it (Levenshtein's), stopping early once a stretch
// within the budget is found.
bool within_edits(const QString& needle, const QString& haystack, qsizetype budget,
                  Stretch stretch) {
    const qsizetype m = needle.size();
    std::vector<qsizetype> column(m + 1);
    std::iota(column.begin(), column.end(), 0);
    qsizetype consumed = 0;
    for (const QChar c : haystack) {
        ++consumed;
        // Anywhere, a stretch may start at any character: the top cell stays 0.
        qsizetype diagonal = stretch == Stretch::ANYWHERE ? 0 : consumed - 1;
        if (stretch == Stretch::WHOLE)
            column[0] = consumed;
        for (qsizetype i = 1; i <= m; ++i) {
            const qsizetype above = column[i];
            column[i] =
                std::min({above + 1, column[i - 1] + 1, diagonal + (needle[i - 1] == c ? 0 : 1)});
            diagonal = above;
        }
        if (stretch == Stretch::ANYWHERE && column[m] <= budget)
            return true;
    }
    return column[m] <= budget;
}

} // namespace

bool matches_title(const QString& text, const QString& title) {
    const QString wanted = compact_title(title);
    if (wanted.isEmpty())
        return false;
    const QString haystack = compact(text);
    return haystack.contains(wanted) ||
           within_edits(wanted, haystack, wanted.size() / CHARS_PER_EDIT, Stretch::ANYWHERE);
}

bool same_title(const QString& asked, const QString& found) {
    const QString wanted = compact_title(asked);
    if (wanted.isEmpty())
        return false;
    const QString other = compact_title(found);
    const qsizetype budget = wanted.size() / CHARS_PER_EDIT;
    // Lengths further apart than the budget can never come within it.
    if (std::abs(other.size() - wanted.size()) > budget)
        return false;
    return within_edits(wanted, other, budget, Stretch::WHOLE);
}

} // namespace vellumark
