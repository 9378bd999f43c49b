// Takes the README's pictures of the window: a real run against a fake world, caught in the
// middle (some rows done, some downloading, some waiting), saved as a PNG per theme.
// Run under an X server (scripts/screenshots.sh starts Xvfb): window_screenshot DIR
#include "config.h"
#include "main_window.h"
#include "net/session.h"
#include "results_table.h"
#include "support/fake_world.h"
#include "support/temp_settings.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>

#include <cstdio>
#include <thread>

using namespace vellumark;
using test::RecordedRequest;
using test::Reply;

namespace {

struct Paper {
    const char* doi;
    const char* title;
    bool open;
};

const Paper PAPERS[] = {
    {"10.1038/s41586-020-2649-2", "Array programming with NumPy", true},
    {"10.1145/3065386", "ImageNet classification with deep convolutional neural networks", false},
    {"10.1371/journal.pcbi.1003285", "Ten Simple Rules for Reproducible Computational Research",
     true},
    {"10.1093/bioinformatics/btp324",
     "Fast and accurate short read alignment with Burrows-Wheeler "
     "transform",
     true},
    {"10.1126/science.1127647", "Reducing the dimensionality of data with neural networks", false},
    {"10.7554/eLife.05005", "The evolution of lncRNA repertoires and expression patterns", true},
    {"10.1186/s13059-014-0550-8",
     "Moderated estimation of fold change and dispersion for RNA-seq "
     "data with DESeq2",
     true},
    {"10.1103/PhysRevLett.116.061102",
     "Observation of Gravitational Waves from a Binary Black "
     "Hole Merger",
     true},
    {"10.1016/j.cell.2011.02.013", "Hallmarks of cancer: the next generation", false},
    {"10.48550/arXiv.1706.03762", "Attention is all you need", true},
};

void build_world(test::FakeWorld& world) {
    world.route("crossref", "works/(.+)", [](const RecordedRequest& r) {
        const std::string doi = r.path.substr(std::string("/crossref/works/").size());
        for (const Paper& p : PAPERS)
            if (doi == p.doi)
                return Reply::json(std::string(R"({"message":{"title":[")") + p.title + "\"]}}");
        return Reply::json(R"({"message":{}})");
    });
    world.route("unpaywall", "v2/(.+)", [&world](const RecordedRequest& r) {
        const std::string doi = r.path.substr(std::string("/unpaywall/v2/").size());
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        for (const Paper& p : PAPERS)
            if (doi == p.doi && p.open)
                return Reply::json(R"({"is_oa":true,"best_oa_location":{"url_for_pdf":")" +
                                   world.url("files", doi + ".pdf").toStdString() + R"("}})");
        return Reply::json(R"({"is_oa":false})");
    });
    world.route("files", ".*", Reply::pdf(8192));
}

void wait_ms(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

int main(int argc, char** argv) {
    init_http();
    QApplication app(argc, argv);
    register_engine_metatypes();
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_screenshot DIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    for (const char* theme : {"dark", "light"}) {
        test::TempWorkspace ws;
        test::FakeWorld world;
        build_world(world);
        world.write_settings(ws.config(), {{"lang", "en"},
                                           {"theme", theme},
                                           {"window_geometry", Json::array({0, 0, 1640, 940})},
                                           {"email", "researcher@university.edu"},
                                           {"out_dir", ws.out_dir().toStdString()},
                                           {"threads", 3},
                                           {"enabled_plugins", Json::array()},
                                           {"pacing", false}});
        MainWindowOptions options;
        options.config_file = ws.config();
        options.plugins_dir = ws.path(QStringLiteral("plugins"));
        options.source_pause = [] {
            std::this_thread::sleep_for(std::chrono::milliseconds(80));
        };
        MainWindow window(options);
        window.show();
        QStringList lines;
        for (const Paper& p : PAPERS)
            lines << QLatin1String(p.doi);
        window.findChild<QTextEdit*>(QStringLiteral("DoiInput"))->setPlainText(lines.join('\n'));
        QMetaObject::invokeMethod(&window, [&window] {
            for (QPushButton* b : window.findChildren<QPushButton*>())
                if (b->objectName() == QLatin1String("PrimaryBtn") && b->isVisible())
                    b->click();
        });
        wait_ms(1500);
        const QPixmap shot = window.screen()->grabWindow(window.winId());
        const QString path = QDir(out).filePath(QStringLiteral("window-%1.png").arg(theme));
        if (!shot.save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
        window.close();
        wait_ms(200);
    }
    return 0;
}
