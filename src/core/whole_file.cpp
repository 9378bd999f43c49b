/*
 * Writes the bytes to QSaveFile's temporary file and puts it in place of path at commit(), so a
 * failure before that leaves the old file unchanged.
 */
#include "whole_file.h"

#include <QSaveFile>

namespace vellumark {

QString write_whole_file(const QString& path, const QByteArray& bytes,
                         QFileDevice::Permissions permissions) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // Set before commit(), so the new file has them from the moment it appears.
    if (permissions)
        file.setPermissions(permissions);
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return why;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

} // namespace vellumark
