/*
 * Turns a subcommand's arguments into options, flags and positionals, and uses the result to find,
 * read and write the settings file. A subcommand parses first, since loading and saving both take
 * the parsed arguments to choose the same file. Failures are printed here and reported as an empty
 * optional or false, so a caller only has to stop. The note on the contact e-mail is the one piece
 * of state kept between calls.
 */
#include "cli/cli.h"

#include <mutex>

namespace vellumark::cli {

std::optional<ParsedArgs> parse_args(const QStringList& args, const QStringList& value_options,
                                     const QStringList& flag_options) {
    ParsedArgs parsed;
    // Every subcommand accepts --config without listing it among its own options.
    const QStringList known = value_options + QStringList{QStringLiteral("--config")};
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--")) {
            // Everything after "--" is positional, even words that begin with dashes.
            parsed.positional += args.mid(i + 1);
            break;
        }
        // A short value option such as "-o" is named as it is; any other lone dash begins a
        // positional argument ("-" is standard input).
        const bool short_option = value_options.contains(arg.section('=', 0, 0));
        if ((!arg.startsWith(QLatin1String("--")) && !short_option) || arg == QLatin1String("-")) {
            parsed.positional << arg;
            continue;
        }
        // Flags match as whole words only: a flag written "--skip-existing=1" falls through to the
        // unknown-option error.
        if (flag_options.contains(arg)) {
            parsed.flags.insert(arg);
            continue;
        }
        const QString name = arg.section('=', 0, 0);
        if (!known.contains(name)) {
            usage_error(QStringLiteral("unknown option '%1'").arg(name));
            return std::nullopt;
        }
        if (arg.contains('=')) {
            // Only the first "=" separates, so "--out=a=b" gives "a=b", and "--out=" gives an
            // empty value. A repeated option keeps its last value.
            parsed.options[name] = arg.section('=', 1);
        } else if (i + 1 < args.size()) {
            // The next word is taken whatever it looks like, and the increment keeps the loop from
            // reading it again as an argument.
            parsed.options[name] = args[++i];
        } else {
            usage_error(QStringLiteral("option '%1' needs a value").arg(name));
            return std::nullopt;
        }
    }
    return parsed;
}

// No flag options are passed on, so a subcommand using this overload has every flag refused as
// unknown.
std::optional<ParsedArgs> parse_args(const QStringList& args, const QStringList& value_options,
                                     Positionals count, const QString& wrong_count) {
    auto parsed = parse_args(args, value_options);
    if (!parsed)
        return std::nullopt;
    const qsizetype n = parsed->positional.size();
    // With EXACTLY_ONE both 0 and 2 arguments fail; with ONE_OR_MORE only 0 does.
    if (count == Positionals::EXACTLY_ONE ? n != 1 : n == 0) {
        usage_error(wrong_count);
        return std::nullopt;
    }
    return parsed;
}

QString settings_path(const ParsedArgs& parsed) {
    return parsed.options.value(QStringLiteral("--config"), config::config_path());
}

std::optional<Settings> load_settings(const ParsedArgs& parsed) {
    const QString path = settings_path(parsed);
    config::ReadSettings read = config::read(path);
    // Printed before the error is looked at, so these notes appear whether or not the file can be
    // used.
    for (const QString& problem : read.problems)
        print_err(QStringLiteral("vellumark-cli: settings file '%1': %2").arg(path, problem));
    if (read.error.isEmpty())
        return std::move(read.settings);
    // Only a file the user named stops the command; otherwise the settings that config::read
    // returned beside its error are used.
    if (parsed.options.contains(QStringLiteral("--config"))) {
        print_err(QStringLiteral("vellumark-cli: cannot use the settings file '%1': %2")
                      .arg(path, read.error));
        return std::nullopt;
    }
    print_err(QStringLiteral("vellumark-cli: cannot use the settings file '%1': %2; the default "
                             "settings are used")
                  .arg(path, read.error));
    return std::move(read.settings);
}

bool save_settings(const Settings& settings, const ParsedArgs& parsed) {
    const QString path = settings_path(parsed);
    const QString error = config::write(settings, path);
    if (!error.isEmpty())
        print_err(QStringLiteral("vellumark-cli: cannot write the settings file '%1': %2")
                      .arg(path, error));
    return error.isEmpty();
}

void note_placeholder_email(const Settings& settings, const QString& settings_file) {
    // Returning before the once-flag is touched means that settings with an own address do not use
    // up the single note.
    if (SettingsView(settings).has_own_email())
        return;
    static std::once_flag told;
    std::call_once(told, [&] {
        print_err(QStringLiteral(
                      "note: no contact e-mail is set. Crossref is asked without one, at the pace "
                      "of its public pool (5 requests a second, 1 at a time; with yours: 10 and "
                      "3), and Unpaywall gets the built-in placeholder. Set \"email\" in %1 (or "
                      "in the window's Settings dialog).")
                      .arg(settings_file));
    });
}

} // namespace vellumark::cli
