// vellumark-cli resolve LINE...: how each line resolves, one record per line.
#include "cli/cli.h"
#include "engine/identifier_resolution.h"
#include "engine/resolver.h"
#include "net/endpoints.h"

namespace vellumark::cli {

namespace {

int run(const QStringList& args) {
    const auto parsed = parse_args(args, {QStringLiteral("--from")});
    if (!parsed)
        return EXIT_BAD_USAGE;
    QStringList lines = parsed->positional;
    if (const QString from = parsed->options.value(QStringLiteral("--from")); !from.isEmpty()) {
        const auto imported = read_reference_file(from);
        if (!imported)
            return EXIT_BAD_USAGE;
        // Lines from the command line come first, then those of the file; the records are printed
        // in this order.
        lines += imported->lines();
    }
    // Tested after --from is read, so a file that yields no lines is refused as well when none
    // were typed.
    if (lines.isEmpty())
        return usage_error(QStringLiteral("resolve needs at least one line or --from FILE"));
    const auto loaded = load_settings(*parsed);
    if (!loaded)
        return EXIT_BAD_USAGE;
    const Settings& settings = *loaded;
    const QString proxy = SettingsView(settings).proxy();
    const Endpoints endpoints = Endpoints::from_settings(settings);
    note_placeholder_email(settings, settings_path(*parsed));

    // PMIDs and PMCIDs are asked for together, up to 200 to a request.
    const IdentifierDois identified = IdentifierDois::look_up(lines, proxy, endpoints);
    int code = EXIT_ALL_OK;
    for (const QString& line : lines) {
        const auto known = identified.resolve(line);
        // The answer from the joint lookup is taken if there is one; resolve_input_line is called
        // just for the lines it does not cover.
        const ResolvedInput input = known ? *known : resolve_input_line(line, proxy, endpoints);
        print_out(to_qstring(json_dump(to_json(input))));
        // A line without a DOI still gets its record and does not stop the loop; it only changes
        // the exit status. Of three lines with one unresolved, three records are printed and
        // EXIT_SOME_FAILED is returned.
        if (input.doi.isEmpty())
            code = EXIT_SOME_FAILED;
    }
    return code;
}

const CommandRegistration reg({"resolve", 30,
                               "resolve  [--from FILE] LINE...    how each line resolves", &run});

} // namespace

} // namespace vellumark::cli
