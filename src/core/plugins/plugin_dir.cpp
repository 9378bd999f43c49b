/*
 * Picks the one plug-in folder. default_plugins_dir takes the folder named in the environment as
 * it stands; without one it builds both candidate paths, and choose_plugins_dir takes the one
 * beside the program if a trial file can be created there. The chosen folder is only named here,
 * not created.
 */
#include "plugins/plugin_dir.h"

#include "config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace vellumark {

namespace {

// A variable that is set but empty counts as unset.
QString env_or(const char* name, const QString& fallback) {
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

// Permission bits do not tell (an administrator passes every check, ACLs differ), so try.
bool can_write_into(const QString& folder) {
    if (!QFileInfo(folder).isDir())
        return false;
    // QTemporaryFile fills in the X's with a unique name, so programs probing at once do not
    // collide, and deletes the file when probe goes out of scope.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".write-test-XXXXXX")));
    return probe.open();
}

} // namespace

QString program_plugins_dir() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("plugins"));
}

QString user_plugins_dir() {
#if defined(Q_OS_WIN)
    // LOCALAPPDATA wins over APPDATA, and the home folder is the last resort.
    const QString base = env_or("LOCALAPPDATA", env_or("APPDATA", QDir::homePath()));
#elif defined(Q_OS_MACOS)
    const QString base = QDir::home().filePath(QStringLiteral("Library/Application Support"));
#else
    const QString base = env_or("XDG_DATA_HOME", QDir::home().filePath(".local/share"));
#endif
    return QDir(base).filePath(QString::fromLatin1(config::APP_NAME) + QStringLiteral("/plugins"));
}

QString choose_plugins_dir(const QString& beside_program, const QString& per_user) {
    return can_write_into(beside_program) ? beside_program : per_user;
}

QString default_plugins_dir() {
    const QString forced = qEnvironmentVariable("VELLUMARK_PLUGIN_DIR");
    if (!forced.isEmpty())
        return forced;
    return choose_plugins_dir(program_plugins_dir(), user_plugins_dir());
}

} // namespace vellumark
