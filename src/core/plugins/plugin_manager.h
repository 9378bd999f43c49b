// The installed plug-ins: found in the plug-in directory, loaded, configured and enabled from
// the settings, installed from packages, uninstalled, and asked for their download sources.
#pragma once

#include "config.h"

#include <vellumark/plugin.h>

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vellumark {

class PluginModule;

struct PluginInfo {
    QString id;
    QString name;
    QString version;
    QString description;
    QString author;
    bool enabled = false;
};

// The outcome of an action the user started: a flag and a fixed English message.
struct PluginActionResult {
    bool success = false;
    QString message;
};

// Runs a call into plug-in code (or one that may reach it); the text of the error it raised,
// or nothing.
std::optional<QString> failure_of(const std::function<void()>& call);

// A text that a plug-in returned, copied into the application's memory: a literal of the
// plug-in points into its code module, which may be unloaded while the text is still shown.
QString owned(QString text);

// One line of load-time trouble; by default written to standard output.
using DiagnosticSink = std::function<void(const QString& line)>;
void print_diagnostic(const QString& line);

// Used on the GUI thread only. It changes "enabled_plugins" and "plugin_configs" in the shared
// settings map and never writes the settings file; whoever changes settings writes them.
class PluginManager {
public:
    // Loads the plug-ins of plugins_dir at once (creating the folder when it is missing).
    PluginManager(QString plugins_dir, Settings& config,
                  DiagnosticSink diagnostic = print_diagnostic);

    PluginActionResult install_plugin(const QString& vmp_file);
    PluginActionResult uninstall_plugin(const QString& plugin_id);
    bool enable_plugin(const QString& plugin_id);
    bool disable_plugin(const QString& plugin_id);

    // The sources of the enabled plug-ins in registry order. Each entry keeps its plug-in
    // instance and code loaded for as long as the entry lives, so a running batch is unaffected
    // by disabling, reloading or uninstalling.
    QList<SourceEntry> get_all_sources() const;

    Json get_plugin_config(const QString& plugin_id) const; // a copy; {} for an unknown id
    // Errors of the plug-in's configure reach the caller; then the settings are unchanged.
    void set_plugin_config(const QString& plugin_id, const Json& new_config);

    QList<PluginInfo> list_plugins() const;
    // The registered instance or nullptr. Hold it while using anything the plug-in made (its
    // settings widget): the plug-in's code stays loaded as long as the pointer lives.
    std::shared_ptr<PluginBase> get_plugin(const QString& plugin_id) const;

    const QString& plugins_dir() const { return _plugins_dir; }

private:
    using Registry = std::vector<std::pair<QString, std::shared_ptr<PluginBase>>>;

    void _load();
    void _load_folder(const QString& folder_name, std::shared_ptr<PluginModule>& module);
    void _register(const QString& id, std::shared_ptr<PluginBase> plugin);
    PluginActionResult _install(const QString& vmp_file);
    PluginActionResult _uninstall(const QString& plugin_id);
    Registry::const_iterator _find(const QString& plugin_id) const;
    Json& _enabled_list();

    QString _plugins_dir;
    Settings& _config;
    DiagnosticSink _diagnostic;
    Registry _registry;
};

} // namespace vellumark
