/*
 * Turns a run's results into bytes and hands them to one common write function. Each CSV cell is
 * first defused against formulas, then quoted where needed, joined into a row and encoded as
 * UTF-8. The builders touch no file; the path matters only to the writers, where it decides the
 * separator of the failed list and whether a link is refused. The writers return text: the refusal
 * made here or whatever write_whole_file returns.
 */
#include "engine/exports.h"

#include "text.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace vellumark {

namespace {

// Cells that spreadsheet programs take for formulas (DOIs and lines from answers and lists can
// begin so).
QString defused(const QString& text) {
    static const QString formula_starts = QStringLiteral("=+-@\t\r");
    return !text.isEmpty() && formula_starts.contains(text[0]) ? QLatin1Char('\'') + text : text;
}

// Defuses before testing for special characters, so the apostrophe lands inside the quotes: =1,2
// becomes '=1,2 and then "'=1,2".
QString csv_field(const QString& field) {
    static const QString special = QStringLiteral(",\"\r\n");
    const QString text = defused(field);
    const bool needs_quotes =
        std::any_of(text.begin(), text.end(), [](QChar c) { return special.contains(c); });
    if (!needs_quotes)
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer pair goes on, or the outer ones would be doubled
    // too: a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

QByteArray csv_row(const QStringList& fields) {
    QStringList cells;
    for (const QString& field : fields)
        cells << csv_field(field);
    return (cells.join(QLatin1Char(',')) + QLatin1String("\r\n")).toUtf8();
}

QByteArray csv_export(const QList<DownloadResult>& results) {
    QByteArray out =
        csv_row({QStringLiteral("doi"), QStringLiteral("success"), QStringLiteral("source"),
                 QStringLiteral("path"), QStringLiteral("error")});
    for (const DownloadResult& r : results)
        out += csv_row({r.doi, r.success ? QStringLiteral("True") : QStringLiteral("False"),
                        r.source, r.path, r.error});
    return out;
}

// Lines end with LF alone, unlike the CR LF of csv_row, and a run without failures gives empty
// bytes.
QByteArray failed_doi_list(const QList<DownloadResult>& results, const LibraryAccess& library,
                           QChar separator) {
    QByteArray out;
    for (const DownloadResult& r : results) {
        if (r.success)
            continue;
        QString line = printable(r.doi);
        if (const QString address = library_address(library, r.doi, r.title); !address.isEmpty())
            line += separator + (separator == QLatin1Char(',') ? csv_field(address) : address);
        out += (line + QLatin1Char('\n')).toUtf8();
    }
    return out;
}

QString write_export_file(const QString& path, const QByteArray& bytes, ExportPath chosen) {
    // The refusal comes before write_whole_file is called, so the link and its target stay as they
    // were.
    if (chosen == ExportPath::Given && QFileInfo(path).isSymLink())
        return QStringLiteral("%1 is a symbolic link; an export is not written through one")
            .arg(path);
    return write_whole_file(path, bytes);
}

QString write_csv_export(const QString& path, const QList<DownloadResult>& results,
                         ExportPath chosen) {
    return write_export_file(path, csv_export(results), chosen);
}

QString write_failed_doi_list(const QString& path, const QList<DownloadResult>& results,
                              ExportPath chosen, const LibraryAccess& library) {
    const bool csv = path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
    return write_export_file(
        path, failed_doi_list(results, library, csv ? QLatin1Char(',') : QLatin1Char('\t')),
        chosen);
}

} // namespace vellumark
