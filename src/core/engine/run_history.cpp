/*
 * Reads journals back and joins each input line to its records by the line's text.
 * read_run_journal builds the parsed form on which the counts and the rest of a run are worked
 * out: run_counts goes by the records alone, while rest_of_run also compares the saved files with
 * them. The folder-level functions first pick the journal with the latest start and then read it
 * whole.
 */
#include "engine/run_history.h"

#include "engine/paper_downloader.h"
#include "engine/provenance.h"
#include "engine/resolver.h"
#include "engine/run_journal.h"
#include "file_digest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace vellumark {

namespace {

QDateTime utc_time(const Json& mark) {
    QDateTime time = QDateTime::fromString(json_text(mark, "time"), Qt::ISODateWithMs);
    // An unreadable time stays invalid, which start_of takes as its cue to fall back to the file's
    // time.
    return time.isValid() ? time.toUTC() : time;
}

std::optional<Json> parsed_line(const QByteArray& line) {
    std::optional<Json> value = parse_json(std::string_view(line.constData(), line.size()));
    // Callers look members up by name, so a bare number, text or array is turned away here along
    // with broken JSON.
    if (!value || !value->is_object())
        return std::nullopt;
    return value;
}

void read_start(RunJournalFile& journal, const Json& mark) {
    journal.marked = true;
    // Any kind other than the retry name reads as a download.
    journal.kind = json_text(mark, "kind") == run_kind_name(RunKind::Retry) ? RunKind::Retry
                                                                            : RunKind::Download;
    journal.started = utc_time(mark);
    if (const auto lines = mark.find("lines"); lines != mark.end() && lines->is_array())
        for (const Json& line : *lines)
            if (line.is_string())
                journal.lines << to_qstring(line.get<std::string>());
}

// The line a record answers: its original, or for a title whose lookup failed (its record
// carries no original) the DOI field, which holds the line.
QString line_of(const DownloadResult& record) {
    return record.original.isEmpty() ? record.doi : record.original;
}

// The last record of each line: a retried line's later record is the one that counts.
QHash<QString, const DownloadResult*> last_records(const RunJournalFile& journal) {
    // Inserting under a key already present replaces its value, so going through the records in
    // order leaves the last one. The pointers lead into journal.records: the map is usable only
    // while that list lives and stays unchanged.
    QHash<QString, const DownloadResult*> records;
    for (const DownloadResult& record : journal.records)
        records.insert(line_of(record), &record);
    return records;
}

// The recorded paper, when its file is still there as it was saved.
std::optional<DownloadResult> still_saved(const DownloadResult& record) {
    // The cheap tests come first because the digest has to read the file. A record without a
    // SHA-256 has nothing to compare with, so its line counts as not saved.
    if (!record.success || record.path.isEmpty() || record.origin.sha256.isEmpty() ||
        !is_saved_pdf(record.path))
        return std::nullopt;
    const std::optional<FileDigest> digest = digest_of_file(record.path);
    if (!digest || digest->sha256 != record.origin.sha256)
        return std::nullopt;
    DownloadResult result = existing_file_result(record, record.path);
    result.verification = record.verification;
    result.origin.size = digest->size;
    result.origin.sha256 = digest->sha256;
    return result;
}

// When the journal's run started: its start mark, else the file's last change.
QDateTime start_of(const QString& path) {
    QFile file(path);
    // Only the first line is parsed, which keeps choosing among many long journals cheap. A
    // missing mark or an invalid time in it leads to the file's time below.
    if (file.open(QIODevice::ReadOnly))
        if (const auto first = parsed_line(file.readLine().trimmed()))
            if (const auto mark = first->find(JOURNAL_START); mark != first->end())
                if (const QDateTime time = utc_time(*mark); time.isValid())
                    return time;
    return QFileInfo(path).lastModified().toUTC();
}

// The run's lines without those it left out as repeats of earlier ones.
QStringList lines_run(const RunJournalFile& journal) {
    // Works on a copy that is used up: each recorded repeat cancels one line of the same text.
    // Lines A, B, A with the repeat A give B, A, so A is still handled once.
    QStringList repeats = journal.duplicates;
    QStringList lines;
    for (const QString& line : usable_input_lines(journal.lines))
        if (!repeats.removeOne(line))
            lines << line;
    return lines;
}

} // namespace

RunJournalFile read_run_journal(const QString& path) {
    RunJournalFile journal;
    journal.path = path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        journal.error = file.errorString();
        return journal;
    }
    while (!file.atEnd()) {
        const std::optional<Json> line = parsed_line(file.readLine().trimmed());
        // Skipping instead of stopping keeps the records after a damaged line.
        if (!line)
            continue;
        // The marks are told apart by their top-level member. A repeat's own "doi" sits inside its
        // mark, so it does not pass for a record in the last test.
        if (const auto start = line->find(JOURNAL_START); start != line->end())
            read_start(journal, *start);
        else if (line->contains(JOURNAL_END))
            journal.ended = true;
        else if (const auto repeat = line->find(JOURNAL_DUPLICATE);
                 repeat != line->end() && repeat->is_object())
            journal.duplicates << json_text(*repeat, "line");
        else if (line->contains("doi"))
            journal.records << result_from_record(*line);
    }
    // Runs after the loop because it needs the complete list of records.
    if (!journal.marked)
        for (const DownloadResult& record : journal.records)
            journal.lines << line_of(record);
    return journal;
}

QString last_run_journal(const QString& out_dir) {
    const QDir logs(QDir(out_dir).filePath(QStringLiteral("logs")));
    QString last;
    QDateTime last_start;
    for (const QFileInfo& info : logs.entryInfoList({QStringLiteral("*.jsonl")}, QDir::Files)) {
        const QDateTime start = start_of(info.absoluteFilePath());
        // The comparison is strict, so of two journals with the same start the one listed first
        // stays. The empty test lets the first journal in while last_start is still invalid.
        if (last.isEmpty() || start > last_start) {
            last = info.absoluteFilePath();
            last_start = start;
        }
    }
    return last;
}

std::optional<RunJournalFile> unfinished_run(const QString& out_dir) {
    const QString path = last_run_journal(out_dir);
    if (path.isEmpty())
        return std::nullopt;
    RunJournalFile journal = read_run_journal(path);
    // Without a start mark a missing end mark proves nothing, so such a journal is not reported as
    // unfinished.
    if (!journal.error.isEmpty() || !journal.marked || journal.ended)
        return std::nullopt;
    return journal;
}

std::optional<LastRun> last_run(const QString& out_dir) {
    const QString path = last_run_journal(out_dir);
    if (path.isEmpty())
        return std::nullopt;
    LastRun last;
    last.journal = read_run_journal(path);
    // Unlike unfinished_run, this accepts ended and unmarked journals; LastRun::cut_short tells
    // them apart.
    if (!last.journal.error.isEmpty())
        return std::nullopt;
    last.counts = run_counts(last.journal);
    return last;
}

RunCounts run_counts(const RunJournalFile& journal) {
    RunCounts counts;
    const QHash<QString, const DownloadResult*> records = last_records(journal);
    for (const QString& line : lines_run(journal)) {
        ++counts.lines;
        // The lookup gives null for a line without a record. Lines A, B and C with a success for A
        // and a failure for B count as 3 lines: 1 succeeded, 1 failed, 1 not reached.
        const DownloadResult* record = records.value(line);
        if (!record)
            ++counts.not_reached;
        else if (record->success)
            ++counts.succeeded;
        else
            ++counts.failed;
    }
    return counts;
}

RunRest rest_of_run(const RunJournalFile& journal, const std::atomic_bool* stop) {
    RunRest rest;
    const QHash<QString, const DownloadResult*> records = last_records(journal);
    for (const QString& line : lines_run(journal)) {
        // Stop is looked at once per line, so a digest already under way is finished first. A null
        // record covers both a stopped check and a line never recorded, and either way the line
        // goes to to_do.
        const DownloadResult* record = stop && *stop ? nullptr : records.value(line);
        if (std::optional<DownloadResult> saved = record ? still_saved(*record) : std::nullopt)
            rest.saved << *saved;
        else
            rest.to_do << line;
    }
    return rest;
}

} // namespace vellumark
