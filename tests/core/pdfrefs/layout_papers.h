// Papers laid out the ways reference lists are printed (one or two columns, numbered or
// author-year, hanging indents or gaps, running heads, captions, lists across page breaks),
// each with the entries a reader finds in it: fixtures for the tests and for the benchmark.
#pragma once

#include "pdf_writer.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <ostream>

namespace vellumark::test {

struct TrueReference {
    QString text; // the whole entry as printed, lines joined by one space
    QString doi;  // the DOI printed in it, or empty
};

struct LayoutPaper {
    QString name;
    QList<PdfPage> pages;
    QList<TrueReference> references;
};

inline void PrintTo(const LayoutPaper& paper, std::ostream* os) {
    *os << paper.name.toStdString();
}

// The kinds of layout; `seed` varies the entries (names, titles, years, DOIs and lengths).
LayoutPaper hanging_author_year_paper(int seed);
LayoutPaper two_column_numbered_paper(int seed);
LayoutPaper flush_author_year_paper(int seed);
LayoutPaper numbered_with_author_list_paper(int seed);

QList<LayoutPaper> layout_papers(int seeds);

} // namespace vellumark::test
