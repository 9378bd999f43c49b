// Whole files read and written by tests.
#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace vellumark::test {

// The file's bytes; a marker that no expected content equals when it cannot be read.
inline QByteArray read_all(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The SHA-256 of the file's bytes in lower-case hex, as sha256sum prints it.
inline QString sha256_of(const QString& path) {
    return QString::fromLatin1(
        QCryptographicHash::hash(read_all(path), QCryptographicHash::Sha256).toHex());
}

// Writes the bytes, making missing folders; throws when it cannot, which fails the test. The
// true it returns lets a call stand in an assertion as well.
inline bool write_file(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
    return true;
}

// Every entry below a folder, links included and not followed, relative to it and sorted.
inline QStringList entries_below(const QString& root) {
    QStringList found;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(root).relativeFilePath(it.next());
    found.sort();
    return found;
}

} // namespace vellumark::test
