// The results of a run written as RIS or BibTeX that reference managers import with the saved
// PDFs attached (RIS "L1  - file:///...", BibTeX "file = {:/....pdf:PDF}"), the DOI and title,
// and where the PDF came from and how it was verified in a note. When the run's lines came from
// a reference file, its own records are written back whole, each with its PDF linked.
#pragma once

#include "engine/records.h"
#include "importers/imported_entry.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace vellumark {

enum class ExportFormat { Ris, Bibtex };

// "ris" or "bibtex" (any letter case); nothing for another name.
std::optional<ExportFormat> export_format_named(const QString& name);

// Without originals, one record per result. With them, every original entry in its order,
// enriched with the result that came from it (matched by DOI without letter case, or by its
// input line), then one record for each result that came from none of them.
QByteArray reference_export(const QList<DownloadResult>& results, ExportFormat format,
                            const QList<ImportedEntry>& originals = {});

// Replaces the file in one step; an empty text on success, else the file system's description.
QString write_reference_export(const QString& path, const QList<DownloadResult>& results,
                               ExportFormat format, const QList<ImportedEntry>& originals = {});

} // namespace vellumark
