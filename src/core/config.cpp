/*
 * Lays a stored JSON file over built-in defaults, writes the result back, and reads typed values
 * out of the map. read starts from a copy of DEFAULTS and lets stored members replace it whatever
 * their type, so a wrong type is dealt with only when a SettingsView getter reads that key. Keys
 * unknown here stay in the map and go back to the file with the next write. write and is_saved
 * share file_content, so their bytes can be compared. SettingsView holds a reference, so the map
 * must outlive it.
 */
#include "config.h"

#include "whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace vellumark {
namespace config {

namespace {

constexpr int DEFAULT_THREADS = 3;
constexpr int MAX_THREADS = 10;

QString default_out_dir() {
    return QDir(QDir::homePath()).filePath(QStringLiteral("Downloads/papers"));
}

// A variable set to nothing counts as unset: qEnvironmentVariable gives an empty text for both.
QString env_or(const char* name, const QString& fallback) {
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

// The platform is chosen at compile time. On Linux with XDG_CONFIG_HOME unset and a home of
// /home/u this gives /home/u/.config/Vellumark. Nothing is created here; write makes the folder.
QString config_folder() {
#if defined(Q_OS_WIN)
    const QString base = env_or("APPDATA", QDir::homePath());
#elif defined(Q_OS_MACOS)
    const QString base =
        QDir(QDir::homePath()).filePath(QStringLiteral("Library/Application Support"));
#else
    const QString base = env_or("XDG_CONFIG_HOME", QDir(QDir::homePath()).filePath(".config"));
#endif
    return QDir(base).filePath(QString::fromLatin1(APP_NAME));
}

// The defaults of lang, email, out_dir, threads and enabled_plugins stand here and again in their
// getters, which need them when a stored value has the wrong type, so change both together. Keys
// absent here, such as theme or pacing, have their default in the getter alone.
Settings make_defaults() {
    Settings d = Json::object();
    d["lang"] = "zh";
    d["email"] = PLACEHOLDER_EMAIL;
    d["out_dir"] = to_std(default_out_dir());
    d["threads"] = DEFAULT_THREADS;
    d["proxy"] = "";
    d["core_key"] = "";
    d["link_resolver"] = "";
    d["proxy_prefix"] = "";
    d["window_geometry"] = nullptr;
    d["splitter_h_sizes"] = nullptr;
    d["splitter_v_sizes"] = nullptr;
    d["enabled_plugins"] = Json::array({"scihub"});
    d["plugin_configs"] = Json::object();
    return d;
}

// A settings file that cannot be used is copied aside before the next save writes defaults over
// it: it may be a hand-edited file with one typo that still holds the CORE key and the cookies.
void keep_aside(const QString& path, const QByteArray& content) {
    if (content.trimmed().isEmpty())
        return; // nothing the user could want back
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // write leaves an earlier copy as it was.
    QSaveFile aside(path + QStringLiteral(".broken"));
    if (!aside.open(QIODevice::WriteOnly))
        return;
    // Set before the first byte is written, because the content may hold keys.
    aside.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    aside.write(content);
    aside.commit();
}

// The entries of "endpoints" that are not an address each leave their service at its default.
QStringList endpoint_problems(const Settings& settings) {
    const auto table = settings.find("endpoints");
    if (table == settings.end())
        return {};
    // A table of the wrong kind gives one message for the whole of it, as there are no entries to
    // name.
    if (!table->is_object())
        return {QStringLiteral("\"endpoints\" is not an object: every service keeps its default "
                               "address")};
    QStringList problems;
    for (const auto& [name, base] : table->items())
        if (!base.is_string())
            problems << QStringLiteral("\"endpoints\" entry \"%1\" is not a text: the service "
                                       "keeps its default address")
                            .arg(to_qstring(name));
    return problems;
}

// The exact bytes matter: a file with the same values but other spacing does not count as saved in
// is_saved.
QByteArray file_content(const Settings& settings) {
    return QByteArray::fromStdString(json_dump(settings, 2));
}

} // namespace

// Built at the first call, which C++ makes safe between threads. Callers share this one object,
// and read copies it before changing anything.
const Settings& DEFAULTS() {
    static const Settings defaults = make_defaults();
    return defaults;
}

QString config_path() {
    return QDir(config_folder()).filePath(QStringLiteral("config.json"));
}

Settings load() {
    return load(config_path());
}

ReadSettings read(const QString& path) {
    ReadSettings read{DEFAULTS(), {}, {}};
    const QFileInfo info(path);
    // A link whose target is gone does not exist but is still a link. It goes on to the failing
    // open and is reported, instead of passing for a first start.
    if (!info.exists() && !info.isSymLink())
        return read;
    QFile file(path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        read.error = info.isDir() ? QStringLiteral("it is a folder") : file.errorString();
        return read;
    }
    // One byte past the bound tells a file too large, whatever size it declares (or none).
    const QByteArray content = file.read(MAX_FILE_BYTES + 1);
    if (content.size() > MAX_FILE_BYTES) {
        // MAX_FILE_BYTES is 1 << 20, so shifting back by 20 prints 1. No copy is set aside on this
        // way out.
        read.error = QStringLiteral("it is larger than %1 MiB").arg(MAX_FILE_BYTES >> 20);
        return read;
    }
    if (content.trimmed().isEmpty())
        return read; // nothing stored yet
    const std::optional<Json> stored =
        parse_json(std::string_view(content.constData(), content.size()));
    if (!stored || !stored->is_object()) {
        read.error = stored ? QStringLiteral("it does not hold a JSON object")
                            : QStringLiteral("it is not valid JSON");
        keep_aside(path, content);
        return read;
    }
    // Members are replaced whole, not merged: a stored plugin_configs takes the place of the
    // default object. With {"threads": 5} in the file, threads becomes 5 and lang stays "zh".
    for (const auto& [key, value] : stored->items())
        read.settings[key] = value;
    read.problems = endpoint_problems(read.settings);
    return read;
}

Settings load(const QString& path) {
    return read(path).settings;
}

QString write(const Settings& settings, const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(folder))
        return QStringLiteral("cannot create the folder %1").arg(folder);
    return write_whole_file(path, file_content(settings),
                            QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void save(const Settings& settings) {
    save(settings, config_path());
}

void save(const Settings& settings, const QString& path) {
    write(settings, path);
}

// A file that is missing or cannot be opened counts as not saved.
bool is_saved(const Settings& settings, const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll() == file_content(settings);
}

} // namespace config

QString SettingsView::_text(const char* key, const QString& fallback) const {
    return json_text(_settings, key, fallback);
}

bool config::is_own_contact(const QString& email) {
    // Trimming first makes a text of blanks count as empty and still recognises the placeholder
    // with a space after it.
    const QString address = email.trimmed();
    return !address.isEmpty() && address != QLatin1String(PLACEHOLDER_EMAIL);
}

QString SettingsView::lang() const {
    return _text("lang", QStringLiteral("zh"));
}
QString SettingsView::theme() const {
    return _text("theme", QStringLiteral("dark"));
}
QString SettingsView::email() const {
    return _text("email", QString::fromLatin1(config::PLACEHOLDER_EMAIL));
}
QString SettingsView::out_dir() const {
    return _text("out_dir", config::default_out_dir());
}
QString SettingsView::proxy() const {
    return _text("proxy", {});
}
QString SettingsView::core_key() const {
    return _text("core_key", {});
}
QString SettingsView::link_resolver() const {
    return _text("link_resolver", {});
}
QString SettingsView::proxy_prefix() const {
    return _text("proxy_prefix", {});
}
QString SettingsView::cookies() const {
    return _text("cookies", {});
}
QString SettingsView::s2_key() const {
    return _text("s2_key", {});
}
QString SettingsView::openalex_key() const {
    return _text("openalex_key", {});
}
QString SettingsView::ncbi_key() const {
    return _text("ncbi_key", {});
}

// Only a stored false turns this off; a text "false" or the number 0 reads as on. source_pause and
// detail_panel_visible follow the same rule, while email_asked and skip_existing need a stored
// true to be on.
bool SettingsView::pacing() const {
    auto it = _settings.find("pacing");
    return it == _settings.end() || !it->is_boolean() || it->get<bool>();
}

bool SettingsView::source_pause() const {
    auto it = _settings.find("source_pause");
    return it == _settings.end() || !it->is_boolean() || it->get<bool>();
}

bool SettingsView::has_own_email() const {
    return config::is_own_contact(email());
}

bool SettingsView::email_asked() const {
    auto it = _settings.find("email_asked");
    return it != _settings.end() && it->is_boolean() && it->get<bool>();
}

int SettingsView::threads() const {
    auto it = _settings.find("threads");
    if (it == _settings.end() || !it->is_number_integer())
        return config::DEFAULT_THREADS;
    // Clamped before narrowing, so a huge value cannot wrap into the range: 4294967301 gives 10,
    // where casting to int first would give 5. A stored 0 gives 1.
    return static_cast<int>(std::clamp<long long>(it->get<long long>(), 1, config::MAX_THREADS));
}

bool SettingsView::detail_panel_visible() const {
    auto it = _settings.find("detail_panel_visible");
    return it == _settings.end() || !it->is_boolean() || it->get<bool>();
}

bool SettingsView::skip_existing() const {
    auto it = _settings.find("skip_existing");
    return it != _settings.end() && it->is_boolean() && it->get<bool>();
}

// A stored empty array gives an empty list, so having no plug-in enabled is kept; only a missing
// key or another type brings the default back. Entries that are not text are dropped: ["a", 3]
// gives "a".
QStringList SettingsView::enabled_plugins() const {
    auto it = _settings.find("enabled_plugins");
    if (it == _settings.end() || !it->is_array())
        return {QStringLiteral("scihub")};
    QStringList ids;
    for (const auto& id : *it)
        if (id.is_string())
            ids << to_qstring(id.get<std::string>());
    return ids;
}

namespace {
// Returns a copy, so changing it does not change the settings.
Json object_member(const Settings& settings, const char* key) {
    auto it = settings.find(key);
    return it != settings.end() && it->is_object() ? *it : Json::object();
}
} // namespace

Json SettingsView::plugin_configs() const {
    return object_member(_settings, "plugin_configs");
}
Json SettingsView::endpoints() const {
    return object_member(_settings, "endpoints");
}

} // namespace vellumark
