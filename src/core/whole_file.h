// Files replaced in one step, so a reader never sees one half-written.
#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace vellumark {

// Replaces the file with bytes (with these permissions when given). Returns an empty text on
// success, otherwise the file system's description.
QString write_whole_file(const QString& path, const QByteArray& bytes,
                         QFileDevice::Permissions permissions = {});

} // namespace vellumark
