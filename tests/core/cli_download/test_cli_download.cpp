#include "config.h"
#include "support/cli_process.h"
#include "support/fake_world.h"
#include "support/files.h"
#include "support/small_library.h"
#include "support/temp_settings.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

using namespace vellumark;
using vellumark::test::CliRun;
using vellumark::test::FakeWorld;
using vellumark::test::read_all;
using vellumark::test::RecordedRequest;
using vellumark::test::Reply;
using vellumark::test::run_cli;
using vellumark::test::TempWorkspace;
using vellumark::test::write_file;

namespace {

constexpr int WAIT_MS = 60000; // a bound against hangs, never a speed claim

// The lines of standard output, without the empty piece after the last newline.
QList<QByteArray> out_lines(const CliRun& run) {
    QList<QByteArray> lines = run.out.toUtf8().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The result's own fields of a printed record, without where its file came from and when.
// The small library's Unpaywall names a PDF address only: nothing is known of the copy's kind.
const QString UNPAYWALL_SAYS_NOTHING = QStringLiteral(
    R"({"oa_status":{"value":null,"from":null},"version":{"value":null,"from":null},)"
    R"("license":{"value":null,"from":null},"host_type":{"value":null,"from":null}})");

QByteArray result_part(const QByteArray& record) {
    Json fields = Json::parse(record.toStdString());
    for (const char* key : {"verification", "url", "size", "sha256", "time"})
        fields.erase(key);
    return QByteArray::fromStdString(json_dump(fields));
}

// A world where Crossref knows one title, Unpaywall holds a PDF for every DOI under 10.5555/ok
// and 10.5555/found, and nothing else anywhere has a PDF.
class CliDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::add_small_library(world);
        write_settings(Json{{"email", "me@lab.org"}, {"enabled_plugins", Json::array()}});
    }

    void write_settings(const Json& members) const { world.write_settings(ws.config(), members); }

    QStringList args(const QStringList& extra) const {
        return QStringList{QStringLiteral("download"), QStringLiteral("--config"), ws.config(),
                           QStringLiteral("--out"), ws.out_dir()} +
               extra;
    }

    QString write_input(const QByteArray& text) const {
        const QString path = ws.path("input.txt");
        write_file(path, text);
        return path;
    }

    QString run_log_path() const {
        const QStringList logs = QDir(ws.out_dir() + "/logs").entryList({"download_*.log"});
        EXPECT_EQ(logs.size(), 1);
        return logs.isEmpty() ? QString() : ws.out_dir() + "/logs/" + logs.first();
    }

    QByteArray ok_json(const QString& doi, const QString& original,
                       const QString& source = QStringLiteral("Unpaywall")) const {
        const QString file = QString(doi).replace('/', '_') + ".pdf";
        return QStringLiteral(
                   R"({"doi":"%1","title":"Paper %1","success":true,"source":"%6",)"
                   R"("path":"%2","error":"","attempts":[{"source":"%6",)"
                   R"("status":"OK","detail":"%3"}],"original":"%4","copy":%5,"year":null,)"
                   R"("publisher":null,"failure":null})")
            .arg(doi, QDir(ws.out_dir()).filePath(file), file, original, UNPAYWALL_SAYS_NOTHING,
                 source)
            .toUtf8();
    }

    static QByteArray ok_block(const QString& doi,
                               const QString& source = QStringLiteral("Unpaywall")) {
        const QString file = QString(doi).replace('/', '_') + ".pdf";
        return ("\n" + QString(70, '=') + "\n[OK] DOI: " + doi + "\nTitle: Paper " + doi +
                "\nResult: " + file + "\n\nAttempted sources:\n  • " + source + ": OK - " + file +
                "\n" + QString(70, '=') + "\n")
            .toUtf8();
    }

    TempWorkspace ws;
    FakeWorld world;
};

} // namespace

TEST_F(CliDownloadTest, MixedListGivesJsonLinesRunLogAndCsv) {
    const QString input = write_input("10.5555/ok1\n"
                                      "A known title\r\n"
                                      "   \n"
                                      "10.5555/OK1\n"
                                      ",10.5555/ok2,\n"
                                      "An unknown title\n"
                                      "10.5555/missing\n");
    const QString csv = ws.path("results.csv");
    const CliRun run = run_cli(args({"--threads", "1", "--csv", csv, input}));
    EXPECT_EQ(run.code, 1) << run.err.toStdString();

    // The same DOI again, in capitals, runs once.
    EXPECT_TRUE(run.err.contains("Duplicates dropped: 1")) << run.err.toStdString();
    // Unresolved lines are reported during the resolution, before any download.
    const QList<QByteArray> lines = out_lines(run);
    ASSERT_EQ(lines.size(), 5) << run.out.toStdString();
    EXPECT_EQ(result_part(lines[0]),
              R"({"doi":"An unknown title","title":"","success":false,"source":"",)"
              R"("path":"","error":"Title not found in CrossRef: An unknown title",)"
              R"("attempts":[],"original":"","copy":null,"year":null,"publisher":null,)"
              R"("failure":"title not found"})");
    EXPECT_EQ(result_part(lines[1]), ok_json("10.5555/ok1", "10.5555/ok1"));
    EXPECT_EQ(result_part(lines[2]), ok_json("10.5555/found", "A known title"));
    EXPECT_EQ(result_part(lines[3]), ok_json("10.5555/ok2", "10.5555/ok2"));

    const Json missing = Json::parse(lines[4].toStdString());
    EXPECT_EQ(missing["doi"], "10.5555/missing");
    EXPECT_EQ(missing["success"], false);
    EXPECT_EQ(missing["error"], "All sources exhausted");
    EXPECT_EQ(missing["original"], "10.5555/missing");
    ASSERT_EQ(missing["attempts"].size(), 10u);

    // The run log: header with the start time of its own name, then the blocks in arrival order.
    const QString log_path = run_log_path();
    const QString stamp = QFileInfo(log_path).completeBaseName().mid(QString("download_").size());
    EXPECT_TRUE(QRegularExpression("^\\d{8}_\\d{6}$").match(stamp).hasMatch())
        << stamp.toStdString();
    QByteArray missing_block = "\n" + QByteArray(70, '=') +
                               "\n[FAIL] DOI: 10.5555/missing\nTitle: Paper 10.5555/missing\n"
                               "Result: All sources exhausted\n\nAttempted sources:\n";
    for (const Json& a : missing["attempts"]) {
        missing_block +=
            "  • " + a["source"].get<std::string>() + ": " + a["status"].get<std::string>();
        if (!a["detail"].get<std::string>().empty())
            missing_block += " - " + a["detail"].get<std::string>();
        missing_block += "\n";
    }
    missing_block += QByteArray(70, '=') + "\n";
    EXPECT_EQ(read_all(log_path), "Vellumark Log - " + stamp.toUtf8() + "\n" + QByteArray(60, '-') +
                                      "\n" + "\n" + QByteArray(70, '=') +
                                      "\n[FAIL] DOI: An unknown title\n"
                                      "Result: Title not found in CrossRef: An unknown title\n" +
                                      QByteArray(70, '=') + "\n" + ok_block("10.5555/ok1") +
                                      ok_block("10.5555/found") + ok_block("10.5555/ok2") +
                                      missing_block);

    const QByteArray out = QDir(ws.out_dir()).absolutePath().toUtf8();
    EXPECT_EQ(read_all(csv), "doi,success,source,path,error\r\n"
                             "An unknown title,False,,,Title not found in CrossRef: An unknown "
                             "title\r\n"
                             "10.5555/ok1,True,Unpaywall," +
                                 out +
                                 "/10.5555_ok1.pdf,\r\n"
                                 "10.5555/found,True,Unpaywall," +
                                 out +
                                 "/10.5555_found.pdf,\r\n"
                                 "10.5555/ok2,True,Unpaywall," +
                                 out +
                                 "/10.5555_ok2.pdf,\r\n"
                                 "10.5555/missing,False,,,All sources exhausted\r\n");

    // Log lines and the progress display go to standard error.
    for (const char* expected :
         {"Resolving inputs...\n", "⚠ Title not found in CrossRef: An unknown title\n",
          "→ Title resolved: A known title → 10.5555/found (score 88.5)\n", "▶ 10.5555/ok2\n",
          "   ✓ 10.5555_found.pdf\n", "   ✗ 10.5555/missing  —  all sources failed\n",
          "[5/5] ok 3, failed 2 | DOAJ  —  10.5555/missing\n"})
        EXPECT_TRUE(run.err.contains(expected)) << expected << "\nin:\n" << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("\033"));
    EXPECT_FALSE(run.err.contains("placeholder"));
    EXPECT_EQ(world.requests("crossref", "works").size(), 2u); // one search per title line
}

TEST_F(CliDownloadTest, AllSucceededFromStandardInputExitsZero) {
    const CliRun run = run_cli(args({"--threads", "3", "-"}),
                               {.stdin_bytes = "10.5555/ok-a\n\n10.5555/ok-b\n10.5555/ok-c"});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(out_lines(run).size(), 3);
    for (const char* name : {"10.5555_ok-a.pdf", "10.5555_ok-b.pdf", "10.5555_ok-c.pdf"})
        EXPECT_TRUE(QFile::exists(ws.out_dir() + "/" + name)) << name;
    EXPECT_TRUE(run.err.contains("[3/3] ok 3, failed 0"));
    EXPECT_TRUE(run.err.contains("Run log: " + run_log_path().toUtf8()));
}

TEST_F(CliDownloadTest, PlaceholderAddressIsNotedOnce) {
    write_settings(Json{{"enabled_plugins", Json::array()}});
    const CliRun run = run_cli(args({write_input("10.5555/ok-a\n10.5555/ok-b\n")}));
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.err.count("note: no contact e-mail is set. Crossref is asked without one"), 1)
        << run.err.toStdString();
    EXPECT_EQ(world.requests("unpaywall").front().param("email"), config::PLACEHOLDER_EMAIL);
    const auto crossref = world.requests("crossref");
    ASSERT_FALSE(crossref.empty());
    for (const auto& request : crossref) {
        EXPECT_FALSE(request.params.count("mailto")) << request.raw_query;
        EXPECT_EQ(request.header("user-agent").find(config::PLACEHOLDER_EMAIL), std::string::npos);
    }
}

TEST_F(CliDownloadTest, UnresolvedLinesAloneCountAsFailed) {
    const CliRun run = run_cli(args({write_input("An unknown title\n")}));
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(out_lines(run).size(), 1);
    EXPECT_TRUE(read_all(run_log_path()).contains("[FAIL] DOI: An unknown title\n"));
}

TEST_F(CliDownloadTest, BadUsageAndUnreadableInputExitTwo) {
    const QString input = write_input("10.5555/ok\n");
    const QString blank = ws.path("blank.txt");
    write_file(blank, " \n,\n");
    const QStringList cases[] = {
        {"--threads", "0", input},
        {"--threads", "11", input},
        {"--threads", "two", input},
        {"--bogus", input},
        {ws.path("no-such-file")},
        {blank},
        {"--threads"},
        {"--out=", input},
    };
    for (const QStringList& extra : cases) {
        const CliRun run = run_cli(args(extra));
        EXPECT_EQ(run.code, 2) << extra.join(' ').toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
    EXPECT_TRUE(world.server.requests().empty());
}

TEST_F(CliDownloadTest, ResolvePrintsOneRecordPerLine) {
    const CliRun run = run_cli({"resolve", "--config", ws.config(), "10.1000/182,", "A known title",
                                "An unknown title", "  "});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(
        out_lines(run),
        QList<QByteArray>(
            {R"({"doi":"10.1000/182","original":"10.1000/182","resolved":false,"error":""})",
             R"({"doi":"10.5555/found","original":"A known title","resolved":true,"error":""})",
             R"({"doi":"","original":"An unknown title","resolved":true,)"
             R"("error":"Title not found in CrossRef: An unknown title"})",
             R"({"doi":"","original":"","resolved":false,"error":"empty"})"}));
    EXPECT_EQ(run_cli({"resolve", "--config", ws.config(), "10.1000/182"}).code, 0);
    EXPECT_EQ(run_cli({"resolve", "--config", ws.config()}).code, 2);
}

TEST_F(CliDownloadTest, HelpOfASubcommandPrintsItsUsageAndExitsZero) {
    for (const char* command : {"download", "resolve", "fetch"}) {
        for (const char* flag : {"--help", "-h"}) {
            const CliRun run = run_cli({command, "--config", ws.config(), flag});
            EXPECT_EQ(run.code, 0) << command << ' ' << flag << ": " << run.err.toStdString();
            EXPECT_TRUE(run.err.startsWith(QStringLiteral("usage: vellumark-cli ") + command))
                << run.err.toStdString();
            EXPECT_TRUE(run.out.isEmpty());
        }
    }
    EXPECT_TRUE(world.server.requests().empty());

    // After "--" it is a line like any other.
    const CliRun line = run_cli({"resolve", "--config", ws.config(), "--", "--help"});
    EXPECT_EQ(line.code, 1);
    EXPECT_TRUE(line.out.contains(R"("original":"--help")")) << line.out.toStdString();
}

namespace {

// Unpaywall holds the download of 10.5555/ok-held until the test lets it go.
class CliInterruptTest : public CliDownloadTest {
protected:
    void SetUp() override {
        CliDownloadTest::SetUp();
        // The server thread may still be in the handler while this fixture is torn down (the
        // server belongs to the base), so the handler holds what it uses itself.
        const std::string pdf = world.url("files", "paper.pdf").toStdString();
        world.route("unpaywall", "v2/10\\.5555/ok-held",
                    [hold = hold, pdf](const RecordedRequest&) {
                        hold->arrived = true;
                        for (int i = 0; i < 3000 && !hold->released; ++i)
                            std::this_thread::sleep_for(std::chrono::milliseconds(10));
                        return Reply::json(R"({"is_oa":true,"best_oa_location":{"url_for_pdf":")" +
                                           pdf + R"("}})");
                    });
    }
    void TearDown() override { hold->released = true; }

    void start(QProcess& process) {
        process.start(QStringLiteral(VELLUMARK_CLI),
                      args({"--threads", "1", "--csv", ws.path("r.csv"),
                            write_input("10.5555/ok-held\n10.5555/ok-b\n10.5555/ok-c\n")}));
        ASSERT_TRUE(process.waitForStarted(WAIT_MS));
        process.setReadChannel(QProcess::StandardError);
        for (int i = 0; i < 3000 && !hold->arrived; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(hold->arrived);
    }

    // Reads standard error until it holds the text; what was read is kept in err.
    bool wait_for_err(QProcess& process, const QByteArray& text) {
        while (!err.contains(text)) {
            if (!process.waitForReadyRead(WAIT_MS))
                return false;
            err += process.readAllStandardError();
        }
        return true;
    }

    struct Hold {
        std::atomic_bool arrived{false};
        std::atomic_bool released{false};
    };
    const std::shared_ptr<Hold> hold = std::make_shared<Hold>();
    QByteArray err;
};

} // namespace

TEST_F(CliInterruptTest, FirstInterruptLetsTheRunningDownloadReport) {
    QProcess process;
    start(process);
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    ASSERT_TRUE(wait_for_err(process, "Stopping"));
    hold->released = true;
    ASSERT_TRUE(process.waitForFinished(WAIT_MS));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    const QByteArray out = process.readAllStandardOutput();
    EXPECT_EQ(out.count('\n'), 1);
    EXPECT_TRUE(out.startsWith(R"({"doi":"10.5555/ok-held")")) << out.toStdString();
    EXPECT_EQ(read_all(run_log_path()).count("] DOI: "), 1);
    EXPECT_EQ(read_all(ws.path("r.csv")).count("\r\n"), 2);
    EXPECT_TRUE(world.requests("unpaywall", "v2/10\\.5555/ok-[bc]").empty());
}

TEST_F(CliInterruptTest, SecondInterruptEndsAtOnce) {
    QProcess process;
    start(process);
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    ASSERT_TRUE(wait_for_err(process, "Stopping"));
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(WAIT_MS)); // while the download is still held
    EXPECT_FALSE(hold->released);
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
}

TEST_F(CliDownloadTest, TheFailedListCarriesTheLibraryAddressAndNoCredentialsAreShown) {
    write_settings(Json{{"email", "me@lab.org"},
                        {"enabled_plugins", Json::array()},
                        {"link_resolver", "https://resolver.example.edu/openurl?sid=lab"},
                        {"proxy_prefix", "https://jo:s3cret@login.proxy.example.edu/login"}});
    const QString txt = ws.path("failed.txt");
    const QString csv = ws.path("failed.csv");
    const QString input = write_input("10.5555/ok1\n10.5555/missing\nAn unknown title\n");
    const CliRun run = run_cli(args({"--threads", "1", "--failed", txt, input}));
    EXPECT_EQ(run.code, 1) << run.err.toStdString();
    const QByteArray address = "https://resolver.example.edu/openurl?sid=lab&url_ver=Z39.88-2004"
                               "&rft_id=info:doi/10.5555/missing"
                               "&rft_val_fmt=info:ofi/fmt:kev:mtx:journal"
                               "&rft.atitle=Paper%2010.5555%2Fmissing";
    // In the order the results arrived: the unresolved title during the resolution.
    EXPECT_EQ(read_all(txt), "An unknown title\n10.5555/missing\t" + address + "\n");
    EXPECT_TRUE(run.err.contains(
        QStringLiteral("(https://***@login.proxy.example.edu/login); no library addresses")))
        << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("s3cret")));
    EXPECT_FALSE(run.out.contains(QStringLiteral("s3cret")));

    const CliRun as_csv = run_cli(args({"--threads", "1", "--failed", csv, input}));
    EXPECT_EQ(read_all(csv), "An unknown title\n10.5555/missing," + address + "\n");
}

TEST_F(CliDownloadTest, ControlCharactersNeverReachTheTerminalTheFilesOrAName) {
    world.route("crossref", "works",
                Reply::json(R"({"message":{"items":[{"DOI":"victim.txt\u0000","score":99}]}})"));
    const QString input = write_input("10.1234/ok\x1b[2J\x07\n"
                                      "A title answered with a file name\n");
    const QString csv = ws.path("results.csv");
    const CliRun run = run_cli(args({"--csv", csv, input}));
    EXPECT_EQ(run.code, 1) << run.err.toStdString();

    const QList<QByteArray> lines = out_lines(run);
    ASSERT_EQ(lines.size(), 2) << run.out.toStdString();
    EXPECT_EQ(Json::parse(lines[0].toStdString())["error"],
              "Invalid DOI (holds a control character): 10.1234/ok[2J");
    EXPECT_EQ(Json::parse(lines[1].toStdString())["error"],
              "CrossRef answered an invalid DOI (holds a control character) for: A title answered "
              "with a file name");
    for (const QString& text :
         {run.err, QString::fromUtf8(read_all(run_log_path())), QString::fromUtf8(read_all(csv))})
        for (const QChar c : text)
            EXPECT_TRUE(c == '\n' || c == '\r' || c.unicode() >= 0x20) << int(c.unicode());
    EXPECT_EQ(QDir(ws.out_dir()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(CliDownloadTest, TheCsvIsNotWrittenThroughALinkGivenOnTheCommandLine) {
    const QString victim = ws.path("victim.txt");
    write_file(victim, "keep me\n");
    const QString csv = ws.path("results.csv");
    ASSERT_TRUE(QFile::link(victim, csv));
    const CliRun run = run_cli(args({"--csv", csv, write_input("10.5555/ok1\n")}));
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains("cannot write '" + csv + "'")) << run.err.toStdString();
    EXPECT_EQ(read_all(victim), "keep me\n");
}

TEST_F(CliDownloadTest, AnExplicitSettingsFileThatCannotBeUsedIsAnError) {
    const QString folder = ws.path("a-folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString broken = ws.path("broken.json");
    write_file(broken, "{\"email\": \"me@lab.org\",}");
    struct Case {
        QString config;
        const char* reason;
    } cases[] = {{folder, "it is a folder"}, {broken, "it is not valid JSON"}};
    for (const Case& c : cases) {
        const CliRun run = run_cli({"download", "--config", c.config, "--out", ws.out_dir(), "-"},
                                   {.stdin_bytes = "10.5555/ok1\n"});
        EXPECT_EQ(run.code, 2) << c.reason;
        EXPECT_TRUE(run.err.contains(
            QStringLiteral("cannot use the settings file '%1': %2").arg(c.config, c.reason)))
            << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(world.server.requests().empty()) << "not a request with the defaults";
    }
}

TEST_F(CliDownloadTest, AWronglyTypedEndpointIsNamedAndTheOthersStillApply) {
    Json settings = Json::parse(read_all(ws.config()).toStdString());
    settings["endpoints"]["doaj"] = 42;
    write_file(ws.config(), QByteArray::fromStdString(settings.dump()));
    const CliRun run = run_cli(args({write_input("10.5555/ok1\n")}));
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("settings file '%1': \"endpoints\" entry \"doaj\" "
                                                "is not a text")
                                     .arg(ws.config())))
        << run.err.toStdString();
}
