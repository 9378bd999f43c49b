// The files a run writes into the "logs" folder of an output folder that others may share:
// created new, never through a symbolic link another user planted, and appended to the same way.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace vellumark {

enum class NewFile { Created, Taken, Failed };

// Creates the file with the bytes, readable by its owner only. Taken when anything has the name
// already, a symbolic link included; error gets the file system's description on failure.
NewFile create_new_file(const QString& path, const QByteArray& bytes, QString& error);

// Adds the bytes at the end in one write (so that blocks of two threads never interleave); false
// when the file is missing, is a symbolic link or cannot be written.
bool append_to_file(const QString& path, const QByteArray& bytes);

// Removes the part files (".vellumark-*.part") older than a day from the output folder: a killed
// run leaves its transfers behind, and nothing else would ever remove them. Younger ones may
// belong to a run still going; no other name is touched.
void remove_stale_part_files(const QString& out_dir, const QDateTime& now);

// Makes the folder with any missing parents and closes it to everyone but its owner; false when
// it cannot be made.
bool make_private_folder(const QString& path);

} // namespace vellumark
