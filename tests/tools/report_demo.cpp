// Makes the run report of docs/run_report.png from a real run: vellumark-cli download against the
// report world (tests/support/report_world.h), then vellumark-cli report on its provenance file.
// scripts/report_picture.sh takes the picture. Usage: report_demo DIR (prints the page's path).
#include "support/cli_process.h"
#include "support/report_world.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

using namespace vellumark;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: report_demo DIR\n", stderr);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(dir.path());
    test::FakeWorld world;
    test::add_report_world(world);
    const QString config = dir.filePath(QStringLiteral("config.json"));
    world.write_settings(config, Json{{"email", "me@lab.org"}, {"enabled_plugins", Json::array()}});
    const QString out = dir.filePath(QStringLiteral("papers"));
    // The download reads its paper list from standard input, given here as REPORT_LINES, and
    // writes under DIR/papers. The world is declared ahead of both runs and lives until main
    // returns, so the settings file written above does not outlast it while the tool runs.
    const test::CliRun run = test::run_cli({QStringLiteral("download"), QStringLiteral("--config"),
                                            config, QStringLiteral("--out"), out,
                                            QStringLiteral("--threads"), QStringLiteral("3")},
                                           {.stdin_bytes = test::REPORT_LINES});
    std::fputs(run.err.toUtf8().constData(), stderr);
    // The download leaves its journal in the logs folder under its output folder. The report needs
    // one definite file, so both no journal and several, as a reused DIR can hold, end the program
    // with 1.
    const QStringList journals =
        QDir(out + QStringLiteral("/logs")).entryList({QStringLiteral("*.jsonl")});
    // Only a negative code stops here; a download that ends with a positive code still gets its
    // report.
    if (run.code < 0 || journals.size() != 1)
        return 1;
    const QString html = dir.filePath(QStringLiteral("report.html"));
    const test::CliRun report =
        test::run_cli({QStringLiteral("report"), out + QStringLiteral("/logs/") + journals[0],
                       QStringLiteral("-o"), html});
    std::fputs(report.err.toUtf8().constData(), stderr);
    if (report.code != 0)
        return 1;
    // The report's own output goes to stderr, so stdout carries nothing but the page's absolute
    // path and a script can capture it whole.
    std::fputs((report.out + QLatin1Char('\n')).toUtf8().constData(), stderr);
    std::puts(QFileInfo(html).absoluteFilePath().toUtf8().constData());
    return 0;
}
