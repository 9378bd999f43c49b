// Every built-in source's handling of a service answer: one answer, of any status, type and
// bytes, stands for every request the source makes (also its PDF candidates). No network: the
// session answers in-process. The first three bytes choose the source, the status and the
// declared type; the rest is the body.
#include "fuzz_support.h"

#include "engine/paper_downloader.h"
#include "engine/sources.h"

#include <QTemporaryDir>
#include <QTemporaryFile>

using namespace vellumark;

namespace {

// Each request gets its own copy of the answer, so a source that asks several times meets the same
// status, type and body each time. File requests go through get() as well and differ only in where
// the body ends up.
class AnsweringSession final : public HttpSession {
public:
    explicit AnsweringSession(QString folder)
        : _folder(std::move(folder)) {}

    HttpResponse answer;

    HttpResponse get(const QString& url, const RequestOptions&) override {
        HttpResponse response = answer;
        // The address asked for is also the final one, so even a 301 looks like an answer from
        // that same address.
        response.final_url = url;
        return response;
    }

    FileResponse get_file(const QString& url, const RequestOptions& options) override {
        FileResponse response;
        response.answer = get(url, options);
        QTemporaryFile file(_folder + QStringLiteral("/body-XXXXXX"));
        file.setAutoRemove(false); // the body file removes it
        if (!file.open())
            throw NetworkError("cannot write the body");
        response.body = BodyFile(file.fileName());
        file.write(response.answer.body);
        // The body is noted before it is cleared below, as the note reads it from the answer. The
        // file itself is flushed when the QTemporaryFile closes on return.
        response.body.note_written(response.answer.body.constData(), response.answer.body.size());
        response.answer.body.clear();
        return response;
    }

private:
    QString _folder;
};

// 200 stands three times so that three in eight status bytes lead to a successful answer: 0, 1 and
// 2 do, and 8 wraps round to 0.
const long STATUSES[] = {200, 200, 200, 404, 403, 429, 500, 301};
const char* const TYPES[] = {"application/json",
                             "application/json; charset=ISO-8859-1",
                             "text/html; charset=utf-8",
                             "application/pdf",
                             "text/html",
                             "application/json; charset=utf-16",
                             "text/plain"};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return 0;
    // These statics are built once and serve all inputs. The folder comes first because the
    // downloader takes its path, and it is therefore destroyed last.
    static const QTemporaryDir out;
    static const PaperDownloader downloader(out.path(), QStringLiteral("fuzz@vellumark.app"), {},
                                            {}, QStringLiteral("key"), {}, Endpoints(), {});
    static const QList<SourceEntry> chain = downloader.chain();
    AnsweringSession session(out.path());
    session.answer.status = STATUSES[data[1] % std::size(STATUSES)];
    session.answer.content_type = QString::fromLatin1(TYPES[data[2] % std::size(TYPES)]);
    const qsizetype at = session.answer.content_type.indexOf(QLatin1String("charset="));
    // The 8 is the length of "charset=": for "text/html; charset=utf-8" the rest is utf-8. Types
    // that declare none leave the session's charset as it was constructed.
    if (at >= 0)
        session.answer.charset = session.answer.content_type.mid(at + 8).toLower();
    session.answer.body = fuzz::bytes_of(data + 3, size - 3);

    // The chain must not be empty, or the remainder would divide by zero.
    const SourceEntry& source = chain[data[0] % chain.size()];
    SourceResult result;
    try {
        result = source.fetch(QStringLiteral("10.1000/xyz"), session);
    } catch (...) {
        // A negated string literal is false, so this check fails whenever it is reached and prints
        // the sentence as its reason.
        FUZZ_CHECK(!"a built-in source let an error escape");
    }
    // Cutting at 80 again must change nothing, so the source has to hand over a reason already
    // within the limit.
    FUZZ_CHECK(cut(result.reason, 80) == result.reason);
    if (result.content)
        FUZZ_CHECK(PaperDownloader::_is_pdf(*result.content));
    if (result.file)
        FUZZ_CHECK(PaperDownloader::_is_pdf(*result.file));
    return 0;
}
