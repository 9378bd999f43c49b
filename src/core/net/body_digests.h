// The digests of the body files a session wrote, taken of the bytes on their way to the file and
// kept for the download that saves one of them, so that the saved PDF is not read a second time.
#pragma once

#include "file_digest.h"

#include <vellumark/http_session.h>

#include <QHash>
#include <QString>

#include <optional>

namespace vellumark {

// Belongs to one download, on one thread, like its session.
class BodyDigests {
public:
    void add(const QString& path, const FileDigest& digest);
    // The digest of the body file when the session wrote it and the file still has the size it
    // was written with; nothing otherwise.
    std::optional<FileDigest> of(const BodyFile& file) const;

private:
    QHash<QString, FileDigest> _digests; // by the body file's path
};

} // namespace vellumark
