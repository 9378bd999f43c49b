// Tables of delimited text (CSV, TSV, Web of Science tab-delimited exports): rows of cells, and
// the columns a header row names.
#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vellumark {

// Rows of cells: a cell in double quotes may hold the delimiter, line breaks and doubled quotes;
// rows end with LF, CR LF or a lone CR. Empty lines give no row.
QList<QStringList> parse_delimited(const QString& text, QChar delimiter);

// A tab for .tsv files and header lines holding tabs, else a semicolon when the line holds more
// of them than commas, else a comma.
QChar table_delimiter(const QString& first_line, const QString& file_name);

// The places of the columns an importer reads; -1 for a column the header lacks.
struct TableColumns {
    int doi = -1;
    int title = -1;
    int pmid = -1;
    int pmcid = -1;
    int arxiv = -1;
    int url = -1;
    // What an export writes back beside the identifiers.
    int authors = -1;
    int year = -1;
    int journal = -1;
    int volume = -1;
    int issue = -1;
    int first_page = -1;
    int last_page = -1;
    int publisher = -1;
    int abstract = -1;
};

// The columns of a header row, named in any letter case ("DOI", "Item DOI", "DI"; "Title",
// "Article Title", "TI"; "PMID", "PubMed ID"...); nothing when it names neither a DOI nor a title
// column, so that a table without a header is read cell by cell.
std::optional<TableColumns> table_columns(const QStringList& header);

} // namespace vellumark
