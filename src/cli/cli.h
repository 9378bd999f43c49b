// vellumark-cli: the headless front end over the core. Each subcommand lives in its own file.
#pragma once

#include "config.h"
#include "importers/reference_import.h"

#include <vellumark/source.h>

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vellumark::cli {

enum ExitCode { EXIT_ALL_OK = 0, EXIT_SOME_FAILED = 1, EXIT_BAD_USAGE = 2 };

struct Command {
    const char* name;
    int order;                           // place in the help text
    const char* synopsis;                // the line of the help text
    int (*run)(const QStringList& args); // args after the subcommand's name
};

// Each subcommand's file registers it with a file-scope object of this type, so adding a
// subcommand touches no other file.
struct CommandRegistration {
    explicit CommandRegistration(const Command& command);
};

const std::vector<Command>& registered_commands(); // in help order

// Prints to standard error, one line each.
void print_err(const QString& line);
// Prints to standard output and flushes, so a reader of a pipe sees each line at once.
void print_out(const QString& line);

int usage_error(const QString& message);

struct ParsedArgs {
    QMap<QString, QString> options; // "--out" -> "DIR"
    QSet<QString> flags;            // "--skip-existing"
    QStringList positional;
};

// Splits "--name VALUE" and "--name=VALUE" for the given value options (short ones such as "-o"
// as well), and the given flag options, from the positional arguments ("--" ends the options).
// Unknown options and a missing value are usage errors: the message is printed and nothing is
// returned.
std::optional<ParsedArgs> parse_args(const QStringList& args, const QStringList& value_options,
                                     const QStringList& flag_options = {});

// How many positional arguments a subcommand takes.
enum class Positionals { EXACTLY_ONE, ONE_OR_MORE };

// parse_args, then the count of positional arguments: a wrong count is a usage error with the
// given message, printed like the others, and nothing is returned.
std::optional<ParsedArgs> parse_args(const QStringList& args, const QStringList& value_options,
                                     Positionals count, const QString& wrong_count);

// The settings of --config FILE, or of the user's config.json. A file given with --config that
// cannot be used is an error, printed with the file's name, and nothing is returned; the user's
// own file falls back to the defaults with a note. Entries of the wrong type are noted either way.
std::optional<Settings> load_settings(const ParsedArgs& parsed);
QString settings_path(const ParsedArgs& parsed);
// Writes the settings where load_settings read them; false, with the error printed, when the
// file cannot be written.
bool save_settings(const Settings& settings, const ParsedArgs& parsed);

// Says once per process on standard error, while the contact e-mail of these settings is still
// the placeholder, that Unpaywall and Crossref ask for the user's own address and where to set it.
void note_placeholder_email(const Settings& settings, const QString& settings_file);

// The entries of a reference file given with --from, the import's report printed to standard
// error; nothing, with the message printed, when the file cannot be read.
std::optional<ReferenceImport> read_reference_file(const QString& path);

// The sources of the enabled plug-ins of these settings, in load order, to follow the ten
// built-in ones. The entries keep their plug-in's code loaded for as long as they live.
QList<SourceEntry> enabled_plugin_sources(const Settings& settings);

} // namespace vellumark::cli
