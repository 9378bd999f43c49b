// Takes pictures of the results table's and the log's context menus, open over the window, per
// theme. Run under an X server (scripts/screenshots.sh starts Xvfb): context_menu_shot DIR
#include "config.h"
#include "log_view.h"
#include "main_window.h"
#include "net/session.h"
#include "results_table.h"
#include "support/fake_world.h"
#include "support/temp_settings.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdio>

using namespace vellumark;

namespace {

void wait_ms(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

DownloadResult result(const char* doi, const char* title, const QString& path) {
    DownloadResult r;
    r.doi = QLatin1String(doi);
    r.title = QString::fromUtf8(title);
    r.success = !path.isEmpty();
    r.source = r.success ? QStringLiteral("Unpaywall") : QString();
    r.path = path;
    r.error = r.success ? QString() : QStringLiteral("All sources exhausted");
    return r;
}

void fill(MainWindow& window, const QString& out_dir) {
    const QString pdf = out_dir + QStringLiteral("/10.1038_s41586-020-2649-2.pdf");
    QFile file(pdf);
    if (file.open(QIODevice::WriteOnly))
        file.write("%PDF-1.4");
    ResultsTable* table = window.results_table();
    const DownloadResult rows[] = {
        result("10.1038/s41586-020-2649-2", "Array programming with NumPy", pdf),
        result("10.1145/3065386", "ImageNet classification with deep convolutional neural networks",
               {}),
        result("10.1016/j.cell.2011.02.013", "Hallmarks of cancer: the next generation", {}),
    };
    for (const DownloadResult& r : rows) {
        const int row = table->append_pending(r.doi, QStringLiteral("Pending"));
        table->show_result(row, r,
                           r.success ? QStringLiteral("Success") : QStringLiteral("Failed"));
    }
    table->set_translation(2, QString::fromUtf8("癌症的标志：下一代"));
    table->append_pending(QStringLiteral("10.7554/eLife.05005"), QStringLiteral("Pending"));
    window.log_view()->append_line(QStringLiteral("Starting download of 4 items"));
    window.log_view()->append_line(QStringLiteral("   ✓ 10.1038_s41586-020-2649-2.pdf"),
                                   QStringLiteral("success"));
    window.log_view()->append_line(QStringLiteral("   ✗ 10.1145/3065386  —  all sources failed"),
                                   QStringLiteral("error"));
}

// Opens a context menu by the request a right click makes, and takes the screen while it waits
// for a choice; then closes it.
bool shoot_menu(QWidget* owner, QPoint at, const QString& path) {
    bool saved = false;
    QTimer::singleShot(600, [&] {
        saved = QGuiApplication::primaryScreen()->grabWindow(0).save(path);
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    emit owner->customContextMenuRequested(at);
    return saved;
}

} // namespace

int main(int argc, char** argv) {
    init_http();
    QApplication app(argc, argv);
    register_engine_metatypes();
    if (argc != 2) {
        std::fprintf(stderr, "usage: context_menu_shot DIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    for (const char* theme : {"dark", "light"}) {
        test::TempWorkspace ws;
        test::FakeWorld world;
        QDir().mkpath(ws.out_dir());
        world.write_settings(ws.config(), {{"lang", "en"},
                                           {"theme", theme},
                                           {"window_geometry", Json::array({0, 0, 1400, 860})},
                                           {"out_dir", ws.out_dir().toStdString()},
                                           {"enabled_plugins", Json::array()}});
        MainWindowOptions options;
        options.config_file = ws.config();
        options.plugins_dir = ws.path(QStringLiteral("plugins"));
        MainWindow window(options);
        window.show();
        fill(window, ws.out_dir());
        wait_ms(800);
        ResultsTable* table = window.results_table();
        const QPoint on_row = table->visualItemRect(table->item(2, 0)).center();
        const QString rows_path = QDir(out).filePath(QStringLiteral("row_menu_%1.png").arg(theme));
        const QString log_path = QDir(out).filePath(QStringLiteral("log_menu_%1.png").arg(theme));
        if (!shoot_menu(table, on_row, rows_path) ||
            !shoot_menu(window.log_view(), QPoint(40, 30), log_path)) {
            std::fprintf(stderr, "cannot take the pictures\n");
            return 1;
        }
        std::printf("%s\n%s\n", qPrintable(rows_path), qPrintable(log_path));
        window.close();
        wait_ms(200);
    }
    return 0;
}
