// The thread that follows a file being written: its digest is that of the bytes the file holds,
// whatever the pieces they were written in, and nothing when the file is not what the writer
// says it is.
#include "net/write_follower.h"
#include "support/files.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <vector>

using namespace vellumark;

namespace {

QByteArray varied_bytes(qsizetype size, char seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(seed + i * 131 + i / 251);
    return bytes;
}

struct Followed {
    QByteArray written;
    std::optional<FileDigest> digest;
};

// Writes the pieces one after the other, telling the follower of each but the last, then closes
// it at closed_at, or where the writing ended when that is negative.
Followed follow(const QString& path, const std::vector<qsizetype>& pieces, bool digest,
                qint64 closed_at = -1) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::NewOnly));
    Followed out;
    WriteFollower follower(path, digest);
    for (size_t i = 0; i < pieces.size(); ++i) {
        const QByteArray bytes = varied_bytes(pieces[i], char(out.written.size()));
        EXPECT_EQ(file.write(bytes), pieces[i]);
        EXPECT_TRUE(file.flush());
        out.written += bytes;
        if (i + 1 < pieces.size())
            follower.written(out.written.size());
    }
    follower.close(closed_at < 0 ? out.written.size() : closed_at);
    out.digest = follower.digest();
    return out;
}

} // namespace

TEST(WriteFollower, TheDigestIsTheWrittenFilesInAnyPieces) {
    struct Case {
        const char* name;
        std::vector<qsizetype> pieces;
    };
    const std::vector<Case> cases = {
        {"nothing written", {}},
        {"one piece", {1000}},
        {"pieces smaller and larger than a read, across several",
         {300'000, 5, 700'000, 1 << 20, 3}},
        {"more than the stretch handed to the disk at once", {3 << 20, 3 << 20, 1}},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const Case& c : cases) {
        const Followed got = follow(dir.filePath(QString::number(n++)), c.pieces, true);
        ASSERT_TRUE(got.digest.has_value()) << c.name;
        EXPECT_EQ(got.digest->size, got.written.size()) << c.name;
        EXPECT_EQ(got.digest->sha256,
                  QString::fromLatin1(
                      QCryptographicHash::hash(got.written, QCryptographicHash::Sha256).toHex()))
            << c.name;
    }
}

TEST(WriteFollower, NoDigestWhenNoneIsAskedForOrTheFileIsShorterThanSaid) {
    QTemporaryDir dir;
    EXPECT_EQ(follow(dir.filePath("a"), {5000}, false).digest, std::nullopt);
    EXPECT_EQ(follow(dir.filePath("b"), {5000}, true, 6000).digest, std::nullopt);
    WriteFollower missing(dir.filePath("never created"), true);
    missing.close(100);
    EXPECT_EQ(missing.digest(), std::nullopt);
}
