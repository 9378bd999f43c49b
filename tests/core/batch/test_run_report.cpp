// The run report made from provenance files: files from before records carried the newer members,
// the start mark's lines, a stopped run, outside text on the page, the groups and the CSV.
#include "engine/run_report.h"
#include "support/files.h"
#include "support/temp_settings.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include <cmath>

using namespace vellumark;

namespace {

// Builds the text of a provenance file in memory, one JSON value on each line with a newline after
// the last. The report is made from these bytes, so most tests here need no file on disk.
QByteArray lines_of(const std::vector<Json>& values) {
    QByteArray text;
    for (const Json& value : values)
        text += QByteArray::fromStdString(json_dump(value)) + '\n';
    return text;
}

Json attempt(const char* source, const char* status, const char* detail) {
    return Json{{"source", source}, {"status", status}, {"detail", detail}};
}

// A record as files written before the failure, the copy, the year and the publisher existed.
Json old_record(const char* doi, bool success, Json attempts, const char* original = nullptr) {
    Json r{{"doi", doi},
           {"title", ""},
           {"success", success},
           {"source", success ? "Unpaywall" : ""},
           {"path", success ? std::string("/out/") + doi : std::string()},
           {"error", success ? "" : "All sources exhausted"},
           {"attempts", attempts},
           {"original", original ? original : doi}};
    // These three are present as null, while failure, copy, year and publisher are missing
    // entirely. The report has to cope with both.
    r["url"] = nullptr;
    r["size"] = nullptr;
    r["sha256"] = nullptr;
    r["time"] = "2026-12-01T10:00:00.000Z";
    return r;
}

// A title for which no DOI was found: the line itself stands in the doi member, original is empty
// and there are no attempts. The reason is found only in the error text.
Json unresolved(const char* line) {
    Json r{{"doi", line},
           {"title", ""},
           {"success", false},
           {"source", ""},
           {"path", ""},
           {"error", std::string("Title not found in CrossRef: ") + line},
           {"attempts", Json::array()},
           {"original", ""}};
    return r;
}

TEST(RunReport, AnOldProvenanceFileStillMakesAReport) {
    // Four bare records with no start mark: one saved, two failures with different details, and
    // one title never resolved.
    const QByteArray file = lines_of({
        old_record("10.1234/a", true, Json::array({attempt("Unpaywall", "OK", "10.1234_a.pdf")})),
        old_record("10.1234/b", false,
                   Json::array({attempt("Unpaywall", "FAIL", "PDF link unreachable")})),
        old_record("10.1234/c", false,
                   Json::array({attempt("Unpaywall", "FAIL", "not open access")})),
        unresolved("Some title"),
    });
    const RunReport r = make_run_report(file, QStringLiteral("download_1.jsonl"));
    EXPECT_FALSE(r.lines_recorded);
    EXPECT_EQ(r.lines_given, 4) << "the records stand for the lines";
    // An unresolved title is given but not sought, so 4 lines less 1 leaves 3 sought. Of these 1
    // was retrieved and 2 failed, one in each category below.
    EXPECT_EQ(r.unresolved, 1);
    EXPECT_EQ(r.sought, 3);
    EXPECT_EQ(r.retrieved, 1);
    EXPECT_EQ(r.failed(FailureCategory::CopyNotRetrievable), 1) << "worked out from the attempts";
    EXPECT_EQ(r.failed(FailureCategory::NoOpenAccessCopy), 1);
    // The saved paper has no verification member, so it counts as unchecked, not as verified.
    EXPECT_EQ(r.unchecked, 1);
    EXPECT_EQ(r.papers[1].reasons, QStringList{QStringLiteral("Unpaywall: PDF link unreachable")});
    // With no attempts to list, the reason falls back on the record's error text.
    EXPECT_EQ(r.papers[3].reasons,
              QStringList{QStringLiteral("Title not found in CrossRef: Some title")});
    // A missing year reads as 0, and the papers sought without one are gathered under "unknown".
    EXPECT_EQ(r.papers[0].year, 0);
    EXPECT_EQ(r.by_year.size(), 1);
    EXPECT_EQ(r.by_year[0].key, QStringLiteral("unknown"));
    EXPECT_TRUE(QString::fromUtf8(run_report_html(r, QStringLiteral("t.csv")))
                    .contains(QStringLiteral("Lines given (records in the file)")));
}

TEST(RunReport, TheStartMarkGivesTheLinesAndTheOnesNeverReachedAreNotStarted) {
    Json saved = old_record("10.1234/a", true, Json::array({attempt("arXiv", "OK", "a.pdf")}));
    saved["source"] = "arXiv";
    saved["verification"] = "verified";
    saved["failure"] = nullptr;
    Json failed = old_record("10.1234/d", false, Json::array({attempt("Unpaywall", "FAIL", "x")}));
    failed["failure"] = "services refused or unreachable"; // the record's own word stands
    // The start mark holds eight entries, one of them blank, so seven lines count as given. Only
    // three of them have a record: 10.1234/a, "Some title" and 10.1234/d.
    const QByteArray file = lines_of({
        Json{{"run_start",
              {{"kind", "download"},
               {"time", "2026-12-01T09:59:00.000Z"},
               {"lines",
                {"10.1234/a", "", "10.1234/b", " 10.1234/c ,", "10.1234/A", "Some title",
                 "10.1234/d", "Other title"}}}}},
        saved,
        unresolved("Some title"),
        failed,
        Json{{"run_end", {{"time", "2026-12-01T10:01:00.000Z"}}}},
    });
    const RunReport r = make_run_report(file, QStringLiteral("download_2.jsonl"));
    EXPECT_TRUE(r.lines_recorded);
    EXPECT_EQ(r.started, QStringLiteral("2026-12-01T09:59:00.000Z"));
    EXPECT_EQ(r.lines_given, 7);
    EXPECT_EQ(r.duplicates, 1) << "10.1234/A is 10.1234/a";
    EXPECT_EQ(r.unresolved, 1);
    // 7 lines less 1 duplicate less 1 unresolved leaves 5. "Other title" is among them: it was
    // never looked up, so it counts as not started and not as unresolved.
    EXPECT_EQ(r.sought, 5);
    EXPECT_EQ(r.retrieved, 1);
    EXPECT_EQ(r.verified, 1);
    EXPECT_EQ(r.failed(FailureCategory::NotStarted), 3) << "10.1234/b, 10.1234/c, Other title";
    EXPECT_EQ(r.failed(FailureCategory::ServicesUnreachable), 1);
    // The 3 lines not started and the 1 refused by the services. With the 1 retrieved they make up
    // the 5 sought.
    EXPECT_EQ(r.not_retrieved(), 4);
    EXPECT_EQ(r.pdfs_per_source, (QList<QPair<QString, int>>{{QStringLiteral("arXiv"), 1}}));
    // The records in the order they arrived, then the lines never reached.
    EXPECT_EQ(r.papers[3].doi, QStringLiteral("10.1234/b"));
    EXPECT_EQ(r.papers[4].doi, QStringLiteral("10.1234/c")) << "cleaned as the worker cleans";
}

TEST(RunReport, OutsideTextIsEscapedAndThePageLoadsNothing) {
    // Markup is put wherever outside text can reach the page: the DOI, an attempt's detail, the
    // title, the publisher and both file names.
    Json r = old_record("10.1234/\"><script>alert(1)</script>", false,
                        Json::array({attempt("Unpaywall", "FAIL", "<iframe src=x> unreachable")}));
    r["title"] = "<img src=x onerror=alert(1)> & 'quotes'";
    r["publisher"] = "<b>Bold</b> Press";
    r["year"] = 2020;
    const RunReport report = make_run_report(lines_of({r}), QStringLiteral("<download>.jsonl"));
    const QString html = QString::fromUtf8(run_report_html(report, QStringLiteral("a\"b.csv")));
    // These may not appear unescaped anywhere. The list covers the page's own markup as well, so
    // the report cannot gain a script or an image without failing here.
    for (const char* markup : {"<script", "<img", "<iframe", "<b>", "<download>", "a\"b"})
        EXPECT_FALSE(html.contains(QString::fromLatin1(markup))) << markup;
    EXPECT_TRUE(
        html.contains(QStringLiteral("&lt;img src=x onerror=alert(1)&gt; &amp; &#39;quotes&#39;")));
    // Inside a link the DOI is percent-encoded, not just escaped for HTML: the quote becomes %22
    // and the opening bracket %28, while the slashes stay as they are.
    EXPECT_TRUE(html.contains(QStringLiteral(
        "href=\"https://doi.org/10.1234/%22%3E%3Cscript%3Ealert%281%29%3C/script%3E\"")));
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;b&gt;Bold&lt;/b&gt; Press")));
    // Nothing to fetch: no scripts, frames, images, style sheets or fonts; the only addresses are
    // the DOI links and the SVG namespace.
    static const QRegularExpression source_attribute(QStringLiteral(R"(<[^>]*\bsrc\s*=)"));
    // The pattern wants src= after a "<" with no ">" between them, that is, within a tag. The
    // title's own src=x does not match, because its "<" was escaped.
    EXPECT_FALSE(html.contains(source_attribute));
    for (const char* loader : {"<link", "@import", "url(", "@font-face"})
        EXPECT_FALSE(html.contains(QString::fromLatin1(loader))) << loader;
    static const QRegularExpression address(QStringLiteral(R"(https?://[^"\s<]*)"));
    // Walks through each address on the page. A match ends at a quote, a space or a "<", so the
    // namespace is compared whole.
    for (auto it = address.globalMatch(html); it.hasNext();) {
        const QString found = it.next().captured(0);
        EXPECT_TRUE(found.startsWith(QStringLiteral("https://doi.org/")) ||
                    found == QStringLiteral("http://www.w3.org/2000/svg"))
            << found.toStdString();
    }
    EXPECT_TRUE(html.contains(QStringLiteral("default-src 'none'")));
}

TEST(RunReport, SuccessByPublisherAndByYear) {
    // A null publisher or a year of 0 becomes a JSON null, the way a record states that the value
    // is not known.
    auto rec = [](const char* doi, bool success, const char* publisher, int year) {
        Json r = old_record(doi, success,
                            Json::array({attempt("Unpaywall", success ? "OK" : "FAIL", "x")}));
        r["publisher"] = publisher ? Json(publisher) : Json();
        r["year"] = year ? Json(year) : Json();
        return r;
    };
    const RunReport r = make_run_report(
        lines_of({rec("10.1111/a", true, "Alpha", 2020), rec("10.2222/b", false, nullptr, 2019),
                  rec("10.1111/c", false, "Alpha", 2020), rec("10.1111/d", true, nullptr, 0),
                  rec("10.2222/e", true, "Beta", 2019), unresolved("A title")}),
        QStringLiteral("p.jsonl"));
    ASSERT_EQ(r.by_publisher.size(), 2);
    // Groups go by DOI prefix, not by publisher name. 10.1111/d names no publisher yet joins the
    // two from Alpha, giving 3 sought and 2 retrieved; 10.2222/b likewise falls under Beta, a
    // label only 10.2222/e supplies.
    EXPECT_EQ(r.by_publisher[0].key, QStringLiteral("10.1111"));
    EXPECT_EQ(r.by_publisher[0].label, QStringLiteral("Alpha"));
    EXPECT_EQ(r.by_publisher[0].sought, 3);
    EXPECT_EQ(r.by_publisher[0].retrieved, 2);
    EXPECT_EQ(r.by_publisher[1].label, QStringLiteral("Beta"));
    EXPECT_EQ(r.by_publisher[1].sought, 2);
    QStringList years;
    // Each year is written as retrieved over sought. 2019 has b failed and e saved, 2020 has a
    // saved and c failed, and d alone has no year.
    for (const ReportGroup& g : r.by_year)
        years << QStringLiteral("%1:%2/%3").arg(g.key).arg(g.retrieved).arg(g.sought);
    EXPECT_EQ(years, QStringList({"2019:1/2", "2020:1/2", "unknown:1/1"}))
        << "an unresolved title is not sought";
}

TEST(RunReport, TheCsvHoldsOneQuotedRowPerPaper) {
    Json r = old_record("10.1234/a", true, Json::array({attempt("Unpaywall", "OK", "a.pdf")}));
    // A comma and quotes in one title, so the field has to be quoted and its inner quotes doubled.
    r["title"] = "Salt, sand and \"sea\"";
    r["copy"] = {{"oa_status", {{"value", "gold"}, {"from", "Unpaywall"}}},
                 {"version", {{"value", nullptr}, {"from", nullptr}}}};
    const QByteArray csv = run_report_csv(make_run_report(lines_of({r, r}), QStringLiteral("p")));
    const QList<QByteArray> rows = csv.split('\n');
    // Two line ends are the header and one paper, although the record was passed in twice.
    ASSERT_EQ(csv.count("\r\n"), 2) << "the same DOI twice is one paper";
    // Splitting at the newline leaves the carriage return on the row, hence the \r expected at its
    // end. The file column holds only the last part of the path, "a", and the null version gives
    // empty fields.
    EXPECT_EQ(rows[1], "10.1234/a,\"Salt, sand and \"\"sea\"\"\",,,10.1234,True,Unpaywall,a,,,gold,"
                       "Unpaywall,,,,,,,\r");
}

} // namespace

TEST(RunReportFiles, AreNotWrittenThroughALinkBesideTheRunFiles) {
    vellumark::test::TempWorkspace ws;
    const QString provenance = ws.path("download_20260102_030405.jsonl");
    vellumark::test::write_file(provenance, {});
    const QString victim = ws.path("victim.txt");
    vellumark::test::write_file(victim, "keep me\n");
    const QString html = run_report_path(provenance);
    // The link takes the very path the report would be written to, so an ordinary write would go
    // through it and replace the other file's text.
    ASSERT_TRUE(QFile::link(victim, html));
    EXPECT_NE(write_run_report(provenance, html).error, "");
    // The error alone would not show that nothing was written first, so the target's content is
    // compared too.
    EXPECT_EQ(vellumark::test::read_all(victim), "keep me\n");
}

namespace {

// Relative luminance as used for contrast ratios, from 0 for black to 1 for white; the three
// weights add up to 1. The text must have the form #rrggbb, which is the only form the pattern
// below captures.
double luminance(const QString& hex) {
    double channels[3];
    for (int i = 0; i < 3; ++i) {
        // Skips the # and takes two hex digits per channel, at positions 1, 3 and 5, scaled from 0
        // to 255 down to 0 to 1.
        const double c = hex.mid(1 + 2 * i, 2).toInt(nullptr, 16) / 255.0;
        channels[i] = c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    }
    return 0.2126 * channels[0] + 0.7152 * channels[1] + 0.0722 * channels[2];
}

TEST(RunReport, EveryTextColourReadsOnThePageAtLeastAt4_5To1) {
    // The unresolved title supplies the TitleNotFound category, which is why the loop passes over
    // it.
    std::vector<Json> records = {unresolved("Some title")};
    for (FailureCategory category : failure_categories()) {
        if (category == FailureCategory::TitleNotFound)
            continue;
        // The category's text goes into the DOI to keep the DOIs apart. Records with the same DOI
        // would be merged into one paper and the other categories would drop out.
        const std::string doi = "10.1234/" + failure_text(category).toStdString();
        Json failed =
            old_record(doi.c_str(), false, Json::array({attempt("Unpaywall", "FAIL", "x")}));
        failed["failure"] = failure_text(category).toStdString();
        records.push_back(failed);
    }
    records.push_back(old_record("10.1234/saved", true, Json::array({attempt("arXiv", "OK", "")})));
    const RunReport report = make_run_report(lines_of(records), QStringLiteral("run.jsonl"));
    // Each category must really be in the report. One that is missing would leave its colour off
    // the page, and the contrast check would pass without having seen it.
    for (FailureCategory category : failure_categories())
        ASSERT_EQ(report.failed(category), 1) << failure_text(category).toStdString();
    const QString html = QString::fromUtf8(run_report_html(report, QStringLiteral("run.csv")));
    // Text colours: "color:" in the style sheet and the cells, and the chart's text fill.
    static const QRegularExpression text_colour(
        QStringLiteral(R"((?:(?<![-\w])color:\s*|<text[^>]*\bfill=")(#[0-9a-fA-F]{6}))"));
    // The pattern skips background-color, since the character before "color" may not be a hyphen
    // or a letter, and takes a fill only from text elements, so the colours of bars are not held
    // to the limit for text.
    QStringList seen;
    for (auto it = text_colour.globalMatch(html); it.hasNext();) {
        const QString colour = it.next().captured(1);
        seen << colour;
        // White has a luminance of 1, and the ratio adds 0.05 to both sides, hence 1.05. To reach
        // 4.5 a colour's luminance may be at most about 0.183; #767676, at about 0.181, just
        // passes with 4.54.
        const double ratio = 1.05 / (luminance(colour) + 0.05); // on the white page
        EXPECT_GE(ratio, 4.5) << colour.toStdString();
    }
    seen.removeDuplicates();
    // Guards the loop itself: if the pattern stopped matching the page's markup, no colour would
    // be tested and the test would otherwise pass.
    EXPECT_GE(seen.size(), 6) << seen.join(u' ').toStdString(); // body, muted, five categories
}

} // namespace
