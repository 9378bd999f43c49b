/*
 * Runs the command line tool's meta command as a separate process and checks its exit code, its
 * JSON output and its error text. A fake server plays the HTTP proxy, and the settings file gives
 * the services host names ending in .invalid, which do not resolve, so an answer can only come
 * through that proxy. A test sets its routes first, then starts the process, then reads what the
 * process printed and which requests the proxy saw.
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
using vellumark::test::Reply;
using vellumark::test::run_cli;

namespace {

class MetaCli : public ::testing::Test {
protected:
    FakeServer proxy;
    vellumark::test::TempWorkspace workspace;

    // Every service behind the proxy, so only a proxied request can reach the fake.
    QString config() {
        const Json settings = {{"proxy", to_std(proxy.base())},
                               {"endpoints",
                                {{"crossref", "http://crossref.invalid"},
                                 {"semantic_scholar", "http://s2.invalid"},
                                 {"openalex", "http://openalex.invalid"}}}};
        // The file is written while the argument list is being built, so it is in place before
        // run_cli starts the process.
        vellumark::test::write_file(workspace.config(), QByteArray::fromStdString(settings.dump()));
        return workspace.config();
    }
};

TEST_F(MetaCli, PrintsTheRecordAsOneJsonObject) {
    proxy.route(
        "http://crossref\\.invalid/works/.*",
        Reply::json(R"({"status":"ok","message":{"title":["Nets"],"is-referenced-by-count":0,
                    "reference":[{"key":"r1","DOI":"10.1/a","year":"2001"}]}})"));
    const auto run = run_cli({"meta", "--config", config(), "10.1000/xyz"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const Json info = Json::parse(to_std(run.out));
    std::vector<std::string> keys;
    for (const auto& [key, value] : info.items())
        keys.push_back(key);
    // The vectors are compared in order, so moving, adding or dropping a key fails. Json has to
    // keep insertion order for this, since a sorted object would begin with "abstract".
    EXPECT_EQ(keys,
              (std::vector<std::string>{"doi", "title", "authors", "journal", "year", "volume",
                                        "issue", "pages", "publisher", "abstract", "references",
                                        "cited_by", "url", "type", "issn", "subjects", "source"}));
    EXPECT_EQ(info["title"], "Nets");
    // The count 0 is printed as the text "0"; an empty string would mean that no count is known.
    EXPECT_EQ(info["cited_by"], "0");
    EXPECT_EQ(info["url"], "https://doi.org/10.1000/xyz");
    EXPECT_EQ(info["source"], "CrossRef");
    // Members the Crossref reference lacks are printed as empty strings, so the entry has the same
    // keys whatever was known.
    EXPECT_EQ(
        info["references"],
        Json::parse(R"([{"doi":"10.1/a","title":"","year":"2001","author":"","journal":""}])"));
    EXPECT_EQ(proxy.requests().size(), 2u) << "Crossref and Semantic Scholar, through the proxy";
}

// Crossref's JATS abstract reaches the JSON as plain text: no heading, no tags, no entities, its
// paragraphs separated by an empty line.
TEST_F(MetaCli, TheAbstractIsPlainText) {
    proxy.route("http://crossref\\.invalid/works/.*",
                Reply::json(R"({"status":"ok","message":{"title":["Nets"],"abstract":)"
                            R"("<jats:title>Abstract</jats:title><jats:p>We test &amp; merge.)"
                            R"(</jats:p><jats:p>Then stop.</jats:p>"}})"));
    const auto run = run_cli({"meta", "--config", config(), "10.1000/xyz"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(Json::parse(to_std(run.out))["abstract"], "We test & merge.\n\nThen stop.");
}

TEST_F(MetaCli, AnswerOfUnexpectedShapeExitsOneWithItsText) {
    // This is valid JSON, but an array where an object is expected. It ends the command with 1 and
    // prints nothing to standard output, so a caller never parses half a record.
    proxy.route("http://crossref\\.invalid/works/.*", Reply::json("[1, 2]"));
    const auto run = run_cli({"meta", "--config", config(), "10.1000/xyz"});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.contains("Unexpected answer from Crossref")) << run.err.toStdString();
}

TEST_F(MetaCli, TakesExactlyOneDoi) {
    // No DOI and two DOIs both exit with 2, apart from the 1 of an unexpected answer; the empty
    // request list shows that arguments are checked before the network is used.
    EXPECT_EQ(run_cli({"meta", "--config", config()}).code, 2);
    EXPECT_EQ(run_cli({"meta", "--config", config(), "10.1/a", "10.1/b"}).code, 2);
    EXPECT_TRUE(proxy.requests().empty());
}

} // namespace
