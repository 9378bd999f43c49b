// vellumark-cli plugins: list, install, uninstall, enable and disable plug-ins, with the plug-in
// manager's own messages. The settings file is written after every change.
#include "cli/cli.h"
#include "plugins/plugin_dir.h"
#include "plugins/plugin_manager.h"

namespace vellumark::cli {

namespace {

Json info_json(const PluginInfo& info) {
    return Json{{"id", to_std(info.id)},           {"name", to_std(info.name)},
                {"version", to_std(info.version)}, {"description", to_std(info.description)},
                {"author", to_std(info.author)},   {"enabled", info.enabled}};
}

// enable/disable give only a flag: false for an unknown id, or when the plug-in's hook failed
// (its diagnostic has been printed then, so the message stays empty).
PluginActionResult toggle(PluginManager& manager, const QString& id, bool enable) {
    if (!manager.get_plugin(id))
        return {false, QStringLiteral("Plugin not found")};
    if (!(enable ? manager.enable_plugin(id) : manager.disable_plugin(id)))
        return {false, {}};
    return {true, enable ? QStringLiteral("Plugin enabled") : QStringLiteral("Plugin disabled")};
}

PluginActionResult run_action(PluginManager& manager, const QString& action,
                              const QString& argument) {
    if (action == QLatin1String("install"))
        return manager.install_plugin(argument);
    if (action == QLatin1String("uninstall"))
        return manager.uninstall_plugin(argument);
    return toggle(manager, argument, action == QLatin1String("enable"));
}

int run(const QStringList& args) {
    const auto parsed = parse_args(args, {});
    if (!parsed)
        return EXIT_BAD_USAGE;
    const QStringList& words = parsed->positional;
    const QString action = words.value(0);
    const bool takes_argument =
        QStringList{"install", "uninstall", "enable", "disable"}.contains(action);
    if (!(action == QLatin1String("list") && words.size() == 1) &&
        !(takes_argument && words.size() == 2))
        return usage_error(QStringLiteral(
            "usage: plugins list | install FILE | uninstall ID | enable ID | disable ID"));

    auto loaded = load_settings(*parsed);
    if (!loaded)
        return EXIT_BAD_USAGE;
    Settings& settings = *loaded;
    PluginManager manager(default_plugins_dir(), settings, print_err);
    if (action == QLatin1String("list")) {
        for (const PluginInfo& info : manager.list_plugins())
            print_out(to_qstring(json_dump(info_json(info))));
        return EXIT_ALL_OK;
    }
    const PluginActionResult result = run_action(manager, action, words[1]);
    if (!result.success) {
        if (!result.message.isEmpty())
            print_err(result.message);
        return EXIT_SOME_FAILED;
    }
    // Written after every change, as the plug-in manager dialog does; after an install this also
    // keeps the id that the install enabled, which the dialog leaves to its next write. The
    // success is told only once it is on disk.
    if (!save_settings(settings, *parsed))
        return EXIT_BAD_USAGE;
    print_out(result.message);
    return EXIT_ALL_OK;
}

const CommandRegistration reg(
    {"plugins", 70, "plugins  list | install FILE | uninstall ID | enable ID | disable ID", &run});

} // namespace

} // namespace vellumark::cli
