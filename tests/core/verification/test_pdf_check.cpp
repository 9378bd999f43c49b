// The check of a saved PDF through the real helper: what it reads (the first two pages and the
// metadata), the verdict it leaves in the result, and the file's size and hash.
#include "engine/verification.h"
#include "pdf_writer.h"
#include "support/files.h"
#include "support/temp_settings.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vellumark;
using test::PdfPage;

namespace {

// The suffix has a dot and a hyphen, so the cases can change its letter case, break it after
// "right." or lengthen it to "paper-70".
const QString DOI = QStringLiteral("10.5555/right.paper-7");
const QString TITLE = QStringLiteral("Pressure and the shape of cells");

// Each test writes a PDF into a temporary workspace, wraps its path in a successful result with
// saved(), and passes that through checked(), which runs the real helper program over the file.
// The tests then look at what the check added to the result: the verdict, the size and the hash.
class PdfCheckTest : public ::testing::Test {
protected:
    QString write_pdf(const QString& name, const QList<PdfPage>& pages,
                      const test::PdfOptions& options = {}) {
        const QString path = ws.path(name);
        test::write_file(path, test::make_pdf(pages, options));
        return path;
    }

    // A saved PDF's result as the downloader hands it over.
    static DownloadResult saved(const QString& path, const QString& title = TITLE) {
        // Verification and origin stay unset here, so whatever they hold after checked() was put
        // there by the check.
        DownloadResult result;
        result.doi = DOI;
        result.title = title;
        result.success = true;
        result.source = QStringLiteral("Unpaywall");
        result.path = path;
        return result;
    }

    // The parameter is a copy because apply() changes its argument in place; the caller's own
    // result stays as it was and can serve as the "before" state.
    DownloadResult checked(DownloadResult result) const {
        check.apply(result);
        return result;
    }

    test::TempWorkspace ws;
    // This reader runs under PdfCheck's own limits, while the last test builds one with the
    // reader's default limits.
    const PdfCheck check{PdfTextReader(QStringLiteral(VELLUMARK_PDFTEXT_PATH), PdfCheck::limits())};
};

TEST_F(PdfCheckTest, TheVerdictComesFromTheFirstTwoPagesAndTheMetadata) {
    const PdfPage cover{{"Proceedings of the meeting", "Volume 12"}};
    struct Case {
        const char* name;
        QList<PdfPage> pages;
        test::PdfOptions options;
        QString title;
        const char* verdict;
    };
    // A case with an empty title can reach its verdict only through the DOI. The "paper-70" case
    // needs this: its DOI contains the wanted one as a prefix and must still not count.
    const std::vector<Case> cases = {
        {"names its DOI",
         {{{"Cell Journal 12 (2024)", "https://doi.org/10.5555/right.paper-7"}}},
         {},
         TITLE,
         verification::VERIFIED},
        {"DOI broken at a line end",
         {{{"doi:10.5555/right.", "paper-7", TITLE}}},
         {},
         {},
         verification::VERIFIED},
        {"DOI on the second page",
         {cover, {{"DOI 10.5555/RIGHT.PAPER-7"}}},
         {},
         {},
         verification::VERIFIED},
        {"DOI in the document information",
         {cover},
         {.info = {{"doi", "10.5555/right.paper-7"}}},
         {},
         verification::VERIFIED},
        {"only the title",
         {{{"Cell Journal", "Pressure and the shape", "of cells", "A. Roe"}}},
         {},
         TITLE,
         verification::TITLE_MATCH},
        {"title only in the metadata",
         {cover},
         {.info = {{"Title", TITLE}}},
         TITLE,
         verification::TITLE_MATCH},
        {"matches nothing", {cover, {{"Table of contents"}}}, {}, TITLE, verification::UNVERIFIED},
        {"DOI only on the third page",
         {cover, cover, {{"doi:10.5555/right.paper-7"}}},
         {},
         TITLE,
         verification::UNVERIFIED},
        {"another paper's DOI",
         {{{"doi:10.5555/right.paper-70"}}},
         {},
         {},
         verification::UNVERIFIED},
    };
    for (const Case& c : cases) {
        // Each case overwrites the same path, so the verdict has to come from what the file holds
        // now.
        const QString path = write_pdf(QStringLiteral("case.pdf"), c.pages, c.options);
        const DownloadResult result = checked(saved(path, c.title));
        // The verdict is optional and dereferenced on the next line, so a result without one has
        // to end the test here.
        ASSERT_TRUE(result.verification) << c.name;
        EXPECT_EQ(*result.verification, QLatin1String(c.verdict)) << c.name;
        // The verdict does not decide success: an unverified PDF still counts as downloaded.
        EXPECT_TRUE(result.success) << c.name;
    }
}

// Bytes that differ from one position to the next, so that a piece hashed twice or skipped
// changes the digest.
QByteArray varied_bytes(qsizetype size) {
    // The buffer starts with undefined content, so the loop has to write each byte.
    QByteArray bytes(size, Qt::Uninitialized);
    // Without the i / 251 term the pattern would repeat every 256 bytes, and a repeated or swapped
    // block of that size could go unnoticed. With it, index 0 gives 0 but index 256 gives 1 (256 *
    // 131 is 0 in the low byte, plus 256 / 251 = 1).
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 251) & 0xff);
    return bytes;
}

TEST_F(PdfCheckTest, SizeAndHashAreTheFilesAndAnUnreadableFileStaysASuccess) {
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* verdict;
    };
    // The last two have a PDF header but no PDF structure behind it, so the helper gets no
    // matching text, yet size and hash are still expected. The largest is 9 header bytes plus
    // 5,000,003, that is 5,000,012 bytes.
    const std::vector<Case> cases = {
        {"a real PDF", test::make_pdf({{{"doi:10.5555/right.paper-7"}}}), verification::VERIFIED},
        {"PDF in name only", "%PDF-1.4\n" + QByteArray(2000, 'x'), verification::UNVERIFIED},
        {"several megabytes, read in several pieces", "%PDF-1.4\n" + varied_bytes(5'000'003),
         verification::UNVERIFIED},
    };
    for (const Case& c : cases) {
        const QString path = ws.path(QStringLiteral("saved.pdf"));
        test::write_file(path, c.bytes);
        const DownloadResult before = saved(path);
        const DownloadResult result = checked(before);
        EXPECT_EQ(result.origin.size, c.bytes.size()) << c.name;
        EXPECT_EQ(result.origin.sha256, test::sha256_of(path)) << c.name;
        // The optional is compared directly with a string; an unset one equals no string, so a
        // missing verdict fails here without a separate assertion.
        EXPECT_EQ(result.verification, QString::fromLatin1(c.verdict)) << c.name;
        // Undoing the two fields the check may write and comparing the whole result catches a
        // change to any other compared field, without naming them one by one.
        DownloadResult rest = result;
        rest.verification.reset();
        rest.origin = before.origin;
        EXPECT_EQ(rest, before) << c.name << ": nothing else changes";
    }
}

TEST_F(PdfCheckTest, AResultWithoutASavedFileIsLeftAlone) {
    // With no success and no path there is no file to read; equality with the input also shows
    // that neither a verdict nor a digest was added.
    DownloadResult failed;
    failed.doi = DOI;
    failed.error = QStringLiteral("All sources exhausted");
    EXPECT_EQ(checked(failed), failed);
}

TEST_F(PdfCheckTest, TheHelperReadsOnlyTheFirstPagesAndTheMetadataWhenAsked) {
    // Three pages let the limits below fall on both sides of the real count: 2 cuts the document
    // short, 5 asks for more than it has.
    const QString path = write_pdf(QStringLiteral("three.pdf"), {{{"one"}}, {{"two"}}, {{"three"}}},
                                   {.info = {{"Title", "Shapes"}, {"doi", "10.5555/x"}}});
    const PdfTextReader reader(QStringLiteral(VELLUMARK_PDFTEXT_PATH));

    // Called without options, the reader returns all pages and leaves the metadata out, although
    // this file has some.
    const PdfText everything = reader.read(path);
    ASSERT_TRUE(everything.ok()) << everything.error.toStdString();
    EXPECT_EQ(everything.pages.size(), 3);
    EXPECT_TRUE(everything.metadata.isEmpty());

    // The options are a page limit and a switch for the metadata.
    const PdfText head = reader.read(path, {2, true});
    ASSERT_TRUE(head.ok()) << head.error.toStdString();
    // The next line indexes the second page, so a wrong count must stop the test first.
    ASSERT_EQ(head.pages.size(), 2);
    EXPECT_EQ(head.pages[1].trimmed(), QStringLiteral("two"));
    // Metadata arrives as "key: value" lines. The newline in the expected text makes sure the
    // value ends there, and the custom "doi" key must come through as well as the standard title.
    EXPECT_TRUE(head.metadata.contains(QStringLiteral("Title: Shapes\n")))
        << head.metadata.toStdString();
    EXPECT_TRUE(head.metadata.contains(QStringLiteral("doi: 10.5555/x\n")));

    EXPECT_EQ(reader.read(path, {5, false}).pages.size(), 3) << "fewer pages than asked for";
}

} // namespace
