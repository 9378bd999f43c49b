// Writes the papers of the layout fixtures, SEEDS of each kind, as DIR/NAME.pdf with the entries
// a reader finds in each as DIR/NAME.truth.json (`references[].text`, `doi`), for score.py.
#include "layout_papers.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <exception>

namespace {

// The count is taken from the array itself, so the two cannot disagree, and the references keep
// the order they have in the paper.
QByteArray truth_json(const vellumark::test::LayoutPaper& paper) {
    QJsonArray refs;
    for (const vellumark::test::TrueReference& ref : paper.references) {
        QJsonObject entry{{"text", ref.text}};
        // An entry without a DOI gets no "doi" key at all, rather than an empty string that could
        // pass for a value.
        if (!ref.doi.isEmpty())
            entry["doi"] = ref.doi;
        refs.append(entry);
    }
    return QJsonDocument(QJsonObject{{"count", refs.size()}, {"references", refs}}).toJson();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool seeds_ok = false;
    // A missing argument reads as an empty string and leaves seeds_ok false, so the usage check
    // below covers it.
    const int seeds = args.value(2).toInt(&seeds_ok);
    if (args.size() != 3 || !seeds_ok || seeds < 1) {
        std::fputs("usage: bench_refs_make_layout_papers DIR SEEDS\n", stderr);
        return 2;
    }
    try {
        const QDir dir(args[1]);
        // Both files take their name from the same paper, which is what pairs a PDF with its
        // truth. They are written paper by paper, so a failure part way leaves the earlier ones in
        // the directory and ends with exit code 1.
        for (const vellumark::test::LayoutPaper& paper : vellumark::test::layout_papers(seeds)) {
            vellumark::test::write_file(dir.filePath(paper.name + ".pdf"),
                                        vellumark::test::make_pdf(paper.pages));
            vellumark::test::write_file(dir.filePath(paper.name + ".truth.json"),
                                        truth_json(paper));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_refs_make_layout_papers: %s\n", e.what());
        return 1;
    }
    return 0;
}
