// Whatever every service answers, each subcommand that asks one ends with its own exit status and
// prints its results as JSON: no answer may abort the program.
#include "support/cli_process.h"
#include "support/fake_world.h"
#include "support/temp_settings.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace vellumark;
using vellumark::test::CliRun;
using vellumark::test::FakeWorld;
using vellumark::test::Reply;
using vellumark::test::run_cli;
using vellumark::test::TempWorkspace;

namespace {

struct HostileAnswer {
    const char* name;
    std::string body;
};

struct Subcommand {
    const char* name;
    QStringList args;
    int printed_lines; // when it succeeds or reports failed items
};

// A failing case names itself; the bodies (a million brackets) would flood the report.
void PrintTo(const HostileAnswer& answer, std::ostream* out) {
    *out << answer.name;
}
void PrintTo(const Subcommand& subcommand, std::ostream* out) {
    *out << subcommand.name;
}

const std::vector<HostileAnswer>& answers() {
    static const std::vector<HostileAnswer> all = {
        {"number_beyond_a_double",
         R"({"status":"ok","is_oa":true,"message":{"volume":1e999,"items":[{"DOI":1e999}]}})"},
        {"million_levels_deep", R"({"status":"ok","is_oa":true,"oa_locations":)" +
                                    std::string(1000000, '[') + std::string(1000000, ']') + "}"},
        {"wrong_shapes",
         R"({"status":"ok","message":[],"records":{},"results":"x","oa_locations":[1,null]})"},
    };
    return all;
}

const std::vector<Subcommand>& subcommands() {
    static const std::vector<Subcommand> all = {
        {"fetch", {"fetch", "10.1000/xyz"}, 1},
        {"meta", {"meta", "10.1000/xyz"}, 1},
        {"translate", {"translate", "--lang", "de", "Deep nets"}, 1},
        {"resolve", {"resolve", "A title to look up"}, 1},
    };
    return all;
}

class CliAnswers : public testing::TestWithParam<std::tuple<HostileAnswer, Subcommand>> {};

TEST_P(CliAnswers, EndWithItsStatusAndJsonResults) {
    const auto& [answer, command] = GetParam();
    FakeWorld world;
    world.server.route(".*", Reply::json(answer.body));
    TempWorkspace ws;
    world.write_settings(ws.config(), {{"pacing", false}, {"out_dir", to_std(ws.out_dir())}});

    const CliRun run = run_cli(command.args + QStringList{"--config", ws.config()},
                               {.environment = {{"XDG_CONFIG_HOME", ws.path("xdg")}}});
    EXPECT_TRUE(run.code == 0 || run.code == 1) << run.code << " " << run.err.toStdString();
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    if (lines.isEmpty()) { // an answer that cannot be used at all: a failure with its reason
        EXPECT_EQ(run.code, 1);
        EXPECT_FALSE(run.err.trimmed().isEmpty());
        return;
    }
    ASSERT_EQ(lines.size(), command.printed_lines) << run.out.toStdString();
    for (const QString& line : lines)
        EXPECT_TRUE(parse_json(to_std(line))) << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cli, CliAnswers,
                         testing::Combine(testing::ValuesIn(answers()),
                                          testing::ValuesIn(subcommands())),
                         [](const auto& info) {
                             return std::string(std::get<1>(info.param).name) + "_" +
                                    std::get<0>(info.param).name;
                         });

} // namespace
