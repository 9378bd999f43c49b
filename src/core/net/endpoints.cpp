/*
 * Maps service names to base addresses and back, from a built-in public table whose entries can be
 * replaced one by one. url() leads from a name to an address through join_url(), and service_of()
 * leads from an address back to the name under which the key is stored. The setters return the
 * object so that calls can be chained. Nothing here locks, so the values must be set before
 * threads share an object.
 */
#include "net/endpoints.h"

#include "config.h"

namespace vellumark {

namespace {

// Built once, on first use. It also serves set() as the list of known names.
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
    : _bases(public_bases())
    , _contact(QString::fromLatin1(config::PLACEHOLDER_EMAIL)) {}

Endpoints Endpoints::from_settings(const Json& settings) {
    Endpoints endpoints;
    const SettingsView view(settings);
    const Json table = view.endpoints();
    for (const auto& [name, base] : table.items())
        if (base.is_string())
            endpoints.set(to_qstring(name), to_qstring(base.get<std::string>()));
    endpoints.set_key(QStringLiteral("semantic_scholar"), view.s2_key())
        .set_key(QStringLiteral("openalex"), view.openalex_key())
        .set_key(QStringLiteral("ncbi"), view.ncbi_key())
        .set_contact(view.email())
        .set_pacing(view.pacing());
    return endpoints;
}

Endpoints& Endpoints::set(const QString& name, const QString& base) {
    // An unknown name is dropped without an error, so a misspelt settings entry leaves the public
    // address in place.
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

QString Endpoints::service_of(const QString& url) const {
    QString found;
    qsizetype longest = 0;
    for (const auto& [name, base] : _bases) {
        QString prefix = base;
        while (prefix.endsWith('/'))
            prefix.chop(1);
        if (prefix.isEmpty() || prefix.size() <= longest || !url.startsWith(prefix))
            continue;
        // "http://h:90" is not below "http://h:9": the base must end where a part of the
        // address ends.
        if (url.size() > prefix.size() && !QStringLiteral("/?#").contains(url[prefix.size()]))
            continue;
        found = name;
        longest = prefix.size();
    }
    return found;
}

QString Endpoints::key(const QString& name) const {
    auto it = _keys.find(name);
    return it == _keys.end() ? QString() : it->second;
}

Endpoints& Endpoints::set_key(const QString& name, const QString& key) {
    // A blank key removes the entry, so key() answers with an empty text and requests go out
    // without one.
    if (key.trimmed().isEmpty())
        _keys.erase(name);
    else
        _keys[name] = key.trimmed();
    return *this;
}

Endpoints& Endpoints::set_contact(const QString& contact) {
    _contact = contact;
    return *this;
}

bool Endpoints::has_own_contact() const {
    return config::is_own_contact(_contact);
}

Endpoints& Endpoints::set_pacing(bool on) {
    _pacing = on;
    return *this;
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
