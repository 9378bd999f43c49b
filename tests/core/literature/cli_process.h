// Runs the real vellumark-cli (its path comes from the build) and collects what it printed.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace vellumark::test {

struct CliRun {
    int exit_code = -1;
    QString out;
    QString err;
};

inline CliRun run_cli(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral(VELLUMARK_CLI), args);
    CliRun run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        run.err = QStringLiteral("vellumark-cli did not finish");
        return run;
    }
    run.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace vellumark::test
