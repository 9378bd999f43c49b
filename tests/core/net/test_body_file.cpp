/*
 * Exercises how a session hands an answer's body over as a file on disk, using a local fake server
 * and a temporary download folder. A test registers its routes, opens a session on that folder,
 * calls get_file and then inspects both the returned body and what lies in the folder. The body
 * object owns its file: destroying it deletes the file, moving it passes the duty on, and
 * releasing it leaves the file to the caller. Failed downloads surface as NetworkError and must
 * leave the folder empty.
 */
#include "net/session.h"
#include "support/fake_server.h"
#include "support/files.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace vellumark;
using vellumark::test::FakeServer;
using vellumark::test::Reply;

namespace {

// Every entry of the folder, hidden ones included.
QStringList entries(const QString& dir) {
    // Without NoDotAndDotDot even an empty folder would list "." and "..", and the comparisons
    // with an empty list below would fail.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                               QDir::NoDotAndDotDot);
}

class BodyFileTest : public ::testing::Test {
protected:
    // The default cap is 536,870,912 bytes, far above the bodies of the tests that expect success,
    // so a test meets the cap by passing its own.
    Session session(qint64 max_file_bytes = qint64(512) * 1024 * 1024) {
        SessionOptions options;
        options.max_file_bytes = max_file_bytes;
        options.download_dir = downloads.path();
        return Session(std::move(options));
    }

    // Sessions and bodies are locals of a test, so they end before these members. The folder then
    // deletes whatever is left in it, a released file included.
    FakeServer server;
    QTemporaryDir downloads;
};

} // namespace

TEST_F(BodyFileTest, DecodedBodyGoesToAFileInTheDownloadFolderAndLeavesWithIt) {
    const std::string text = test::pdf_bytes(5000);
    Reply zipped = Reply::pdf(5000);
    zipped.gzip = true;
    server.route("/paper", zipped);
    Session s = session();
    {
        // The inner block ends the body's life while the session still exists, so the check after
        // it sees the effect of the body's destructor alone.
        const FileResponse r = s.get_file(server.url("/paper"));
        EXPECT_EQ(r.answer.status, 200);
        EXPECT_EQ(r.answer.final_url, server.url("/paper"));
        EXPECT_EQ(r.answer.content_type, "application/pdf");
        EXPECT_TRUE(r.answer.body.isEmpty());
        EXPECT_EQ(r.body.size(), 5000);
        // The head holds decoded bytes, not the gzip stream; substr also copes with a text shorter
        // than HEAD_BYTES.
        EXPECT_EQ(r.body.head(), QByteArray::fromStdString(text.substr(0, BodyFile::HEAD_BYTES)));
        EXPECT_EQ(QFileInfo(r.body.path()).absolutePath(), QDir(downloads.path()).absolutePath());
        EXPECT_EQ(test::read_all(r.body.path()), QByteArray::fromStdString(text));
        EXPECT_EQ(entries(downloads.path()).size(), 1);
    }
    EXPECT_EQ(entries(downloads.path()), QStringList()) << "a dropped body takes its file along";
}

TEST_F(BodyFileTest, ReleasedFileStaysAndMovedOnesAreRemovedOnce) {
    server.route("/a", Reply::text("first"));
    server.route("/b", Reply::text("second"));
    Session s = session();
    BodyFile kept = s.get_file(server.url("/a")).body;
    BodyFile other = s.get_file(server.url("/b")).body;
    const QString other_path = other.path();
    kept = std::move(other); // the first body's file goes, the second's now belongs to kept
    EXPECT_EQ(entries(downloads.path()), QStringList{QFileInfo(other_path).fileName()});
    EXPECT_EQ(kept.read(100), QByteArray("second"));
    const QString path = kept.release();
    EXPECT_EQ(path, other_path);
    // An empty path marks a body that owns nothing, so moving it on and destroying it in the next
    // step deletes no file.
    EXPECT_TRUE(kept.path().isEmpty());
    { BodyFile gone = std::move(kept); }
    EXPECT_EQ(test::read_all(path), QByteArray("second"));
}

TEST_F(BodyFileTest, EveryFailureOnTheWayLeavesNoFile) {
    server.route("/endless", Reply::endless_body(16 * 1024));
    server.route("/big", Reply::pdf(300000));
    Reply bomb = Reply::text(std::string(300000, 'z'));
    bomb.gzip = true;
    server.route("/bomb", bomb);
    server.route("/to-file", Reply::redirect("file:///etc/hostname"));
    struct Case {
        QString url;
        const char* text;
    } cases[] = {
        {server.url("/endless"), "larger than"},      {server.url("/big"), "larger than"},
        {server.url("/bomb"), "larger than"},         {server.url("/to-file"), "Refused address"},
        {QStringLiteral("http://127.0.0.1:1/x"), ""},
    };
    // The cap counts decoded bytes: the bomb travels as a small gzip stream but unpacks to 300,000
    // bytes, three times the limit.
    Session s = session(100000);
    for (const Case& c : cases) {
        try {
            s.get_file(c.url);
            ADD_FAILURE() << c.url.toStdString();
        } catch (const NetworkError& e) {
            // The refused connection carries an empty text, which any message contains, so for
            // that case the exception's type is what counts.
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(c.text)) << e.what();
        }
        EXPECT_EQ(entries(downloads.path()), QStringList()) << c.url.toStdString();
    }
}

TEST_F(BodyFileTest, FolderThatCannotHoldTheFileIsANetworkError) {
    server.route("/x", Reply::pdf());
    SessionOptions options;
    options.download_dir = QDir(downloads.path()).filePath("missing");
    Session s(std::move(options));
    try {
        s.get_file(server.url("/x"));
        ADD_FAILURE() << "a missing folder cannot take the body";
    } catch (const NetworkError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Cannot create a file in")) << e.what();
    }
    EXPECT_TRUE(server.requests().empty()) << "nothing is asked before there is a place for it";
}
