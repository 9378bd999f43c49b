// The bookkeeping of one download or retry run, shared by the window and the CLI so that both
// write the same files: the run log is created when the run opens, every finished result is
// collected and its block appended as it arrives; the provenance file beside the run log gets
// one record per result once the result is complete, and the run ends with a summary.
//
// The provenance file is also the run's journal: its first line marks the start with the run's
// input lines, its last line marks the end, so a run cut short by a crash or a kill can be told
// from a finished one and taken up again (engine/run_history.h). Records always carry "doi"; the
// marks are objects with the single member "run_start", "run_end" or "run_duplicate" (a line left
// out because an earlier line gave its DOI: {"line", "doi"}). Files written before the marks
// existed hold records alone.
#pragma once

#include "engine/records.h"
#include "engine/run_log.h"

#include <vellumark/json.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vellumark {

// The members of the two marks of a journal.
inline constexpr const char* JOURNAL_START = "run_start";
inline constexpr const char* JOURNAL_END = "run_end";
inline constexpr const char* JOURNAL_DUPLICATE = "run_duplicate";

// "download" or "retry", as the start mark names the kind of run.
QString run_kind_name(RunKind kind);

class RunJournal {
public:
    // Makes the output folder and its "logs" folder with any missing parents, writes the run
    // log's header and the provenance file with its start mark holding the run's lines. Returns
    // an empty text on success, otherwise what could not be made.
    QString open(const QString& out_dir, RunKind kind, const QDateTime& started,
                 const QStringList& lines = {});

    // Collects the result and appends its block to the run log; false when the block could not
    // be written (the result is collected all the same). A saved PDF's record waits for its
    // check; any other result's record is complete at once.
    bool record(const DownloadResult& result);
    // The same, for a result of a line sent again on its own into a finished run: it takes the
    // place of the earlier result of that line (the one whose DOI or input line is `sent`), so
    // the run's summary counts every line once.
    bool record_again(const DownloadResult& result, const QString& sent);
    // A line the run left out because an earlier line gave the same DOI: its mark, so that the
    // run's report counts it as a duplicate, not as a line never started.
    void record_duplicate(const QString& line, const QString& doi);
    // The checked form of a collected saved PDF's result replaces it and completes its record.
    void record_check(const DownloadResult& checked);

    // Called with each record once it is complete and appended to the provenance file, in the
    // order the results arrived (a record also waits for the ones before it).
    using RecordListener = std::function<void(const Json& record)>;
    void set_record_listener(RecordListener listener) { _listener = std::move(listener); }

    // Completes the records of results that were never checked, as they are, writes the end mark
    // and gives the summary of the run. A run stopped with lines never started says so in the
    // summary's first line, which then also ends the run log.
    QStringList finish(std::optional<int> not_started = std::nullopt);

    const QString& log_path() const { return _log_path; }
    const QString& provenance_path() const { return _provenance_path; }
    QList<DownloadResult> results() const;

private:
    struct Entry {
        DownloadResult result;
        QDateTime time; // when the result arrived
        bool complete = false;
        bool replaced = false; // by the result of the same line sent again
    };

    void _release();

    QString _log_path;
    QString _provenance_path;
    QList<Entry> _entries;
    qsizetype _released = 0; // entries whose records have been written
    RecordListener _listener;
};

} // namespace vellumark
