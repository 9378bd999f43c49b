/*
 * Keeps digests by path and hands one out only while the recorded size, the body's own size and
 * the size on disk agree.
 */
#include "net/body_digests.h"

#include <QFileInfo>

namespace vellumark {

void BodyDigests::add(const QString& path, const FileDigest& digest) {
    _digests.insert(path, digest);
}

std::optional<FileDigest> BodyDigests::of(const BodyFile& file) const {
    const auto it = _digests.constFind(file.path());
    if (it == _digests.cend() || it->size != file.size() ||
        QFileInfo(file.path()).size() != it->size)
        return std::nullopt;
    return *it;
}

} // namespace vellumark
