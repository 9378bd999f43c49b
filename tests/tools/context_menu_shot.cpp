// Takes pictures of the results table's and the log's context menus, open over the window, per
// theme. Run under an X server (scripts/screenshots.sh starts Xvfb): context_menu_shot DIR
#include "log_view.h"
#include "results_table.h"
#include "window_shots.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QScreen>
#include <QTimer>

using namespace vellumark;

namespace {

// A finished run of three papers, one saved and two failed, the last with a translated title.
const shots::ShotPaper PAPERS[] = {
    {"10.1038/s41586-020-2649-2", "Array programming with NumPy", true},
    {"10.1145/3065386", "ImageNet classification with deep convolutional neural networks", false},
    {"10.1016/j.cell.2011.02.013", "Hallmarks of cancer: the next generation", false},
};

bool run_papers(MainWindow& window) {
    shots::start_run(window, PAPERS);
    QDeadlineTimer deadline(30'000);
    do
        shots::wait_ms(50);
    while (window.run_active() && !deadline.hasExpired());
    window.results_table()->set_translation(2, QString::fromUtf8("癌症的标志：下一代"));
    return !window.run_active();
}

// Opens a context menu by the request a right click makes, and takes the screen while it waits
// for a choice; then closes it.
bool shoot_menu(const shots::WindowScene& scene, QWidget* owner, QPoint at, const QString& stem) {
    bool saved = false;
    QTimer::singleShot(600, [&] {
        QWidget* popup = QApplication::activePopupWidget();
        QRect area = scene.window.frameGeometry();
        if (popup)
            area |= popup->frameGeometry();
        saved = scene.save(QGuiApplication::primaryScreen()->grabWindow(
                               0, area.x(), area.y(), area.width(), area.height()),
                           stem);
        if (popup)
            popup->close();
    });
    emit owner->customContextMenuRequested(at);
    return saved;
}

} // namespace

int main(int argc, char** argv) {
    shots::WindowShotPlan plan;
    plan.program = "context_menu_shot";
    plan.geometry = QRect(0, 0, 1400, 860);
    plan.routes = [](test::FakeWorld& world) {
        shots::serve_papers(world, PAPERS, std::chrono::milliseconds(0));
    };
    plan.shoot = [](const shots::WindowScene& scene) {
        if (!run_papers(scene.window))
            return false;
        shots::wait_ms(800);
        ResultsTable* table = scene.window.results_table();
        const QPoint on_row = table->visualItemRect(table->item(2, 0)).center();
        return shoot_menu(scene, table, on_row, QStringLiteral("row_menu_")) &&
               shoot_menu(scene, scene.window.log_view(), QPoint(40, 30),
                          QStringLiteral("log_menu_"));
    };
    return shots::run_window_shots(argc, argv, plan);
}
