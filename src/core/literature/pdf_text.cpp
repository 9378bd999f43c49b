#include "literature/pdf_text.h"

#include "errors.h"
#include "text.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>

#include <sys/resource.h>

#include <optional>

namespace vellumark {

namespace {

constexpr int EXIT_OUT_OF_MEMORY = 3; // the helper's own code for a failed allocation
// Starting the helper is not counted against its time limit: on a busy machine the start alone
// can take longer than a short limit, and a late start is not a missing extractor.
constexpr int START_TIMEOUT_MS = 30'000;
const QByteArray FRAME_HEADER = "vellumark-pdftext 1\n";

// Reads "WORD NUMBER\n" at `at` and moves past it.
std::optional<qint64> read_frame_line(const QByteArray& out, qsizetype& at,
                                      const QByteArray& word) {
    const qsizetype end = out.indexOf('\n', at);
    if (end < 0 || !QByteArrayView(out).sliced(at, end - at).startsWith(word + ' '))
        return std::nullopt;
    bool ok = false;
    const qint64 number = QByteArrayView(out)
                              .sliced(at + word.size() + 1, end - at - word.size() - 1)
                              .toLongLong(&ok);
    if (!ok || number < 0)
        return std::nullopt;
    at = end + 1;
    return number;
}

// The UTF-8 text of a "WORD LENGTH\n" frame at `at`, moved past it; nothing when there is no
// such frame. A malformed one sets `broken`.
std::optional<QString> read_text_frame(const QByteArray& out, qsizetype& at, const QByteArray& word,
                                       bool& broken) {
    qsizetype next = at;
    const auto length = read_frame_line(out, next, word);
    if (!length)
        return std::nullopt;
    if (*length > out.size() - next - 1 || out.at(next + *length) != '\n') {
        broken = true;
        return std::nullopt;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(QByteArrayView(out).sliced(next, *length));
    if (utf8.hasError()) {
        broken = true;
        return std::nullopt;
    }
    at = next + *length + 1;
    return text;
}

// The helper's framed output, or nothing when it is not well formed.
std::optional<PdfText> parse_frames(const QByteArray& out) {
    if (!out.startsWith(FRAME_HEADER))
        return std::nullopt;
    PdfText text;
    bool broken = false;
    qsizetype at = FRAME_HEADER.size();
    if (auto metadata = read_text_frame(out, at, "meta", broken))
        text.metadata = std::move(*metadata);
    while (auto page = read_text_frame(out, at, "page", broken))
        text.pages << std::move(*page);
    const auto count = read_frame_line(out, at, "end");
    if (broken || !count || *count != text.pages.size() || at != out.size())
        return std::nullopt;
    return text;
}

} // namespace

PdfTextReader::PdfTextReader(QString helper_path, PdfTextLimits limits)
    : _helper_path(std::move(helper_path))
    , _limits(limits) {}

QString PdfTextReader::default_helper_path() {
    const QString override_path = qEnvironmentVariable("VELLUMARK_PDFTEXT");
    if (!override_path.isEmpty())
        return override_path;
    return QDir::cleanPath(
        QDir(QCoreApplication::applicationDirPath())
            .filePath(QStringLiteral(VELLUMARK_HELPER_FROM_BIN "/vellumark-pdftext")));
}

PdfText PdfTextReader::read(const QString& pdf_path, const PdfTextRequest& request) const {
    if (!QFileInfo(_helper_path).isExecutable())
        return PdfText::failed(
            QStringLiteral("No PDF text extractor is available (no helper program at %1)")
                .arg(QDir::toNativeSeparators(_helper_path)));

    QProcess helper;
    const rlim_t memory = rlim_t(_limits.memory_bytes);
    // Runs in the child between fork and exec: only async-signal-safe calls belong here.
    helper.setChildProcessModifier([memory] {
        const rlimit address_space{memory, memory};
        setrlimit(RLIMIT_AS, &address_space);
        const rlimit no_core{0, 0}; // a crash on a hostile file leaves no core file behind
        setrlimit(RLIMIT_CORE, &no_core);
    });
    helper.setProgram(_helper_path);
    QStringList arguments;
    if (request.first_pages >= 0)
        arguments << QStringLiteral("--first-pages") << QString::number(request.first_pages);
    if (request.metadata)
        arguments << QStringLiteral("--metadata");
    if (request.lines)
        arguments << QStringLiteral("--lines");
    if (request.skip_pages > 0)
        arguments << QStringLiteral("--skip-pages") << QString::number(request.skip_pages);
    helper.setArguments(arguments << pdf_path);
    helper.setStandardInputFile(QProcess::nullDevice());
    helper.start(QIODevice::ReadOnly);
    if (!helper.waitForStarted(START_TIMEOUT_MS))
        return PdfText::failed(
            QStringLiteral("No PDF text extractor is available (%1)").arg(helper.errorString()));

    if (auto stopped = _wait(helper))
        return PdfText::failed(*stopped);
    if (helper.exitStatus() == QProcess::CrashExit)
        return PdfText::failed(
            QStringLiteral("The PDF text extractor crashed on this file (it may have reached "
                           "its memory limit of %1 MiB)")
                .arg(_limits.memory_bytes >> 20));
    if (helper.exitCode() != 0)
        return PdfText::failed(_failure_text(helper.exitCode(), helper.readAllStandardError()));

    auto text = parse_frames(helper.readAllStandardOutput());
    if (!text)
        return PdfText::failed(QStringLiteral("The PDF text extractor gave malformed output"));
    return std::move(*text);
}

std::optional<QString> PdfTextReader::_wait(QProcess& helper) const {
    const QDeadlineTimer deadline(_limits.timeout_ms);
    const auto stop = [&helper](const QString& reason) {
        helper.kill();
        helper.waitForFinished(-1);
        return reason;
    };
    for (;;) {
        if (helper.bytesAvailable() > _limits.output_bytes)
            return stop(QStringLiteral("The PDF text extractor printed more than %1 MiB of text "
                                       "and was stopped")
                            .arg(_limits.output_bytes >> 20));
        if (helper.state() == QProcess::NotRunning)
            return std::nullopt;
        if (deadline.hasExpired())
            return stop(
                QStringLiteral("PDF text extraction did not finish within %1 s and was stopped")
                    .arg(_limits.timeout_ms / 1000.0));
        // Without more output to come (standard output closed) only the end is left to wait for.
        // Both waits take what is left of the one deadline: the first may have used all of it.
        if (!helper.waitForReadyRead(int(deadline.remainingTime())) &&
            helper.state() != QProcess::NotRunning)
            helper.waitForFinished(int(deadline.remainingTime()));
    }
}

QString PdfTextReader::_failure_text(int exit_code, const QByteArray& stderr_text) const {
    if (exit_code == EXIT_OUT_OF_MEMORY)
        return QStringLiteral("PDF text extraction ran out of memory (limit %1 MiB)")
            .arg(_limits.memory_bytes >> 20);
    // The helper's description is its first line, after its program name.
    QString line = QString::fromUtf8(stderr_text.left(2000)).section('\n', 0, 0).trimmed();
    const QString program_prefix = QStringLiteral("vellumark-pdftext: ");
    if (line.startsWith(program_prefix))
        line = line.mid(program_prefix.size());
    if (line.isEmpty())
        return QStringLiteral("The PDF text extractor failed with exit code %1").arg(exit_code);
    return cut(line, ERROR_TEXT_LIMIT);
}

} // namespace vellumark
