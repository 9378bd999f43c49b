// vellumark-cli refs PDF: the references cut from a local PDF, as one JSON array.
#include "cli/cli.h"
#include "cli/worker_thread.h"
#include "literature/local_pdf_worker.h"

namespace vellumark::cli {

namespace {

int run(const QStringList& args) {
    const auto parsed = parse_args(args, {}, Positionals::EXACTLY_ONE,
                                   QStringLiteral("refs needs exactly one PDF file"));
    if (!parsed)
        return EXIT_BAD_USAGE;

    LocalPdfWorker worker(parsed->positional.first());
    // Starts as failed, and only the done handler changes it: a worker that reports an error, or
    // ends without either signal, gives EXIT_SOME_FAILED. The meta command does the reverse and
    // starts from EXIT_ALL_OK.
    int status = EXIT_SOME_FAILED;
    QObject::connect(&worker, &LocalPdfWorker::done, QCoreApplication::instance(),
                     [&](const QList<ReferenceEntry>& refs) {
                         // Created as an array explicitly, so a PDF in which no references are
                         // found prints [] and still counts as success.
                         Json list = Json::array();
                         for (const ReferenceEntry& ref : refs)
                             list.push_back(to_json(ref));
                         print_out(to_qstring(json_dump(list)));
                         status = EXIT_ALL_OK;
                     });
    // Leaves status alone, since it already stands at failed.
    QObject::connect(&worker, &LocalPdfWorker::error, QCoreApplication::instance(),
                     [](const QString& message) { print_err(QStringLiteral("refs: ") + message); });
    run_on_thread(worker);
    return status;
}

const CommandRegistration
    reg({"refs", 50, "refs     PDF                      references cut from a local PDF", &run});

} // namespace

} // namespace vellumark::cli
