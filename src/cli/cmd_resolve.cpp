// vellumark-cli resolve LINE...: how each line resolves, one record per line.
#include "cli/cli.h"
#include "engine/resolver.h"
#include "net/endpoints.h"

namespace vellumark::cli {

namespace {

int run(const QStringList& args) {
    const auto parsed = parse_args(args, {}, Positionals::ONE_OR_MORE,
                                   QStringLiteral("resolve needs at least one line"));
    if (!parsed)
        return EXIT_BAD_USAGE;
    const auto loaded = load_settings(*parsed);
    if (!loaded)
        return EXIT_BAD_USAGE;
    const Settings& settings = *loaded;
    const QString proxy = SettingsView(settings).proxy();
    const Endpoints endpoints = Endpoints::from_settings(settings);
    note_placeholder_email(settings, settings_path(*parsed));

    int code = EXIT_ALL_OK;
    for (const QString& line : parsed->positional) {
        const ResolvedInput input = resolve_input_line(line, proxy, endpoints);
        print_out(to_qstring(json_dump(to_json(input))));
        if (input.doi.isEmpty())
            code = EXIT_SOME_FAILED;
    }
    return code;
}

const CommandRegistration reg({"resolve", 30,
                               "resolve  LINE...                  how each line resolves", &run});

} // namespace

} // namespace vellumark::cli
