// The size and SHA-256 in a saved PDF's provenance record are those of the file on disk: taken
// on the way for a PDF a built-in source streamed, whatever name it was saved under, and from the
// file itself for a plug-in's file, which the plug-in may have changed after the download.
#include "engine/paper_downloader.h"
#include "engine/provenance.h"
#include "engine/verification.h"
#include "support/fake_world.h"
#include "support/files.h"
#include "support/temp_settings.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <string>
#include <vector>

using namespace vellumark;
using test::Reply;

namespace {

// The slash becomes an underscore in the default file name, "10.5555_digest.pdf".
const QString DOI = QStringLiteral("10.5555/digest");

// A PDF by the downloader's test, its bytes varied enough that a piece hashed twice, skipped
// or out of order changes the digest.
std::string varied_pdf(size_t size) {
    // The header counts towards the size: varied_pdf(5000) is these 9 bytes and 4991 generated
    // ones.
    std::string bytes = "%PDF-1.4\n";
    bytes.reserve(size);
    // The fixed seed gives the same bytes on each run, so a shorter body is a prefix of a longer
    // one.
    quint32 state = 12345;
    while (bytes.size() < size) {
        // A linear congruential generator that relies on unsigned arithmetic wrapping at 32 bits.
        state = state * 1103515245u + 12345u;
        // The top byte is used because the low bits of such a generator repeat after short
        // periods; the lowest one merely alternates.
        bytes += char(state >> 24);
    }
    return bytes;
}

// The body is passed uncompressed even when gzip is set, so the tests can compare the saved file
// with it directly.
Reply pdf_reply(const std::string& body, bool gzip = false) {
    Reply reply = Reply::text(body);
    reply.content_type = "application/pdf";
    reply.gzip = gzip;
    return reply;
}

// SetUp() makes the fake Unpaywall answer with the address of a PDF on the fake file host; a test
// then routes the PDF itself and calls download(). The result is examined as it leaves the
// downloader, and again after checked(), where its provenance record must agree with the file on
// disk.
class SavedDigestTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.route("unpaywall", "v2/.*",
                    Reply::json(R"({"is_oa": true, "best_oa_location": {"url_for_pdf": ")" +
                                to_std(world.url("files", "paper.pdf")) + R"("}})"));
    }

    // An empty file name leaves the choice to the downloader, which derives it from the DOI. A new
    // downloader is built for each call, so no downloader object carries over from one case to the
    // next.
    DownloadResult download(const QString& file_name = {}, QList<SourceEntry> plugins = {}) const {
        const PaperDownloader downloader(ws.out_dir(), QStringLiteral("me@lab.org"), {}, {}, {},
                                         std::move(plugins), world.endpoints(), [] {});
        return downloader.download(DOI, {}, file_name);
    }

    DownloadResult checked(DownloadResult result) const {
        check.apply(result);
        return result;
    }

    // The provenance record's facts of the file equal the saved file's own.
    static void expect_record_of_file(const DownloadResult& result, const char* name) {
        // Only size and hash are compared, so the current time passed in has no influence on the
        // outcome.
        const Json record = provenance_record(result, QDateTime::currentDateTimeUtc());
        EXPECT_EQ(record["size"], QFileInfo(result.path).size()) << name;
        EXPECT_EQ(record["sha256"], to_std(test::sha256_of(result.path))) << name;
    }

    test::TempWorkspace ws;
    test::FakeWorld world;
    const PdfCheck check{PdfTextReader(QStringLiteral(VELLUMARK_PDFTEXT_PATH), PdfCheck::limits())};
};

TEST_F(SavedDigestTest, AStreamedPdfCarriesTheDigestOfTheSavedFileUnderAnyName) {
    struct Case {
        const char* name;
        std::string body;
        bool gzip;
        QString file_name;
        QString saved_as;
    };
    // For the compressed case, size and hash must be those of the 300,000 decoded bytes, not of
    // what went over the wire. The largest body is 9,437,187 bytes, an odd number, so writing it
    // in pieces of any even size leaves a short last piece.
    const std::vector<Case> cases = {
        {"small", varied_pdf(5000), false, {}, "10.5555_digest.pdf"},
        {"named apart from another DOI's", varied_pdf(7000), false, "10.5555_digest (2).pdf",
         "10.5555_digest (2).pdf"},
        {"sent gzip-compressed: the decoded bytes",
         varied_pdf(300'000),
         true,
         {},
         "10.5555_digest.pdf"},
        {"many megabytes, written in many pieces", varied_pdf(9 * 1024 * 1024 + 3), false,
         "10.5555_digest (3).pdf", "10.5555_digest (3).pdf"},
    };
    for (const Case& c : cases) {
        // The same address is routed anew for each case before the download starts; the comparison
        // of the saved bytes below would reveal a body left from the case before.
        world.route("files", "paper\\.pdf", pdf_reply(c.body, c.gzip));
        const DownloadResult result = download(c.file_name);

        ASSERT_TRUE(result.success) << c.name << ": " << result.error.toStdString();
        EXPECT_EQ(QFileInfo(result.path).fileName(), c.saved_as) << c.name;
        EXPECT_EQ(test::read_all(result.path), QByteArray::fromStdString(c.body)) << c.name;
        // Size and hash are read from the result before checked() runs, so they can only have been
        // taken during the download.
        EXPECT_EQ(result.origin.size, qint64(c.body.size()))
            << c.name << ": known before the check";
        EXPECT_EQ(result.origin.sha256, test::sha256_of(result.path)) << c.name;
        expect_record_of_file(checked(result), c.name);
    }
}

TEST_F(SavedDigestTest, APluginsFileIsDigestedByTheCheckAndItsBytesOnTheWay) {
    // The streamed body has 6000 bytes and the plug-in's own file 4000, so mixing them up would
    // show in the size already.
    world.route("files", "plugin\\.pdf", pdf_reply(varied_pdf(6000)));
    const QString plugin_pdf = world.url("files", "plugin.pdf");
    const QString own_file = ws.path("made-by-the-plugin.pdf");
    const std::string own_bytes = varied_pdf(4000);
    struct Case {
        const char* name;
        SourceFunction fetch;
        // Whether the downloader's result carries a hash before the check; if not, the check has
        // to supply it.
        bool digest_on_the_way;
    };
    // The lambdas capture by reference, so the address, path and bytes above must outlive the loop
    // that calls them.
    const std::vector<Case> cases = {
        {"the streamed file as it came",
         [&](const QString&, HttpSession& session) {
             return SourceResult::found(std::move(session.get_file(plugin_pdf).body));
         },
         false},
        {"the streamed file changed in place, same size",
         [&](const QString&, HttpSession& session) {
             FileResponse got = session.get_file(plugin_pdf);
             // The file is changed through a separate handle, behind the back of the body object
             // that was filled while streaming.
             QFile file(got.body.path());
             // ReadWrite keeps the existing content, where WriteOnly alone would truncate it.
             // Bytes 2000 to 2006 are replaced and the size stays 6000, so only the hash can give
             // the change away.
             if (!file.open(QIODevice::ReadWrite) || !file.seek(2000) || file.write("changed") != 7)
                 return SourceResult::fail(QStringLiteral("cannot change the file"));
             // QFile buffers writes; closing puts the new bytes into the file before the body is
             // handed over.
             file.close();
             return SourceResult::found(std::move(got.body));
         },
         false},
        {"a file of its own",
         [&](const QString&, HttpSession&) {
             test::write_file(own_file, QByteArray::fromStdString(own_bytes));
             BodyFile body(own_file);
             // The body is told of the bytes written, and still no hash is expected before the
             // check, as with the other files a plug-in hands over.
             body.note_written(own_bytes.data(), qint64(own_bytes.size()));
             return SourceResult::found(std::move(body));
         },
         false},
        {"bytes in memory",
         [&](const QString&, HttpSession& session) {
             // Here the plug-in returns content rather than a file, so the hash is expected to be
             // there before the check.
             return SourceResult::found(session.get(plugin_pdf).body);
         },
         true},
    };
    for (const Case& c : cases) {
        const DownloadResult result = download({}, {{QStringLiteral("Plug-in"), c.fetch}});

        ASSERT_TRUE(result.success) << c.name << ": " << result.error.toStdString();
        // Had another source delivered the PDF, the expectation about the early hash would be
        // tested on the wrong path.
        ASSERT_EQ(result.source, "Plug-in") << c.name;
        EXPECT_EQ(!result.origin.sha256.isEmpty(), c.digest_on_the_way) << c.name;
        if (c.digest_on_the_way) {
            EXPECT_EQ(result.origin.sha256, test::sha256_of(result.path)) << c.name;
        }
        // Wherever the hash came from, after the check the record must match the file as it now
        // is, the changed bytes included.
        expect_record_of_file(checked(result), c.name);
    }
}

} // namespace
