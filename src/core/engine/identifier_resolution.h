// Input lines that name a paper by another identifier than a plain DOI: a DOI address or "doi:"
// prefix, an arXiv id (its DOI is 10.48550/arXiv.<id>), a PMID or a PMCID (their DOIs come from
// the NCBI PMC ID converter, up to 200 to a request).
#pragma once

#include "engine/resolver.h"
#include "importers/identifiers.h"
#include "net/endpoints.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vellumark {

class IdentifierDois {
public:
    // Asks the converter for every PMID and PMCID among the lines, in batches; stopped is
    // asked before each batch, and a stop leaves the rest unasked (they fail as not found).
    static IdentifierDois look_up(const QStringList& lines, const QString& proxy,
                                  const Endpoints& endpoints,
                                  const std::function<bool()>& stopped = {});

    // The line resolved when it names an identifier; nothing for a DOI, a title or a blank
    // line. A PMID or PMCID without a DOI is the unresolved case with a reason of its own.
    std::optional<ResolvedInput> resolve(const QString& line) const;

private:
    ResolvedInput _resolve(const IdentifierLine& id, const QString& cleaned) const;

    QHash<QString, QString> _dois; // "PMID 123" or "PMC123" to its DOI, absent when it has none
};

// One line on its own: resolve_input_line asks this before it takes a line for a title.
std::optional<ResolvedInput> resolve_identifier_line(const QString& cleaned_line,
                                                     const QString& proxy,
                                                     const Endpoints& endpoints);

} // namespace vellumark
