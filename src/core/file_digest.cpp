/*
 * Hashes bytes through OpenSSL's EVP interface and counts them on the way. Both free functions
 * drive one Sha256 object: add() for the data, then finish() once for size and digest together. A
 * library failure at any step clears a shared flag and surfaces at finish() as an empty result.
 */
#include "file_digest.h"

#include <QFile>

#include <openssl/evp.h>

#include <vector>

namespace vellumark {

namespace {

constexpr qint64 READ_BLOCK_BYTES = qint64(1) << 20;

} // namespace

struct Sha256::Context {
    // Declared before ok, whose initializer uses it: members are initialized in declaration order.
    EVP_MD_CTX* evp = EVP_MD_CTX_new();
    bool ok = evp && EVP_DigestInit_ex(evp, EVP_sha256(), nullptr) == 1;
    ~Context() { EVP_MD_CTX_free(evp); }
};

Sha256::Sha256()
    : _context(std::make_unique<Context>()) {}

// Defaulted here, where Context is complete, since unique_ptr needs the full type to delete it.
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::add(const char* data, qsizetype bytes) {
    _size += bytes;
    if (_context->ok)
        _context->ok = EVP_DigestUpdate(_context->evp, data, size_t(bytes)) == 1;
}

std::optional<FileDigest> Sha256::finish() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!_context->ok || EVP_DigestFinal_ex(_context->evp, digest, &length) != 1)
        return std::nullopt;
    _context->ok = false; // the context is spent
    // The raw-data array only views the stack buffer; toHex() makes the copy, 32 bytes becoming 64
    // characters.
    return FileDigest{
        _size, QString::fromLatin1(
                   QByteArray::fromRawData(reinterpret_cast<const char*>(digest), qsizetype(length))
                       .toHex())};
}

std::optional<FileDigest> digest_of(const QByteArray& bytes) {
    Sha256 hash;
    hash.add(bytes.constData(), bytes.size());
    return hash.finish();
}

std::optional<FileDigest> digest_of_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    Sha256 hash;
    std::vector<char> block(READ_BLOCK_BYTES);
    for (;;) {
        const qint64 read = file.read(block.data(), qint64(block.size()));
        if (read < 0)
            return std::nullopt;
        if (read == 0)
            return hash.finish();
        hash.add(block.data(), qsizetype(read));
    }
}

} // namespace vellumark
