// vellumark-cli translate [--lang CODE] TITLE...: each title translated, one JSON line each.
#include "cli/cli.h"
#include "cli/worker_thread.h"
#include "net/endpoints.h"
#include "translate/translate_worker.h"

#include <QList>

namespace vellumark::cli {

namespace {

int run(const QStringList& args) {
    const auto parsed = parse_args(args, {QStringLiteral("--lang")}, Positionals::ONE_OR_MORE,
                                   QStringLiteral("translate needs at least one title"));
    if (!parsed)
        return EXIT_BAD_USAGE;
    const auto loaded = load_settings(*parsed);
    if (!loaded)
        return EXIT_BAD_USAGE;
    const Settings& settings = *loaded;
    const QString lang =
        parsed->options.value(QStringLiteral("--lang"), SettingsView(settings).lang());

    const QStringList& titles = parsed->positional;
    // Each title travels with its row number, which comes back with the translation, so two equal
    // titles keep separate results.
    QList<TranslateItem> items;
    for (int row = 0; row < titles.size(); ++row)
        items.append({row, titles[row]});
    TranslateWorker worker(items, lang, Endpoints::from_settings(settings));
    // One empty string per title from the start, so that storing by row stays in range and a row
    // that never gets an answer can be told by its being empty.
    QStringList translations(titles.size());
    QObject::connect(
        &worker, &TranslateWorker::result, QCoreApplication::instance(),
        [&translations](int row, const QString& translated) { translations[row] = translated; });
    QObject::connect(&worker, &TranslateWorker::log, QCoreApplication::instance(), &print_err);
    run_on_thread(worker);

    int code = EXIT_ALL_OK;
    // Printed after the run and by row, so the output follows the order of the titles however the
    // answers arrived. If only row 1 of two is answered, row 0 is printed with an empty
    // "translated" and the exit status is EXIT_SOME_FAILED.
    for (int row = 0; row < titles.size(); ++row) {
        Json line = Json::object();
        line["title"] = to_std(titles[row]);
        line["translated"] = to_std(translations[row]);
        print_out(to_qstring(json_dump(line)));
        if (translations[row].isEmpty())
            code = EXIT_SOME_FAILED;
    }
    return code;
}

const CommandRegistration reg({"translate", 60,
                               "translate [--lang CODE] TITLE...  titles translated (CODE: an "
                               "interface language; default the lang setting)",
                               &run});

} // namespace

} // namespace vellumark::cli
