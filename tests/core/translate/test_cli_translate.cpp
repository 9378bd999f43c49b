/*
 * Runs the translate command through run_cli and checks its output, its exit code and the requests
 * it makes. config() writes a settings file that points both services at the fake servers, and the
 * runs receive it through --config. Results are JSON lines on standard output, while progress
 * messages go to standard error.
 */
#include "support/cli_process.h"
#include "support/fake_server.h"
#include "support/files.h"
#include "support/temp_settings.h"
#include "support/test_utils.h"

#include <vellumark/json.h>

#include <gtest/gtest.h>

using namespace vellumark;
using vellumark::test::FakeServer;
using vellumark::test::RecordedRequest;
using vellumark::test::Reply;
using vellumark::test::run_cli;

namespace {

class TranslateCli : public ::testing::Test {
protected:
    // The settings name the third server as proxy. It would answer any path, so a request sent
    // through it would be recorded.
    FakeServer google, mymemory, proxy;
    vellumark::test::TempWorkspace workspace;

    void SetUp() override {
        // Translates "Hello world" and gives every other text back unchanged.
        google.route("/translate_a/single", [](const RecordedRequest& r) {
            const std::string q = r.param("q");
            const std::string text = q == "Hello world" ? "こんにちは世界" : q;
            return Reply::json(
                Json::array({Json::array({Json::array({text, q})}), nullptr, "en"}).dump());
        });
        // Fails on purpose, so a translation in the output can come from Google alone.
        mymemory.route("/get", Reply::json("{}", 503));
        proxy.route(".*", Reply::json(R"([[["via proxy","x"]]])"));
    }

    QString config() {
        const Json settings = {
            {"lang", "ja"},
            {"proxy", to_std(proxy.base())},
            {"endpoints",
             {{"google_translate", to_std(google.base())}, {"mymemory", to_std(mymemory.base())}}}};
        // Written while the argument list is being built, so the file exists before the program
        // starts.
        vellumark::test::write_file(workspace.config(), QByteArray::fromStdString(settings.dump()));
        return workspace.config();
    }
};

TEST_F(TranslateCli, OneLinePerTitleInTheSettingsLanguageWithoutProxy) {
    // A blank title keeps its output line with an empty translation, so lines match titles by
    // position, but it costs no request: three titles, two requests. It still counts as
    // untranslated for the exit code.
    const auto run = run_cli({"translate", "--config", config(), "Hello world", "   ", "Same"});
    EXPECT_EQ(run.code, 1) << "two titles got no translation";
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << run.out.toStdString();
    EXPECT_EQ(Json::parse(to_std(lines[0])),
              Json::parse(R"({"title":"Hello world","translated":"こんにちは世界"})"));
    EXPECT_EQ(Json::parse(to_std(lines[1])), Json::parse(R"({"title":"   ","translated":""})"));
    EXPECT_EQ(Json::parse(to_std(lines[2])), Json::parse(R"({"title":"Same","translated":""})"));
    EXPECT_TRUE(run.err.contains(QString::fromUtf8("✓ Translated: Hello world → こんにちは世界")));
    EXPECT_TRUE(run.err.contains(QString::fromUtf8("✕ Translation failed: Same")));

    const auto asked = google.requests();
    ASSERT_EQ(asked.size(), 2u);
    for (const RecordedRequest& r : asked)
        EXPECT_EQ(r.param("tl"), "ja");
    EXPECT_EQ(mymemory.requests().size(), 0u)
        << "Google answered \"Same\", so MyMemory is not asked";
    EXPECT_TRUE(proxy.requests().empty());
}

TEST_F(TranslateCli, LangOptionWinsAndFullSuccessExitsZero) {
    const auto run = run_cli({"translate", "--config", config(), "--lang", "fr", "Hello world"});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    ASSERT_EQ(google.requests().size(), 1u);
    EXPECT_EQ(google.requests()[0].param("tl"), "fr");
}

TEST_F(TranslateCli, NeedsATitle) {
    EXPECT_EQ(run_cli({"translate", "--config", config()}).code, 2);
    // With --lang last, lacking both its value and a title, the run also ends with code 2 before
    // any request.
    EXPECT_EQ(run_cli({"translate", "--config", config(), "--lang"}).code, 2);
    EXPECT_TRUE(google.requests().empty());
}

} // namespace
