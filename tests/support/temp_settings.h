// A private settings file and output folder for one test.
#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace vellumark::test {

struct TempWorkspace {
    QTemporaryDir dir;
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    QString config() const { return path(QStringLiteral("config.json")); }
    QString out_dir() const { return path(QStringLiteral("out")); }
};

} // namespace vellumark::test
