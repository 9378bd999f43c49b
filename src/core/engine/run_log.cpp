#include "engine/run_log.h"

#include "engine/exports.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vellumark {

namespace {

constexpr int HEADER_RULE = 60;
constexpr int BLOCK_RULE = 70;

QString text_or(const QString& text, const char* fallback) {
    return text.isEmpty() ? QString::fromLatin1(fallback) : text;
}

QString attempt_line(const SourceAttempt& attempt) {
    QString line = QStringLiteral("  • ") + text_or(attempt.source, "Unknown") +
                   QStringLiteral(": ") + text_or(attempt.status, "UNKNOWN");
    if (!attempt.detail.isEmpty())
        line += QStringLiteral(" - ") + attempt.detail;
    return line + QLatin1Char('\n');
}

QString attempts_section(const QList<SourceAttempt>& attempts) {
    if (attempts.isEmpty())
        return {};
    QString text = QStringLiteral("\nAttempted sources:\n");
    for (const SourceAttempt& attempt : attempts) {
        text += attempt_line(attempt);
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

QString file_or_error(const DownloadResult& result) {
    return result.path.isEmpty() ? result.error : QFileInfo(result.path).fileName();
}

QByteArray run_log_block(const DownloadResult& result) {
    const QString rule = QString(BLOCK_RULE, QLatin1Char('=')) + QLatin1Char('\n');
    QString block = QLatin1Char('\n') + rule;
    block += QLatin1Char('[') + (result.success ? QStringLiteral("OK") : QStringLiteral("FAIL")) +
             QStringLiteral("] DOI: ") + result.doi + QLatin1Char('\n');
    if (!result.title.isEmpty())
        block += QStringLiteral("Title: ") + result.title + QLatin1Char('\n');
    block += QStringLiteral("Result: ") + file_or_error(result) + QLatin1Char('\n');
    block += attempts_section(result.attempts);
    block += rule;
    return block.toUtf8();
}

CreatedRunLog create_run_log(const QString& out_dir, RunKind kind, const QDateTime& started) {
    const QString folder = QDir(out_dir).filePath(QStringLiteral("logs"));
    if (!QDir().mkpath(folder))
        return {{}, QStringLiteral("cannot create the folder %1").arg(folder)};
    const QString stamp = log_time_stamp(started);
    const QString path = QDir(folder).filePath(run_log_name(kind, stamp));
    const QString error = write_whole_file(path, run_log_header(kind, stamp));
    if (!error.isEmpty())
        return {{}, error};
    return {path, {}};
}

namespace {

// One write of the whole text: with O_APPEND a block never interleaves with another one.
bool append_bytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

} // namespace

bool append_run_log(const QString& path, const DownloadResult& result) {
    return append_bytes(path, run_log_block(result));
}

bool append_run_log_line(const QString& path, const QString& line) {
    return append_bytes(path, "\n" + line.toUtf8() + "\n");
}

} // namespace vellumark
