#include "cli/cli.h"
#include "errors.h"
#include "net/session.h"
#include "text.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace vellumark::cli {

namespace {

std::vector<Command>& registry() {
    static std::vector<Command> table;
    return table;
}

void print_help() {
    print_err(QStringLiteral("usage: vellumark-cli COMMAND [OPTIONS] ..."));
    for (const Command& c : registered_commands())
        print_err(QStringLiteral("  vellumark-cli %1").arg(QString::fromUtf8(c.synopsis)));
    print_err(QStringLiteral("common: --config FILE (another settings file), --help"));
    print_err(QStringLiteral("vellumark-cli --version prints the program's version"));
}

// Whatever a subcommand throws ends it with its text and the status of a failed item.
int run_command(const Command& command, const QStringList& args) {
    int code = EXIT_SOME_FAILED;
    run_guarded([&] { code = command.run(args); },
                [](const QString& error) { print_err(QStringLiteral("vellumark-cli: ") + error); });
    return code;
}

// --help or -h among the options (before a "--" that ends them) of any subcommand.
bool asks_for_help(const QStringList& args) {
    const QStringList options = args.mid(0, args.indexOf(QStringLiteral("--")));
    return options.contains(QStringLiteral("--help")) || options.contains(QStringLiteral("-h"));
}

} // namespace

CommandRegistration::CommandRegistration(const Command& command) {
    auto& table = registry();
    auto at = std::find_if(table.begin(), table.end(),
                           [&](const Command& c) { return c.order > command.order; });
    table.insert(at, command);
}

const std::vector<Command>& registered_commands() {
    return registry();
}

// Lines on the terminal carry names and texts from answers and input files: their control
// characters would reach the terminal as commands.
void print_err(const QString& line) {
    std::fputs((printable(line) + '\n').toUtf8().constData(), stderr);
    std::fflush(stderr);
}

void print_out(const QString& line) {
    std::fputs((line + '\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

int usage_error(const QString& message) {
    print_err(QStringLiteral("vellumark-cli: ") + message);
    print_err(QStringLiteral("Try 'vellumark-cli --help'."));
    return EXIT_BAD_USAGE;
}

} // namespace vellumark::cli

int main(int argc, char** argv) {
    using namespace vellumark::cli;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vellumark"));
    QCoreApplication::setOrganizationName(QStringLiteral("Vellumark"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELLUMARK_VERSION));
    // On the main thread, before any worker: the TLS library keeps per-thread state for the
    // thread that sets it up, and a worker's is freed only as that thread exits, which can be
    // after the worker has been waited for and the program is already ending.
    vellumark::init_http();

    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty() || args.first() == "--help" || args.first() == "-h") {
        print_help();
        return args.isEmpty() ? EXIT_BAD_USAGE : EXIT_ALL_OK;
    }
    if (args.first() == "--version") {
        print_out(QStringLiteral("vellumark-cli ") + QCoreApplication::applicationVersion());
        return EXIT_ALL_OK;
    }
    const QString name = args.takeFirst();
    for (const Command& c : registered_commands())
        if (name == QLatin1String(c.name)) {
            if (!asks_for_help(args))
                return run_command(c, args);
            print_err(QStringLiteral("usage: vellumark-cli ") + QString::fromUtf8(c.synopsis));
            return EXIT_ALL_OK;
        }
    return usage_error(QStringLiteral("unknown command '%1'").arg(name));
}
