// CSL-JSON, as Zotero, Better BibTeX and Manubot write it: an array of items, a single item, or
// one item per line.
#pragma once

#include "importers/bibutils_reader.h"
#include "importers/imported_entry.h"

#include <QList>
#include <QString>

#include <optional>

namespace vellumark {

// The items as records; nothing when the text is no CSL-JSON.
std::optional<QList<ImportedEntry>> read_csl_json(const QString& text,
                                                  const ImportProgress& progress = {});

} // namespace vellumark
