// Takes the README's pictures of the window at its default size: a real run against a fake
// world, caught in the middle (some rows done, some downloading, some waiting) and at its end
// (a title Crossref does not know among the lines), saved as PNGs per theme.
// Run under an X server (scripts/screenshots.sh starts Xvfb): window_screenshot DIR
#include "window_shots.h"

#include <QDeadlineTimer>
#include <QScreen>

#include <cstdio>

#include <thread>

using namespace vellumark;

namespace {

const shots::ShotPaper PAPERS[] = {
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

const QString UNKNOWN_TITLE = QStringLiteral("A survey of the papers nobody has written yet");

bool wait_for_end(const MainWindow& window) {
    QDeadlineTimer deadline(std::chrono::seconds(60));
    while (window.run_active() && !deadline.hasExpired())
        shots::wait_ms(100);
    shots::wait_ms(300); // the last rows and the summary painted
    return !window.run_active();
}

} // namespace

int main(int argc, char** argv) {
    shots::WindowShotPlan plan;
    plan.program = "window_screenshot";
    plan.geometry = QRect(0, 0, 1280, 820);
    plan.settings = {{"email", "researcher@university.edu"}, {"threads", 3}, {"pacing", false}};
    plan.routes = [](test::FakeWorld& world) {
        shots::serve_papers(world, PAPERS, std::chrono::milliseconds(700));
        world.route("crossref", "works",
                    test::Reply::json(R"({"status":"ok","message":{"items":[]}})"));
    };
    plan.source_pause = [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
    };
    plan.shoot = [](const shots::WindowScene& scene) {
        shots::start_run(scene.window, PAPERS, {UNKNOWN_TITLE});
        shots::wait_ms(1500);
        const auto grab = [&scene] {
            return scene.window.screen()->grabWindow(scene.window.winId());
        };
        if (!scene.save(grab(), QStringLiteral("window-")))
            return false;
        if (!wait_for_end(scene.window)) {
            std::fprintf(stderr, "the run did not end within a minute\n");
            return false;
        }
        return scene.save(grab(), QStringLiteral("window-done-"));
    };
    return shots::run_window_shots(argc, argv, plan);
}
