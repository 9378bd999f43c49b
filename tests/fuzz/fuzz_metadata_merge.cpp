// The metadata merge over any answers of Crossref, Semantic Scholar and OpenAlex, served from a
// fake on 127.0.0.1: the worker always ends with exactly one report. The input holds the four
// answers (Crossref's work, Semantic Scholar's paper, OpenAlex's work and its list of referenced
// works) separated by NUL bytes.
#include "fuzz_support.h"

#include "literature/fetch_worker.h"
#include "net/session.h"
#include "support/fake_server.h"

#include <QList>

using namespace vellumark;
using vellumark::test::FakeServer;
using vellumark::test::Reply;

namespace {

// The answers of the current input, read by the server's thread while the worker asks.
QList<QByteArray> answers;

FakeServer& server() {
    static FakeServer* fake = [] {
        auto* made = new FakeServer; // lives to the process's end with its thread
        const auto answering = [](int part) {
            return [part](const vellumark::test::RecordedRequest&) {
                return Reply::json(answers.value(part).toStdString());
            };
        };
        made->route("/crossref/.*", answering(0));
        made->route("/s2/.*", answering(1));
        made->route("/openalex/works/.+", answering(2));
        made->route("/openalex/works", answering(3));
        return made;
    }();
    return *fake;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    init_http();
    server();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    answers = fuzz::bytes_of(data, size).split('\0');
    FakeServer& fake = server();

    // The fake keeps no rate limits; pacing would hold the run to Crossref's ten a second.
    Endpoints endpoints;
    endpoints.set(QStringLiteral("crossref"), fake.url("/crossref"))
        .set(QStringLiteral("semantic_scholar"), fake.url("/s2"))
        .set(QStringLiteral("openalex"), fake.url("/openalex"))
        .set_pacing(false);
    FetchWorker worker(QStringLiteral("10.1000/xyz"), {}, endpoints);
    int reports = 0;
    int ends = 0;
    QObject::connect(&worker, &FetchWorker::done, [&](const LiteratureInfo& info) {
        ++reports;
        FUZZ_CHECK(info.doi == QLatin1String("10.1000/xyz"));
    });
    QObject::connect(&worker, &FetchWorker::error, [&](const QString& message) {
        ++reports;
        FUZZ_CHECK(!message.isEmpty());
    });
    QObject::connect(&worker, &FetchWorker::finished, [&] { ++ends; });
    worker.run();
    FUZZ_CHECK(reports == 1 && ends == 1);
    fake.clear_requests();
    return 0;
}
