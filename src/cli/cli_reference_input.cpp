/*
 * Reads a reference file for a subcommand: a failed import gives one error line and no entries, a
 * good one prints its report before the entries are returned.
 */
#include "cli/cli.h"
#include "importers/reference_import.h"

namespace vellumark::cli {

std::optional<ReferenceImport> read_reference_file(const QString& path) {
    ReferenceImport imported = import_reference_file(path);
    if (!imported.ok()) {
        print_err(QStringLiteral("vellumark-cli: ") + imported.error);
        return std::nullopt;
    }
    for (const QString& line : import_report(imported))
        print_err(line);
    return imported;
}

} // namespace vellumark::cli
