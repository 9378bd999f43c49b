// The ten built-in download sources. Each follows the source contract: PDF bytes and an empty
// reason, or nothing and a short reason; every error inside ends the source with its description
// cut to 80 characters.
#pragma once

#include "net/endpoints.h"
#include "text.h"

#include <vellumark/source.h>

namespace vellumark {

struct Sources {
    // Index services
    static SourceResult _try_unpaywall(const QString& doi, HttpSession& session,
                                       const QString& email, const Endpoints& endpoints);
    static SourceResult _try_semantic_scholar(const QString& doi, HttpSession& session,
                                              const Endpoints& endpoints);
    static SourceResult _try_pmc(const QString& doi, HttpSession& session,
                                 const Endpoints& endpoints);
    static SourceResult _try_europepmc(const QString& doi, HttpSession& session,
                                       const Endpoints& endpoints);
    static SourceResult _try_arxiv(const QString& doi, HttpSession& session,
                                   const Endpoints& endpoints);
    // Repositories and publisher pages
    static SourceResult _try_core(const QString& doi, HttpSession& session,
                                  const QString& core_api_key, const Endpoints& endpoints);
    static SourceResult _try_oa_button(const QString& doi, HttpSession& session,
                                       const Endpoints& endpoints);
    static SourceResult _try_crossref_direct(const QString& doi, HttpSession& session,
                                             const Endpoints& endpoints);
    static SourceResult _try_doi_redirect(const QString& doi, HttpSession& session,
                                          const Endpoints& endpoints);
    static SourceResult _try_doaj(const QString& doi, HttpSession& session,
                                  const Endpoints& endpoints);
};

} // namespace vellumark
