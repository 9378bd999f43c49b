/*
 * Collects one record's identifiers and title, fed field by field in whatever order the reader
 * meets them. Each value is recognised and normalised first, and text without an identifier leaves
 * its slot open for a later field. fill then settles which DOI wins and copies the result out.
 */
#include "importers/identifier_collector.h"

#include "importers/identifiers.h"

#include <QRegularExpression>

namespace vellumark {

namespace {

void keep_first(QString& slot, const QString& value) {
    if (slot.isEmpty())
        slot = value;
}

} // namespace

void IdentifierCollector::doi_field(const QString& value) {
    if (_doi_from_field.isEmpty()) {
        const QString by_address = doi_in_address(value);
        keep_first(_doi_from_field, by_address.isEmpty() ? doi_in_field(value) : by_address);
    }
}

void IdentifierCollector::address(const QString& value) {
    if (_doi_from_address.isEmpty())
        _doi_from_address = doi_in_address(value);
    if (_arxiv.isEmpty() && value.contains(QLatin1String("arxiv.org/"), Qt::CaseInsensitive))
        _arxiv = arxiv_in_text(value);
}

void IdentifierCollector::pmid(const QString& value) {
    static const QRegularExpression digits(QStringLiteral(R"(^\s*(?:pmid\s*:?\s*)?(\d{1,9})\b)"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Text after the number is allowed, "12345 [pmid]", but ten digits in a row match nothing.
    if (const QRegularExpressionMatch match = digits.match(value); match.hasMatch())
        keep_first(_pmid, match.captured(1));
}

void IdentifierCollector::pmcid(const QString& value) {
    // Only the part before the first space is looked at, so "PMC123 [pmc]" gives "PMC123".
    keep_first(_pmcid, pmcid_in_text(value.section(QLatin1Char(' '), 0, 0)));
}

void IdentifierCollector::arxiv(const QString& value) {
    QString id = arxiv_in_text(value);
    // An arXiv field names a new-style id bare.
    if (id.isEmpty())
        id = arxiv_in_text(QStringLiteral("arXiv:") + value.trimmed());
    keep_first(_arxiv, id);
}

void IdentifierCollector::title(const QString& value) {
    keep_first(_title, clean_title(value));
}

void IdentifierCollector::fill(ImportedEntry& entry) const {
    // The choice falls here, so a link read before the DOI field cannot displace it.
    entry.doi = _doi_from_field.isEmpty() ? _doi_from_address : _doi_from_field;
    entry.title = _title;
    entry.pmid = _pmid;
    entry.pmcid = _pmcid;
    entry.arxiv = _arxiv;
}

QString clean_title(const QString& title) {
    // A letter must follow the bracket, so "p < 0.05" stays whole, while "H<sub>2</sub>O" becomes
    // "H2O".
    static const QRegularExpression markup(QStringLiteral(R"(</?[a-zA-Z][a-zA-Z0-9]*[^<>]*>)"));
    QString text = title;
    text.remove(markup);
    return text.simplified();
}

} // namespace vellumark
