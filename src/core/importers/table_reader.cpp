/*
 * Turns delimited text into entries, either one per row under a header or, for a table without
 * one, as a flat list of cells. The header row is mapped to column numbers once, and each later
 * row is read through that map. A row's identifiers pass through a collector that fills the entry,
 * and the fields are then added from the entry and the remaining cells. Both ways in take the
 * delimiter from the first line.
 */
#include "importers/table_reader.h"

#include "importers/delimited_table.h"
#include "importers/identifier_collector.h"
#include "importers/identifiers.h"

#include <QRegularExpression>

namespace vellumark {

namespace {

// A negative column is one the header does not name. That and a row too short both give an empty
// text, which add_field then leaves out.
QString cell(const QStringList& row, int column) {
    return column >= 0 && column < row.size() ? row[column].trimmed() : QString();
}

// The cell at the header's place when it holds what the check wants, else the first of the
// cells the row's extra columns may have pushed it to.
template <typename Check>
QString shifted_cell(const QStringList& row, int column, qsizetype extra, Check wanted) {
    if (column < 0)
        return {};
    // Looks only to the right. With the column at 5 and two extra cells it tries 5, 6 and 7. A row
    // shorter than the header has a negative extra, and the max keeps its own column in the
    // search.
    for (qsizetype shift = 0; shift <= std::max<qsizetype>(extra, 0); ++shift)
        if (const QString value = cell(row, static_cast<int>(column + shift)); wanted(value))
            return value;
    return {};
}

// One to nine digits and nothing else, so that a DOI or words in a neighbouring cell are not taken
// for a PMID.
bool is_pmid(const QString& value) {
    static const QRegularExpression digits(QStringLiteral(R"(^\d{1,9}$)"));
    return digits.match(value).hasMatch();
}

// Level 0 describes the work itself and level 1 what it appeared in; that is how the article's
// TITLE and the journal's TITLE stay apart.
void add_field(QList<EntryField>& fields, const char* tag, const QString& value, int level = 0) {
    if (!value.isEmpty())
        fields.append({QString::fromLatin1(tag), value, level});
}

// "Smith, Jane; Doe, J." as the records' "Family|Given" names; a name without a comma as it is.
void add_authors(QList<EntryField>& fields, const QString& cell_text) {
    for (const QString& part : cell_text.split(QLatin1Char(';'))) {
        const QString name = part.trimmed();
        // Only the first comma splits: "Smith, Jane, Jr." becomes "Smith|Jane, Jr.". The empty
        // part after a closing semicolon is dropped by add_field.
        const qsizetype comma = name.indexOf(QLatin1Char(','));
        add_field(fields, "AUTHOR",
                  comma < 0 ? name
                            : name.left(comma).trimmed() + QLatin1Char('|') +
                                  name.mid(comma + 1).trimmed());
    }
}

ImportedEntry entry_of(const QStringList& row, const TableColumns& columns, qsizetype extra) {
    IdentifierCollector ids;
    const auto holds_doi = [](const QString& v) {
        return !doi_in_field(v).isEmpty() || !doi_in_address(v).isEmpty();
    };
    // DOI, PMID and PMCID can be told by their form, so they may be looked for in shifted cells.
    // Title, arXiv id and the other columns are read at the header's place only.
    ids.doi_field(shifted_cell(row, columns.doi, extra, holds_doi));
    ids.title(cell(row, columns.title));
    ids.pmid(shifted_cell(row, columns.pmid, extra, is_pmid));
    ids.pmcid(shifted_cell(row, columns.pmcid, extra,
                           [](const QString& v) { return !pmcid_in_text(v).isEmpty(); }));
    ids.arxiv(cell(row, columns.arxiv));
    ids.address(cell(row, columns.url));
    ImportedEntry entry;
    // Must run before the fields are added: TITLE, DOI, PMID and PMC take the values the collector
    // settled on, not the raw cells.
    ids.fill(entry);
    QList<EntryField>& f = entry.fields;
    add_field(f, "TITLE", entry.title);
    add_authors(f, cell(row, columns.authors));
    add_field(f, "PARTDATE:YEAR", cell(row, columns.year));
    add_field(f, "TITLE", cell(row, columns.journal), 1);
    add_field(f, "VOLUME", cell(row, columns.volume), 1);
    add_field(f, "ISSUE", cell(row, columns.issue), 1);
    add_field(f, "PAGES:START", cell(row, columns.first_page), 1);
    add_field(f, "PAGES:STOP", cell(row, columns.last_page), 1);
    add_field(f, "PUBLISHER", cell(row, columns.publisher), 1);
    add_field(f, "DOI", entry.doi);
    add_field(f, "PMID", entry.pmid);
    add_field(f, "PMC", entry.pmcid);
    add_field(f, "URL", cell(row, columns.url));
    add_field(f, "ABSTRACT", cell(row, columns.abstract));
    return entry;
}

QChar delimiter_of(const QString& text, const QString& file_name) {
    return table_delimiter(text.section(QLatin1Char('\n'), 0, 0), file_name);
}

} // namespace

QList<ImportedEntry> read_table_with_header(const QString& text, const QString& file_name,
                                            const ImportProgress& progress) {
    const QList<QStringList> rows = parse_delimited(text, delimiter_of(text, file_name));
    if (rows.isEmpty())
        return {};
    const auto columns = table_columns(rows.front());
    if (!columns)
        return {};
    const qsizetype width = rows.front().size();
    // The header is not counted, so i runs from 1 to total and the last row reports total of
    // total.
    const qsizetype total = rows.size() - 1;
    QList<ImportedEntry> entries;
    entries.reserve(total);
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const QStringList& row = rows[i];
        // A trailing delimiter (Web of Science ends every row with a tab) is no extra column.
        qsizetype cells = row.size();
        // Only empty cells beyond the header's width are dropped. Under 10 headers, a row of 12
        // whose last cell is empty counts 11, which leaves one extra column.
        while (cells > width && row[cells - 1].trimmed().isEmpty())
            --cells;
        entries.append(entry_of(row, *columns, cells - width));
        // For 2500 rows progress is called at 1000, 2000 and 2500. When it returns false the
        // reading stops, and the entries so far, this row's included, are still returned.
        if (progress && (i % 1000 == 0 || i == total) && !progress(i, total))
            break;
    }
    return entries;
}

// Rows are flattened in reading order, so which cells stood side by side is lost.
QStringList table_cells(const QString& text, const QString& file_name) {
    QStringList cells;
    for (const QStringList& row : parse_delimited(text, delimiter_of(text, file_name)))
        for (const QString& value : row)
            if (const QString trimmed = value.trimmed(); !trimmed.isEmpty())
                cells << trimmed;
    return cells;
}

} // namespace vellumark
