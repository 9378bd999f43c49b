/*
 * Turns the saved settings into the options of one run, and those options into its downloader.
 */
#include "engine/run_options.h"

namespace vellumark {

// drop_duplicates keeps its default of false here, so a caller that wants repeats left out sets it
// afterwards.
RunOptions RunOptions::from_settings(const Settings& settings, QList<SourceEntry> plugin_sources) {
    const SettingsView view(settings);
    RunOptions options;
    options.out_dir = view.out_dir();
    options.email = view.email();
    options.threads = view.threads();
    options.proxy = view.proxy();
    options.cookies = view.cookies();
    options.core_api_key = view.core_key();
    options.plugin_sources = std::move(plugin_sources);
    options.endpoints = Endpoints::from_settings(settings);
    options.source_pause = source_pause_of(settings);
    options.skip_existing = view.skip_existing();
    return options;
}

// threads and drop_duplicates are not among the arguments, so changing them has no effect on the
// downloader.
std::unique_ptr<const PaperDownloader>
make_downloader(const RunOptions& options, std::shared_ptr<const std::atomic_bool> stop) {
    return std::make_unique<const PaperDownloader>(
        options.out_dir, options.email, options.proxy, options.cookies, options.core_api_key,
        options.plugin_sources, options.endpoints, options.source_pause, options.skip_existing,
        std::move(stop));
}

} // namespace vellumark
