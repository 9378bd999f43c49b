/*
 * Drives a real main window through a plan's pictures, once per theme, with paper services
 * answered locally. The program entry sets up the process once; then each theme gets a fresh
 * workspace, fake world, settings file and window, and the plan's shoot callback works on the
 * shown window. The helpers for routes, input and waiting are called from those callbacks. Routes
 * and settings have to be in place before the window is built, and events must be pumped for it to
 * paint.
 */
#include "window_shots.h"

#include "application.h"
#include "engine/records.h"
#include "net/session.h"
#include "support/paper_shelf.h"
#include "support/temp_settings.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QTextEdit>

#include <cstdio>
#include <thread>

namespace vellumark::shots {

// Runs on the calling thread and handles events in slices of up to 20 ms, so a slow handler can
// stretch the wait. Zero returns at once, while -1 makes a QDeadlineTimer that never expires.
void wait_ms(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void serve_papers(test::FakeWorld& world, std::span<const ShotPaper> papers,
                  std::chrono::milliseconds latency) {
    // The span is copied, not the papers, so the caller's array must outlive the world. Cutting
    // the prefix from /crossref/works/10.1145/3065386 leaves 10.1145/3065386, compared exactly; an
    // unlisted DOI gets a record without a title.
    world.route("crossref", "works/(.+)", [papers](const test::RecordedRequest& r) {
        const std::string doi = r.path.substr(std::string("/crossref/works/").size());
        for (const ShotPaper& p : papers)
            if (doi == p.doi)
                return test::Reply::json(
                    Json{{"message", {{"title", Json::array({p.title})}}}}.dump());
        return test::Reply::json(R"({"message":{}})");
    });
    // The sleep comes before the lookup, so closed and unlisted papers take as long to answer as
    // open ones.
    world.route("unpaywall", "v2/(.+)", [&world, papers, latency](const test::RecordedRequest& r) {
        const std::string doi = r.path.substr(std::string("/unpaywall/v2/").size());
        std::this_thread::sleep_for(latency);
        for (const ShotPaper& p : papers)
            if (doi == p.doi && p.open)
                return test::Reply::json(Json{
                    {"is_oa", true},
                    {"best_oa_location",
                     {{"url_for_pdf", world.url("files", test::shelf_file(doi)).toStdString()}}}}
                                             .dump());
        return test::Reply::json(R"({"is_oa":false})");
    });
    // Closed papers get a file route too, but no Unpaywall answer links to it.
    for (const ShotPaper& p : papers) {
        const QList<test::PdfPage> pages{
            {{QLatin1String(p.title), QStringLiteral("https://doi.org/") + QLatin1String(p.doi)}}};
        test::Reply pdf = test::Reply::text(test::real_pdf(pages).toStdString());
        pdf.content_type = "application/pdf";
        world.route("files", test::shelf_file(p.doi), pdf);
    }
}

void start_run(MainWindow& window, std::span<const ShotPaper> papers, const QStringList& titles) {
    QStringList lines;
    for (const ShotPaper& p : papers)
        lines << QLatin1String(p.doi);
    lines << titles;
    window.findChild<QTextEdit*>(QStringLiteral("DoiInput"))->setPlainText(lines.join('\n'));
    // Called from the window's own thread, the default connection type runs the lambda at once.
    // The visibility test matters: hidden buttons may share the object name, and the window must
    // already be shown.
    QMetaObject::invokeMethod(&window, [&window] {
        for (QPushButton* b : window.findChildren<QPushButton*>())
            if (b->objectName() == QLatin1String("PrimaryBtn") && b->isVisible())
                b->click();
    });
}

bool WindowScene::save(const QPixmap& picture, const QString& stem) const {
    const QString path = out.filePath(stem + theme + QStringLiteral(".png"));
    if (!picture.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

namespace {

// Locals are destroyed in reverse order: the window goes first, while the world and the workspace
// it uses still exist.
bool shoot_theme(const QString& theme, const QDir& out, const WindowShotPlan& plan) {
    test::TempWorkspace workspace;
    test::FakeWorld world;
    plan.routes(world);
    // A look at another language or size: VELLUMARK_SHOT_LANG=ar VELLUMARK_SHOT_SIZE=1024x700.
    QRect g = plan.geometry;
    // An unset variable splits into one empty part, so the plan's size stays; 1024x700 gives two
    // parts and replaces the size but not the position.
    if (const QStringList size = qEnvironmentVariable("VELLUMARK_SHOT_SIZE").split(u'x');
        size.size() == 2)
        g.setSize(QSize(size[0].toInt(), size[1].toInt()));
    const std::string lang =
        qEnvironmentVariable("VELLUMARK_SHOT_LANG", QStringLiteral("en")).toStdString();
    Json settings{{"lang", lang},
                  {"theme", theme.toStdString()},
                  {"window_geometry", Json::array({g.x(), g.y(), g.width(), g.height()})},
                  {"out_dir", workspace.out_dir().toStdString()},
                  {"enabled_plugins", Json::array()}};
    // Plan settings go in last, so a key that is also set above takes the plan's value.
    for (const auto& [key, value] : plan.settings.items())
        settings[key] = value;
    world.write_settings(workspace.config(), settings);

    MainWindowOptions options;
    options.config_file = workspace.config();
    options.plugins_dir = workspace.path(QStringLiteral("plugins"));
    options.source_pause = plan.source_pause;
    MainWindow window(options);
    window.show();
    const bool shot = plan.shoot(WindowScene{theme, out, window});
    // The result is kept until the window has closed and its pending events have had time to run.
    window.close();
    wait_ms(200);
    return shot;
}

} // namespace

int run_window_shots(int& argc, char** argv, const WindowShotPlan& plan) {
    // The right-paper check reads the saved PDFs through the helper of this build.
    if (!qEnvironmentVariableIsSet("VELLUMARK_PDFTEXT"))
        qputenv("VELLUMARK_PDFTEXT", QByteArrayLiteral(VELLUMARK_PDFTEXT_PATH));
    init_http();
    QApplication app(argc, argv);
    prepare_application();
    register_engine_metatypes();
    // Checked after QApplication is built, because it removes the Qt options it knows from argc
    // and argv.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", plan.program);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    // The first theme that fails ends the program, so a failed dark window leaves no light
    // pictures.
    for (const char* theme : {"dark", "light"})
        if (!shoot_theme(QLatin1String(theme), out, plan))
            return 1;
    return 0;
}

} // namespace vellumark::shots
