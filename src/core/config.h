// The settings store: one JSON file, config.json, in the per-user configuration folder.
#pragma once

#include <vellumark/json.h>

#include <QString>
#include <QStringList>

namespace vellumark {

// The one in-memory map of user settings; a JSON object whose member order is the file's.
using Settings = Json;

namespace config {

inline constexpr const char* APP_NAME = "Vellumark";

// Accepted in form by the services that ask for a contact address (it has an "@", is not at
// example.com and is no "your.email@" template), so requests succeed until the user sets theirs.
inline constexpr const char* PLACEHOLDER_EMAIL = "vellumark.user@vellumark.app";

// An address the user set: neither empty nor the placeholder, which every installation shares
// and which must never identify anyone to a service that can block it (Crossref's polite pool).
bool is_own_contact(const QString& email);

const Settings& DEFAULTS();

QString config_path();

// A settings file is at most this large: anything bigger is no settings file, and reading it
// whole would cost its size in memory.
inline constexpr qint64 MAX_FILE_BYTES = qint64(1) << 20;

// What reading a settings file found.
struct ReadSettings {
    Settings settings; // the defaults, with the members of a usable file put over them
    // Why the file could not be used (unreadable, larger than MAX_FILE_BYTES, not JSON, not an
    // object); empty when it was used or does not exist. The defaults stand then.
    QString error;
    // Values of the wrong type that the program does not use, each named; only they fall back
    // to their defaults.
    QStringList problems;
};

// Members of a usable file replace defaults one by one. A file of at most MAX_FILE_BYTES that
// holds anything but cannot be used is first copied to "config.json.broken" beside it
// (replacing an earlier copy), so that saving the defaults loses nothing.
ReadSettings read(const QString& path);

// read's settings, whatever it found.
Settings load();
Settings load(const QString& path);

// Replaces the file atomically and makes it readable by its owner only (it holds keys and
// cookies). Returns an empty text on success, otherwise why the file could not be written; the
// map in memory stays in force either way.
QString write(const Settings& settings, const QString& path);

// write, ignoring a failure.
void save(const Settings& settings);
void save(const Settings& settings, const QString& path);

// Whether the file holds these settings exactly as save writes them, so that saving them again
// would change nothing (and need not wait for the disk).
bool is_saved(const Settings& settings, const QString& path);

} // namespace config

// Typed reads of the settings map. A value of the wrong type (a hand-edited file) reads as the
// key's default here, so no caller has to check types itself.
class SettingsView {
public:
    explicit SettingsView(const Settings& settings)
        : _settings(settings) {}

    QString lang() const;
    QString theme() const;
    QString email() const;
    bool has_own_email() const; // an address of the user's own is set, not the placeholder
    bool email_asked() const;   // the user was asked once for an address; absent means not
    QString out_dir() const;
    int threads() const; // 1 to 10
    QString proxy() const;
    QString core_key() const;
    QString link_resolver() const; // the library's OpenURL base; empty when none
    QString proxy_prefix() const;  // the library's login prefix; empty when none
    QString cookies() const;
    bool detail_panel_visible() const;
    bool skip_existing() const; // not in DEFAULTS: absent means false
    QStringList enabled_plugins() const;
    Json plugin_configs() const; // always an object
    Json endpoints() const;      // always an object
    bool pacing() const;         // absent means on
    bool source_pause() const;   // the pause between sources; absent means on
    QString s2_key() const;      // the optional service keys; absent means none
    QString openalex_key() const;
    QString ncbi_key() const;

private:
    QString _text(const char* key, const QString& fallback) const;

    const Settings& _settings;
};

} // namespace vellumark
