/*
 * Keeps a registry of plug-in instances by id and takes them through loading, enabling, use and
 * removal. _load walks the folders in sorted order; _load_folder reads the manifest, loads the
 * module, configures the instance and registers it last. Installing unpacks a package, renames it
 * into place, runs _load again over the whole directory and then enables the new id. failure_of
 * turns exceptions from plug-in code into text for the diagnostic sink. The settings map is shared
 * with the caller and changed in place.
 */
#include "plugins/plugin_manager.h"

#include "errors.h"
#include "plugins/plugin_manifest.h"
#include "plugins/plugin_module.h"
#include "plugins/plugin_package.h"
#include "text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace vellumark {

namespace {

// Errors may carry names out of a package or a plug-in's own text, of any length.
QString error_text(const std::exception& e) {
    return cut(QString::fromUtf8(e.what()), ERROR_TEXT_LIMIT);
}

Qt::CaseSensitivity file_name_case() {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return Qt::CaseInsensitive;
#else
    return Qt::CaseSensitive;
#endif
}

// Load order decides registry order, and with it the order of the sources, so it must not depend
// on how the file system lists entries. QString::compare goes by character codes, not by locale.
QStringList sorted_entry_names(const QString& dir) {
    QStringList names = QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    const Qt::CaseSensitivity cs = file_name_case();
    std::sort(names.begin(), names.end(),
              [cs](const QString& a, const QString& b) { return a.compare(b, cs) < 0; });
    return names;
}

QByteArray read_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(to_std(file.errorString()));
    return file.readAll();
}

// Packages are unpacked into a folder of this name inside the plug-in directory and moved into
// place whole; the loader skips names that start with "_".
const QString STAGING_PREFIX = QStringLiteral("_installing-");

// Unpacks the package beside its final place and renames it into place only once complete, so
// a failed install leaves no half-filled plug-in folder behind. The manifest that was checked
// must be the one unpacked: the folder is named after its id, and loading reads it from there.
void install_whole(const PluginPackage& package, const QString& plugins_dir, const QString& folder,
                   const Json& checked_manifest) {
    // Placed inside plugins_dir so that the later rename stays within one file system and needs no
    // copying.
    QTemporaryDir staging(QDir(plugins_dir).filePath(STAGING_PREFIX + QStringLiteral("XXXXXX")));
    if (!staging.isValid())
        throw std::runtime_error(to_std(staging.errorString()));
    package.extract_to(staging.path());
    const QString unpacked = QDir(staging.path()).filePath(QString::fromLatin1(MANIFEST_FILE));
    if (parse_manifest(read_file(unpacked)) != checked_manifest)
        throw std::runtime_error("the unpacked manifest.json differs from the one checked");
    if (!QDir().rename(staging.path(), folder))
        throw std::runtime_error(to_std(QStringLiteral("cannot move the plug-in into ") + folder));
    // Up to the rename, a throw lets QTemporaryDir delete the staging folder. From here on the
    // content belongs to the final folder, so the automatic removal is switched off.
    staging.setAutoRemove(false);
}

// What an install that was killed part-way left behind.
void remove_stale_staging(const QString& plugins_dir) {
    const QDir dir(plugins_dir);
    for (const QString& name :
         dir.entryList({STAGING_PREFIX + '*'}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        QDir(dir.filePath(name)).removeRecursively();
}

// exists() follows links and is false for a dangling one, which would still be in the way of the
// rename; isSymLink catches it.
bool entry_exists(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Calls a plug-in's source function while holding the plug-in, so neither the instance nor its
// code can go away during or between calls. The function is declared after the owner and so
// destroyed before it, while the code that destroys it is still loaded.
struct PluginSourceCall {
    std::shared_ptr<PluginBase> owner;
    SourceFunction fetch;

    SourceResult operator()(const QString& doi, HttpSession& session) const {
        // The result may outlive this object and with it the plug-in's code. Its reason and
        // content may point at constants in the module, so both get their own memory while owner
        // still keeps the module loaded.
        SourceResult result = fetch(doi, session);
        result.reason.detach();
        if (result.content)
            result.content->detach();
        return result;
    }
};

} // namespace

// No value means success. The catch-all is there because plug-in code may throw types that do not
// derive from std::exception.
std::optional<QString> failure_of(const std::function<void()>& call) {
    try {
        call();
        return std::nullopt;
    } catch (const std::exception& e) {
        return error_text(e);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// The parameter may still share the caller's buffer; detach gives it one of its own, also when the
// text is a literal.
QString owned(QString text) {
    text.detach();
    return text;
}

void print_diagnostic(const QString& line) {
    std::fputs((line + '\n').toUtf8().constData(), stdout);
    // Flushed at once, so the line is out before the next plug-in runs and perhaps ends the
    // program.
    std::fflush(stdout);
}

// config is kept by reference and must outlive the manager. Leftover staging folders are removed
// before loading starts.
PluginManager::PluginManager(QString plugins_dir, Settings& config, DiagnosticSink diagnostic)
    : _plugins_dir(std::move(plugins_dir))
    , _config(config)
    , _diagnostic(std::move(diagnostic)) {
    remove_stale_staging(_plugins_dir);
    _load();
}

// Runs at construction and again after an install. A later pass creates new instances for plug-ins
// that are already registered, and _register puts them in place of the old ones.
void PluginManager::_load() {
    if (!QFileInfo(_plugins_dir).isDir()) {
        QDir().mkpath(_plugins_dir);
        return;
    }
    for (const QString& name : sorted_entry_names(_plugins_dir)) {
        if (name.startsWith('_') || !QFileInfo(QDir(_plugins_dir).filePath(name)).isDir())
            continue;
        // Held past the handler: the error raised may be of a type whose code is in the module.
        std::shared_ptr<PluginModule> module;
        // Each folder gets its own failure_of call, so a broken plug-in costs one diagnostic line
        // and the loop goes on.
        if (auto error = failure_of([&] { _load_folder(name, module); }))
            _diagnostic(QStringLiteral("Failed to load plugin ") + name + QStringLiteral(": ") +
                        *error);
    }
}

// Registering is the last step, so an exception before it leaves the registry as it was. A folder
// that lacks a manifest or module file, or whose load gives no module, is passed over without a
// message.
void PluginManager::_load_folder(const QString& folder_name,
                                 std::shared_ptr<PluginModule>& module) {
    const QDir folder(QDir(_plugins_dir).filePath(folder_name));
    const QString manifest_path = folder.filePath(QString::fromLatin1(MANIFEST_FILE));
    if (!QFileInfo(manifest_path).isFile())
        return;
    const QString id = plugin_id_of(parse_manifest(read_file(manifest_path)), folder_name);
    const QString module_path = folder.filePath(PluginModule::file_name());
    if (!QFileInfo(module_path).isFile())
        return;
    module = PluginModule::load(module_path);
    if (!module)
        return;
    std::shared_ptr<PluginBase> plugin = module->create();
    // Saved settings go in before on_enable, so the plug-in starts with them; without saved ones
    // it gets an empty object.
    const Json saved = SettingsView(_config).plugin_configs().value(to_std(id), Json::object());
    plugin->configure(saved);
    if (SettingsView(_config).enabled_plugins().contains(id))
        plugin->on_enable();
    else
        plugin->set_enabled(false);
    _register(id, std::move(plugin));
}

// A known id keeps its position: with a, b, c registered, reloading b gives a, new b, c. If two
// folders declare the same id, the later one in sort order wins. The old instance lives on while a
// source entry or another holder points to it.
void PluginManager::_register(const QString& id, std::shared_ptr<PluginBase> plugin) {
    for (auto& [known_id, instance] : _registry) {
        if (known_id == id) {
            instance = std::move(plugin);
            return;
        }
    }
    _registry.emplace_back(id, std::move(plugin));
}

PluginManager::Registry::const_iterator PluginManager::_find(const QString& plugin_id) const {
    return std::find_if(_registry.begin(), _registry.end(),
                        [&](const auto& entry) { return entry.first == plugin_id; });
}

std::shared_ptr<PluginBase> PluginManager::get_plugin(const QString& plugin_id) const {
    auto it = _find(plugin_id);
    return it == _registry.end() ? nullptr : it->second;
}

PluginActionResult PluginManager::install_plugin(const QString& vmp_file) {
    // ManifestSyntaxError derives from std::runtime_error, so its handler must stand before the
    // one for std::exception, or its fixed message would never be used.
    try {
        return _install(vmp_file);
    } catch (const PackageFormatError&) {
        return {false, QStringLiteral("Invalid plugin file format")};
    } catch (const ManifestSyntaxError&) {
        return {false, QStringLiteral("Invalid manifest.json")};
    } catch (const std::exception& e) {
        return {false, QStringLiteral("Installation failed: ") + error_text(e)};
    }
}

PluginActionResult PluginManager::_install(const QString& vmp_file) {
    if (!QFileInfo::exists(vmp_file))
        return {false, QStringLiteral("Plugin file not found")};
    PluginPackage package(vmp_file);
    const std::optional<QByteArray> manifest_bytes = package.read_member(MANIFEST_FILE);
    if (!manifest_bytes)
        return {false, QStringLiteral("Missing manifest.json")};
    const Json manifest = parse_manifest(*manifest_bytes);
    // The id is checked before it becomes part of a path: "../x" would lead out of the plug-in
    // directory. Unlike a folder being loaded, a package must carry an id, as there is no folder
    // name to fall back on.
    const QString id = json_text(manifest, "id");
    if (!is_valid_plugin_id(id))
        return {false, QStringLiteral("Invalid manifest: missing 'id'")};
    const QString folder = QDir(_plugins_dir).filePath(id);
    if (entry_exists(folder))
        return {false, QStringLiteral("Plugin '%1' already installed").arg(id)};
    install_whole(package, _plugins_dir, folder, manifest);
    package.close();
    _load();
    // _load leaves a new plug-in switched off unless the settings already list its id; this call
    // switches it on and records the id.
    enable_plugin(id);
    return {
        true,
        QStringLiteral("Plugin '%1' installed successfully").arg(json_text(manifest, "name", id))};
}

PluginActionResult PluginManager::uninstall_plugin(const QString& plugin_id) {
    if (_find(plugin_id) == _registry.end())
        return {false, QStringLiteral("Plugin not found")};
    try {
        return _uninstall(plugin_id);
    } catch (const std::exception& e) {
        return {false, QStringLiteral("Uninstall failed: ") + error_text(e)};
    }
}

// Needs a registered id, which uninstall_plugin checks, because erasing the end iterator is
// undefined. If deleting the folder fails, the exception leaves before the erase, so the plug-in
// stays registered and the user can try again.
PluginActionResult PluginManager::_uninstall(const QString& plugin_id) {
    disable_plugin(plugin_id);
    // A hand-placed folder may declare any id; only a plain folder name is ever deleted.
    if (is_valid_plugin_id(plugin_id)) {
        QDir folder(QDir(_plugins_dir).filePath(plugin_id));
        const QFileInfo info(folder.path());
        if (info.isDir()) {
            // A linked folder lives elsewhere and is not ours to empty: only the link goes
            // (a file-like link on most systems, a directory entry on Windows).
            const bool removed = info.isSymLink()
                                     ? QFile::remove(folder.path()) || QDir().rmdir(folder.path())
                                     : folder.removeRecursively();
            if (!removed)
                throw std::runtime_error(to_std(QStringLiteral("cannot delete ") + folder.path()));
        }
    }
    _registry.erase(_find(plugin_id));
    return {true, QStringLiteral("Plugin '%1' uninstalled successfully").arg(plugin_id)};
}

// Returns the live list inside the settings, so what callers change takes effect there directly. A
// value that is not an array is replaced by an empty one first, since push_back and erase need an
// array.
Json& PluginManager::_enabled_list() {
    Json& list = _config["enabled_plugins"];
    if (!list.is_array())
        list = Json::array();
    return list;
}

bool PluginManager::enable_plugin(const QString& plugin_id) {
    const std::shared_ptr<PluginBase> plugin = get_plugin(plugin_id);
    if (!plugin)
        return false;
    plugin->set_enabled(true);
    if (auto error = failure_of([&] { plugin->on_enable(); })) {
        _diagnostic(QStringLiteral("Error enabling plugin ") + plugin_id + QStringLiteral(": ") +
                    *error);
        return false;
    }
    // Reached only when on_enable succeeded, so a failing plug-in is not added for later starts.
    // The search keeps an id from being listed twice.
    Json& list = _enabled_list();
    if (std::find(list.begin(), list.end(), to_std(plugin_id)) == list.end())
        list.push_back(to_std(plugin_id));
    return true;
}

bool PluginManager::disable_plugin(const QString& plugin_id) {
    const std::shared_ptr<PluginBase> plugin = get_plugin(plugin_id);
    if (!plugin)
        return false;
    // Cleared before on_disable runs, so get_all_sources leaves the plug-in out even when that
    // call throws.
    plugin->set_enabled(false);
    if (auto error = failure_of([&] { plugin->on_disable(); })) {
        _diagnostic(QStringLiteral("Error disabling plugin ") + plugin_id + QStringLiteral(": ") +
                    *error);
        return false;
    }
    Json& list = _enabled_list();
    // Takes out duplicates too: removing a from [a, b, a] leaves [b].
    list.erase(std::remove(list.begin(), list.end(), to_std(plugin_id)), list.end());
    return true;
}

QList<SourceEntry> PluginManager::get_all_sources() const {
    QList<SourceEntry> sources;
    for (const auto& entry : _registry) {
        // Not a structured binding: clang 14 cannot capture one in the lambda below.
        const std::shared_ptr<PluginBase>& plugin = entry.second;
        if (!plugin->enabled())
            continue;
        QList<SourceEntry> own;
        // own is filled only when the call returns normally, so a plug-in that throws contributes
        // no sources and the loop goes on with the next.
        if (auto error = failure_of([&] { own = plugin->get_sources(); })) {
            _diagnostic(QStringLiteral("Error getting sources from ") + plugin->name() +
                        QStringLiteral(": ") + *error);
            continue;
        }
        for (const SourceEntry& entry : own)
            sources.append({owned(entry.name), PluginSourceCall{plugin, entry.fetch}});
    }
    return sources;
}

Json PluginManager::get_plugin_config(const QString& plugin_id) const {
    const std::shared_ptr<PluginBase> plugin = get_plugin(plugin_id);
    return plugin ? *plugin->get_config() : Json::object();
}

void PluginManager::set_plugin_config(const QString& plugin_id, const Json& new_config) {
    const std::shared_ptr<PluginBase> plugin = get_plugin(plugin_id);
    if (!plugin)
        return;
    plugin->configure(new_config);
    Json& configs = _config["plugin_configs"];
    if (!configs.is_object())
        configs = Json::object();
    // Stores what the plug-in reports after configure, not new_config itself, so values it filled
    // in or corrected are the ones kept.
    configs[to_std(plugin_id)] = *plugin->get_config();
}

QList<PluginInfo> PluginManager::list_plugins() const {
    QList<PluginInfo> infos;
    for (const auto& [id, plugin] : _registry)
        infos.append({id, owned(plugin->name()), owned(plugin->version()),
                      owned(plugin->description()), owned(plugin->author()), plugin->enabled()});
    return infos;
}

} // namespace vellumark
