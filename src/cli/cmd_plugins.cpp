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

int report(const PluginActionResult& result) {
    if (result.success)
        print_out(result.message);
    else
        print_err(result.message);
    return result.success ? EXIT_ALL_OK : EXIT_SOME_FAILED;
}

// enable/disable give only a flag: false for an unknown id, or when the plug-in's hook failed
// (its diagnostic has been printed then).
int report_toggle(PluginManager& manager, const QString& id, bool enable) {
    if (!manager.get_plugin(id)) {
        print_err(QStringLiteral("Plugin not found"));
        return EXIT_SOME_FAILED;
    }
    const bool ok = enable ? manager.enable_plugin(id) : manager.disable_plugin(id);
    if (!ok)
        return EXIT_SOME_FAILED;
    print_out(enable ? QStringLiteral("Plugin enabled") : QStringLiteral("Plugin disabled"));
    return EXIT_ALL_OK;
}

int run_action(PluginManager& manager, const QString& action, const QString& argument) {
    if (action == QLatin1String("install"))
        return report(manager.install_plugin(argument));
    if (action == QLatin1String("uninstall"))
        return report(manager.uninstall_plugin(argument));
    return report_toggle(manager, argument, action == QLatin1String("enable"));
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
    const int status = run_action(manager, action, words[1]);
    // Written after every change, as the plug-in manager dialog does; after an install this also
    // keeps the id that the install enabled, which the dialog leaves to its next write.
    if (status == EXIT_ALL_OK && !save_settings(settings, *parsed))
        return EXIT_BAD_USAGE;
    return status;
}

const CommandRegistration reg(
    {"plugins", 70, "plugins  list | install FILE | uninstall ID | enable ID | disable ID", &run});

} // namespace

} // namespace vellumark::cli
