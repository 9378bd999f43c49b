// A plug-in package: a ZIP archive with "manifest.json" and the code module at its root.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

struct zip;

namespace vellumark {

// The file is no ZIP archive, or the archive is damaged.
class PackageFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a package may unpack to, all members together. Plug-ins are a module and a few files;
// the bound keeps a small hostile archive from filling the memory or the disk.
inline constexpr qint64 MAX_UNPACKED_BYTES = qint64(256) << 20;

class PluginPackage {
public:
    // Opens the archive; throws PackageFormatError. Two members that would unpack to the same
    // path (the same name twice, or "manifest.json" and "./manifest.json") throw
    // std::runtime_error: what is checked and what is unpacked could differ. Reading or
    // extracting more than max_unpacked_bytes throws std::runtime_error.
    explicit PluginPackage(const QString& path, qint64 max_unpacked_bytes = MAX_UNPACKED_BYTES);
    ~PluginPackage();
    PluginPackage(const PluginPackage&) = delete;
    PluginPackage& operator=(const PluginPackage&) = delete;

    // The bytes of the member with exactly this name, or nothing when there is none.
    std::optional<QByteArray> read_member(const char* name) const;

    // Writes every member below folder, which it creates. Member paths are confined to the
    // folder (see confined_member_path); a package with a symbolic-link member is refused
    // before anything is written. Throws PackageFormatError for damaged data and
    // std::runtime_error for anything that cannot be written.
    void extract_to(const QString& folder) const;

    void close();

private:
    using ChunkSink = std::function<void(const char* data, qint64 size)>;
    // Streams a member's data, taking it from budget; throws once the budget is exceeded,
    // whatever sizes the archive declares.
    void _stream(qint64 index, qint64& budget, const ChunkSink& sink) const;
    void _write_member(qint64 index, const QString& target, qint64& budget) const;
    void _check_declared_size() const;
    void _check_unique_paths() const;
    [[noreturn]] void _too_large() const;

    zip* _archive = nullptr;
    qint64 _max_unpacked_bytes;
};

// A member's path made relative to the extraction folder: "\" counts as a separator, a drive
// designator and leading separators are dropped, "." and ".." components are removed. Empty
// when nothing remains.
QString confined_member_path(const QString& member_name);

} // namespace vellumark
