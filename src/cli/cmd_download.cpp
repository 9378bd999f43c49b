// vellumark-cli download: a batch of lines through the download worker, run the way the window
// runs it, with the same run log file.
#include "cli/cli.h"
#include "cli/worker_thread.h"
#include "engine/download_worker.h"
#include "engine/exports.h"
#include "engine/library_access.h"
#include "engine/resolver.h"
#include "engine/run_history.h"
#include "engine/run_journal.h"
#include "i18n.h"
#include "net/endpoints.h"
#include "net/url_query.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace vellumark::cli {

namespace {

constexpr int MAX_THREADS = 10;

// The write end of the pipe that turns SIGINT into an event of the event loop.
int interrupt_pipe_write_end = -1;

extern "C" void on_interrupt(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(interrupt_pipe_write_end, &byte, 1);
}

// The first Ctrl-C calls back on the event loop's thread; the handler is installed for one
// delivery only, so a second Ctrl-C ends the process at once by the default action.
class InterruptWatch {
public:
    explicit InterruptWatch(std::function<void()> on_first)
        : _on_first(std::move(on_first)) {
        if (::pipe2(_fds, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        interrupt_pipe_write_end = _fds[1];
        _notifier.emplace(_fds[0], QSocketNotifier::Read);
        QObject::connect(&*_notifier, &QSocketNotifier::activated, [this] {
            char byte;
            while (::read(_fds[0], &byte, 1) > 0) {
            }
            _on_first();
        });
        struct sigaction action {};
        action.sa_handler = on_interrupt;
        action.sa_flags = SA_RESETHAND | SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &_previous);
    }

    ~InterruptWatch() {
        if (!_notifier)
            return;
        sigaction(SIGINT, &_previous, nullptr);
        _notifier.reset();
        interrupt_pipe_write_end = -1;
        ::close(_fds[0]);
        ::close(_fds[1]);
    }

    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

private:
    std::function<void()> _on_first;
    int _fds[2] = {-1, -1};
    std::optional<QSocketNotifier> _notifier;
    struct sigaction _previous {};
};

// One line on standard error: redrawn in place on a terminal, printed after each finished item
// otherwise, so that a log file gets a readable history instead of control characters.
class ProgressDisplay {
public:
    explicit ProgressDisplay(int total)
        : _total(total)
        , _terminal(::isatty(STDERR_FILENO)) {}

    void log(const QString& line) {
        _clear();
        print_err(line);
        _draw();
    }
    // A line that ran under an earlier line's DOI is no item of its own.
    void drop_one() { --_total; }
    void set_current(const QString& status) {
        _current = status;
        _draw();
    }
    void count(bool success) {
        ++(success ? _ok : _failed);
        if (_terminal)
            _draw();
        else
            print_err(_text());
    }
    void end() {
        _clear();
        if (_terminal)
            print_err(_text());
    }

private:
    QString _text() const {
        QString text = QStringLiteral("[%1/%2] ok %3, failed %4")
                           .arg(_ok + _failed)
                           .arg(_total)
                           .arg(_ok)
                           .arg(_failed);
        if (!_current.isEmpty())
            text += QStringLiteral(" | ") + _current;
        return text;
    }
    void _clear() const {
        if (_terminal)
            std::fputs("\r\033[K", stderr);
    }
    void _draw() const {
        if (!_terminal)
            return;
        _clear();
        std::fputs(_text().toUtf8().constData(), stderr);
        std::fflush(stderr);
    }

    int _total;
    const bool _terminal;
    int _ok = 0;
    int _failed = 0;
    QString _current;
};

struct Options {
    QStringList lines;
    QString out_dir;
    int threads = 3;
    QString csv;
    QString failed; // the list of failed DOIs, with their library addresses when one is set
    bool skip_existing = false;
    // With --resume: the journal taken up, the results of lines whose papers the earlier run
    // saved, reported first, and the lines left to download.
    QString resumed;
    QList<DownloadResult> saved;
    QStringList to_do;
};

// "-" is standard input.
std::optional<QString> read_text(const QString& source) {
    QFile file;
    bool opened = false;
    if (source == QLatin1String("-")) {
        opened = file.open(stdin, QIODevice::ReadOnly);
    } else {
        file.setFileName(source);
        opened = file.open(QIODevice::ReadOnly);
    }
    if (!opened)
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

// The lines of every named file in turn, or of standard input when none is named.
std::optional<QStringList> read_lines(QStringList sources) {
    if (sources.isEmpty())
        sources << QStringLiteral("-");
    QStringList lines;
    for (const QString& source : sources) {
        const auto text = read_text(source);
        if (!text) {
            print_err(QStringLiteral("vellumark-cli: cannot read '%1'").arg(source));
            return std::nullopt;
        }
        lines += text->split(QLatin1Char('\n'));
    }
    return lines;
}

std::optional<int> thread_count(const ParsedArgs& parsed, const SettingsView& view) {
    const QString given = parsed.options.value(QStringLiteral("--threads"));
    if (given.isEmpty())
        return view.threads();
    bool ok = false;
    const int n = given.toInt(&ok);
    if (!ok || n < 1 || n > MAX_THREADS)
        return std::nullopt;
    return n;
}

int usable_line_count(const QStringList& lines) {
    return static_cast<int>(usable_input_lines(lines).size());
}

// Everything the run reports, handled on the event loop's thread as the window handles it.
class BatchReport {
public:
    BatchReport(RunJournal& journal, int total)
        : _journal(journal)
        , _display(total) {
        // Standard output gets the provenance records, in the order the results arrived.
        _journal.set_record_listener(
            [](const Json& record) { print_out(to_qstring(json_dump(record))); });
    }

    void connect_to(const DownloadWorker& worker) {
        QObject* here = QCoreApplication::instance();
        QObject::connect(&worker, &DownloadWorker::log_msg, here,
                         [this](const QString& message, const QString&) { _display.log(message); });
        QObject::connect(&worker, &DownloadWorker::duplicate_dropped, here,
                         [this](const QString& line, const QString& doi) {
                             _journal.record_duplicate(line, doi);
                             _display.drop_one();
                         });
        QObject::connect(&worker, &DownloadWorker::status_msg, here,
                         [this](const QString& status) { _display.set_current(status); });
        QObject::connect(&worker, &DownloadWorker::item_done, here,
                         [this](const DownloadResult& result) { _on_item_done(result); });
        QObject::connect(&worker, &DownloadWorker::item_checked, here,
                         [this](const DownloadResult& result) { _journal.record_check(result); });
    }

    // A result known before the run: complete at once, with its check from the earlier run.
    void add_known(const DownloadResult& result) {
        _on_item_done(result);
        _journal.record_check(result);
    }

    void note(const QString& line) { _display.log(line); }
    void end() {
        const QStringList summary = _journal.finish();
        _display.end();
        for (const QString& line : summary)
            print_err(line);
    }

    bool all_succeeded(int expected) const {
        const QList<DownloadResult>& results = _journal.results();
        return results.size() == expected &&
               std::all_of(results.begin(), results.end(),
                           [](const DownloadResult& r) { return r.success; });
    }

private:
    void _on_item_done(const DownloadResult& result) {
        if (!_journal.record(result) && !_log_failure_told) {
            _log_failure_told = true;
            _display.log(QStringLiteral("cannot append to the run log ") + _journal.log_path());
        }
        _display.count(result.success);
    }

    RunJournal& _journal;
    ProgressDisplay _display;
    bool _log_failure_told = false;
};

// The run a journal names, taken up where it stopped: its output folder is the one that holds the
// journal's "logs" folder, and the lines whose papers are still there as saved are not fetched.
std::optional<Options> resume_options(const ParsedArgs& parsed, Options options) {
    if (!parsed.positional.isEmpty() || parsed.options.contains(QStringLiteral("--out"))) {
        usage_error(QStringLiteral("--resume takes the run's own lines and output folder: "
                                   "give no input FILE and no --out"));
        return std::nullopt;
    }
    const QString path = parsed.options.value(QStringLiteral("--resume"));
    const RunJournalFile journal = read_run_journal(path);
    if (!journal.error.isEmpty()) {
        print_err(QStringLiteral("vellumark-cli: cannot read '%1': %2").arg(path, journal.error));
        return std::nullopt;
    }
    QDir out = QFileInfo(path).absoluteDir();
    out.cdUp();
    options.out_dir = out.absolutePath();
    options.resumed = path;
    options.lines = journal.lines;
    RunRest rest = rest_of_run(journal);
    options.saved = std::move(rest.saved);
    options.to_do = std::move(rest.to_do);
    // Within one continued run the output folder is the truth: a paper saved there stays.
    options.skip_existing = true;
    return options;
}

std::optional<Options> parse_options(const ParsedArgs& parsed, const Settings& settings) {
    const SettingsView view(settings);
    Options options;
    const auto threads = thread_count(parsed, view);
    if (!threads) {
        usage_error(QStringLiteral("--threads takes a number from 1 to %1").arg(MAX_THREADS));
        return std::nullopt;
    }
    options.threads = *threads;
    options.csv = parsed.options.value(QStringLiteral("--csv"));
    options.failed = parsed.options.value(QStringLiteral("--failed"));
    if (parsed.options.contains(QStringLiteral("--resume")))
        return resume_options(parsed, options);
    options.out_dir = parsed.options.value(QStringLiteral("--out"), view.out_dir());
    if (options.out_dir.isEmpty()) {
        // Would put the run log into the current folder and download nothing.
        usage_error(QStringLiteral("the output folder is empty: give --out DIR or set out_dir"));
        return std::nullopt;
    }
    options.skip_existing =
        parsed.flags.contains(QStringLiteral("--skip-existing")) || view.skip_existing();
    if (const QString from = parsed.options.value(QStringLiteral("--from")); !from.isEmpty()) {
        const auto imported = read_reference_file(from);
        if (!imported)
            return std::nullopt;
        options.lines = imported->lines();
        options.to_do = options.lines;
        return options;
    }
    const auto lines = read_lines(parsed.positional);
    if (!lines)
        return std::nullopt;
    options.lines = *lines;
    options.to_do = *lines;
    return options;
}

// Says on standard error what is wrong with a library setting; such a setting gives no address.
void note_library_problems(const Settings& settings) {
    const LibraryAccess library = LibraryAccess::from_settings(settings);
    const QList<std::pair<QString, QString>> problems = {
        {library.link_resolver, link_resolver_problem(library.link_resolver)},
        {library.proxy_prefix, proxy_prefix_problem(library.proxy_prefix)}};
    for (const auto& [value, problem] : problems)
        if (!problem.isEmpty())
            print_err(QStringLiteral("vellumark-cli: %1 (%2); no library addresses from it")
                          .arg(t(QStringLiteral("en"), problem), redact_address(value)));
}

// Writes a file of the run's results; false, after saying why, when it cannot.
bool write_export(const QString& path, const QString& error) {
    if (error.isEmpty())
        return true;
    print_err(QStringLiteral("vellumark-cli: cannot write '%1': %2").arg(path, error));
    return false;
}

int run_batch(const Options& options, const Settings& settings) {
    const int total = usable_line_count(options.lines);
    if (total == 0) {
        print_err(QStringLiteral("vellumark-cli: the input holds no DOI or title"));
        return EXIT_BAD_USAGE;
    }
    RunJournal journal;
    const QString error =
        journal.open(options.out_dir, RunKind::Download, QDateTime::currentDateTime(),
                     usable_input_lines(options.lines));
    if (!error.isEmpty()) {
        print_err(QStringLiteral("vellumark-cli: cannot create the run log in '%1': %2")
                      .arg(options.out_dir, error));
        return EXIT_BAD_USAGE;
    }

    BatchReport report(journal, total);
    if (!options.resumed.isEmpty())
        report.note(QStringLiteral("Resuming %1: %2 of %3 lines saved before, %4 to do")
                        .arg(options.resumed)
                        .arg(options.saved.size())
                        .arg(total)
                        .arg(usable_line_count(options.to_do)));
    for (const DownloadResult& result : options.saved)
        report.add_known(result);
    int dropped = 0; // lines of a paper already on an earlier line
    if (usable_line_count(options.to_do) > 0) {
        RunOptions run_options =
            RunOptions::from_settings(settings, enabled_plugin_sources(settings));
        run_options.out_dir = options.out_dir;
        run_options.threads = options.threads;
        run_options.skip_existing = options.skip_existing;
        run_options.drop_duplicates = true;
        DownloadWorker worker(options.to_do, std::move(run_options));
        report.connect_to(worker);
        InterruptWatch interrupt([&] {
            report.note(QStringLiteral("Stopping: running transfers end within a second "
                                       "(Ctrl-C again ends at once)"));
            worker.stop();
        });
        run_on_thread(worker);
        dropped = worker.duplicates_dropped();
    }
    report.end();

    bool ok = report.all_succeeded(total - dropped);
    if (!options.csv.isEmpty())
        ok = write_export(options.csv, write_csv_export(options.csv, journal.results())) && ok;
    if (!options.failed.isEmpty()) {
        note_library_problems(settings);
        ok =
            write_export(options.failed,
                         write_failed_doi_list(options.failed, journal.results(), ExportPath::Given,
                                               LibraryAccess::from_settings(settings))) &&
            ok;
    }
    print_err(QStringLiteral("Run log: ") + journal.log_path());
    print_err(QStringLiteral("Provenance: ") + journal.provenance_path());
    return ok ? EXIT_ALL_OK : EXIT_SOME_FAILED;
}

int run(const QStringList& args) {
    const auto parsed = parse_args(args,
                                   {QStringLiteral("--out"), QStringLiteral("--threads"),
                                    QStringLiteral("--csv"), QStringLiteral("--failed"),
                                    QStringLiteral("--resume"), QStringLiteral("--from")},
                                   {QStringLiteral("--skip-existing")});
    if (!parsed)
        return EXIT_BAD_USAGE;
    const auto loaded = load_settings(*parsed);
    if (!loaded)
        return EXIT_BAD_USAGE;
    const Settings& settings = *loaded;
    const auto options = parse_options(*parsed, settings);
    if (!options)
        return EXIT_BAD_USAGE;
    note_placeholder_email(settings, settings_path(*parsed));
    register_engine_metatypes();
    return run_batch(*options, settings);
}

const CommandRegistration
    reg({"download", 20,
         "download [--out DIR] [--threads N] [--csv FILE] [--failed FILE] "
         "[--skip-existing] [--from FILE] [--resume PROV] [FILE|-]   a batch of lines, or the "
         "rest of the run whose provenance file PROV is",
         &run});

} // namespace

} // namespace vellumark::cli
