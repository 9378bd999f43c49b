/*
 * Checks how lines holding a PMID, PMCID or arXiv id, or a DOI link, become DOIs. A fake NCBI
 * converter, routed anew for each test, answers by the first digit of an id, so a test picks
 * success, an unknown id or a missing DOI through the number it asks for. Lines are first looked
 * up together and then resolved one by one from that result; the last tests go through the
 * single-line calls, which do both at once.
 */
#include "engine/identifier_resolution.h"
#include "support/fake_world.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace vellumark;
using vellumark::test::FakeWorld;
using vellumark::test::RecordedRequest;
using vellumark::test::Reply;

namespace {

// Serves both as the route's pattern and as the filter for recorded requests, so the two must stay
// the same; the dot is escaped to match only itself.
const std::string CONVERTER = "pmc/utils/idconv/v1\\.0/";

// The converter as it answers: found records with pmid (a number), pmcid and doi; an unknown id
// as an error record; a PMC article without a DOI without the member.
Reply converter_answer(const RecordedRequest& request) {
    Json records = Json::array();
    const QStringList ids = QString::fromStdString(request.param("ids")).split(',');
    for (const QString& id : ids) {
        // The prefix decides the kind of id, and the rest decides the answer: 900 is an error
        // record, PMC800 is found without a doi, and 123 gives 10.5555/id.123.
        const bool pmcid = id.startsWith("PMC");
        const QString digits = pmcid ? id.mid(3) : id;
        if (digits.startsWith('9')) {
            records.push_back({{pmcid ? "pmcid" : "pmid", to_std(id)},
                               {"status", "error"},
                               {"errmsg", "invalid article id"}});
            continue;
        }
        Json record = {{"pmcid", to_std("PMC" + digits)}, {"pmid", digits.toLongLong()}};
        if (!digits.startsWith('8'))
            record["doi"] = to_std("10.5555/id." + digits);
        records.push_back(record);
    }
    return Reply::json(json_dump(Json{{"status", "ok"}, {"records", records}}));
}

class IdentifierResolutionTest : public ::testing::Test {
protected:
    // A test may route the same pattern again to replace this answer, as the one for a failed
    // request does.
    void SetUp() override { world.route("ncbi", CONVERTER, converter_answer); }
    FakeWorld world;
};

} // namespace

TEST_F(IdentifierResolutionTest, EachKindOfLineResolvesOrFailsWithItsOwnReason) {
    struct Case {
        const char* line;
        const char* doi;
        const char* error;
    } cases[] = {
        {"PMID: 123", "10.5555/id.123", ""},
        {"pmid:456", "10.5555/id.456", ""},
        {"PMC777", "10.5555/id.777", ""},
        {"PMID: 900", "", "No DOI found for PMID 900"},
        {"PMC800", "", "No DOI found for PMCID PMC800"}, // in PMC, without a DOI
        {"arXiv:2301.01234v2", "10.48550/arXiv.2301.01234", ""},
        {"hep-th/9901001", "10.48550/arXiv.hep-th/9901001", ""},
        {"https://doi.org/10.1000/ABC", "10.1000/ABC", ""},
    };
    QStringList lines;
    for (const Case& c : cases)
        lines << QString::fromUtf8(c.line);
    // One look_up covers all the lines; the resolve calls below only read its result. An arXiv
    // line gets its DOI from the id itself, with the version dropped: 2301.01234v2 ends as
    // 10.48550/arXiv.2301.01234.
    const IdentifierDois known = IdentifierDois::look_up(lines, {}, world.endpoints());
    for (const Case& c : cases) {
        const auto resolved = known.resolve(QString::fromUtf8(c.line));
        ASSERT_TRUE(resolved.has_value()) << c.line;
        EXPECT_EQ(resolved->doi, QString::fromUtf8(c.doi)) << c.line;
        EXPECT_EQ(resolved->error, QString::fromUtf8(c.error)) << c.line;
        EXPECT_EQ(resolved->original, QString::fromUtf8(c.line)) << c.line;
    }
    // No value means "not an identifier line", which differs from a value with an error: plain
    // DOIs and titles are left to the other steps of the resolver.
    EXPECT_FALSE(known.resolve(QStringLiteral("10.1000/182")).has_value());
    EXPECT_FALSE(known.resolve(QStringLiteral("A title")).has_value());
}

TEST_F(IdentifierResolutionTest, IdsGoTwoHundredToARequestByKind) {
    QStringList lines;
    for (int n = 1; n <= 250; ++n)
        lines << QStringLiteral("PMID: %1").arg(n);
    lines << QStringLiteral("PMC5") << QStringLiteral("PMID: 1"); // a repeated id is asked once
    const IdentifierDois known = IdentifierDois::look_up(lines, {}, world.endpoints());
    // PMIDs 1 to 250 make requests of 200 and 50, and the PMCID needs its own because a request
    // carries one idtype. Were the repeated PMID 1 not dropped, the second would hold 51.
    const auto asked = world.requests("ncbi", CONVERTER);
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(QString::fromStdString(asked[0].param("ids")).split(',').size(), 200);
    EXPECT_EQ(asked[0].param("idtype"), "pmid");
    EXPECT_EQ(QString::fromStdString(asked[1].param("ids")).split(',').size(), 50);
    EXPECT_EQ(asked[2].param("ids"), "PMC5");
    EXPECT_EQ(asked[2].param("idtype"), "pmcid");
    EXPECT_EQ(known.resolve(QStringLiteral("PMID: 250"))->doi, QStringLiteral("10.5555/id.250"));
}

TEST_F(IdentifierResolutionTest, AFailedRequestLeavesItsIdsUnfound) {
    world.route("ncbi", CONVERTER, Reply::text("busy", 503));
    const auto resolved =
        resolve_identifier_line(QStringLiteral("PMID: 123"), {}, world.endpoints());
    // A failed lookup still yields a value, so the line counts as an identifier and is not tried
    // as a title.
    ASSERT_TRUE(resolved.has_value());
    EXPECT_EQ(resolved->doi, QString());
    EXPECT_EQ(resolved->error, QStringLiteral("No DOI found for PMID 123"));
}

TEST_F(IdentifierResolutionTest, TheResolverTakesIdentifierLinesBeforeTitles) {
    const ResolvedInput input =
        resolve_input_line(QStringLiteral(" PMID: 123, "), {}, world.endpoints());
    EXPECT_EQ(input.doi, QStringLiteral("10.5555/id.123"));
    EXPECT_TRUE(world.requests("crossref").empty());
}
