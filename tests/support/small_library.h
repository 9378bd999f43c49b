// A small world for whole runs: Crossref knows one title ("A known title" -> 10.5555/found) and
// names every DOI's paper "Paper <DOI>"; Unpaywall holds a PDF for every DOI under 10.5555/ok
// and for 10.5555/found; nothing else anywhere has a PDF.
#pragma once

#include "support/fake_world.h"

namespace vellumark::test {

inline void add_small_library(FakeWorld& world) {
    world.route("crossref", "works", [](const RecordedRequest& r) {
        if (r.param("query.title") == "A known title")
            return Reply::json(R"({"message":{"items":[{"DOI":"10.5555/found","score":88.5}]}})");
        return Reply::json(R"({"message":{"items":[]}})");
    });
    world.route("crossref", "works/(.+)", [](const RecordedRequest& r) {
        const std::string doi = r.path.substr(std::string("/crossref/works/").size());
        return Reply::json(R"({"message":{"title":["Paper )" + doi + R"("]}})");
    });
    world.route("unpaywall", "v2/10\\.5555/(ok.*|found)", [&world](const RecordedRequest&) {
        return Reply::json(R"({"is_oa":true,"best_oa_location":{"url_for_pdf":")" +
                           world.url("files", "paper.pdf").toStdString() + R"("}})");
    });
    world.route("files", "paper.pdf", Reply::pdf(4096));
}

} // namespace vellumark::test
