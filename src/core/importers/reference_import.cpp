/*
 * Reads a reference file or text into entries and words the log lines about the outcome. A file is
 * opened, decoded and handed on as text; the text's format is detected, and that format chooses
 * the reader. Standard exceptions from the readers are caught in one place and become the error
 * text of the result, so callers check ok() instead of catching. The report is built afterwards
 * from the finished result.
 */
#include "importers/reference_import.h"

#include "importers/csl_json_reader.h"
#include "importers/identifier_collector.h"
#include "importers/identifiers.h"
#include "importers/table_reader.h"

#include "engine/resolver.h"
#include "i18n.h"
#include "text.h"

#include <QFile>
#include <QFileInfo>

#include <exception>

namespace vellumark {

namespace {

// Shown by name in the log, so that a user can find them in the file.
constexpr qsizetype NAMED_UNIDENTIFIED = 5;
// Bounds the value shown after the record number, so that one long author field cannot fill the
// log line.
constexpr qsizetype NAME_CHARS = 60;

// A line of a plain list or a cell of a table without header, as the input box reads it.
ImportedEntry entry_of_line(const QString& line) {
    // Everything below works on the cleaned text. The tests run from strict to loose: a bare DOI,
    // then another identifier form, and whatever is left is taken as a title.
    const QString cleaned = clean_input_line(line);
    ImportedEntry entry;
    if (is_doi(cleaned)) {
        entry.doi = cleaned;
    } else if (const auto id = identifier_line(cleaned)) {
        switch (id->kind) {
        case IdentifierLine::Kind::Doi:
            entry.doi = id->value;
            break;
        case IdentifierLine::Kind::Pmid:
            entry.pmid = id->value;
            break;
        case IdentifierLine::Kind::Pmcid:
            entry.pmcid = id->value;
            break;
        case IdentifierLine::Kind::Arxiv:
            entry.arxiv = id->value;
            break;
        }
    } else {
        entry.title = clean_title(cleaned);
    }
    // Title and DOI are also stored as level 0 fields, the form in which records from reference
    // files hold them. A PMID, PMCID or arXiv id is kept only in its own member here.
    if (!entry.title.isEmpty())
        entry.fields.append({QStringLiteral("TITLE"), entry.title, 0});
    if (!entry.doi.isEmpty())
        entry.fields.append({QStringLiteral("DOI"), entry.doi, 0});
    return entry;
}

// Blank pieces make no entry, so "a", an empty line and "b" give two entries. An entry's index is
// therefore not its line number in the file.
QList<ImportedEntry> entries_of_lines(const QStringList& pieces) {
    QList<ImportedEntry> entries;
    for (const QString& piece : pieces)
        if (!clean_input_line(piece).isEmpty())
            entries.append(entry_of_line(piece));
    return entries;
}

QList<ImportedEntry> read_entries(const QString& text, ReferenceFormat format,
                                  const QString& file_name, const ImportProgress& progress) {
    switch (format) {
    case ReferenceFormat::CslJson:
        // Text that looked like JSON but gives no list becomes an empty one, which the caller
        // reports as holding no references.
        return read_csl_json(text, progress).value_or(QList<ImportedEntry>{});
    case ReferenceFormat::CsvHeader:
    case ReferenceFormat::WosTab:
        return read_table_with_header(text, file_name, progress);
    case ReferenceFormat::CsvCells:
        return entries_of_lines(table_cells(text, file_name));
    case ReferenceFormat::PlainList:
        return entries_of_lines(text.split(QLatin1Char('\n')));
    // All formats without a case of their own go to bibutils, and so would a newly added
    // enumerator until it gets one.
    default:
        return read_with_bibutils(text, format, progress);
    }
}

// An empty path stands for text that did not come from a named file.
QString display_name(const QString& path) {
    return path.isEmpty() ? QStringLiteral("the input") : QStringLiteral("'%1'").arg(path);
}

// What an entry without identifiers still holds: its key, an author, a year.
QString entry_name(const ImportedEntry& entry, qsizetype index) {
    // Counts from 1 for the reader. The first key or author in field order is added: the entry at
    // index 2 with the author "Smith|Jane" becomes "#3 (Smith Jane)".
    QString name = QStringLiteral("#%1").arg(index + 1);
    for (const EntryField& f : entry.fields)
        if (f.tag == QLatin1String("REFNUM") || f.tag == QLatin1String("AUTHOR")) {
            // bibutils writes a name as "Family|Given|Middle".
            const QString value = QString(f.value).replace(QLatin1Char('|'), QLatin1Char(' '));
            name += QStringLiteral(" (") + cut(value.simplified(), NAME_CHARS) + QLatin1Char(')');
            break;
        }
    return name;
}

} // namespace

// Entries without a line are skipped, so a position in this list is no index into entries.
QStringList ReferenceImport::lines() const {
    QStringList out;
    for (const ImportedEntry& entry : entries)
        if (const QString line = entry.line(); !line.isEmpty())
            out << line;
    return out;
}

// Equals entries.size() minus lines().size(), as both ask line() of the same entries.
qsizetype ReferenceImport::unidentified() const {
    return std::count_if(entries.begin(), entries.end(),
                         [](const ImportedEntry& e) { return e.line().isEmpty(); });
}

ReferenceImport import_reference_text(const QString& text, const QString& file_name,
                                      const ImportProgress& progress) {
    ReferenceImport imported;
    imported.path = file_name;
    // Detection gets the bare file name, while the readers and messages keep the name as it was
    // passed in.
    imported.format = detect_reference_format(text, QFileInfo(file_name).fileName());
    try {
        imported.entries = read_entries(text, imported.format, file_name, progress);
    } catch (const std::exception& e) {
        // The values go into one arg call, which fills all places in a single pass; a path that
        // itself contains "%2" is left alone.
        imported.error = QStringLiteral("Cannot read %1: %2")
                             .arg(display_name(file_name), QString::fromUtf8(e.what()));
        return imported;
    }
    const QString name = reference_format_name(imported.format);
    // Set here for all readers alike, after the read, so that no reader has to do it.
    for (ImportedEntry& entry : imported.entries)
        entry.format = name;
    // A read without an exception still fails when it yields nothing, so ok() means at least one
    // entry.
    if (imported.entries.isEmpty())
        imported.error = QStringLiteral("%1 holds no references (read as %2). Formats read: %3.")
                             .arg(display_name(file_name), name, formats_read());
    return imported;
}

ReferenceImport import_reference_file(const QString& path, const ImportProgress& progress) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Both early failures leave format at its default, PlainList. It says nothing about the
        // file, so error has to be checked first.
        ReferenceImport failed;
        failed.path = path;
        failed.error = QStringLiteral("Cannot read '%1': %2").arg(path, file.errorString());
        return failed;
    }
    const auto text = decode_reference_text(file.readAll());
    if (!text) {
        ReferenceImport failed;
        failed.path = path;
        failed.error = QStringLiteral("'%1' is no reference file this program reads. Formats "
                                      "read: %2.")
                           .arg(path, formats_read());
        return failed;
    }
    return import_reference_text(*text, path, progress);
}

QStringList import_report(const ReferenceImport& imported, const QString& lang) {
    QStringList lines;
    lines << t(lang, QStringLiteral("log_importing"),
               {{QStringLiteral("n"), imported.entries.size()},
                {QStringLiteral("file"), display_name(imported.path)},
                {QStringLiteral("format"), reference_format_name(imported.format)}});
    // Counted over all entries, because the loop below stops once it has enough names. With 7
    // unidentified entries the report says 7, names five and ends in "...".
    const qsizetype none = imported.unidentified();
    if (none == 0)
        return lines;
    QStringList named;
    for (qsizetype i = 0; i < imported.entries.size() && named.size() < NAMED_UNIDENTIFIED; ++i)
        if (imported.entries[i].line().isEmpty())
            named << entry_name(imported.entries[i], i);
    if (none > named.size())
        named << QStringLiteral("...");
    lines << t(
        lang, QStringLiteral("log_import_unidentified"),
        {{QStringLiteral("n"), none}, {QStringLiteral("names"), named.join(QStringLiteral(", "))}});
    return lines;
}

} // namespace vellumark
