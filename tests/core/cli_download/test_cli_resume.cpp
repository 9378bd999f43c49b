// A run of vellumark-cli download cut short (killed outright, or stopped with Ctrl-C) and taken
// up with --resume: the papers it saved are reported as existing files without a request, the
// rest is downloaded, and the fake services' request log shows nothing fetched twice.
#include "engine/run_history.h"
#include "support/cli_process.h"
#include "support/fake_world.h"
#include "support/files.h"
#include "support/small_library.h"
#include "support/temp_settings.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>
#include <ostream>

using namespace vellumark;

namespace {

constexpr int WAIT_MS = 60000; // a bound against hangs, never a speed claim
constexpr std::chrono::seconds GATE_BOUND{60};

// Holds one answer of the fake world until the test lets it go.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool arrived = false;
    bool released = false;

    void pass() {
        std::unique_lock lock(mutex);
        arrived = true;
        changed.notify_all();
        changed.wait_for(lock, GATE_BOUND, [this] { return released; });
    }
    bool wait_arrived() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, GATE_BOUND, [this] { return arrived; });
    }
    void release() {
        {
            const std::lock_guard lock(mutex);
            released = true;
        }
        changed.notify_all();
    }
};

struct Interruption {
    const char* name;
    bool kill; // SIGKILL; otherwise SIGINT, which ends the held transfer as a failure
    QStringList saved_before; // the lines whose papers the first run recorded
    int failed_before;        // lines the first run recorded as failed
};

void PrintTo(const Interruption& how, std::ostream* os) {
    *os << how.name;
}

class CliResumeTest : public ::testing::TestWithParam<Interruption> {
protected:
    void SetUp() override {
        test::add_small_library(world);
        world.write_settings(ws.config(),
                             Json{{"email", "me@lab.org"}, {"enabled_plugins", Json::array()}});
        // The handler keeps its own share of the gate: the server may still be in it when the
        // fixture is torn down.
        const std::string pdf = world.url("files", "paper.pdf").toStdString();
        world.route(
            "unpaywall", "v2/10\\.5555/ok-held", [gate = gate, pdf](const test::RecordedRequest&) {
                gate->pass();
                return test::Reply::json(R"({"is_oa":true,"best_oa_location":{"url_for_pdf":")" +
                                         pdf + R"("}})");
            });
    }
    void TearDown() override { gate->release(); }

    // Reads the channel until its text holds the piece the given number of times.
    static bool read_until(QProcess& process, QProcess::ProcessChannel channel,
                           const QByteArray& piece, qsizetype times, QByteArray& text) {
        process.setReadChannel(channel);
        while (text.count(piece) < times) {
            if (!process.waitForReadyRead(WAIT_MS))
                return false;
            text += process.readAll();
        }
        return true;
    }

    // The first run, interrupted while Unpaywall holds the answer for 10.5555/ok-held.
    void interrupted_run(const Interruption& how) {
        QProcess process;
        const QString input = ws.path("input.txt");
        test::write_file(input, LINES.join('\n').toUtf8() + '\n');
        process.start(QStringLiteral(VELLUMARK_CLI), {"download", "--config", ws.config(), "--out",
                                                      ws.out_dir(), "--threads", "1", input});
        ASSERT_TRUE(process.waitForStarted(WAIT_MS));
        QByteArray out;
        QByteArray err;
        ASSERT_TRUE(read_until(process, QProcess::StandardOutput, "\n", 2, out))
            << "the records of the two papers before the held one";
        ASSERT_TRUE(gate->wait_arrived());
        if (how.kill) {
            process.kill();
            ASSERT_TRUE(process.waitForFinished(WAIT_MS));
            gate->release();
        } else {
            ::kill(static_cast<pid_t>(process.processId()), SIGINT);
            ASSERT_TRUE(read_until(process, QProcess::StandardError, "Stopping", 1, err));
            ASSERT_TRUE(process.waitForFinished(WAIT_MS)); // the stop ends the held transfer
            gate->release();
        }
    }

    QString journal() const {
        const QStringList files =
            QDir(ws.out_dir() + QStringLiteral("/logs")).entryList({QStringLiteral("*.jsonl")});
        EXPECT_EQ(files.size(), 1);
        return files.isEmpty() ? QString() : ws.out_dir() + QStringLiteral("/logs/") + files[0];
    }

    // Requests of any service that name the DOI.
    size_t requests_naming(const std::string& doi) const {
        size_t n = 0;
        for (const test::RecordedRequest& r : world.server.requests())
            n +=
                r.path.find(doi) != std::string::npos || r.raw_query.find(doi) != std::string::npos;
        return n;
    }

    static std::vector<Json> records(const QString& out) {
        std::vector<Json> all;
        for (const QString& line : out.split('\n', Qt::SkipEmptyParts))
            all.push_back(Json::parse(line.toStdString()));
        return all;
    }

    const QStringList LINES = {"10.5555/ok-a", "10.5555/ok-b", "10.5555/ok-held", "10.5555/ok-d",
                               "10.5555/missing"};
    test::TempWorkspace ws;
    test::FakeWorld world;
    const std::shared_ptr<Gate> gate = std::make_shared<Gate>();
};

TEST_P(CliResumeTest, TheRestIsDownloadedAndNothingTwice) {
    const Interruption how = GetParam();
    interrupted_run(how);
    if (HasFatalFailure())
        return;
    const QString first = journal();
    const RunJournalFile before = read_run_journal(first);
    EXPECT_EQ(before.lines, LINES);
    EXPECT_EQ(before.ended, !how.kill) << "a stopped run ends; a killed one leaves no end mark";
    EXPECT_EQ(unfinished_run(ws.out_dir()).has_value(), how.kill);
    QStringList recorded;
    for (const DownloadResult& r : before.records)
        recorded << r.original;
    EXPECT_EQ(recorded.mid(0, how.saved_before.size()), how.saved_before);
    EXPECT_EQ(recorded.size(), how.saved_before.size() + how.failed_before);
    const std::optional<LastRun> last = last_run(ws.out_dir());
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->cut_short(), how.kill);
    EXPECT_EQ(last->counts.lines, LINES.size());
    EXPECT_EQ(last->counts.succeeded, how.saved_before.size());
    EXPECT_EQ(last->counts.failed, how.failed_before);
    EXPECT_EQ(last->counts.not_reached, LINES.size() - how.saved_before.size() - how.failed_before);
    const RunRest rest = rest_of_run(last->journal);
    EXPECT_EQ(rest.saved.size(), how.saved_before.size());
    EXPECT_EQ(rest.to_do, LINES.mid(how.saved_before.size()));

    world.server.clear_requests();
    const test::CliRun resumed =
        test::run_cli({"download", "--config", ws.config(), "--resume", first, "--threads", "1"});
    EXPECT_EQ(resumed.code, 1) << resumed.err.toStdString();
    EXPECT_TRUE(resumed.err.contains(QStringLiteral("%1 of 5 lines saved before, %2 to do")
                                         .arg(how.saved_before.size())
                                         .arg(5 - how.saved_before.size())))
        << resumed.err.toStdString();

    const std::vector<Json> out = records(resumed.out);
    ASSERT_EQ(out.size(), 5u) << resumed.out.toStdString();
    for (qsizetype i = 0; i < how.saved_before.size(); ++i) {
        const Json& r = out[i];
        EXPECT_EQ(r["original"], to_std(how.saved_before[i]));
        EXPECT_EQ(r["source"], "Existing file");
        EXPECT_EQ(r["title"], "Paper " + to_std(how.saved_before[i])) << "from the record";
        EXPECT_EQ(r["sha256"], to_std(test::sha256_of(to_qstring(r["path"]))));
        EXPECT_EQ(requests_naming(to_std(how.saved_before[i])), 0u)
            << to_std(how.saved_before[i]) << " was asked for again";
    }
    for (size_t i = how.saved_before.size(); i < 4; ++i)
        EXPECT_EQ(out[i]["source"], "Unpaywall") << out[i]["doi"];
    EXPECT_EQ(out[4]["doi"], "10.5555/missing");
    EXPECT_EQ(out[4]["success"], false);
    // Every PDF fetched in the resumed run is one the first run never saved.
    EXPECT_EQ(world.server.requests_matching("/files/paper.pdf").size(),
              4 - static_cast<size_t>(how.saved_before.size()));

    // The resumed run keeps a journal of its own, ended, whose rest is the paper found nowhere.
    const RunJournalFile after = read_run_journal(last_run_journal(ws.out_dir()));
    EXPECT_TRUE(after.ended);
    EXPECT_EQ(after.lines, LINES);
    EXPECT_EQ(rest_of_run(after).to_do, QStringList{"10.5555/missing"});
    EXPECT_FALSE(unfinished_run(ws.out_dir()).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Interruptions, CliResumeTest,
    ::testing::Values(Interruption{"Killed", true, {"10.5555/ok-a", "10.5555/ok-b"}, 0},
                      Interruption{"Stopped", false, {"10.5555/ok-a", "10.5555/ok-b"}, 1}),
    [](const ::testing::TestParamInfo<Interruption>& info) { return info.param.name; });

TEST(CliResumeUsage, TheRunsOwnLinesAndFolderAreNotGivenAgain) {
    test::TempWorkspace ws;
    test::FakeWorld world;
    world.write_settings(ws.config());
    const test::CliRun with_input = test::run_cli(
        {"download", "--config", ws.config(), "--resume", ws.path("x.jsonl"), ws.path("in.txt")});
    EXPECT_EQ(with_input.code, 2);
    EXPECT_TRUE(with_input.err.contains("--resume takes the run's own lines"))
        << with_input.err.toStdString();
    const test::CliRun missing =
        test::run_cli({"download", "--config", ws.config(), "--resume", ws.path("x.jsonl")});
    EXPECT_EQ(missing.code, 2);
    EXPECT_TRUE(missing.err.contains("cannot read")) << missing.err.toStdString();
}

} // namespace
