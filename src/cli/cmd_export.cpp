// vellumark-cli export: a run's results, read from its provenance file, written as RIS or
// BibTeX with each saved PDF linked; with --from, the reference file the run's lines came from
// is written back whole, each record with its PDF.
#include "cli/cli.h"
#include "importers/reference_export.h"

#include <QFile>

namespace vellumark::cli {

namespace {

// The fields of a provenance record an export uses.
DownloadResult result_of(const Json& record) {
    DownloadResult result;
    result.doi = json_text(record, "doi");
    result.title = json_text(record, "title");
    const auto success = record.find("success");
    // A missing "success" field, or one that is not a boolean, such as 1 or "true", counts as a
    // failed download; the type is tested before the value is read.
    result.success = success != record.end() && success->is_boolean() && success->get<bool>();
    result.source = json_text(record, "source");
    result.path = json_text(record, "path");
    result.error = json_text(record, "error");
    result.original = json_text(record, "original");
    // With no verification in the record, the value a fresh DownloadResult starts with stays; a
    // plain assignment would replace it with an empty string.
    if (const QString verification = json_text(record, "verification"); !verification.isEmpty())
        result.verification = verification;
    return result;
}

// Reads one JSON object per line. An empty optional means the file could not be opened or a line
// was malformed, and the reason is already printed, so run() only picks the exit status. One bad
// line discards the results read before it, while an empty file gives an empty list and no error.
std::optional<QList<DownloadResult>> read_results(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        print_err(
            QStringLiteral("vellumark-cli: cannot read '%1': %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    QList<DownloadResult> results;
    int number = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        ++number;
        if (line.isEmpty())
            continue;
        const auto record = parse_json(line.toStdString());
        if (!record || !record->is_object()) {
            print_err(QStringLiteral("vellumark-cli: '%1' line %2 is no provenance record")
                          .arg(path)
                          .arg(number));
            return std::nullopt;
        }
        if (record->contains("doi")) // the marks of the run's start and end are no results
            results.append(result_of(*record));
    }
    return results;
}

// "-o OUT" as the option parser reads long options.
QStringList with_long_output(QStringList args) {
    // Changes the by-value copy, not the caller's list. Only an argument that is exactly "-o" is
    // replaced; "-oOUT" stays as it is.
    for (QString& arg : args)
        if (arg == QLatin1String("-o"))
            arg = QStringLiteral("--output");
    return args;
}

int run(const QStringList& args) {
    const auto parsed =
        parse_args(with_long_output(args), {QStringLiteral("--results"), QStringLiteral("--format"),
                                            QStringLiteral("--from"), QStringLiteral("--output")});
    if (!parsed)
        return EXIT_BAD_USAGE;
    const QString results_path = parsed->options.value(QStringLiteral("--results"));
    const QString output = parsed->options.value(QStringLiteral("--output"));
    const auto format = export_format_named(parsed->options.value(QStringLiteral("--format")));
    // value() gives an empty string for an absent option, so a left-out path and an empty one are
    // refused alike.
    if (results_path.isEmpty() || output.isEmpty() || !parsed->positional.isEmpty())
        return usage_error(QStringLiteral("export needs --results PROVENANCE.jsonl and -o OUT"));
    if (!format)
        return usage_error(QStringLiteral("--format takes ris or bibtex"));
    const auto results = read_results(results_path);
    if (!results)
        return EXIT_BAD_USAGE;
    QList<ImportedEntry> originals;
    if (const QString from = parsed->options.value(QStringLiteral("--from")); !from.isEmpty()) {
        const auto imported = read_reference_file(from);
        if (!imported)
            return EXIT_BAD_USAGE;
        originals = imported->entries;
    }
    // The returned text is empty on success. A failed write ends with EXIT_SOME_FAILED, whereas
    // bad arguments or unreadable input end with EXIT_BAD_USAGE.
    if (const QString error = write_reference_export(output, *results, *format, originals);
        !error.isEmpty()) {
        print_err(QStringLiteral("vellumark-cli: cannot write '%1': %2").arg(output, error));
        return EXIT_SOME_FAILED;
    }
    // Counts the records that have a "doi" field, failed downloads included, not the entries read
    // through --from.
    print_err(QStringLiteral("Exported %1 results to %2").arg(results->size()).arg(output));
    return EXIT_ALL_OK;
}

// Nothing refers to this object by name: its constructor adds the command to the table before
// main() looks commands up. The table is sorted by the number, so 85 puts export after import's 80
// in the help.
const CommandRegistration reg({"export", 85,
                               "export   --results PROV --format ris|bibtex [--from FILE] -o OUT"
                               "   results as references linking their PDFs",
                               &run});

} // namespace

} // namespace vellumark::cli
