// A world of three real PDFs for the right-paper check, one per verdict: Unpaywall holds a PDF
// for each DOI of the shelf, and Crossref knows each one's title. 10.5555/named names its DOI,
// 10.5555/titled shows only its title, 10.5555/other is another paper altogether. Needs the PDF
// writer of tests/core/pdfrefs in the test's sources.
#pragma once

#include "pdf_writer.h"
#include "support/fake_world.h"

#include <map>
#include <string>
#include <vector>

namespace vellumark::test {

struct ShelfPaper {
    std::string doi;
    std::string title; // as Crossref gives it
    QList<PdfPage> pages;
    const char* verdict;
};

inline std::vector<ShelfPaper> paper_shelf() {
    return {
        {"10.5555/named",
         "Cells under pressure",
         {{{"Journal of Cells 3 (2024) 1-9", "https://doi.org/10.5555/named"}}},
         "verified"},
        {"10.5555/titled",
         "Growth of small cells in the dark",
         {{{"Journal of Cells", "Growth of small cells", "in the dark", "A. Roe"}}},
         "title match"},
        {"10.5555/other",
         "A paper that is not in the file",
         {{{"Proceedings of the annual meeting"}}, {{"Volume 12: table of contents"}}},
         "unverified"},
    };
}

// A PDF of these pages that passes the PDF test: pages of an appendix follow until the file is
// longer than 1024 bytes.
inline QByteArray real_pdf(QList<PdfPage> pages) {
    QByteArray pdf = make_pdf(pages);
    while (pdf.size() <= 1024) {
        pages << PdfPage{{QStringLiteral("Appendix, page %1").arg(pages.size() + 1)}};
        pdf = make_pdf(pages);
    }
    return pdf;
}

// The PDF the shelf serves for a paper.
inline QByteArray shelf_pdf(const ShelfPaper& paper) {
    return real_pdf(paper.pages);
}

// The file name the PDF is served under: "files/<doi with / as _>.pdf".
inline std::string shelf_file(const std::string& doi) {
    std::string name = doi;
    for (char& c : name)
        if (c == '/')
            c = '_';
    return name + ".pdf";
}

inline void add_paper_shelf(FakeWorld& world) {
    std::map<std::string, std::string> titles;
    for (const ShelfPaper& paper : paper_shelf()) {
        titles[paper.doi] = paper.title;
        const std::string file = shelf_file(paper.doi);
        world.route("unpaywall", "v2/" + paper.doi,
                    Reply::json(R"({"is_oa":true,"best_oa_location":{"url_for_pdf":")" +
                                world.url("files", file).toStdString() + R"("}})"));
        Reply pdf = Reply::text(shelf_pdf(paper).toStdString());
        pdf.content_type = "application/pdf";
        world.route("files", file, pdf);
    }
    world.route("crossref", "works/(.+)", [titles](const RecordedRequest& r) {
        const auto it = titles.find(r.path.substr(std::string("/crossref/works/").size()));
        return it == titles.end()
                   ? Reply::json("{}", 404)
                   : Reply::json(R"({"message":{"title":[")" + it->second + R"("]}})");
    });
}

} // namespace vellumark::test
