// Runs a built program such as vellumark-cli to its end and collects what it printed.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace vellumark::test {

struct CliRun {
    int code = -1; // -1 when the program crashed, did not start or did not finish
    QString out;
    QString err;
};

// The empty braces let a designated initializer leave either member out without a warning.
struct CliInput {
    QByteArray stdin_bytes{};                     // written to standard input, which is then closed
    QList<QPair<QString, QString>> environment{}; // variables set on top of the test's own
};

// Runs the program with the arguments; a program that hangs is killed after a generous bound
// and counted as a test failure.
CliRun run_program(const QString& program, const QStringList& args, const CliInput& input = {});

#ifdef VELLUMARK_CLI
// The vellumark-cli that the test folder's build names.
inline CliRun run_cli(const QStringList& args, const CliInput& input = {}) {
    return run_program(QStringLiteral(VELLUMARK_CLI), args, input);
}
#endif

} // namespace vellumark::test
