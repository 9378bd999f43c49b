// The reference file formats the importer reads, told apart by their content (the file's
// extension only decides between a CSV's cells and a plain list), and the text of a file
// whatever its encoding.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vellumark {

enum class ReferenceFormat {
    Ris,
    Bibtex,
    Biblatex,
    EndnoteXml,
    EndnoteRefer,
    WosPlain,
    WosTab,
    Medline,
    PubmedXml,
    CslJson,
    CsvHeader, // a table with a header row naming a DOI or a title column
    CsvCells,  // a table without one: every cell a line
    PlainList, // one line per entry
};

// "ris", "bibtex", "biblatex", "endnote-xml", "enw", "wos", "wos-tab", "medline", "pubmed-xml",
// "csl-json", "csv", "csv-cells", "list".
QString reference_format_name(ReferenceFormat format);

// The formats read, for the message about a file that is none of them.
QString formats_read();

// UTF-8 (with or without BOM) or UTF-16 (with a BOM, or recognised by its zero bytes); nothing
// for bytes that are no text (a PDF, an archive).
std::optional<QString> decode_reference_text(const QByteArray& bytes);

// The format of a file's text; file_name only tells a table's cells from a plain list.
ReferenceFormat detect_reference_format(const QString& text, const QString& file_name = {});

} // namespace vellumark
