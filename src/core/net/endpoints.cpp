#include "net/endpoints.h"

#include "config.h"

namespace vellumark {

namespace {

const std::map<QString, QString>& public_bases() {
    static const std::map<QString, QString> bases = {
        {"crossref", "https://api.crossref.org"},
        {"unpaywall", "https://api.unpaywall.org"},
        {"semantic_scholar", "https://api.semanticscholar.org"},
        {"ncbi", "https://www.ncbi.nlm.nih.gov"},
        {"europepmc", "https://www.ebi.ac.uk"},
        {"europepmc_site", "https://europepmc.org"},
        {"arxiv", "https://arxiv.org"},
        {"core", "https://api.core.ac.uk"},
        {"oa_works", "https://api.oa.works"},
        {"doi_resolver", "https://doi.org"},
        {"doaj", "https://doaj.org"},
        {"openalex", "https://api.openalex.org"},
        {"google_translate", "https://translate.googleapis.com"},
        {"mymemory", "https://api.mymemory.translated.net"},
        {"google_scholar", "https://scholar.google.com"},
        {"pubmed", "https://pubmed.ncbi.nlm.nih.gov"},
        {"product_page", "https://vellumark.app"},
    };
    return bases;
}

} // namespace

Endpoints::Endpoints()
    : _bases(public_bases()) {}

Endpoints Endpoints::from_settings(const Json& settings) {
    Endpoints endpoints;
    const Json table = SettingsView(settings).endpoints();
    for (const auto& [name, base] : table.items())
        if (base.is_string())
            endpoints.set(to_qstring(name), to_qstring(base.get<std::string>()));
    return endpoints;
}

Endpoints& Endpoints::set(const QString& name, const QString& base) {
    if (public_bases().count(name))
        _bases[name] = base;
    return *this;
}

QString Endpoints::base(const QString& name) const {
    auto it = _bases.find(name);
    return it == _bases.end() ? QString() : it->second;
}

QString Endpoints::url(const QString& name, const QString& path) const {
    return join_url(base(name), path);
}

bool Endpoints::is_public(const QString& name) const {
    auto it = public_bases().find(name);
    return it != public_bases().end() && base(name) == it->second;
}

QString join_url(const QString& base, const QString& path) {
    QString left = base;
    while (left.endsWith('/'))
        left.chop(1);
    qsizetype start = 0;
    while (start < path.size() && path[start] == '/')
        ++start;
    return left + '/' + path.mid(start);
}

} // namespace vellumark
