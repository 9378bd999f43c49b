/*
 * Starts a program, feeds it its input and gathers its exit code and output, blocking until it
 * ends. A failed start or an overrun is reported to gtest, and the run returned then keeps its
 * code of -1.
 */
#include "support/cli_process.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

namespace vellumark::test {

namespace {

constexpr int WAIT_MS = 120000; // a bound against hangs, never a speed claim

} // namespace

CliRun run_program(const QString& program, const QStringList& args, const CliInput& input) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : input.environment)
        env.insert(name, value);
    process.setProcessEnvironment(env);
    process.start(program, args);
    CliRun run;
    if (!process.waitForStarted(WAIT_MS)) {
        ADD_FAILURE() << program.toStdString()
                      << " did not start: " << process.errorString().toStdString();
        return run;
    }
    process.write(input.stdin_bytes);
    // A program that reads its input to the end would otherwise wait until the time limit.
    process.closeWriteChannel();
    if (!process.waitForFinished(WAIT_MS)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " did not finish";
        return run;
    }
    // After a crash the code stays -1, but what was printed until then is still collected.
    if (process.exitStatus() == QProcess::NormalExit)
        run.code = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace vellumark::test
