// Finds a paper's reference list among its printed lines and cuts it into entries, as a reader
// does: under the heading that is followed by the most entries, numbered entries at their
// markers in sequence, author-year entries at the lines that begin one (by hanging indent, gap
// or the look of an author's name), until what follows no longer looks like entries.
#pragma once

#include "literature/printed_line.h"

#include <QList>

namespace vellumark {

// The indices of one entry's lines, in reading order.
using EntryLines = QList<qsizetype>;

class SectionFlow;

class ReferenceList {
public:
    explicit ReferenceList(const QList<PrintedLine>& lines);

    QList<EntryLines> entries() const;

    // Whether a line of plain text may open a reference list: it names one, or it is the first
    // entry of a numbered list. Looser than the reading itself, so that the pages before the
    // first such line can be left unread.
    static bool may_open_list(const QString& text);

private:
    struct Candidate {
        qsizetype start; // first line after the heading, or the first entry's line
        bool heading;
    };

    const QList<PrintedLine>& _lines;

    QList<Candidate> _candidates() const;
    QList<EntryLines> _read(const Candidate& candidate) const;
    QList<EntryLines> _numbered(SectionFlow& flow, qsizetype first, int style) const;
    QList<EntryLines> _author_year(SectionFlow& flow, qsizetype first) const;
    bool _starts_entry(qsizetype i, qsizetype previous, bool hanging, SectionFlow& flow) const;
};

} // namespace vellumark
