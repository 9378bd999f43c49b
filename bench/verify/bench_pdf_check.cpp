// The right-paper check's cost per PDF: PdfCheck::apply (hash of the file, the helper process
// reading two pages and the metadata, the verdict) on generated papers of 2, 40 and 400 pages,
// and the verdict alone on two pages of text. The check runs beside the downloads on a pool of
// its own; these are the figures of that pool's work per saved file.
//   build/bench/bench_pdf_check [--benchmark_repetitions=5]
#include "engine/verification.h"
#include "pdf_writer.h"
#include "support/files.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

using vellumark::test::PdfPage;

constexpr int LINES_PER_PAGE = 58;
const QString DOI = QStringLiteral("10.5555/bench.paper-2024");
const QString TITLE = QStringLiteral("The measured effect grows with the load in thin films");

QList<PdfPage> paper(int pages, bool names_doi) {
    QList<PdfPage> out;
    for (int p = 0; p < pages; ++p) {
        PdfPage page;
        if (p == 0)
            page.lines << QStringLiteral("Journal of Results 12 (2024) 100-120") << TITLE
                       << (names_doi ? QStringLiteral("https://doi.org/") + DOI
                                     : QStringLiteral("Received 1 May 2024"));
        while (page.lines.size() < LINES_PER_PAGE)
            page.lines << QStringLiteral("Line %1 of page %2: the measured effect grows with the "
                                         "load, as earlier work showed [%3], and fades at 20 K.")
                              .arg(page.lines.size())
                              .arg(p + 1)
                              .arg(p % 97 + 1);
        out << page;
    }
    return out;
}

vellumark::DownloadResult saved(const QString& path, const QString& title) {
    vellumark::DownloadResult r;
    r.doi = DOI;
    r.title = title;
    r.success = true;
    r.path = path;
    return r;
}

void check_file(benchmark::State& state, bool names_doi) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("paper.pdf"));
    const QByteArray bytes = vellumark::test::make_pdf(paper(int(state.range(0)), names_doi));
    vellumark::test::write_file(path, bytes);
    const vellumark::PdfCheck check(vellumark::PdfTextReader(QStringLiteral(VELLUMARK_PDFTEXT_PATH),
                                                             vellumark::PdfCheck::limits()));
    QString verdict;
    for (auto _ : state) {
        vellumark::DownloadResult result = saved(path, TITLE);
        check.apply(result);
        verdict = result.verification.value_or(QString());
        benchmark::DoNotOptimize(result);
    }
    state.SetLabel(verdict.toStdString() + ", " + std::to_string(bytes.size() / 1024) + " KiB");
}

void BM_CheckPdfNamingItsDoi(benchmark::State& state) {
    check_file(state, true);
}
void BM_CheckPdfByTitle(benchmark::State& state) {
    check_file(state, false);
}
BENCHMARK(BM_CheckPdfNamingItsDoi)->Arg(2)->Arg(40)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckPdfByTitle)->Arg(2)->Arg(40)->Arg(400)->Unit(benchmark::kMillisecond);

// The verdict on two pages of text whose title sits at the end, and on text that matches
// nothing: the approximate title search walks all of it.
void BM_VerdictOnTwoPages(benchmark::State& state) {
    QString text;
    for (const PdfPage& page : paper(2, false))
        text += page.lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    if (state.range(0) == 0)
        text.replace(TITLE, QStringLiteral("Another title altogether"));
    for (auto _ : state)
        benchmark::DoNotOptimize(vellumark::verify_text(text, DOI, TITLE));
    state.SetLabel(vellumark::verify_text(text, DOI, TITLE).toStdString());
}
BENCHMARK(BM_VerdictOnTwoPages)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
