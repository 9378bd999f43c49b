// Every web service of the program played by one fake server, each under its own path prefix
// ("/crossref/works/...", "/unpaywall/v2/..."), with the endpoints and the settings file that
// point a downloader, a worker or the CLI at it. A service without routes answers 404 to all.
//
//   FakeWorld world;
//   world.route("unpaywall", "v2/10.1/x", Reply::json(R"({"is_oa": false})"));
//   PaperDownloader d(out, email, {}, {}, {}, {}, world.endpoints(), no_pause);
//   world.requests("unpaywall");   // what the service saw, prefix and all
#pragma once

#include "support/fake_server.h"

#include "net/endpoints.h"

#include <vellumark/json.h>

#include <QString>

#include <string>
#include <vector>

namespace vellumark::test {

class FakeWorld {
public:
    // path_regex matches the service's own path, without the prefix and without a leading "/".
    void route(const std::string& service, const std::string& path_regex, Reply reply);
    void route(const std::string& service, const std::string& path_regex, Handler handler);

    // The requests a service received whose own path matches; in arrival order.
    std::vector<RecordedRequest> requests(const std::string& service,
                                          const std::string& path_regex = ".*") const;

    // The address of a path on a service, as an answer of another service would name it.
    QString url(const std::string& service, const std::string& path) const;

    // Every known service pointed at this server, pacing off: a test about pacing turns it on.
    Endpoints endpoints() const;
    Json endpoints_json() const; // the same, as the settings key "endpoints"

    // Writes a settings file: the given members, then "endpoints" pointing here, and "pacing"
    // false unless the members say otherwise.
    void write_settings(const QString& path, Json members = Json::object()) const;

    FakeServer server;
};

} // namespace vellumark::test
