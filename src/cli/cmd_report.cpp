// vellumark-cli report PROV [-o report.html]: the run report of a provenance file, as an HTML page
// with the per-paper table beside it as CSV; the counts go to standard output as one JSON object.
#include "cli/cli.h"
#include "engine/run_report.h"

#include <QFileInfo>

namespace vellumark::cli {

namespace {

int run(const QStringList& args) {
    const auto parsed = parse_args(args, {QStringLiteral("-o")}, Positionals::EXACTLY_ONE,
                                   QStringLiteral("report needs exactly one provenance file"));
    if (!parsed)
        return EXIT_BAD_USAGE;
    const QString provenance = parsed->positional.first();
    if (!QFileInfo(provenance).isFile()) {
        print_err(QStringLiteral("vellumark-cli: cannot read '%1'").arg(provenance));
        return EXIT_BAD_USAGE;
    }
    const QString html = parsed->options.value(QStringLiteral("-o"), run_report_path(provenance));
    const WrittenReport written = write_run_report(provenance, html);
    if (!written.error.isEmpty()) {
        print_err(QStringLiteral("vellumark-cli: report: ") + written.error);
        return EXIT_SOME_FAILED;
    }
    if (written.report.unreadable_lines > 0)
        print_err(QStringLiteral("%1 line(s) of '%2' are no record and were left out")
                      .arg(written.report.unreadable_lines)
                      .arg(provenance));
    print_out(to_qstring(json_dump(report_counts(written.report))));
    print_err(QStringLiteral("Report: ") + html);
    print_err(QStringLiteral("Table: ") + run_report_csv_path(html));
    return EXIT_ALL_OK;
}

const CommandRegistration reg({"report", 35,
                               "report   PROV [-o report.html]  the run report of a provenance "
                               "file, with its table as CSV",
                               &run});

} // namespace

} // namespace vellumark::cli
