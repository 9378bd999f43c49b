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

class PluginPackage {
public:
    // Opens the archive; throws PackageFormatError.
    explicit PluginPackage(const QString& path);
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
    void _stream(qint64 index, const ChunkSink& sink) const;
    QByteArray _read(qint64 index) const;
    void _write_member(qint64 index, const QString& target) const;

    zip* _archive = nullptr;
};

// A member's path made relative to the extraction folder: "\" counts as a separator, a drive
// designator and leading separators are dropped, "." and ".." components are removed. Empty
// when nothing remains.
QString confined_member_path(const QString& member_name);

} // namespace vellumark
