/*
 * Puts many fake web services on one FakeServer by giving each a path prefix made of its name.
 * Routes, request lookups and addresses are all built through prefixed, so a route and the address
 * handed to a client agree. endpoints_json turns the list of names into a table of addresses,
 * which endpoints uses in memory and write_settings puts on disk.
 */
#include "support/fake_world.h"

#include <QFile>

#include <stdexcept>

namespace vellumark::test {

namespace {

// The names that endpoints_json hands out; a service left out here gets no address from it, even
// if a test has routes for it.
const std::vector<std::string>& service_names() {
    static const std::vector<std::string> names = {"crossref",
                                                   "unpaywall",
                                                   "semantic_scholar",
                                                   "ncbi",
                                                   "europepmc",
                                                   "europepmc_site",
                                                   "arxiv",
                                                   "core",
                                                   "oa_works",
                                                   "doi_resolver",
                                                   "doaj",
                                                   "openalex",
                                                   "google_translate",
                                                   "mymemory",
                                                   "google_scholar",
                                                   "pubmed",
                                                   "product_page"};
    return names;
}

// The slash after the name keeps europepmc from also matching requests to europepmc_site. The
// pattern isn't grouped, so alternatives need their own parentheses: a|b for core would become
// /core/a|b.
std::string prefixed(const std::string& service, const std::string& path_regex) {
    return "/" + service + "/" + path_regex;
}

} // namespace

void FakeWorld::route(const std::string& service, const std::string& path_regex, Reply reply) {
    server.route(prefixed(service, path_regex), std::move(reply));
}

void FakeWorld::route(const std::string& service, const std::string& path_regex, Handler handler) {
    server.route(prefixed(service, path_regex), std::move(handler));
}

std::vector<RecordedRequest> FakeWorld::requests(const std::string& service,
                                                 const std::string& path_regex) const {
    return server.requests_matching(prefixed(service, path_regex));
}

QString FakeWorld::url(const std::string& service, const std::string& path) const {
    return server.url(prefixed(service, path));
}

Endpoints FakeWorld::endpoints() const {
    return Endpoints::from_settings(Json{{"endpoints", endpoints_json()}, {"pacing", false}});
}

Json FakeWorld::endpoints_json() const {
    Json table = Json::object();
    // An empty path leaves just the prefix after the server's base, as in /crossref/, closing
    // slash included.
    for (const std::string& name : service_names())
        table[name] = to_std(url(name, ""));
    return table;
}

void FakeWorld::write_settings(const QString& path, Json members) const {
    // Replaces any endpoints the caller gave, while a pacing value of theirs is kept.
    members["endpoints"] = endpoints_json();
    if (!members.contains("pacing"))
        members["pacing"] = false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write settings file " + to_std(path));
    file.write(QByteArray::fromStdString(json_dump(members, 2)));
}

} // namespace vellumark::test
