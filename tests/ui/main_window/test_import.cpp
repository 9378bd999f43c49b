/*
 * Drives the import of reference files through the window and checks what reaches the box of
 * lines, the log and the dialogs. A read starts from the button, from a direct call on the panel
 * or from a drop, and its end comes as the panel's import_finished signal, which imported_by
 * listens for before it starts anything. The prompts helpers are shared state: a file name is
 * queued before the click or menu entry that opens a chooser, and the lists of choosers and
 * messages are taken afterwards. The export case goes on from an import to a run and reads the
 * exported file back.
 */
#include "importers/reference_import.h"
#include "input_panel.h"
#include "log_view.h"
#include "support/files.h"
#include "support/small_library.h"
#include "support/test_utils.h"
#include "support/window_fixture.h"

#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextEdit>
#include <QThread>
#include <QUrl>

using namespace vellumark;

namespace {

// One record for each kind of line the box can get: the first gives its DOI, "10.5555/ok1", the
// second, having none, its title. Author and journal never reach the box, but the export case
// looks for both in the written file.
const QByteArray RIS = "TY  - JOUR\r\n"
                       "AU  - Smith, Ann\r\n"
                       "TI  - A paper with a DOI\r\n"
                       "JO  - Journal of Tests\r\n"
                       "DO  - 10.5555/ok1\r\n"
                       "ER  - \r\n"
                       "TY  - JOUR\r\n"
                       "TI  - Only a title here\r\n"
                       "ER  - \r\n";

class ImportTest : public test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The run in the export case relies on this library to supply a PDF for 10.5555/ok1.
        test::add_small_library(world);
    }

    // Looked up at each call, since open_window and window.reset() change which window there is; a
    // stored pointer could outlive its window.
    QTextEdit* input() const { return window->findChild<QTextEdit*>(QStringLiteral("DoiInput")); }
    InputPanel* panel() const { return window->findChild<InputPanel*>(); }
    QString log_text() const { return window->log_view()->toPlainText(); }

    QString fixture(const char* name, const QByteArray& content) const {
        const QString path = ws.path(QLatin1String(name));
        test::write_file(path, content);
        return path;
    }

    // Runs what starts an import and waits until the file has been read.
    template <class Action> bool imported_by(Action action) {
        // The spy is attached before the action, so a signal sent while the action still runs is
        // counted too. The condition asks for exactly one: two signals arriving together would
        // step over it and fail the import.
        QSignalSpy finished(panel(), &InputPanel::import_finished);
        action();
        return wait_until([&] { return finished.count() == 1; });
    }

    bool import_through_button(const QString& path) {
        // Queued first, because the click opens the chooser that uses this name.
        prompts::queue_file_name(path);
        return imported_by([this] { button("btn_import")->click(); });
    }
};

// Each file holds one entry with a DOI and one without, so each adds two lines. "kept" stands in
// the box beforehand to show that an import appends on a new line and replaces nothing.
TEST_F(ImportTest, ReferenceFilesFillTheBoxWithTheirEntriesAndLogTheReport) {
    open_window();
    struct Case {
        const char* name;
        QByteArray content;
        QString expected_tail;
        QString format;
    };
    // Each text has a trap of its format. The BibTeX one has three @ blocks but two entries, as
    // @string only defines the journal's name, and the inner braces of {DOI} must go from the
    // title. The CSV one has an upper-case suffix, a byte order mark before the first column's
    // name, a comma inside quotes and an empty DOI field, which makes the title the line.
    const Case cases[] = {
        {"refs.ris", RIS, QStringLiteral("10.5555/ok1\nOnly a title here"),
         QStringLiteral("(ris)")},
        {"refs.bib",
         "@string{jt = {Journal of Tests}}\n"
         "@article{a, title = {A {B}ib paper}, journal = jt, doi = {10.1234/bib1}}\n"
         "@book{b, title = {A book without {DOI}}}\n",
         QStringLiteral("10.1234/bib1\nA book without DOI"), QStringLiteral("(bibtex)")},
        {"table.CSV",
         "\xEF\xBB\xBFTitle,Authors,DOI,Abstract\r\n"
         "\"Quoted, with comma\",\"Doe, J\",10.1234/b,A long abstract\r\n"
         "Only title row,\"Roe, K\",,Another abstract\r\n",
         QStringLiteral("10.1234/b\nOnly title row"), QStringLiteral("(csv)")},
    };
    for (const Case& c : cases) {
        input()->setPlainText(QStringLiteral("kept"));
        // Without this, the report of an earlier file could satisfy the checks of the log below.
        window->log_view()->clear();
        ASSERT_TRUE(import_through_button(fixture(c.name, c.content))) << c.name;
        EXPECT_EQ(input()->toPlainText(), QStringLiteral("kept\n") + c.expected_tail) << c.name;
        EXPECT_TRUE(log_text().contains(QStringLiteral("Imported 2 entries from"))) << c.name;
        EXPECT_TRUE(log_text().contains(c.format)) << c.name;
        EXPECT_TRUE(prompts::take_shown().isEmpty()) << c.name;
    }
    // The chooser opened in the output folder first, then where the last file came from.
    const QList<prompts::Chooser> asked = prompts::take_choosers();
    // Nothing took the choosers inside the loop, so there is one for each of the three files.
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[0].start, ws.out_dir());
    EXPECT_EQ(asked[1].start, QFileInfo(ws.path(QLatin1String(cases[0].name))).absolutePath());
}

// The log tells the count of a file once, in the interface's language, and names the entries
// that carry nothing to look up.
TEST_F(ImportTest, TheLogTellsTheCountOnceInTheInterfaceLanguage) {
    // Written before the window opens, because that is when the settings are read.
    write_settings({{"lang", "de"}});
    open_window();
    // The third record has only an author. It still counts towards the 3 entries, and the log
    // names it by its place in the file, counted from one: #3.
    const QString path = fixture("refs.ris", RIS + "TY  - JOUR\r\nAU  - Nobody, A.\r\nER  - \r\n");
    ASSERT_TRUE(imported_by([&] { panel()->read_reference_file(path); }));
    const QStringList lines = log_text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The whole log is compared, so a repeated count or any further line fails the test.
    EXPECT_EQ(lines, (QStringList{
                         QStringLiteral("3 Einträge aus '%1' importiert (ris)").arg(path),
                         QStringLiteral("1 Einträge haben weder DOI noch Titel noch Kennung und "
                                        "werden ausgelassen: #3 (Nobody A)"),
                     }))
        << log_text().toStdString();
}

TEST_F(ImportTest, TheDialogListsTheFormatsAndAFileThatCannotBeReadIsNamed) {
    open_window();
    input()->setPlainText(QStringLiteral("kept"));
    // Only the path is made, no file is written. The import must still send import_finished, or
    // the wait below would fail.
    const QString missing = ws.path(QStringLiteral("missing.ris"));
    ASSERT_TRUE(import_through_button(missing));
    const QList<prompts::Chooser> choosers = prompts::take_choosers();
    ASSERT_EQ(choosers.size(), 1);
    for (const char* format : {"RIS", "BibTeX", "EndNote XML", "MEDLINE", "CSL-JSON", "CSV"})
        EXPECT_TRUE(choosers[0].filter.contains(QLatin1String(format))) << format;
    const QList<prompts::Shown> shown = prompts::take_shown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].kind, prompts::Kind::Warning);
    EXPECT_TRUE(shown[0].text.contains(QStringLiteral("missing.ris")))
        << shown[0].text.toStdString();
    EXPECT_EQ(input()->toPlainText(), QStringLiteral("kept"));
}

TEST_F(ImportTest, AFileDroppedOnTheBoxIsImported) {
    open_window();
    const QString path = fixture("dropped.ris", RIS);
    EXPECT_TRUE(input()->placeholderText().contains(QStringLiteral("drop")));
    // The events keep only a pointer to the data, so it has to outlive both of them.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    // A text edit is a scroll area: drag and drop events arrive at its viewport, not at the widget
    // itself.
    QWidget* target = input()->viewport();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    ASSERT_TRUE(imported_by([&] { QCoreApplication::sendEvent(target, &drop); }));
    // The records, not the file's address.
    EXPECT_EQ(input()->toPlainText(), QStringLiteral("10.5555/ok1\nOnly a title here"));
}

// Closing the window while a large file is read stops the reading and waits for its thread: the
// box stays as it was, and no report of the file comes after the close.
TEST_F(ImportTest, ClosingTheWindowDuringAnImportStopsItAndWaitsForIt) {
    QByteArray records;
    // So many records keep the read going long enough for the close to fall in the middle of it.
    for (int i = 0; i < 50000; ++i) {
        const QByteArray n = QByteArray::number(i);
        records +=
            "TY  - JOUR\nTI  - Paper number " + n + "\nDO  - 10.5555/big." + n + "\nER  - \n";
    }
    const QString path = fixture("big.ris", records);
    open_window();
    window->show();
    QSignalSpy progress(panel(), &InputPanel::import_progress);
    QSignalSpy finished(panel(), &InputPanel::import_finished);
    // Called without imported_by, since here import_finished must never come.
    panel()->read_reference_file(path);
    // Underway: records are being read, on a thread of the panel's own.
    ASSERT_TRUE(wait_until([&] { return !progress.isEmpty() && progress.last()[1].toInt() > 0; }));
    EXPECT_EQ(panel()->findChildren<QThread*>().size(), 1);

    window->close();
    // Checked before any event is processed: close() itself has to wait for the thread and remove
    // it, as a deletion left to the event loop would still show a child here.
    EXPECT_TRUE(panel()->findChildren<QThread*>().isEmpty()) << "the reading has ended";
    const qsizetype reports = progress.size();
    // Delivers what the thread may have queued before it ended; a progress signal slipping through
    // would raise the count.
    QCoreApplication::processEvents();
    EXPECT_EQ(progress.size(), reports) << "no progress after the close";
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_TRUE(input()->toPlainText().isEmpty());
    // The window goes while the test's event loop still runs once more, so that work left over
    // from the read would show up here.
    window.reset();
    QCoreApplication::processEvents();
}

TEST_F(ImportTest, AnExportAfterARunWritesTheImportedRecordsBackWithTheirPdfs) {
    open_window();
    ASSERT_TRUE(import_through_button(fixture("library.ris", RIS)));
    // Drops the import's chooser, so that the count of one below is the export's alone.
    prompts::take_choosers();
    button("btn_start")->click();
    ASSERT_TRUE(wait_for_run_end());

    const QString out = ws.path(QStringLiteral("linked.ris"));
    prompts::queue_file_name(out);
    menu_action(t(QStringLiteral("en"), QStringLiteral("menu_export_ris")))->trigger();
    const QList<prompts::Chooser> choosers = prompts::take_choosers();
    ASSERT_EQ(choosers.size(), 1);
    EXPECT_EQ(QFileInfo(choosers[0].start).absolutePath(), QDir(ws.out_dir()).absolutePath());

    // Reading the export with the importer shows that the link is written in a form the program
    // itself understands.
    const ReferenceImport back = import_reference_file(out);
    ASSERT_TRUE(back.ok()) << back.error.toStdString();
    ASSERT_EQ(back.entries.size(), 2);
    EXPECT_EQ(back.entries[0].doi, QStringLiteral("10.5555/ok1"));
    ASSERT_EQ(back.entries[0].files.size(), 1);
    EXPECT_TRUE(QFileInfo(back.entries[0].files[0]).isFile())
        << back.entries[0].files[0].toStdString();
    EXPECT_EQ(QFileInfo(back.entries[0].files[0]).absolutePath(),
              QDir(ws.out_dir()).absolutePath());
    // Neither journal nor author is part of the box's line, which is just the DOI.
    const QString written = QString::fromUtf8(test::read_all(out));
    EXPECT_TRUE(written.contains(QStringLiteral("Journal of Tests"))) << written.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("Smith"))) << written.toStdString();
    EXPECT_EQ(back.entries[1].title, QStringLiteral("Only a title here"));
    EXPECT_TRUE(log_text().contains(out));

    // The export button's menu writes what the File menu writes, links and all.
    const struct {
        // The key serves three times: for the menu entry's text, for the entry of the button's
        // menu and in the names of the two files.
        const char* key;
        const char* link;
    } formats[] = {{"menu_export_ris", "L1  - file://"}, {"menu_export_bibtex", ".pdf:PDF"}};
    for (const auto& f : formats) {
        const QString from_menu = ws.path(QStringLiteral("menu_") + QLatin1String(f.key));
        const QString from_button = ws.path(QStringLiteral("button_") + QLatin1String(f.key));
        prompts::queue_file_name(from_menu);
        menu_action(t(QStringLiteral("en"), QLatin1String(f.key)))->trigger();
        prompts::queue_file_name(from_button);
        export_from_button(f.key);
        // Taking the list empties it for the next format, so each pass counts two: one from the
        // menu, one from the button.
        EXPECT_EQ(prompts::take_choosers().size(), 2u) << f.key;
        const QByteArray written_by_button = test::read_all(from_button);
        // Equal files alone would prove little, as both could lack the link.
        EXPECT_TRUE(written_by_button.contains(f.link)) << written_by_button.toStdString();
        EXPECT_EQ(written_by_button, test::read_all(from_menu)) << f.key;
    }

    // A file that cannot be written is reported.
    const QString unwritable = ws.path(QStringLiteral("no/such/dir/x.bib"));
    // The folders of this path do not exist, so the file cannot be created.
    prompts::queue_file_name(unwritable);
    menu_action(t(QStringLiteral("en"), QStringLiteral("menu_export_bibtex")))->trigger();
    // Only the newest line of the log is looked at, so the report must come last and name the
    // path.
    EXPECT_TRUE(window->log_view()->document()->lastBlock().text().contains(unwritable));
}

} // namespace
