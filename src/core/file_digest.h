// The size and SHA-256 of a saved PDF, as the provenance file records them: taken from the bytes
// as they are written, or from the file read back when nothing saw them on the way.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace vellumark {

struct FileDigest {
    qint64 size = 0;
    QString sha256; // lower-case hex

    bool operator==(const FileDigest&) const = default;
};

// A SHA-256 taken piece by piece. OpenSSL's uses the processor's SHA instructions where it has
// them: several times the speed of a software digest on a PDF of hundreds of megabytes.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;

    void add(const char* data, qsizetype bytes);
    // The digest of every piece added; nothing when the library failed on any of them.
    std::optional<FileDigest> finish();

private:
    struct Context;
    std::unique_ptr<Context> _context;
    qint64 _size = 0;
};

std::optional<FileDigest> digest_of(const QByteArray& bytes);
// The file read from its start to its end; nothing when it cannot be read.
std::optional<FileDigest> digest_of_file(const QString& path);

} // namespace vellumark
