// Cuts the reference list out of a paper's text: finds the reference section, splits it into
// entries and picks a DOI and a year out of each.
#pragma once

#include "literature/printed_line.h"
#include "literature/reference_entry.h"
#include "literature/reference_list.h"

#include <QList>
#include <QString>

namespace vellumark {

class ReferenceExtractor {
public:
    // The entries in text order; `title` holds the start of the entry's whole text, `author`
    // and `journal` stay empty. A function of the text alone.
    static QList<ReferenceEntry> _extract_refs_from_text(const QString& text);
    // The same from the printed lines of a PDF, whose places tell where entries begin.
    static QList<ReferenceEntry> _extract_refs_from_lines(const QList<PrintedLine>& lines);
    // The first page, of the plain text of all pages, on which a reference list may begin; -1
    // when it begins on none.
    static int _first_list_page(const QStringList& pages);

private:
    static ReferenceEntry _entry(const QList<PrintedLine>& lines, const EntryLines& entry);
    static QString _doi(const QStringList& rows);
    static QString _year(const QString& clean_text);
};

} // namespace vellumark
