// A run in the window checks each saved PDF: the verdict shows in the file cell's tooltip, an
// unverified file gets a "warn" line, the log ends with the summary, and the setting
// skip_existing keeps a file that is already there.
#include "engine/run_history.h"
#include "log_view.h"
#include "support/files.h"
#include "support/paper_shelf.h"
#include "support/test_utils.h"
#include "support/window_fixture.h"

#include <QDir>
#include <QTextBlock>
#include <QTextEdit>

using namespace vellumark;

namespace {

class CheckTest : public test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        qputenv("VELLUMARK_PDFTEXT", QByteArrayLiteral(VELLUMARK_PDFTEXT_PATH));
        test::add_paper_shelf(world);
    }
    void TearDown() override { qunsetenv("VELLUMARK_PDFTEXT"); }

    void run(const QString& lines) {
        window->findChild<QTextEdit*>(QStringLiteral("DoiInput"))->setPlainText(lines);
        button("btn_start")->click();
        ASSERT_TRUE(wait_for_run_end());
    }

    // The check's line of the file cell's tooltip, which starts with the whole path.
    QString file_tooltip(int row) const {
        const QStringList lines =
            window->results_table()->item(row, ResultsTable::COL_FILE)->toolTip().split('\n');
        for (const QString& line : lines)
            if (line.startsWith(QStringLiteral("Right-paper check")))
                return line;
        return {};
    }
    QString file_path_tip(int row) const {
        return window->results_table()
            ->item(row, ResultsTable::COL_FILE)
            ->toolTip()
            .section(QLatin1Char('\n'), 0, 0);
    }

    // The log's lines with their colours, as "#colour text" (rich text drops leading spaces).
    QStringList log_lines() const {
        QStringList lines;
        for (QTextBlock b = window->log_view()->document()->begin(); b.isValid(); b = b.next()) {
            const QTextCharFormat format = b.begin().fragment().charFormat();
            lines << format.foreground().color().name() + QLatin1Char(' ') + b.text().trimmed();
        }
        return lines;
    }
};

TEST_F(CheckTest, TheVerdictIsInTheTooltipAnUnverifiedFileIsWarnedOfAndTheRunSumsUp) {
    open_window();
    run(QStringLiteral("10.5555/named\n10.5555/titled\n10.5555/other\n10.5555/missing"));
    EXPECT_EQ(file_tooltip(0), QStringLiteral("Right-paper check: verified"));
    EXPECT_EQ(file_tooltip(1), QStringLiteral("Right-paper check: title match"));
    EXPECT_EQ(file_tooltip(2), QStringLiteral("Right-paper check: unverified"));
    EXPECT_EQ(file_tooltip(3), QString()) << "nothing saved, nothing checked";
    EXPECT_EQ(file_path_tip(0), window->results_table()->result(0)->path) << "the whole path";
    EXPECT_EQ(window->results_table()->result(0)->verification, QStringLiteral("verified"));

    const QStringList lines = log_lines();
    const QString warning = QStringLiteral("#c9a227 ⚠ 10.5555_other.pdf names neither its DOI "
                                           "nor its title: check that it is the paper you "
                                           "asked for");
    EXPECT_EQ(lines.count(warning), 1) << lines.join('\n').toStdString();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const QString& l) { return l.startsWith("#c9a227"); }),
              1)
        << "only the unverified file is warned of";
    const qsizetype summary =
        lines.indexOf(QStringLiteral("#7fa8c8 Summary: 3 succeeded, 1 failed"));
    ASSERT_GE(summary, 0) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[summary + 1], QStringLiteral("#7fa8c8 ✓ 3 × Unpaywall"));
    EXPECT_EQ(lines[summary + 2], QStringLiteral("#7fa8c8 ✗ 1 × no open-access copy known"));

    const QStringList provenance =
        QDir(ws.out_dir() + QStringLiteral("/logs")).entryList({QStringLiteral("*.jsonl")});
    ASSERT_EQ(provenance.size(), 1);
    // The four records between the marks of the run's start and end; the window's journal
    // holds the lines it was given, so the run can be taken up again.
    const QString journal = ws.out_dir() + QStringLiteral("/logs/") + provenance[0];
    EXPECT_EQ(test::read_all(journal).count('\n'), 6);
    const RunJournalFile read = read_run_journal(journal);
    EXPECT_TRUE(read.ended);
    EXPECT_EQ(read.lines,
              (QStringList{"10.5555/named", "10.5555/titled", "10.5555/other", "10.5555/missing"}));
    EXPECT_EQ(read.records.size(), 4);
}

TEST_F(CheckTest, TheSettingSkipExistingKeepsAFileThatIsAlreadyThere) {
    write_settings({{"skip_existing", true}});
    const QString kept = QDir(ws.out_dir()).filePath(QStringLiteral("10.5555_titled.pdf"));
    test::write_file(kept, test::shelf_pdf(test::paper_shelf()[1]));
    open_window();
    run(QStringLiteral("10.5555/titled"));
    EXPECT_EQ(cell(0, ResultsTable::COL_SOURCE), QStringLiteral("Existing file"));
    EXPECT_EQ(cell(0, ResultsTable::COL_FILE), QStringLiteral("10.5555_titled.pdf"));
    EXPECT_EQ(file_tooltip(0), QStringLiteral("Right-paper check: title match"));
    EXPECT_TRUE(world.requests("unpaywall").empty());
}

} // namespace
