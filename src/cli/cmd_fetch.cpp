// vellumark-cli fetch DOI: one DOI through the download chain, with the settings file's contact
// e-mail, proxy, cookies, CORE key, service addresses and enabled plug-ins; a saved PDF is
// checked for being the right paper before its record is printed.
#include "cli/cli.h"
#include "engine/paper_downloader.h"
#include "engine/provenance.h"
#include "engine/run_options.h"
#include "engine/verification.h"
#include "net/endpoints.h"

#include <QDateTime>

#include <optional>
#include <stdexcept>

namespace vellumark::cli {

namespace {

constexpr const char* SYNOPSIS =
    "fetch    [--out DIR] [--skip-existing] DOI          one DOI through the chain";

// Handed to download() as its progress callback. It writes to standard error, so standard output
// carries just the JSON record.
void print_step(const QString& doi, const QString& source, const QString& status,
                const QString& detail) {
    // The three-argument arg() fills all places in one pass, so a "%2" inside a DOI is not taken
    // for a place to fill. The detail is formatted on its own for the same reason.
    QString line = QStringLiteral("[%1] %2: %3").arg(doi, source, status);
    if (!detail.isEmpty())
        line += QStringLiteral(" (%1)").arg(detail);
    print_err(line);
}

// Returns null when make_downloader throws a std::exception; its text is printed here, so the
// caller has only to stop.
std::unique_ptr<const PaperDownloader> downloader_for(const Settings& settings,
                                                      const QString& out_dir, bool skip_existing) {
    RunOptions options = RunOptions::from_settings(settings, enabled_plugin_sources(settings));
    // Set after from_settings, so that the values run() worked out from the command line replace
    // those taken from the settings.
    options.out_dir = out_dir;
    options.skip_existing = skip_existing;
    try {
        return make_downloader(options);
    } catch (const std::exception& e) {
        print_err(QStringLiteral("vellumark-cli: ") + QString::fromUtf8(e.what()));
        return nullptr;
    }
}

int run(const QStringList& args) {
    const auto parsed =
        parse_args(args, {QStringLiteral("--out")}, {QStringLiteral("--skip-existing")});
    if (!parsed)
        return EXIT_BAD_USAGE;
    if (parsed->positional.size() != 1 || parsed->positional.first().trimmed().isEmpty())
        return usage_error(QStringLiteral("fetch takes exactly one DOI"));
    const QString doi = parsed->positional.first();

    const auto loaded = load_settings(*parsed);
    if (!loaded)
        return EXIT_BAD_USAGE;
    const Settings& settings = *loaded;
    note_placeholder_email(settings, settings_path(*parsed));
    // The settings' folder is used only when --out is absent.
    const QString out_dir =
        parsed->options.value(QStringLiteral("--out"), SettingsView(settings).out_dir());
    // The flag can only switch skipping on: if the settings already ask for it, leaving the flag
    // out does not switch it off.
    const bool skip_existing = parsed->flags.contains(QStringLiteral("--skip-existing")) ||
                               SettingsView(settings).skip_existing();
    const auto downloader = downloader_for(settings, out_dir, skip_existing);
    if (!downloader)
        return EXIT_BAD_USAGE;

    DownloadResult result = downloader->download(doi, &print_step);
    // The typed DOI and the PDF check go into the result before the record is built and before
    // success is read for the exit status, so whatever the check changes shows in both.
    result.original = doi;
    PdfCheck().apply(result);
    print_out(to_qstring(json_dump(provenance_record(result, QDateTime::currentDateTime()))));
    return result.success ? EXIT_ALL_OK : EXIT_SOME_FAILED;
}

const CommandRegistration reg({"fetch", 10, SYNOPSIS, &run});

} // namespace

} // namespace vellumark::cli
