// vellumark-cli import FILE: the entries of a reference file, one JSON line each, with the
// import's report on standard error.
#include "cli/cli.h"
#include "importers/reference_import.h"

namespace vellumark::cli {

namespace {

int run(const QStringList& args) {
    const auto parsed = parse_args(args, {}, Positionals::EXACTLY_ONE,
                                   QStringLiteral("import needs exactly one file"));
    if (!parsed)
        return EXIT_BAD_USAGE;
    const ReferenceImport imported = import_reference_file(parsed->positional.front());
    if (!imported.ok()) {
        print_err(QStringLiteral("vellumark-cli: ") + imported.error);
        return EXIT_SOME_FAILED;
    }
    for (const ImportedEntry& entry : imported.entries)
        print_out(to_qstring(json_dump(to_json(entry))));
    for (const QString& line : import_report(imported))
        print_err(line);
    return EXIT_ALL_OK;
}

const CommandRegistration reg({"import", 80,
                               "import   FILE                     the entries of a reference "
                               "file, one JSON line each",
                               &run});

} // namespace

} // namespace vellumark::cli
