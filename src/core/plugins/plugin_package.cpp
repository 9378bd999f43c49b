/*
 * Opens a ZIP archive read-only and either hands out one member's bytes or unpacks the members
 * below a folder. Opening maps the member names through confined_member_path and refuses two that
 * land on the same path, so later steps can rely on distinct targets. Extraction first plans and
 * checks the members, then writes them, so a refused archive leaves the disk untouched. Both ways
 * of reading go through _stream, which takes the bytes really unpacked from a budget the caller
 * passes in. The archive handle is shared by these methods, so reading must come before close().
 */
#include "plugins/plugin_package.h"

#include <vellumark/json.h>

#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include <zip.h>

#include <sys/stat.h>

#include <memory>
#include <vector>

namespace vellumark {

namespace {

// The text is copied into a QString before zip_error_fini, because the string from
// zip_error_strerror belongs to the error object.
QString zip_error_text(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

bool is_symlink_member(zip_t* archive, zip_uint64_t index) {
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes) != 0)
        return false;
    // For a member made on Unix the upper 16 bits hold the file mode: 0xA1FF0000 >> 16 is 0xA1FF,
    // octal 120777, a symbolic link. On other systems those bits have no such meaning, hence the
    // test of opsys.
    return opsys == ZIP_OPSYS_UNIX && S_ISLNK(attributes >> 16);
}

struct PlannedMember {
    zip_int64_t index;
    QString target; // absolute path below the folder
    bool is_folder;
};

using ZipFile = std::unique_ptr<zip_file_t, decltype(&zip_fclose)>;

} // namespace

// Backslashes are turned first, so that "C:\..\lib/./a.dll" becomes "C:/../lib/./a.dll"; without
// the drive the parts are "..", "lib", "." and "a.dll", which leaves "lib/a.dll". A ".." is
// dropped and does not take the part before it along: "a/../b" gives "a/b".
QString confined_member_path(const QString& member_name) {
    QString path = member_name;
    path.replace('\\', '/');
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    path.remove(drive);
    QStringList kept;
    for (const QString& part : path.split('/', Qt::SkipEmptyParts))
        if (part != QLatin1String(".") && part != QLatin1String(".."))
            kept << part;
    return kept.join('/');
}

PluginPackage::PluginPackage(const QString& path, qint64 max_unpacked_bytes)
    : _max_unpacked_bytes(max_unpacked_bytes) {
    int error = 0;
    _archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!_archive)
        throw PackageFormatError(to_std(zip_error_text(error)));
    // A constructor that throws gets no destructor call, so the open archive has to be closed
    // here.
    try {
        _check_unique_paths();
    } catch (...) {
        close();
        throw;
    }
}

// Compares the confined paths, not the stored names, so "lib/" and "lib" also collide. Names of
// which nothing remains are skipped, as extract_to skips them too.
void PluginPackage::_check_unique_paths() const {
    QSet<QString> paths;
    const zip_int64_t count = zip_get_num_entries(_archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString name = QString::fromUtf8(zip_get_name(_archive, i, 0));
        const QString path = confined_member_path(name);
        if (path.isEmpty())
            continue;
        if (paths.contains(path))
            throw std::runtime_error(
                to_std(QStringLiteral("package holds '%1' more than once").arg(path)));
        paths.insert(path);
    }
}

PluginPackage::~PluginPackage() {
    close();
}

// Clearing the pointer makes a second call harmless, such as the destructor's after an explicit
// close().
void PluginPackage::close() {
    if (_archive)
        zip_discard(_archive); // opened read-only: nothing to write back
    _archive = nullptr;
}

std::optional<QByteArray> PluginPackage::read_member(const char* name) const {
    const zip_int64_t index = zip_name_locate(_archive, name, 0);
    if (index < 0)
        return std::nullopt;
    QByteArray bytes;
    // Each call starts with the full limit; reading one member takes nothing from a later read or
    // extraction.
    qint64 budget = _max_unpacked_bytes;
    _stream(index, budget, [&](const char* data, qint64 n) { bytes.append(data, n); });
    return bytes;
}

void PluginPackage::_too_large() const {
    throw std::runtime_error(
        to_std(QStringLiteral("package unpacks to more than %1 bytes").arg(_max_unpacked_bytes)));
}

void PluginPackage::_stream(qint64 index, qint64& budget, const ChunkSink& sink) const {
    ZipFile file(zip_fopen_index(_archive, index, 0), &zip_fclose);
    if (!file)
        throw PackageFormatError(zip_strerror(_archive));
    char buffer[65536];
    zip_int64_t n = 0;
    while ((n = zip_fread(file.get(), buffer, sizeof buffer)) > 0) {
        // The chunk is charged before the sink sees it, so the sink never gets more than the
        // budget. With 100000 bytes left, a first chunk of 65536 leaves 34464; a second full one
        // would leave -31072 and throws instead of being passed on.
        budget -= n;
        if (budget < 0)
            _too_large();
        sink(buffer, n);
    }
    if (n < 0) // also a checksum mismatch at the end of the member
        throw PackageFormatError(zip_file_strerror(file.get()));
}

// Refuses an archive that announces too much before anything is written.
void PluginPackage::_check_declared_size() const {
    zip_uint64_t left = zip_uint64_t(_max_unpacked_bytes);
    const zip_int64_t count = zip_get_num_entries(_archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(_archive, i, 0, &stat) != 0)
            throw PackageFormatError(zip_strerror(_archive));
        // A member without a stated size can't be counted here; _stream still counts its real
        // bytes.
        if (!(stat.valid & ZIP_STAT_SIZE))
            continue;
        // Compared before subtracting, because left is unsigned and would wrap round to a huge
        // value.
        if (stat.size > left)
            _too_large();
        left -= stat.size;
    }
}

void PluginPackage::_write_member(qint64 index, const QString& target, qint64& budget) const {
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        throw std::runtime_error(to_std(QStringLiteral("cannot create folder for ") + target));
    // QSaveFile writes to a temporary file until commit(), so when _stream throws halfway, no
    // partial member appears under target.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        throw std::runtime_error(to_std(out.errorString()));
    _stream(index, budget, [&](const char* data, qint64 n) {
        if (out.write(data, n) != n)
            throw std::runtime_error(to_std(out.errorString()));
    });
    if (!out.commit())
        throw std::runtime_error(to_std(out.errorString()));
}

void PluginPackage::extract_to(const QString& folder) const {
    const QString root = QDir::cleanPath(QDir(folder).absolutePath());
    std::vector<PlannedMember> plan;
    const zip_int64_t count = zip_get_num_entries(_archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString name = QString::fromUtf8(zip_get_name(_archive, i, 0));
        if (is_symlink_member(_archive, i))
            throw std::runtime_error(
                to_std(QStringLiteral("package member '%1' is a symbolic link").arg(name)));
        const QString relative = confined_member_path(name);
        if (relative.isEmpty())
            continue;
        // A second barrier behind confined_member_path. The "/" after root matters: without it
        // "/p/plug-other" would pass as lying below "/p/plug".
        const QString target = QDir::cleanPath(root + '/' + relative);
        if (!target.startsWith(root + '/'))
            throw std::runtime_error(
                to_std(QStringLiteral("package member '%1' leaves the plug-in folder").arg(name)));
        // The raw name decides whether this is a folder, since confined_member_path drops the
        // trailing separator.
        plan.push_back({i, target, name.endsWith('/') || name.endsWith('\\')});
    }
    _check_declared_size();
    if (!QDir().mkpath(root))
        throw std::runtime_error(to_std(QStringLiteral("cannot create folder ") + root));
    // One budget for the whole plan: each _write_member call lowers it, so the limit holds for the
    // sum of the members.
    qint64 budget = _max_unpacked_bytes;
    for (const PlannedMember& member : plan) {
        if (member.is_folder) {
            if (!QDir().mkpath(member.target))
                throw std::runtime_error(
                    to_std(QStringLiteral("cannot create folder ") + member.target));
        } else {
            _write_member(member.index, member.target, budget);
        }
    }
}

} // namespace vellumark
