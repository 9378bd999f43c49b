/*
 * Tests PdfTextReader, which runs a helper program and returns either the text of the pages or an
 * error. The first tests give the real helper generated or broken files and compare pages, line
 * places and error texts. The later ones swap in a helper that misbehaves on demand, or a path
 * where there is none. Throughout, a failed read must name its cause, and where pages are checked
 * too, there must be none.
 */
#include "literature/pdf_text.h"
#include "literature/printed_line.h"
#include "paper_fixture.h"
#include "support/temp_settings.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>

using namespace vellumark;

namespace {

class PdfTextFixture : public ::testing::Test {
protected:
    test::TempWorkspace ws;

    // Takes raw bytes, so a test can store junk, an empty file or a cut PDF as easily as a whole
    // one.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = ws.path(name);
        EXPECT_TRUE(test::write_file(path, bytes));
        return path;
    }
};

// Dropping empty parts removes what follows a final line break, so "a\nb\n" gives two lines, and a
// page without text gives an empty list that equals the empty `lines` of its fixture.
QStringList lines_of(const QString& page) {
    return page.split('\n', Qt::SkipEmptyParts);
}

TEST_F(PdfTextFixture, ReadsEveryPageInOrder) {
    const QList<test::PdfPage> pages = test::paper_pages();
    const PdfText text = PdfTextReader(QStringLiteral(VELLUMARK_PDFTEXT_PATH))
                             .read(write("paper.pdf", test::make_pdf(pages)));
    ASSERT_TRUE(text.ok()) << text.error.toStdString();
    // The sizes must agree before the loop indexes both lists.
    ASSERT_EQ(text.pages.size(), pages.size());
    for (qsizetype i = 0; i < pages.size(); ++i)
        EXPECT_EQ(lines_of(text.pages[i]), pages[i].lines) << "page " << i;
    EXPECT_TRUE(text.pages.last().isEmpty()) << "a page without a text layer has no text";
}

// Each page as its printed lines: "size W H", then one record per line with its box, font size
// and font, in reading order; skipped pages come back empty.
TEST_F(PdfTextFixture, PrintedLinesWithPlacesFromTheSkippedPagesOn) {
    // The skipped page keeps its slot, so the second page stays at index 1 and its lines report
    // page 1. Its listed line uses the writer's default place and size, while the other two are
    // set explicitly.
    const QList<test::PdfPage> pages = {
        {{"Skipped page"}},
        {{"Body line"}, {{300, 200, 12, "Right column heading"}, {56, 400, 9, "Small note"}}},
    };
    PdfTextRequest request;
    request.lines = true;
    request.skip_pages = 1;
    const PdfText text = PdfTextReader(QStringLiteral(VELLUMARK_PDFTEXT_PATH))
                             .read(write("placed.pdf", test::make_pdf(pages)), request);
    ASSERT_TRUE(text.ok()) << text.error.toStdString();
    ASSERT_EQ(text.pages.size(), 2);
    EXPECT_TRUE(text.pages[0].isEmpty());
    const QStringList records = lines_of(text.pages[1]);
    // One size record for the page and three for its lines.
    ASSERT_EQ(records.size(), 4) << text.pages[1].toStdString();
    EXPECT_EQ(records[0], "size 595.0 842.0");
    const QList<PrintedLine> lines = placed_lines(text.pages);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].text, "Body line");
    // The writer sets listed lines in 10 point type, starting 56 points from the left edge.
    EXPECT_EQ(lines[0].size, 10);
    EXPECT_NEAR(lines[0].left, 56, 0.5);
    // The baseline was set 62 points from the top; the box ends a little below it.
    EXPECT_NEAR(lines[0].bottom, 62, 3);
    // Looked up by its text, so the test does not depend on how the heading and the small note are
    // ordered.
    const auto heading = std::find_if(lines.begin(), lines.end(), [](const PrintedLine& l) {
        return l.text.startsWith("Right");
    });
    ASSERT_NE(heading, lines.end());
    EXPECT_EQ(heading->text, "Right column heading");
    EXPECT_EQ(heading->size, 12);
    EXPECT_NEAR(heading->left, 300, 0.5);
    // The heading starts at 300 on a page 595 wide, just right of the middle at 297.5, and columns
    // count from 0.
    EXPECT_EQ(heading->column(), 1);
    EXPECT_EQ(heading->page, 1);
    // In a record the font name stands right before a tab and the text right after one; the body
    // line must be the first record after the size.
    EXPECT_TRUE(records[1].contains("\tBody line")) << records[1].toStdString();
    EXPECT_TRUE(records[1].contains(" Helvetica\t")) << records[1].toStdString();
}

TEST_F(PdfTextFixture, UnreadableFilesGiveTheExtractorsDescription) {
    // Its first 60 bytes, used for the case cut short, hold the 15-byte header and the catalog
    // object up to the "end" of its "endobj": no page and no cross-reference table.
    const QByteArray paper = test::make_pdf(test::paper_pages());
    struct Case {
        const char* name;
        QString path;
        const char* description;
    } cases[] = {
        {"missing", ws.path("absent.pdf"), "No such file or directory"},
        {"folder", ws.dir.path(), "Is a directory"},
        {"not a PDF", write("junk.pdf", "just some words\n"), "damaged or not a PDF"},
        {"empty", write("empty.pdf", {}), "damaged or not a PDF"},
        {"cut short", write("short.pdf", paper.left(60)), "damaged or not a PDF"},
        {"encrypted", write("locked.pdf", test::make_pdf(test::paper_pages(), {true})),
         "encrypted"},
    };
    // One reader serves all cases, so a failed read must not affect the next.
    const PdfTextReader reader(QStringLiteral(VELLUMARK_PDFTEXT_PATH));
    for (const Case& c : cases) {
        const PdfText text = reader.read(c.path);
        EXPECT_FALSE(text.ok()) << c.name;
        EXPECT_TRUE(text.pages.isEmpty()) << c.name;
        EXPECT_TRUE(text.error.contains(QLatin1String(c.description)))
            << c.name << ": " << text.error.toStdString();
    }
}

TEST(PdfTextHelper, MisbehavingHelperIsAnErrorWithAClearText) {
    struct Case {
        const char* mode;
        // Time in milliseconds, then memory and output in bytes: 300 is reported as 0.3 s,
        // `qint64(1) << 20` as 1 MiB and `qint64(64) << 20` as 64 MiB. A case with `{}` runs under
        // the defaults.
        PdfTextLimits limits;
        const char* error; // empty: the run succeeds
    } cases[] = {
        {"one-page", {}, ""},
        {"crash", {}, "crashed"},
        {"hang", {300, qint64(1) << 30}, "did not finish within 0.3 s"},
        // The limit holds for the whole run, not once for the output and again for the end.
        {"late-silent-page", {1000, qint64(1) << 30}, "did not finish within 1 s"},
        {"endless-output",
         {20'000, qint64(1) << 30, qint64(1) << 20},
         "printed more than 1 MiB of text"},
        {"garbage", {}, "malformed output"},
        {"overlong-page", {}, "malformed output"},
        {"wrong-count", {}, "malformed output"},
        {"bad-utf8", {}, "malformed output"},
        {"described-failure", {}, "cannot open 'x.pdf': Permission denied"},
        {"silent-failure", {}, "failed with exit code 7"},
        // The same allocation succeeds under the usual limit, so the limit is what stops it.
        {"big-allocation", {}, ""},
        {"big-allocation", {120'000, qint64(64) << 20}, "ran out of memory (limit 64 MiB)"},
    };
    for (const Case& c : cases) {
        // The mode goes in where a PDF path would, and the helper chooses its behaviour by it.
        const PdfText text = PdfTextReader(QStringLiteral(MISBEHAVING_PDFTEXT_PATH), c.limits)
                                 .read(QString::fromLatin1(c.mode));
        if (*c.error == '\0') {
            EXPECT_TRUE(text.ok()) << c.mode << ": " << text.error.toStdString();
            // A successful mode must return exactly one page reading "ok", so stray output fails
            // as well.
            EXPECT_EQ(text.pages, QStringList{QStringLiteral("ok")}) << c.mode;
        } else {
            EXPECT_TRUE(text.error.contains(QLatin1String(c.error)))
                << c.mode << ": " << text.error.toStdString();
            // Holds even where output had already arrived, as with endless output: text from a
            // failed run is dropped, not passed on as a shorter document.
            EXPECT_TRUE(text.pages.isEmpty()) << c.mode;
        }
    }
}

TEST(PdfTextHelper, MissingHelperMeansNoExtractorIsAvailable) {
    // The folder does not exist, so no helper can start. The PDF is not created either, yet the
    // error must speak of the extractor and not of the file.
    const QString absent = QDir::temp().filePath(QStringLiteral("no-such-dir/vellumark-pdftext"));
    const PdfText text = PdfTextReader(absent).read(QStringLiteral("paper.pdf"));
    EXPECT_TRUE(text.error.startsWith(QLatin1String("No PDF text extractor is available")))
        << text.error.toStdString();
}

} // namespace
