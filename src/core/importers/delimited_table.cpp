/*
 * Splits delimited text into rows of cells and finds which column holds what. The delimiter is
 * guessed from the file name and first line, the parser walks the text once with that delimiter,
 * and the header row is then matched against lists of known column names. The resulting places
 * index the cells of the parsed rows, so cells must keep their order.
 */
#include "importers/delimited_table.h"

#include <initializer_list>

namespace vellumark {

namespace {

// The order of the wanted names counts, not that of the columns: for "article title", "title" the
// answer is 1. Names match whole and in lower case, so "is" does not find "issue".
int column_named(const QStringList& names, std::initializer_list<const char*> wanted) {
    // The first wanted name decides: "Title" before "Article Title", never "Source title".
    for (const char* name : wanted) {
        const qsizetype at = names.indexOf(QLatin1String(name));
        if (at >= 0)
            return static_cast<int>(at);
    }
    return -1;
}

} // namespace

QList<QStringList> parse_delimited(const QString& text, QChar delimiter) {
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    bool row_has_content = false;
    const auto end_cell = [&] {
        row.append(cell);
        cell.clear();
    };
    // An empty line still yields one empty cell here; row_has_content keeps it from becoming a
    // row. A line of delimiters alone does count: ",," gives three empty cells.
    const auto end_row = [&] {
        end_cell();
        if (row_has_content)
            rows.append(row);
        row.clear();
        row_has_content = false;
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes only a quote is special, so delimiters and line breaks are kept as
            // text. A doubled quote gives one: "a""b" is read as a"b.
            if (c != QLatin1Char('"')) {
                cell += c;
            } else if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                cell += c;
                ++i;
            } else {
                quoted = false;
            }
            continue;
        }
        // A quote opens a quoted cell only at the cell's start; later in the cell it is an
        // ordinary character.
        if (c == QLatin1Char('"') && cell.isEmpty()) {
            quoted = true;
            row_has_content = true;
        } else if (c == delimiter) {
            end_cell();
            row_has_content = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            end_row();
        } else {
            cell += c;
            row_has_content = true;
        }
    }
    // Ends a last row that has no line break. After a final line break there is no content, so
    // nothing is added.
    end_row();
    return rows;
}

QChar table_delimiter(const QString& first_line, const QString& file_name) {
    if (file_name.endsWith(QLatin1String(".tsv"), Qt::CaseInsensitive) ||
        first_line.contains(QLatin1Char('\t')))
        return QLatin1Char('\t');
    // A tie goes to the comma, as does a line with neither character, such as a one-column table.
    if (first_line.count(QLatin1Char(';')) > first_line.count(QLatin1Char(',')))
        return QLatin1Char(';');
    return QLatin1Char(',');
}

std::optional<TableColumns> table_columns(const QStringList& header) {
    QStringList names;
    // Each cell keeps its position, empty ones too, since the index in names is the column number.
    for (const QString& cell : header)
        names << cell.trimmed().toLower();
    TableColumns columns;
    columns.doi = column_named(names, {"doi", "item doi", "article doi", "di", "doi link"});
    columns.title = column_named(
        names, {"title", "article title", "item title", "document title", "paper title", "ti"});
    if (columns.doi < 0 && columns.title < 0)
        return std::nullopt;
    columns.pmid = column_named(names, {"pmid", "pubmed id", "pubmedid", "pm"});
    columns.pmcid = column_named(names, {"pmcid", "pmc id", "pmc"});
    columns.arxiv = column_named(names, {"arxiv", "arxiv id", "eprint"});
    columns.url = column_named(names, {"url", "link", "ur"});
    // As Scopus, Web of Science (tab-delimited) and PubMed name them.
    columns.authors = column_named(names, {"authors", "author", "author full names", "au"});
    columns.year = column_named(names, {"year", "publication year", "py"});
    columns.journal =
        column_named(names, {"journal", "source title", "journal/book", "publication title", "so"});
    columns.volume = column_named(names, {"volume", "vl"});
    columns.issue = column_named(names, {"issue", "is"});
    columns.first_page = column_named(names, {"page start", "start page", "bp"});
    columns.last_page = column_named(names, {"page end", "end page", "ep"});
    columns.publisher = column_named(names, {"publisher", "pu"});
    columns.abstract = column_named(names, {"abstract", "ab"});
    return columns;
}

} // namespace vellumark
