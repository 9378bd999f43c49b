// What a run's journal (the provenance file, engine/run_journal.h) says about the run afterwards:
// whether it ended, what it was asked to do, what it saved, and what is left of it. The window
// reads the last run of the output folder at start-up and offers the rest; the CLI's
// "download --resume" takes up a journal the user names.
#pragma once

#include "engine/records.h"
#include "engine/run_log.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

namespace vellumark {

struct RunJournalFile {
    QString path;
    QString error; // why the file could not be read; everything else is empty then
    // Whether the file begins with a start mark; journals written before the marks existed have
    // none, and whether they ended is not known.
    bool marked = false;
    bool ended = false; // an end mark follows the records
    RunKind kind = RunKind::Download;
    QDateTime started; // UTC; invalid when not marked
    // The run's input lines in order; for a journal without a start mark, the lines its records
    // came from.
    QStringList lines;
    QList<DownloadResult> records; // in the order they were written
    QStringList duplicates;        // lines left out as repeats of earlier lines
};

// Lines that are no JSON object (the end of a line cut by a power cut) are passed over.
RunJournalFile read_run_journal(const QString& path);

// The journal of the run that started last in the output folder's "logs" folder (by its start
// mark, else by the file's time), or an empty text when there is none.
QString last_run_journal(const QString& out_dir);

// The last run of the output folder when it was cut short: it has a start mark and no end mark.
std::optional<RunJournalFile> unfinished_run(const QString& out_dir);

struct RunCounts {
    int lines = 0;       // usable input lines, those left out as repeats aside
    int succeeded = 0;   // lines with a saved paper
    int failed = 0;      // lines that ended without one
    int not_reached = 0; // lines the run never finished
};
RunCounts run_counts(const RunJournalFile& journal);

// A run's input lines (without those it left out as repeats) split by what the output folder
// holds now.
struct RunRest {
    // One result per line whose recorded file is still there with its recorded SHA-256, in
    // line order: the record's paper as an "Existing file", known without any request.
    QList<DownloadResult> saved;
    // Every other line, in order: never finished, failed, or its file is gone or changed. They
    // are downloaded with existing files kept, so that a file that passes the PDF test (saved
    // just before the run was cut short, or changed by the user) is not fetched again.
    QStringList to_do;
};
// Reads every recorded file whole for its SHA-256: for a large run, call it off the GUI thread.
// Once stop is set, the lines not looked at yet go to to_do without their files being read.
RunRest rest_of_run(const RunJournalFile& journal, const std::atomic_bool* stop = nullptr);

// What the window says about the output folder's last run at start-up; its rest_of_run is
// what "Download the rest" takes then. Reads the journal only, no saved file.
struct LastRun {
    RunJournalFile journal; // .ended and .marked: whether it is known to have been cut short
    RunCounts counts;

    bool cut_short() const { return journal.marked && !journal.ended; }
};
// Nothing when the folder has no run or its last journal cannot be read.
std::optional<LastRun> last_run(const QString& out_dir);

} // namespace vellumark
