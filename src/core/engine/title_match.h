// Whether two texts name the same title: compared on letters and digits alone, accents dropped,
// case folded, markup of the title dropped, with at most one edit in ten characters. The
// right-paper check looks for the title in a document's text; the title lookup compares the
// title asked for with the one found.
#pragma once

#include <QString>

namespace vellumark {

// The title appears somewhere in the text closely.
bool matches_title(const QString& text, const QString& title);

// The found title is the asked one closely, as a whole: neither a longer nor a shorter title.
bool same_title(const QString& asked, const QString& found);

} // namespace vellumark
