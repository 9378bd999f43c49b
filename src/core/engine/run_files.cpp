/*
 * Uses POSIX descriptors because the guarantees lie in the open flags: O_EXCL refuses a name
 * already in use and O_NOFOLLOW a symbolic link as the last part of the path. Creating and
 * appending share one write loop; the folder and clean-up helpers go through Qt.
 */
#include "engine/run_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace vellumark {

namespace {

constexpr qint64 STALE_PART_SECONDS = 24 * 60 * 60;

bool write_all(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    // A write may take fewer bytes than asked: if 4 of 10 go out, the next call offers the 6 from
    // offset 4. Empty input succeeds without a call.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

NewFile create_new_file(const QString& path, const QByteArray& bytes, QString& error) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            return NewFile::Taken;
        error = QString::fromLocal8Bit(std::strerror(errno));
        return NewFile::Failed;
    }
    const bool written = write_all(fd, bytes);
    // Kept at once, since close may overwrite errno before the message is built.
    const int saved_errno = errno;
    ::close(fd);
    if (!written) {
        error = QString::fromLocal8Bit(std::strerror(saved_errno));
        // Frees the name again, so that no half-written file stays behind as Taken.
        QFile::remove(path);
        return NewFile::Failed;
    }
    return NewFile::Created;
}

bool append_to_file(const QString& path, const QByteArray& bytes) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = write_all(fd, bytes);
    // Closes even after a failed write, and counts an error reported only on closing.
    return ::close(fd) == 0 && written;
}

void remove_stale_part_files(const QString& out_dir, const QDateTime& now) {
    const QDir dir(out_dir);
    const QStringList names = dir.entryList({QStringLiteral(".vellumark-*.part")},
                                            QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : names) {
        const QFileInfo info(dir.filePath(name));
        if (info.lastModified().secsTo(now) > STALE_PART_SECONDS)
            QFile::remove(info.filePath());
    }
}

bool make_private_folder(const QString& path) {
    if (!QDir().mkpath(path))
        return false;
    // A folder another user made stays theirs; the files inside are still created new.
    QFile::setPermissions(path,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

} // namespace vellumark
