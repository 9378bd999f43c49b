// Shows the detail panel with a real paper's record, served by the fake world, in a real window
// and saves a screenshot of it: detail_panel_shot THEME FILE.png [LANG [failed]] (run under Xvfb
// by scripts/screenshots.sh). With "failed", the paper is shown as a row whose download failed.
// Not a test: it makes the pictures in docs/.
#include "application.h"
#include "literature_detail_panel.h"
#include "net/session.h"
#include "style.h"
#include "support/fake_world.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QThread>

#include <cstdio>

using namespace vellumark;

namespace {

// The metadata of LeCun, Bengio and Hinton, "Deep learning", Nature 2015, as Crossref lists it,
// with a shortened reference list and a summary in place of the published abstract.
Json deep_learning_record() {
    return {
        {"status", "ok"},
        {"message",
         {{"title", {"Deep learning"}},
          {"author",
           {{{"given", "Yann"}, {"family", "LeCun"}},
            {{"given", "Yoshua"}, {"family", "Bengio"}},
            {{"given", "Geoffrey"}, {"family", "Hinton"}}}},
          {"container-title", {"Nature"}},
          {"published", {{"date-parts", {{2015, 5, 27}}}}},
          {"volume", "521"},
          {"issue", "7553"},
          {"page", "436-444"},
          {"publisher", "Springer Science and Business Media LLC"},
          {"type", "journal-article"},
          {"is-referenced-by-count", 61842},
          {"ISSN", {"0028-0836", "1476-4687"}},
          {"subject", {"Multidisciplinary"}},
          {"abstract", "<jats:p>A review of deep learning: representation learning with many "
                       "processing layers, trained by backpropagation, and its results in "
                       "speech, vision and language.</jats:p>"},
          {"reference",
           {{{"article-title", "ImageNet classification with deep convolutional neural networks"},
             {"year", "2012"},
             {"journal-title", "Proc. Advances in Neural Information Processing Systems"},
             {"author", "Krizhevsky, A."}},
            {{"DOI", "10.1126/science.1127647"},
             {"article-title", "Reducing the dimensionality of data with neural networks"},
             {"year", "2006"},
             {"journal-title", "Science"}},
            {{"DOI", "10.1038/323533a0"},
             {"article-title", "Learning representations by back-propagating errors"},
             {"year", "1986"},
             {"journal-title", "Nature"}},
            {{"DOI", "10.1109/5.726791"},
             {"article-title", "Gradient-based learning applied to document recognition"},
             {"year", "1998"},
             {"journal-title", "Proc. IEEE"}},
            {{"DOI", "10.1162/neco.1997.9.8.1735"},
             {"article-title", "Long short-term memory"},
             {"year", "1997"},
             {"journal-title", "Neural Comput."}},
            {{"unstructured", "Bengio, Y., Courville, A. & Vincent, P. Representation "
                              "learning: a review and new perspectives. 2013."}}}}}},
    };
}

// The paper as a failed row of a run: every index knew it and had no open copy.
DownloadResult failed_result() {
    DownloadResult result;
    result.doi = QStringLiteral("10.1038/nature14539");
    result.error = QStringLiteral("All sources exhausted");
    result.attempts = {
        {QStringLiteral("Unpaywall"), QStringLiteral("FAIL"), QStringLiteral("not open access")},
        {QStringLiteral("OpenAlex"), QStringLiteral("FAIL"), QStringLiteral("no open-access PDF")},
        {QStringLiteral("DOAJ"), QStringLiteral("FAIL"), QStringLiteral("not in DOAJ")}};
    return result;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr, "usage: detail_panel_shot dark|light FILE.png [LANG [failed]]\n");
        return 2;
    }
    init_http();
    QApplication app(argc, argv);
    prepare_application();
    const QString theme = QString::fromLocal8Bit(argv[1]);
    install_theme_sheet(theme);

    test::FakeWorld world;
    world.route("crossref", "works/10\\.1038/nature14539",
                test::Reply::json(deep_learning_record().dump()));

    const QString lang = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("en");
    LiteratureDetailPanel panel(lang, {}, theme);
    panel.set_endpoints(world.endpoints());
    panel.resize(420, 760);
    panel.show();
    if (argc > 4 && QByteArray(argv[4]) == "failed")
        panel.set_result(failed_result());
    panel.set_literature(QStringLiteral("10.1038/nature14539"), QStringLiteral("Deep learning"));
    if (!QTest::qWaitFor([&] { return panel.findChildren<QThread*>().isEmpty(); }, 30'000))
        return 1;
    QTest::qWait(300); // let the window manager-less server paint the mapped window
    const QPixmap shot = panel.screen()->grabWindow(panel.winId());
    return shot.save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
