// Building blocks of the plug-in tests: plug-in folders made by hand from the test modules,
// packages written with libzip, and a diagnostics recorder.
#pragma once

#include "plugins/plugin_manager.h"
#include "plugins/plugin_module.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <zip.h>

#include <sys/stat.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace vellumark::test {

inline QString module_path(const QString& kind) {
    return QStringLiteral(TEST_MODULES_DIR "/") + kind + '/' + PluginModule::file_name();
}

inline QByteArray fixture(const QString& name) {
    QFile file(QStringLiteral(TEST_FIXTURES_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing fixture " + name.toStdString());
    return file.readAll();
}

inline QByteArray manifest(const Json& members) {
    return QByteArray::fromStdString(members.dump());
}

// A plug-in folder as a user would place it by hand: manifest bytes and, unless kind is empty,
// the code module of that test module kind.
inline void place_plugin(const QString& plugins_dir, const QString& folder,
                         const QByteArray& manifest_bytes, const QString& kind) {
    const QDir dir(QDir(plugins_dir).filePath(folder));
    write_file(dir.filePath(QStringLiteral("manifest.json")), manifest_bytes);
    if (!kind.isEmpty() && !QFile::copy(module_path(kind), dir.filePath(PluginModule::file_name())))
        throw std::runtime_error("cannot copy module " + kind.toStdString());
}

struct ZipMember {
    std::string name;
    QByteArray data;
    bool symlink = false;
    bool deflate = false;
};

// Writes a ZIP archive with the members as given (names unchecked: hostile packages too).
inline void write_zip(const QString& path, const std::vector<ZipMember>& members) {
    int error = 0;
    zip_t* archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("cannot create zip");
    for (const ZipMember& m : members) {
        zip_source_t* source = zip_source_buffer(archive, m.data.constData(), m.data.size(), 0);
        const zip_int64_t index = zip_file_add(archive, m.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0)
            throw std::runtime_error("cannot add " + m.name);
        zip_set_file_compression(archive, index, m.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
        if (m.symlink)
            zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(S_IFLNK | 0777) << 16);
    }
    if (zip_close(archive) != 0)
        throw std::runtime_error("cannot write zip");
}

// Rewrites the uncompressed size that the central directory declares for a member, as a
// hostile archive may.
inline void forge_declared_size(const QString& path, const std::string& member, quint32 size) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        throw std::runtime_error("cannot open zip");
    QByteArray bytes = file.readAll();
    const QByteArray entry = QByteArray("PK\x01\x02", 4);
    for (qsizetype at = bytes.indexOf(entry); at >= 0; at = bytes.indexOf(entry, at + 1)) {
        const auto name_size = quint16(uchar(bytes[at + 28]) | uchar(bytes[at + 29]) << 8);
        if (bytes.mid(at + 46, name_size).toStdString() != member)
            continue;
        for (int i = 0; i < 4; ++i)
            bytes[at + 24 + i] = char((size >> (8 * i)) & 0xff);
        file.seek(0);
        file.write(bytes);
        return;
    }
    throw std::runtime_error("no member " + member);
}

// Renames a member in place, in its local header and in the central directory alike, to a name
// of the same length: libzip itself never writes two members of one name, a hostile archive may.
inline void forge_member_name(const QString& path, const QByteArray& from, const QByteArray& to) {
    if (from.size() != to.size())
        throw std::runtime_error("names of different lengths");
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        throw std::runtime_error("cannot open zip");
    QByteArray bytes = file.readAll();
    if (!bytes.contains(from))
        throw std::runtime_error("no member " + from.toStdString());
    bytes.replace(from, to);
    file.seek(0);
    file.write(bytes);
}

// A package of a test module: manifest.json and the module at the root.
inline std::vector<ZipMember> package_of(const Json& manifest_members, const QString& kind) {
    std::vector<ZipMember> members{{"manifest.json", manifest(manifest_members)}};
    if (!kind.isEmpty()) {
        QFile module(module_path(kind));
        if (!module.open(QIODevice::ReadOnly))
            throw std::runtime_error("missing module " + kind.toStdString());
        members.push_back({PluginModule::file_name().toStdString(), module.readAll()});
    }
    return members;
}

struct DiagnosticLog {
    QStringList lines;
    DiagnosticSink sink() {
        return [this](const QString& line) {
            lines << line;
        };
    }
};

inline QStringList ids_of(const QList<PluginInfo>& infos) {
    QStringList ids;
    for (const PluginInfo& info : infos)
        ids << info.id;
    return ids;
}

inline int hook_calls(const std::shared_ptr<PluginBase>& plugin, const char* hook) {
    return plugin->get_ui_components().value(hook, -1);
}

} // namespace vellumark::test
