// The files a finished run can be exported to: the results as CSV and the list of failed DOIs.
// The window and the CLI write them through these functions, so both produce identical bytes.
#pragma once

#include "engine/library_access.h"
#include "engine/records.h"
#include "whole_file.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace vellumark {

// One row of CSV: a field is quoted only when it holds a comma, a quote or a line break; the row
// ends with CR LF; UTF-8 without BOM.
QByteArray csv_row(const QStringList& fields);

// Header "doi,success,source,path,error", then one row per result; a field is quoted only when
// it holds a comma, a quote or a line break; every row ends with CR LF; UTF-8 without BOM. A
// field that begins with "=", "+", "-", "@", a tab or a carriage return gets a leading "'", so
// that a spreadsheet shows it instead of running it as a formula.
QByteArray csv_export(const QList<DownloadResult>& results);

// The DOIs of the failed results in order, one per line, unquoted. With a library set, a DOI that
// has an address through it (engine/library_access.h) is followed on its line by the separator
// and that address, quoted as a CSV cell when the separator is a comma.
QByteArray failed_doi_list(const QList<DownloadResult>& results, const LibraryAccess& library = {},
                           QChar separator = QLatin1Char('\t'));

// Whether the user picked the export's path in a file dialog, where a symbolic link is theirs to
// choose; a path given any other way (a command line, a default) is not written through a link,
// which someone else may have planted in a shared folder.
enum class ExportPath { Given, ChosenInDialog };

// write_whole_file, refusing a symbolic link at a path that was not chosen in a dialog.
QString write_export_file(const QString& path, const QByteArray& bytes, ExportPath chosen);

QString write_csv_export(const QString& path, const QList<DownloadResult>& results,
                         ExportPath chosen = ExportPath::Given);
// A ".csv" file (any letter case) gets a comma between a DOI and its address, any other a tab.
QString write_failed_doi_list(const QString& path, const QList<DownloadResult>& results,
                              ExportPath chosen = ExportPath::Given,
                              const LibraryAccess& library = {});

} // namespace vellumark
