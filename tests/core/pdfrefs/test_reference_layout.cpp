// Reference lists read from PDFs laid out the ways papers print them, through the helper's
// printed lines: every entry whole, nothing else, every printed DOI.
#include "layout_papers.h"
#include "literature/pdf_text.h"
#include "literature/reference_extract.h"
#include "support/temp_settings.h"

#include <gtest/gtest.h>

using namespace vellumark;

namespace {

QString without_spaces(QString text) {
    return text.remove(' ');
}

QList<ReferenceEntry> references_of(const test::LayoutPaper& paper, const QString& path) {
    EXPECT_TRUE(test::write_file(path, test::make_pdf(paper.pages)));
    PdfTextRequest request;
    request.lines = true;
    const PdfText text = PdfTextReader(QStringLiteral(VELLUMARK_PDFTEXT_PATH)).read(path, request);
    EXPECT_TRUE(text.ok()) << text.error.toStdString();
    return ReferenceExtractor::_extract_refs_from_lines(placed_lines(text.pages));
}

class ReferenceLayout : public ::testing::TestWithParam<test::LayoutPaper> {
protected:
    test::TempWorkspace ws;
};

TEST_P(ReferenceLayout, EveryEntryWholeAndEveryPrintedDoi) {
    const test::LayoutPaper& paper = GetParam();
    const QList<ReferenceEntry> refs = references_of(paper, ws.path(paper.name + ".pdf"));
    ASSERT_EQ(refs.size(), paper.references.size());
    for (qsizetype i = 0; i < refs.size(); ++i) {
        SCOPED_TRACE(paper.references[i].text.toStdString());
        // A DOI broken across lines keeps a space in the clean text where the line broke.
        const QString truth = without_spaces(paper.references[i].text);
        const QString title = without_spaces(refs[i].title);
        if (refs[i].title.size() < 200)
            EXPECT_EQ(title, truth);
        else
            EXPECT_TRUE(truth.startsWith(title)) << refs[i].title.toStdString();
        EXPECT_EQ(refs[i].doi, paper.references[i].doi);
        EXPECT_FALSE(refs[i].year.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Papers, ReferenceLayout, ::testing::ValuesIn(test::layout_papers(2)),
                         [](const auto& info) {
                             return QString(info.param.name).replace('-', '_').toStdString();
                         });

// The pages must really show what the papers are made to test, or the test above proves less.
TEST(ReferenceLayoutPapers, ShowTheirLayouts) {
    const test::LayoutPaper two_columns = test::two_column_numbered_paper(1);
    bool right_column = false;
    for (const test::PlacedText& piece : two_columns.pages.last().placed)
        right_column |= piece.x > 300 && piece.text.startsWith('[');
    EXPECT_TRUE(right_column);
    EXPECT_GE(test::hanging_author_year_paper(1).pages.size(), 2);
    // Some DOI is set over two lines, so no single piece of text holds it whole.
    bool doi_broken = false;
    for (const auto& paper : test::layout_papers(2)) {
        for (const test::TrueReference& ref : paper.references) {
            bool whole = false;
            for (const test::PdfPage& page : paper.pages) {
                for (const test::PlacedText& piece : page.placed)
                    whole |= piece.text.contains(ref.doi);
            }
            doi_broken |= !ref.doi.isEmpty() && !whole;
        }
    }
    EXPECT_TRUE(doi_broken) << "no DOI breaks at a line end";
}

} // namespace
