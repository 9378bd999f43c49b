/*
 * Builds the text of a run's log and puts it on disk. create_run_log comes first: it makes the
 * folder, the headed log and an empty companion file, and returns the paths that the two append
 * functions then write to. A result's text goes through run_log_block, which passes each outside
 * field through printable before joining the lines. Nothing is kept in memory between calls, so
 * the path is the only link from one to the next.
 */
#include "engine/run_log.h"

#include "engine/provenance.h"
#include "engine/run_files.h"
#include "text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vellumark {

namespace {

constexpr int HEADER_RULE = 60;
constexpr int BLOCK_RULE = 70;

// Titles, reasons and unresolved lines come from outside: none of them may end a line early or
// send control sequences to a terminal that shows the file.
QString text_or(const QString& text, const char* fallback) {
    return text.isEmpty() ? QString::fromLatin1(fallback) : printable(text);
}

QString attempt_line(const SourceAttempt& attempt) {
    QString line = QStringLiteral("  • ") + text_or(attempt.source, "Unknown") +
                   QStringLiteral(": ") + text_or(attempt.status, "UNKNOWN");
    if (!attempt.detail.isEmpty())
        line += QStringLiteral(" - ") + printable(attempt.detail);
    return line + QLatin1Char('\n');
}

QString attempts_section(const QList<SourceAttempt>& attempts) {
    if (attempts.isEmpty())
        return {};
    QString text = QStringLiteral("\nAttempted sources:\n");
    for (const SourceAttempt& attempt : attempts) {
        text += attempt_line(attempt);
        // The list ends with the first source that delivered: statuses FAIL, OK, FAIL give two
        // lines. The comparison is exact, so "ok" would not end it.
        if (attempt.status == QLatin1String("OK"))
            break;
    }
    return text;
}

} // namespace

QString log_time_stamp(const QDateTime& time) {
    return time.toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

QString run_log_name(RunKind kind, const QString& stamp) {
    const QString prefix =
        kind == RunKind::Retry ? QStringLiteral("retry_") : QStringLiteral("download_");
    return prefix + stamp + QStringLiteral(".log");
}

QByteArray run_log_header(RunKind kind, const QString& stamp) {
    const QString title = kind == RunKind::Retry ? QStringLiteral("Vellumark Retry Log - ")
                                                 : QStringLiteral("Vellumark Log - ");
    return (title + stamp + QLatin1Char('\n') + QString(HEADER_RULE, QLatin1Char('-')) +
            QLatin1Char('\n'))
        .toUtf8();
}

// The path decides here, not the success flag. The text comes back as it is, so run_log_block
// still has to pass it through printable.
QString file_or_error(const DownloadResult& result) {
    return result.path.isEmpty() ? result.error : QFileInfo(result.path).fileName();
}

QByteArray run_log_block(const DownloadResult& result) {
    const QString rule = QString(BLOCK_RULE, QLatin1Char('=')) + QLatin1Char('\n');
    // The leading newline leaves a blank line after the header or after the previous block's
    // closing rule.
    QString block = QLatin1Char('\n') + rule;
    block += QLatin1Char('[') + (result.success ? QStringLiteral("OK") : QStringLiteral("FAIL")) +
             QStringLiteral("] DOI: ") + printable(result.doi) + QLatin1Char('\n');
    if (!result.title.isEmpty())
        block += QStringLiteral("Title: ") + printable(result.title) + QLatin1Char('\n');
    block += QStringLiteral("Result: ") + printable(file_or_error(result)) + QLatin1Char('\n');
    block += attempts_section(result.attempts);
    block += rule;
    return block.toUtf8();
}

CreatedRunLog create_run_log(const QString& out_dir, RunKind kind, const QDateTime& started) {
    const QString folder = QDir(out_dir).filePath(QStringLiteral("logs"));
    if (!make_private_folder(folder))
        return {{}, {}, QStringLiteral("cannot create the folder %1").arg(folder)};
    const QString stamp = log_time_stamp(started);
    const QString name = run_log_name(kind, stamp);
    const QByteArray header = run_log_header(kind, stamp);
    // Both files must carry the same number, so a name taken by either moves the pair on. With the
    // log's name free but its companion's taken, the new log is removed and n = 2 tries both
    // again.
    for (int n = 1;; ++n) {
        // chopped(4) takes off ".log", so "retry_<stamp>.log" becomes "retry_<stamp> (2).log".
        const QString path = QDir(folder).filePath(
            n == 1 ? name : QStringLiteral("%1 (%2).log").arg(name.chopped(4)).arg(n));
        QString error;
        const NewFile log = create_new_file(path, header, error);
        if (log == NewFile::Taken)
            continue;
        if (log == NewFile::Failed)
            return {{}, {}, error};
        const QString provenance = provenance_path(path);
        const NewFile companion = create_new_file(provenance, {}, error);
        if (companion == NewFile::Created)
            return {path, provenance, {}};
        // The log was created by this same pass, so it is this run's own file that goes; otherwise
        // a header would stay behind without its companion.
        QFile::remove(path);
        if (companion == NewFile::Failed)
            return {{}, {}, error};
    }
}

bool append_run_log(const QString& path, const DownloadResult& result) {
    return append_to_file(path, run_log_block(result));
}

bool append_run_log_line(const QString& path, const QString& line) {
    return append_to_file(path, "\n" + line.toUtf8() + "\n");
}

} // namespace vellumark
