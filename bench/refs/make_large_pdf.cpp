// Writes a long paper as a PDF for the reference extraction benchmark: PAGES pages of body text
// that cites numbered works, then a reference list of ENTRIES numbered entries with DOIs.
#include "pdf_writer.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <exception>

namespace {

// Holds for body and reference pages alike.
constexpr int LINES_PER_PAGE = 58;

QString body_line(int n) {
    return QStringLiteral("Line %1 of the body: the measured effect grows with the load, as "
                          "earlier work showed [%2], and fades at 20 K.")
        .arg(n)
        .arg(n % 97 + 1);
}

// Each entry is two lines, a size that paper() relies on. Entry 100 gives "Journal of Results 20
// (1980); 11(4):100-120; doi:10.1100/jr.20.x". The DOI prefix stays at four digits, 1000 to 9998.
QStringList reference_lines(int n) {
    return {QStringLiteral("[%1] Author%1 A, Coauthor B, Third C. A study of effect number %1 "
                           "under load,")
                .arg(n),
            QStringLiteral("Journal of Results %1 (%2); %3(4):100-120; doi:10.%4/jr.%1.x")
                .arg(n % 40)
                .arg(1950 + n % 70)
                .arg(n % 90 + 1)
                .arg(1000 + n % 8999)};
}

QList<vellumark::test::PdfPage> paper(int pages, int entries) {
    QList<vellumark::test::PdfPage> out;
    int line = 0;
    for (int p = 0; p < pages; ++p) {
        vellumark::test::PdfPage page;
        while (page.lines.size() < LINES_PER_PAGE)
            page.lines << body_line(++line);
        out << page;
    }
    // The list starts on a page of its own, which exists even with no entries.
    vellumark::test::PdfPage page{{QStringLiteral("References")}};
    for (int n = 1; n <= entries; ++n) {
        // Keeps both lines of an entry on one page. The heading leaves room for 28 entries on the
        // first page (57 lines); later pages take 29.
        if (page.lines.size() + 2 > LINES_PER_PAGE) {
            out << page;
            page = {};
        }
        page.lines << reference_lines(n);
    }
    // The loop stores a page only when the next entry does not fit, so the last one is added here.
    out << page;
    return out;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool pages_ok = false;
    bool entries_ok = false;
    // value() gives an empty string for a missing argument and toInt then reports failure, so
    // reading before the count is checked is harmless.
    const int pages = args.value(2).toInt(&pages_ok);
    const int entries = args.value(3).toInt(&entries_ok);
    if (args.size() != 4 || !pages_ok || !entries_ok || pages < 0 || entries < 0) {
        std::fputs("usage: bench_refs_make_pdf OUT.pdf PAGES ENTRIES\n", stderr);
        return 2;
    }
    try {
        vellumark::test::write_file(args[1], vellumark::test::make_pdf(paper(pages, entries)));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_refs_make_pdf: %s\n", e.what());
        return 1;
    }
    return 0;
}
