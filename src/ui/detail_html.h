// The pieces of the detail panel's HTML pages: escaping, the document frame with the theme's
// style sheet, the Vol/Issue text, DOI links and the items of a reference list.
#pragma once

#include "literature/reference_entry.h"

#include <QList>
#include <QString>

namespace vellumark {

// Free text of a page: "&", then "<", then ">" replaced; quotes stay as they are.
QString escape_html(const QString& text);
// Hints and messages: only "<" and ">" replaced.
QString escape_angles(const QString& text);

// A plain-text abstract, escaped: a single paragraph as it is, several each a <p> of its own.
QString abstract_html(const QString& abstract);

// The theme's document style sheet; "light" selects the light colours, anything else the dark.
QString detail_css(const QString& theme);
// An html document whose head holds the theme's style sheet and whose body holds `body`.
QString detail_document(const QString& theme, const QString& body);

// Volume, then the issue (in parentheses after a volume), then ":" and the pages (after
// anything before them): 12(3):45-67, 3:45-67, 101-110.
QString vol_issue(const QString& volume, const QString& issue, const QString& pages);

// A link to the resolver's address for the DOI, the DOI as its text. The address is
// percent-encoded and the text escaped, so a DOI from an answer can add no markup.
QString doi_link(const QString& resolver_base, const QString& doi);

// A page shows at most this many references: tens of thousands would hold up the window for
// seconds while the page is laid out.
inline constexpr qsizetype MAX_SHOWN_REFERENCES = 2000;

// One ref-item div per reference, numbered from 1, for the first MAX_SHOWN_REFERENCES: the title
// cut to title_limit characters (else the author, else untitled_html, the page's own mark),
// the year and journal, and the DOI link. When there are more, a last paragraph holds more_text
// (escaped), which says how many.
QString reference_items(const QList<ReferenceEntry>& refs, const QString& resolver_base,
                        qsizetype title_limit, const QString& untitled_html,
                        const QString& more_text);

qsizetype count_with_doi(const QList<ReferenceEntry>& refs);

} // namespace vellumark
