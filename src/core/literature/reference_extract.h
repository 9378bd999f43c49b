// Cuts the reference list out of a paper's plain text: finds the reference section, splits it
// into entries and picks a DOI and a year out of each.
#pragma once

#include "literature/reference_entry.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace vellumark {

class ReferenceExtractor {
public:
    // The entries in text order; `title` holds the start of the entry's whole text, `author`
    // and `journal` stay empty. A function of the text alone.
    static QList<ReferenceEntry> _extract_refs_from_text(const QString& text);

private:
    static QStringView _section(const QString& text);
    static QList<qsizetype> _cuts(QStringView section);
    static ReferenceEntry _entry(const QString& clean_text);
    static QString _doi(const QString& clean_text);
    static QString _year(const QString& clean_text);
};

} // namespace vellumark
