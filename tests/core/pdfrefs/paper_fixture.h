// A small paper as a PDF: a body page, references over two pages, a scanned appendix page; and
// the entries the reference list holds.
#pragma once

#include "literature/reference_entry.h"
#include "pdf_writer.h"

#include <QList>

#include <ostream>

namespace vellumark {

inline void PrintTo(const ReferenceEntry& ref, std::ostream* os) {
    *os << "{doi " << ref.doi.toStdString() << ", title " << ref.title.toStdString() << ", year "
        << ref.year.toStdString() << ", author " << ref.author.toStdString() << ", journal "
        << ref.journal.toStdString() << "}";
}

} // namespace vellumark

namespace vellumark::test {

inline QList<PdfPage> paper_pages() {
    return {
        {{"Cells under pressure", "We study cells. Earlier work was thin.",
          "Our method is new and (we hope) better."}},
        {{"Conclusion: it works.", "References",
          "[1] Smith J. Deep learning for cells, Nature 2019; doi:10.1038/s41586-019-1234-5",
          "[2] Roe R, Moe M. A study of things,", "Cell 2001; 104(3):1-10."}},
        {{"[3] Poe P. Untitled musings, Science 1999;", "[4] Doe D. Short, arXiv:2101.00001;"}},
        {},
    };
}

inline QList<ReferenceEntry> paper_references() {
    return {
        {"10.1038/s41586-019-1234-5",
         "[1] Smith J. Deep learning for cells, Nature 2019; doi:10.1038/s41586-019-1234-5",
         "2019",
         {},
         {}},
        // "10." before the line break is no marker: its number does not follow the one before.
        {{}, "[2] Roe R, Moe M. A study of things, Cell 2001; 104(3):1-10.", "2001", {}, {}},
        // The list goes on across the page break.
        {{}, "[3] Poe P. Untitled musings, Science 1999;", "1999", {}, {}},
        {{}, "[4] Doe D. Short, arXiv:2101.00001;", {}, {}, {}},
    };
}

} // namespace vellumark::test
