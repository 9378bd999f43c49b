// Abstracts as the metadata services hand them over, made plain text: Crossref's are JATS
// markup (<jats:title>Abstract</jats:title><jats:p>...</jats:p>) with character entities;
// Semantic Scholar's and OpenAlex's sometimes carry HTML or JATS too.
#pragma once

#include <QString>
#include <QStringList>

namespace vellumark {

// An abstract that carries markup or character references, as plain text: a title element
// that opens it (the heading "Abstract", "Summary", "Résumé"...) dropped, every paragraph,
// section and section title its own paragraph, the other tags removed, character references
// decoded once, white space inside a paragraph made single spaces; paragraphs joined by an
// empty line. A text with neither markup nor references is returned as it is.
QString abstract_text(const QString& abstract);

// The paragraphs of a plain-text abstract: its pieces between empty lines.
QStringList abstract_paragraphs(const QString& abstract);

} // namespace vellumark
