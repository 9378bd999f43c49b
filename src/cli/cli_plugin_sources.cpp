#include "cli/cli.h"

namespace vellumark::cli {

// Replaced by the plug-in manager's sources when plug-in loading lands.
QList<SourceEntry> enabled_plugin_sources(const Settings&) { return {}; }

}  // namespace vellumark::cli
