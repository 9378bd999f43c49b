// A whole run against services that answer each way real ones do, then vellumark-cli report on its
// provenance file: the page's counts, its failures and its CSV equal what the provenance file
// holds, and the records say why each paper failed and what kind of copy each PDF is.
#include "support/cli_process.h"
#include "support/files.h"
#include "support/report_world.h"
#include "support/temp_settings.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <map>
#include <set>
#include <vector>

using namespace vellumark;

namespace {

// Parses each line that is not blank and, unlike a filter on "doi", keeps the marks of the run as
// well, because count_by_hand needs the run_start line.
std::vector<Json> json_lines(const QByteArray& text) {
    std::vector<Json> out;
    for (const QByteArray& line : text.split('\n'))
        if (!line.trimmed().isEmpty())
            out.push_back(Json::parse(line.toStdString()));
    return out;
}

// What a reader of the provenance file counts by hand: papers by lower-case DOI, a paper
// retrieved when any of its records is.
struct HandCount {
    // Counts lines with a "doi"; it exceeds papers when one paper has several records.
    int records = 0;
    // The input lines that are not blank, taken from the run_start marks, or the number of records
    // when the file has no such mark.
    int lines_given = 0;
    int papers = 0;
    int retrieved = 0;
    // Holds one entry per paper that has no successful record, so these counts and retrieved add
    // up to papers.
    std::map<std::string, int> failures;
    // Counted per retrieved paper, not per record, with "not checked" for a record without a
    // verdict; the counts add up to retrieved. The same sum holds for sources.
    std::map<std::string, int> verdicts;
    std::map<std::string, int> sources;
};

// Works in two passes: the first groups the records by paper, the second judges each group. A
// success may follow a failure of the same paper, so no paper can be judged while lines are still
// being read.
HandCount count_by_hand(const std::vector<Json>& lines) {
    HandCount c;
    std::map<std::string, std::vector<Json>> papers;
    bool lines_recorded = false;
    for (const Json& line : lines) {
        if (line.contains("run_start")) {
            lines_recorded = true;
            // Blank input lines do not count as given. If the file holds several run_start marks,
            // their lines add up.
            for (const Json& given : line["run_start"]["lines"])
                c.lines_given +=
                    QString::fromStdString(given.get<std::string>()).trimmed().isEmpty() ? 0 : 1;
        }
        if (!line.contains("doi"))
            continue;
        ++c.records;
        // The key is whatever text the record has as its doi, in lower case. A title that was not
        // resolved forms a paper of its own this way, and 10.5555/ABC would join 10.5555/abc.
        papers[QString::fromStdString(line["doi"].get<std::string>()).toLower().toStdString()]
            .push_back(line);
    }
    if (!lines_recorded)
        c.lines_given = c.records;
    c.papers = static_cast<int>(papers.size());
    for (const auto& [doi, records] : papers) {
        // One successful record is enough, whatever the others say, and the first such record
        // supplies the source and the verdict.
        const auto saved = std::find_if(records.begin(), records.end(),
                                        [](const Json& r) { return r["success"] == true; });
        if (saved == records.end()) {
            // front() is valid because a group comes into being with its first record. A paper
            // that failed several times counts once, under the reason of its first record.
            ++c.failures[records.front()["failure"].get<std::string>()];
            continue;
        }
        ++c.retrieved;
        ++c.sources[(*saved)["source"].get<std::string>()];
        // The default is a std::string so that value() returns a string, and not a pointer, when
        // the key is absent.
        ++c.verdicts[saved->value("verification", std::string("not checked"))];
    }
    return c;
}

// Counts the page's failure rows by category, in the same form as HandCount::failures, so that the
// two maps can be compared directly.
std::map<std::string, int> page_failure_rows(const QString& html) {
    std::map<std::string, int> rows;
    // The raw string needs the delimiter re because the pattern itself contains )" and would
    // otherwise end there.
    static const QRegularExpression re(QStringLiteral(R"re(<tr data-failure="([^"]+)")re"));
    for (auto it = re.globalMatch(html); it.hasNext();)
        ++rows[it.next().captured(1).toStdString()];
    return rows;
}

class CliReportTest : public ::testing::Test {
protected:
    // The download runs anew for each test, so every test has its own provenance file and may not
    // rely on what another one left behind.
    void SetUp() override {
        test::add_report_world(world);
        world.write_settings(ws.config(),
                             Json{{"email", "me@lab.org"}, {"enabled_plugins", Json::array()}});
        // With three threads the order of the records is not fixed, which is why the tests look
        // them up by DOI and not by position.
        run = test::run_cli({QStringLiteral("download"), QStringLiteral("--config"), ws.config(),
                             QStringLiteral("--out"), ws.out_dir(), QStringLiteral("--threads"),
                             QStringLiteral("3")},
                            {.stdin_bytes = test::REPORT_LINES});
        const QStringList files =
            QDir(ws.out_dir() + QStringLiteral("/logs")).entryList({QStringLiteral("*.jsonl")});
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with an
        // empty provenance path.
        ASSERT_EQ(files.size(), 1) << run.err.toStdString();
        provenance = ws.out_dir() + QStringLiteral("/logs/") + files[0];
    }

    // Compares the text exactly, including case, unlike count_by_hand. With no match it marks the
    // test as failed and returns an empty object, on which the caller's [] gives null instead of
    // ending the program.
    Json record_of(const char* doi) const {
        for (const Json& r : json_lines(run.out.toUtf8()))
            if (r["doi"] == doi)
                return r;
        ADD_FAILURE() << "no record of " << doi;
        return Json::object();
    }

    test::TempWorkspace ws;
    test::FakeWorld world;
    test::CliRun run;
    QString provenance;
};

TEST_F(CliReportTest, TheReportsCountsAreTheProvenanceFilesCounts) {
    const QString html_path = ws.path(QStringLiteral("review/report.html"));
    QDir().mkpath(QFileInfo(html_path).path());
    const test::CliRun report =
        test::run_cli({QStringLiteral("report"), provenance, QStringLiteral("-o"), html_path});
    ASSERT_EQ(report.code, 0) << report.err.toStdString();

    const HandCount hand = count_by_hand(json_lines(test::read_all(provenance)));
    // hand is const, so [] is not available on its maps; find also turns an absent verdict into 0.
    // The next lambda does the same for failures.
    const auto verdict = [&](const char* name) {
        const auto it = hand.verdicts.find(name);
        return it == hand.verdicts.end() ? 0 : it->second;
    };
    const auto failed = [&](const char* category) {
        const auto it = hand.failures.find(category);
        return it == hand.failures.end() ? 0 : it->second;
    };
    const QString html = QString::fromUtf8(test::read_all(html_path));
    // Left non-const because the checks read it with [], which gives 0 for a name the page does
    // not show.
    std::map<std::string, int> shown = test::report_page_counts(html);
    EXPECT_EQ(shown["lines_given"], hand.lines_given);
    // Duplicates are lines beyond the first for a paper: 12 lines given less 11 papers makes 1.
    EXPECT_EQ(shown["duplicates"], hand.lines_given - hand.papers);
    EXPECT_EQ(shown["unresolved"], failed("title not found"));
    // A title that was not found never became a paper to look for, so it leaves the count: 11
    // papers less 1 makes 10 sought.
    EXPECT_EQ(shown["sought"], hand.papers - failed("title not found"));
    EXPECT_EQ(shown["retrieved"], hand.retrieved);
    // With 10 sought and 6 retrieved this is 4, the sum of the failures other than "title not
    // found": 2 + 1 + 1.
    EXPECT_EQ(shown["not_retrieved"], shown["sought"] - hand.retrieved);
    // "not started" does not occur in this run, so the hand count gives 0 for it.
    for (const char* category : {"no open-access copy known", "open-access copy not retrievable",
                                 "services refused or unreachable", "not started"})
        EXPECT_EQ(shown[category], failed(category)) << category;
    EXPECT_EQ(shown["verified"], verdict("verified"));
    EXPECT_EQ(shown["title_match"], verdict("title match"));
    EXPECT_EQ(shown["unverified"], verdict("unverified"));
    EXPECT_EQ(shown["unchecked"], verdict("not checked"));
    // The rows include the title that was not found, so there are 5 of them, one more than
    // not_retrieved.
    EXPECT_EQ(page_failure_rows(html), hand.failures) << "every failure has its row";

    // The standard output's counts are the page's.
    const Json counts = Json::parse(report.out.toStdString());
    EXPECT_EQ(counts["retrieved"], hand.retrieved);
    const auto per_source = counts["pdfs_per_source"].get<std::map<std::string, int>>();
    // Sources are compared as whole maps, so an extra source on either side fails too.
    EXPECT_EQ(per_source, hand.sources);

    // What the world was made to give, so that the hand count cannot agree with a wrong run.
    // 10.5555/gold.1 is given twice and runs once: the second is dropped before the downloads.
    EXPECT_EQ(hand.lines_given, 12);
    // A difference of zero means one record per paper: the repeated DOI left no second record.
    EXPECT_EQ(hand.records - hand.papers, 0);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Duplicates dropped: 1"))) << run.err.toStdString();
    // The 6 retrieved and the 5 failures below make the 11 papers. When report_world changes,
    // these numbers must change with it.
    EXPECT_EQ(hand.retrieved, 6);
    EXPECT_EQ(hand.failures, (std::map<std::string, int>{{"no open-access copy known", 2},
                                                         {"open-access copy not retrievable", 1},
                                                         {"services refused or unreachable", 1},
                                                         {"title not found", 1}}));
    EXPECT_EQ(hand.sources, (std::map<std::string, int>{
                                {"Unpaywall", 4}, {"Semantic Scholar", 1}, {"arXiv", 1}}));

    // Beside the page, the same per-paper table as CSV: a header and one row per paper.
    const QByteArray csv = test::read_all(ws.path(QStringLiteral("review/report.csv")));
    // Counting line ends gives 11 + 1 = 12, so the last row must end with one too.
    EXPECT_EQ(csv.count("\r\n"), hand.papers + 1);
    EXPECT_TRUE(csv.startsWith("doi,title,year,publisher,doi_prefix,retrieved,source,"));
    // The two empty fields after False are the source and the column after it, blank since no PDF
    // was saved; the failure follows them.
    EXPECT_TRUE(csv.contains("10.7777/page.1,Behind the challenge,2020,Guarded Publishing,10.7777,"
                             "False,,,open-access copy not retrievable,"));

    // A title from an answer is text on the page, never markup.
    EXPECT_TRUE(html.contains(QStringLiteral("Lichens on &lt;old&gt; walls &amp; roofs")));
    // The escaped form above could appear beside an unescaped one elsewhere on the page, so the
    // raw tag must be absent as well.
    EXPECT_FALSE(html.contains(QStringLiteral("<old>")));
    EXPECT_TRUE(html.contains(
        QStringLiteral("<a href=\"https://doi.org/10.7777/busy.1\">10.7777/busy.1</a>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td>10.7777</td><td>Guarded Publishing</td>")));
}

TEST_F(CliReportTest, RecordsSayWhyEachPaperFailedAndWhatKindOfCopyEachPdfIs) {
    // One failed paper is enough for exit code 1, even though six others were saved.
    EXPECT_EQ(run.code, 1) << run.err.toStdString();
    EXPECT_EQ(record_of("10.6666/closed.1")["failure"], "no open-access copy known");
    EXPECT_EQ(record_of("10.7777/page.1")["failure"], "open-access copy not retrievable");
    EXPECT_EQ(record_of("10.7777/busy.1")["failure"], "services refused or unreachable");
    EXPECT_EQ(record_of("An unknown title")["failure"], "title not found");
    // The failure of a saved paper is null, so a reader can tell success from failure by this
    // field too.
    EXPECT_TRUE(record_of("10.5555/gold.1")["failure"].is_null());

    // Builds the pair that each property of a copy has: the value and the service that gave it. A
    // null pointer must become a JSON null here, since making a JSON string from it is undefined.
    const auto fact = [](const char* value, const char* from) {
        return Json{{"value", value ? Json(value) : Json()}, {"from", from ? Json(from) : Json()}};
    };
    EXPECT_EQ(record_of("10.5555/gold.1")["copy"],
              (Json{{"oa_status", fact("gold", "Unpaywall")},
                    {"version", fact("published", "Unpaywall")},
                    {"license", fact("cc-by", "Unpaywall")},
                    {"host_type", fact("publisher", "Unpaywall")}}));
    // Whole objects are compared, so a further key would fail the test. An unknown license has
    // null for both value and service, though Unpaywall answered the other three.
    EXPECT_EQ(record_of("10.6666/green.1")["copy"],
              (Json{{"oa_status", fact("green", "Unpaywall")},
                    {"version", fact("accepted", "Unpaywall")},
                    {"license", fact(nullptr, nullptr)},
                    {"host_type", fact("repository", "Unpaywall")}}))
        << "the landing page Unpaywall named led to the PDF";
    // What Unpaywall said about this paper must not mix with the facts of the copy from Semantic
    // Scholar. The license stays as that service wrote it, CCBY, and is not brought to the form
    // cc-by.
    EXPECT_EQ(record_of("10.5555/scholar.1")["copy"],
              (Json{{"oa_status", fact("green", "Semantic Scholar")},
                    {"version", fact(nullptr, nullptr)},
                    {"license", fact("CCBY", "Semantic Scholar")},
                    {"host_type", fact(nullptr, nullptr)}}))
        << "Unpaywall said closed; the PDF came from elsewhere";
    // arXiv supplies the kind of host and nothing else, so the other three stay unknown instead of
    // being guessed.
    EXPECT_EQ(record_of("10.5555/preprint.1")["copy"],
              (Json{{"oa_status", fact(nullptr, nullptr)},
                    {"version", fact(nullptr, nullptr)},
                    {"license", fact(nullptr, nullptr)},
                    {"host_type", fact("repository", "arXiv")}}));
    EXPECT_EQ(record_of("10.5555/gold.2")["year"], 2022);
    EXPECT_EQ(record_of("10.5555/gold.2")["publisher"], "Example Press");
    EXPECT_TRUE(record_of("10.6666/unknown.1")["year"].is_null());

    // The kind of copy costs no request: Unpaywall was asked once per paper.
    EXPECT_EQ(world.requests("unpaywall", "v2/10\\.6666/green\\.1").size(), 1u);
    EXPECT_TRUE(run.err.contains(QStringLiteral("  ✗ 2 × no open-access copy known\n")))
        << run.err.toStdString();
}

TEST_F(CliReportTest, AnUnreadableProvenanceFileIsAnError) {
    const test::CliRun report =
        test::run_cli({QStringLiteral("report"), ws.path(QStringLiteral("missing.jsonl"))});
    // Code 2 sets an unreadable input apart from the 1 that download gives when papers fail.
    EXPECT_EQ(report.code, 2);
    EXPECT_TRUE(report.err.contains(QStringLiteral("cannot read"))) << report.err.toStdString();

    // Without -o the page and the CSV go beside the provenance file, named after it.
    const test::CliRun by_default = test::run_cli({QStringLiteral("report"), provenance});
    ASSERT_EQ(by_default.code, 0) << by_default.err.toStdString();
    QString beside = provenance;
    // Removes the six characters of .jsonl, so run.jsonl would lead to run_report.html and
    // run_report.csv.
    beside.chop(QStringLiteral(".jsonl").size());
    EXPECT_TRUE(QFileInfo::exists(beside + QStringLiteral("_report.html")));
    EXPECT_TRUE(QFileInfo::exists(beside + QStringLiteral("_report.csv")));
}

} // namespace
