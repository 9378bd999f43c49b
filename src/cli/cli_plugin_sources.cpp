#include "cli/cli.h"
#include "plugins/plugin_dir.h"
#include "plugins/plugin_manager.h"

namespace vellumark::cli {

QList<SourceEntry> enabled_plugin_sources(const Settings& settings) {
    // The manager may only touch its own copy: fetch and download never change the settings.
    Settings copy = settings;
    // Standard output carries the results, so load-time diagnostics go to standard error.
    const PluginManager manager(default_plugins_dir(), copy, print_err);
    return manager.get_all_sources();
}

} // namespace vellumark::cli
