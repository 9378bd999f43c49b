// The NCBI PMC ID converter's address for a list of identifiers, as every caller asks it.
#pragma once

#include "net/endpoints.h"

#include <QString>
#include <QStringList>

namespace vellumark {

// At most this many identifiers go into one request.
inline constexpr qsizetype ID_CONVERTER_BATCH = 200;

// ids of one kind, comma-separated; idtype "pmid", "pmcid" or "doi", or empty to let the
// service tell.
QString id_converter_url(const Endpoints& endpoints, const QStringList& ids,
                         const QString& idtype = {});

} // namespace vellumark
