#include "importers/identifiers.h"

#include <QRegularExpression>
#include <QUrl>

namespace vellumark {

namespace {

// The DOI itself: a prefix of four to nine digits, a slash, and anything up to white space.
const QString DOI_BODY = QStringLiteral(R"(10\.\d{4,9}/[^\s"<>]+)");

// Sentence punctuation and closing brackets at the end of a DOI written in running text; a DOI
// may hold a closing bracket of its own, which stays when its opening one is there too.
QString without_trailing_punctuation(QString doi) {
    while (!doi.isEmpty()) {
        const QChar last = doi.back();
        if (QStringLiteral(".,;:'").contains(last)) {
            doi.chop(1);
            continue;
        }
        if (last == QLatin1Char(')') && doi.count(QLatin1Char('(')) < doi.count(QLatin1Char(')'))) {
            doi.chop(1);
            continue;
        }
        if (last == QLatin1Char(']') && doi.count(QLatin1Char('[')) < doi.count(QLatin1Char(']'))) {
            doi.chop(1);
            continue;
        }
        break;
    }
    return doi;
}

QString first_doi_match(const QRegularExpression& pattern, const QString& text) {
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? without_trailing_punctuation(match.captured(1)) : QString();
}

} // namespace

QString doi_in_field(const QString& value) {
    // The first DOI of the field. EndNote writes a DOI entered twice as one run of text
    // ("10.1089/x.003010.1089/x.0030."); such a doubled copy gives the DOI once.
    static const QRegularExpression pattern(QStringLiteral("(") + DOI_BODY + QStringLiteral(")"));
    QString doi = first_doi_match(pattern, value.trimmed());
    // A doubled copy: "10.1089/x.003010.1089/x.0030." is "10.1089/x.0030" twice.
    static const QRegularExpression doubled(QStringLiteral(R"(^(10\.\d{4,9}/.+?)\1\.?$)"));
    if (const QRegularExpressionMatch twice = doubled.match(doi); twice.hasMatch())
        doi = twice.captured(1);
    return doi;
}

QString doi_in_address(const QString& address) {
    // Percent-decoded first: link resolvers send the DOI as "10.1016%2Fj.x".
    const QString text = QUrl::fromPercentEncoding(address.trimmed().toUtf8());
    static const QRegularExpression pattern(
        QStringLiteral(R"((?:doi\.org/|/doi/(?:abs/|full/|pdf/)?|doi[:=]|info:doi/)()") + DOI_BODY +
            QStringLiteral(")"),
        QRegularExpression::CaseInsensitiveOption);
    QString doi = first_doi_match(pattern, text);
    // A query goes on after the DOI.
    const qsizetype end = doi.indexOf(QRegularExpression(QStringLiteral("[&?#]")));
    if (end >= 0)
        doi = without_trailing_punctuation(doi.left(end));
    return doi;
}

QString pmcid_in_text(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*(?:pmcid\s*:?\s*)?PMC(\d+)\s*$)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? QStringLiteral("PMC") + match.captured(1) : QString();
}

QString arxiv_in_text(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*(?:arxiv\s*:\s*|https?://(?:www\.)?arxiv\.org/(?:abs|pdf)/)?)"
                       R"((\d{4}\.\d{4,5}|[a-z][a-z\-]*(?:\.[a-z]{2})?/\d{7})(?:v\d+)?)"
                       R"((?:\.pdf)?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return {};
    const QString id = match.captured(1);
    // A bare new-style id is a number like any other: only a prefix or an address makes it one.
    const bool bare = !text.contains(QLatin1String("arxiv"), Qt::CaseInsensitive);
    if (bare && !id.contains(QLatin1Char('/')))
        return {};
    return id;
}

QString arxiv_doi(const QString& arxiv_id) {
    return QStringLiteral("10.48550/arXiv.") + arxiv_id;
}

std::optional<IdentifierLine> identifier_line(const QString& cleaned_line) {
    static const QRegularExpression pmid(QStringLiteral(R"(^pmid\s*:?\s*(\d{1,9})$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch match = pmid.match(cleaned_line); match.hasMatch())
        return IdentifierLine{IdentifierLine::Kind::Pmid, match.captured(1)};
    if (const QString pmcid = pmcid_in_text(cleaned_line); !pmcid.isEmpty())
        return IdentifierLine{IdentifierLine::Kind::Pmcid, pmcid};
    if (const QString arxiv = arxiv_in_text(cleaned_line); !arxiv.isEmpty())
        return IdentifierLine{IdentifierLine::Kind::Arxiv, arxiv};
    static const QRegularExpression doi_line(
        QStringLiteral(R"(^(?:doi\s*:\s*|(?:https?://)?(?:dx\.|www\.)?doi\.org/)\S+$)"),
        QRegularExpression::CaseInsensitiveOption);
    if (doi_line.match(cleaned_line).hasMatch()) {
        const QString doi = cleaned_line.startsWith(QLatin1String("doi"), Qt::CaseInsensitive) &&
                                    !cleaned_line.contains(QLatin1String("doi.org"))
                                ? doi_in_field(cleaned_line)
                                : doi_in_address(cleaned_line);
        if (!doi.isEmpty())
            return IdentifierLine{IdentifierLine::Kind::Doi, doi};
    }
    return std::nullopt;
}

QString pmid_line(const QString& pmid) {
    return QStringLiteral("PMID: ") + pmid;
}

QString arxiv_line(const QString& arxiv_id) {
    return QStringLiteral("arXiv:") + arxiv_id;
}

} // namespace vellumark
