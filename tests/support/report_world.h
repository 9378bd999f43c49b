// A world for the run report: papers that end each way a real run ends, the services answering
// in the shapes SERVICES.md records. Needs the PDF writer of tests/core/pdfrefs in the sources.
//
//   10.5555/gold.1, 10.5555/gold.2  gold: Unpaywall's publisher location, published, cc-by
//   10.6666/green.1                 green: a repository's landing page (no url_for_pdf) whose
//                                   citation_pdf_url is the accepted manuscript
//   10.5555/preprint.1              Unpaywall does not know it; its Crossref record names an arXiv
//                                   preprint, which arXiv serves
//   10.5555/scholar.1               closed in Unpaywall; Semantic Scholar names a GREEN copy
//   10.5555/titled                  reached from the title "A known title of a paper"
//   10.6666/closed.1                closed everywhere
//   10.6666/unknown.1               unknown everywhere (Unpaywall's 404 page)
//   10.7777/page.1                  bronze, but its PDF address answers a challenge page
//   10.7777/busy.1                  Unpaywall and Semantic Scholar answer 429
//   "An unknown title"              no Crossref match
// REPORT_LINES holds them all, gold.1 twice.
#pragma once

#include "pdf_writer.h"
#include "support/fake_world.h"

#include <QRegularExpression>
#include <QString>

#include <map>
#include <string>

namespace vellumark::test {

// Thirteen lines: twelve with text and one blank, and the twelve name eleven different papers
// because gold.1 closes the list again. 10.5555/titled is not listed by DOI; only its title leads
// there, so the title here must stay equal to the one the Crossref search below compares.
inline const char* const REPORT_LINES = "10.5555/gold.1\n"
                                        "10.5555/gold.2\n"
                                        "10.6666/green.1\n"
                                        "10.5555/preprint.1\n"
                                        "10.5555/scholar.1\n"
                                        "A known title of a paper\n"
                                        "10.6666/closed.1\n"
                                        "10.6666/unknown.1\n"
                                        "\n"
                                        "10.7777/page.1\n"
                                        "10.7777/busy.1\n"
                                        "An unknown title\n"
                                        "10.5555/gold.1\n";

// What Crossref says of one DOI. The strings are pasted into JSON without escaping, so a title or
// publisher with a double quote or backslash would break the record; < and & are harmless there.
struct ReportWorldWork {
    std::string title;
    std::string publisher;
    int year;
    std::string extra = {}; // more members of the record, each with its leading comma
};

// Keyed by DOI, spelled as it appears in the request path. 10.6666/unknown.1 is left out on
// purpose of the lookup below: a DOI with no entry gets Crossref's 404.
inline std::map<std::string, ReportWorldWork> report_world_works() {
    return {
        {"10.5555/gold.1", {"Tides of the inner sea", "Example Press", 2021}},
        {"10.5555/gold.2", {"Salt marsh carbon", "Example Press", 2022}},
        {"10.6666/green.1", {"Lichens on <old> walls & roofs", "Sample Society", 2019}},
        {"10.5555/preprint.1",
         {"Counting waves", "Example Press", 2021,
          R"(,"relation":{"has-preprint":[{"id-type":"doi","id":"10.48550/arXiv.2101.00001",)"
          R"("asserted-by":"subject"}]})"}},
        {"10.5555/scholar.1", {"Moss in winter", "Example Press", 2020}},
        {"10.5555/titled", {"A known title of a paper", "Example Press", 2023}},
        {"10.6666/closed.1", {"Closed doors", "Sample Society", 2018}},
        {"10.7777/page.1", {"Behind the challenge", "Guarded Publishing", 2020}},
        {"10.7777/busy.1", {"Rush hour", "Guarded Publishing", 2024}},
    };
}

// A PDF whose first page shows these lines: the DOI makes the check's verdict "verified", the
// title alone "title match".
inline Reply report_world_pdf(const QStringList& lines) {
    // One page holding all the lines. Padding goes on later pages, so the text of this first page
    // stays as the caller gave it.
    QList<PdfPage> pages = {{lines}};
    QByteArray pdf = make_pdf(pages);
    // A file of 1024 bytes or less is too short to pass for a PDF, so pages are added and the
    // whole file is built anew each time. The first one added reads "Appendix, page 2", since the
    // list still holds one page when its number is worked out.
    while (pdf.size() <= 1024) {
        pages << PdfPage{{QStringLiteral("Appendix, page %1").arg(pages.size() + 1)}};
        pdf = make_pdf(pages);
    }
    Reply reply = Reply::text(pdf.toStdString());
    // Replaces the type the text reply came with; the body is already the PDF's bytes.
    reply.content_type = "application/pdf";
    return reply;
}

// One open-access location as a JSON object. An empty address or a null license becomes JSON null,
// but host and version must not be null, as they are joined to the string directly.
inline std::string unpaywall_location(const QString& pdf, const QString& landing, const char* host,
                                      const char* version, const char* license) {
    const auto text = [](const QString& s) {
        return s.isEmpty() ? std::string("null") : "\"" + s.toStdString() + "\"";
    };
    // url falls back to the landing page when there is no PDF address: for green.1 it is the HTML
    // page while url_for_pdf is null. For page.1 it is the PDF address and url_for_landing_page is
    // null.
    return R"({"url":)" + text(pdf.isEmpty() ? landing : pdf) + R"(,"url_for_pdf":)" + text(pdf) +
           R"(,"url_for_landing_page":)" + text(landing) + R"(,"host_type":")" + host +
           R"(","version":")" + version + R"(","license":)" +
           (license ? "\"" + std::string(license) + "\"" : std::string("null")) +
           R"(,"evidence":"deprecated","is_best":true})";
}

// A whole Unpaywall record around at most one location, which serves as best, first and sole list
// entry. The status is written as given and not compared with the location, so the caller keeps
// the two consistent.
inline std::string unpaywall_answer(const std::string& doi, const char* status,
                                    const std::string& location) {
    // An empty location means closed: is_oa is false, both single locations are null and
    // oa_locations is an empty list.
    const bool open = !location.empty();
    return R"({"doi":")" + doi + R"(","is_oa":)" + (open ? "true" : "false") + R"(,"oa_status":")" +
           status + R"(","best_oa_location":)" + (open ? location : "null") +
           R"(,"first_oa_location":)" + (open ? location : "null") + R"(,"oa_locations":[)" +
           location + R"(],"journal_issns":"1234-5678,8765-4321",)" +
           R"("z_authors":[{"given":"A.","family":"Roe"}]})";
}

// The numbers a run report's page shows in its counts table, by their keys ("sought", a failure
// category's text).
inline std::map<std::string, int> report_page_counts(const QString& html) {
    std::map<std::string, int> counts;
    // The raw string needs its own delimiter because the pattern itself contains a parenthesis
    // followed by a quote. Text such as data-count="sought">7< yields the key "sought" and the
    // number 7.
    static const QRegularExpression re(QStringLiteral(R"re(data-count="([^"]+)">(\d+)<)re"));
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // Keys stay as written in the HTML, entities undecoded. When a key occurs twice, the later
        // number wins.
        counts[m.captured(1).toStdString()] = m.captured(2).toInt();
    }
    return counts;
}

// Registers every service the report's papers touch. File addresses come from the world, so each
// name asked for here must match a files route further down.
inline void add_report_world(FakeWorld& world) {
    const auto works = report_world_works();
    world.route("crossref", "works", [](const RecordedRequest& r) {
        if (r.param("query.title") == "A known title of a paper")
            return Reply::json(R"({"status":"ok","message":{"items":[{"DOI":"10.5555/titled",)"
                               R"("title":["A known title of a paper"],"score":71.2}]}})");
        return Reply::json(R"({"status":"ok","message":{"items":[]}})");
    });
    // The handler keeps its own copy of the works, since it is called after this function has
    // returned.
    world.route("crossref", "works/(.+)", [works](const RecordedRequest& r) {
        // Cuts off the prefix only, so the slash inside a DOI survives:
        // "/crossref/works/10.5555/gold.1" leaves "10.5555/gold.1".
        const auto it = works.find(r.path.substr(std::string("/crossref/works/").size()));
        if (it == works.end())
            return Reply::text("Resource not found.", 404);
        const ReportWorldWork& w = it->second;
        // extra goes in right after the type, which is why it brings its own comma; when empty,
        // the object closes as it is. A year of 2021 gives the date parts [[2021,4]].
        return Reply::json(R"({"status":"ok","message-type":"work","message":{"DOI":")" +
                           it->first + R"(","title":[")" + w.title + R"("],"publisher":")" +
                           w.publisher + R"(","issued":{"date-parts":[[)" + std::to_string(w.year) +
                           R"(,4]]},"type":"journal-article")" + w.extra + "}}");
    });

    const QString gold1 = world.url("files", "gold.1.pdf");
    const QString gold2 = world.url("files", "gold.2.pdf");
    const QString titled = world.url("files", "titled.pdf");
    const QString green_page = world.url("files", "green.1.html");
    const QString challenge = world.url("files", "page.1.pdf");
    // The last route that matches answers: the general answers come first.
    world.route("unpaywall", "v2/.*",
                Reply::html("<html><body><h1>Not Found</h1></body></html>", 404));
    // An empty address with a null status says that no copy is known. Every DOI gets this answer
    // except scholar.1 and busy.1, whose routes follow.
    world.route("semantic_scholar", "graph/v1/paper/DOI:.*",
                Reply::json(R"({"paperId":"0a1","openAccessPdf":{"url":"","status":null}})"));
    // Route paths are regular expressions, hence the escaped dots.
    world.route("unpaywall", "v2/10\\.5555/gold\\.1",
                Reply::json(unpaywall_answer(
                    "10.5555/gold.1", "gold",
                    unpaywall_location(gold1, gold1, "publisher", "publishedVersion", "cc-by"))));
    world.route("unpaywall", "v2/10\\.5555/gold\\.2",
                Reply::json(unpaywall_answer(
                    "10.5555/gold.2", "gold",
                    unpaywall_location(gold2, gold2, "publisher", "publishedVersion", "cc-by"))));
    world.route("unpaywall", "v2/10\\.5555/titled",
                Reply::json(unpaywall_answer("10.5555/titled", "hybrid",
                                             unpaywall_location(titled, titled, "publisher",
                                                                "publishedVersion", "cc-by-nc"))));
    // With no PDF address, the manuscript can be reached only through the citation_pdf_url on the
    // landing page.
    world.route("unpaywall", "v2/10\\.6666/green\\.1",
                Reply::json(unpaywall_answer(
                    "10.6666/green.1", "green",
                    unpaywall_location({}, green_page, "repository", "acceptedVersion", nullptr))));
    world.route("unpaywall", "v2/10\\.7777/page\\.1",
                Reply::json(unpaywall_answer(
                    "10.7777/page.1", "bronze",
                    unpaywall_location(challenge, {}, "publisher", "publishedVersion", nullptr))));
    // The empty third argument is the missing location that makes the record closed. preprint.1
    // and unknown.1 have no route of their own and fall to the general 404.
    for (const char* closed : {"10.5555/scholar.1", "10.6666/closed.1"})
        world.route("unpaywall", "v2/" + QRegularExpression::escape(closed).toStdString(),
                    Reply::json(unpaywall_answer(closed, "closed", {})));
    world.route("unpaywall", "v2/10\\.7777/busy\\.1",
                Reply::json(R"({"message":"rate limit exceeded"})", 429));

    world.route("semantic_scholar", "graph/v1/paper/DOI:10\\.5555/scholar\\.1",
                Reply::json(R"({"paperId":"5c1","openAccessPdf":{"url":")" +
                            world.url("files", "scholar.1.pdf").toStdString() +
                            R"(","status":"GREEN","license":"CCBY","disclaimer":"Notice: ..."}})"));
    world.route("semantic_scholar", "graph/v1/paper/DOI:10\\.7777/busy\\.1",
                Reply::json(R"({"message":"Too Many Requests","code":"429"})", 429));

    world.route("files", "gold\\.1\\.pdf",
                report_world_pdf({"Tides of the inner sea", "https://doi.org/10.5555/gold.1"}));
    world.route("files", "gold\\.2\\.pdf",
                report_world_pdf({"Salt marsh carbon", "doi:10.5555/gold.2"}));
    // No DOI on the page, only the title.
    world.route("files", "titled\\.pdf", report_world_pdf({"A known title of a paper"}));
    world.route("files", "green\\.1\\.html",
                Reply::html(R"(<html><head><meta name="citation_pdf_url" content=")" +
                            world.url("files", "green.1.pdf").toStdString() +
                            R"("></head><body>Accepted manuscript</body></html>)"));
    world.route("files", "green\\.1\\.pdf",
                report_world_pdf({"Lichens on old walls and roofs", "Accepted manuscript"}));
    // Neither the DOI nor the title "Moss in winter" appears, so nothing on the page ties this
    // file to scholar.1.
    world.route("files", "scholar\\.1\\.pdf",
                report_world_pdf({"Proceedings of the winter meeting"}));
    world.route("files", "page\\.1\\.pdf",
                Reply::html("<html><body>Checking your browser before accessing...</body></html>"));
    // Answers with or without the .pdf ending. The number is the one in the has-preprint relation
    // of preprint.1, and the two must change together.
    world.route("arxiv", "pdf/2101\\.00001(\\.pdf)?",
                report_world_pdf({"Counting waves", "arXiv:2101.00001"}));
}

} // namespace vellumark::test
