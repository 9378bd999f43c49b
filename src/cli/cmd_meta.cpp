// vellumark-cli meta DOI: the merged metadata and reference list of one paper.
#include "cli/cli.h"
#include "cli/worker_thread.h"
#include "literature/fetch_worker.h"
#include "net/endpoints.h"

namespace vellumark::cli {

namespace {

int run(const QStringList& args) {
    const auto parsed = parse_args(args, {}, Positionals::EXACTLY_ONE,
                                   QStringLiteral("meta takes exactly one DOI"));
    if (!parsed)
        return EXIT_BAD_USAGE;
    const auto loaded = load_settings(*parsed);
    if (!loaded)
        return EXIT_BAD_USAGE;
    const Settings& settings = *loaded;

    FetchWorker worker(parsed->positional.first().trimmed(), SettingsView(settings).proxy(),
                       Endpoints::from_settings(settings));
    int code = EXIT_ALL_OK;
    // Connected before the worker starts, so no signal is missed. With the application object as
    // context, the lambdas run in its thread, through the event loop if the signal comes from
    // another one; code is therefore written and read on the same thread without a lock.
    QObject::connect(
        &worker, &FetchWorker::done, QCoreApplication::instance(),
        [](const LiteratureInfo& info) { print_out(to_qstring(json_dump(to_json(info)))); });
    QObject::connect(&worker, &FetchWorker::error, QCoreApplication::instance(),
                     [&code](const QString& message) {
                         print_err(message);
                         code = EXIT_SOME_FAILED;
                     });
    // The worker and code are locals that the connections refer to, so the run has to be over
    // before this function returns.
    run_on_thread(worker);
    return code;
}

const CommandRegistration
    reg({"meta", 40, "meta     DOI                      merged metadata and references", &run});

} // namespace

} // namespace vellumark::cli
