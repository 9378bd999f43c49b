/*
 * Checks how an input line becomes a DOI: it is cleaned, taken as it stands if it starts like a
 * DOI, and otherwise searched for as a title at Crossref, here a local fake server. Most tests set
 * the answer for /works, resolve a line and compare the ResolvedInput, or look at the requests the
 * server recorded. A title match is accepted by its score or by its likeness to the asked title,
 * and whatever DOI comes out must still pass a check of its form. The small helpers for
 * recognising, cleaning and checking are also tested alone.
 */
#include "config.h"
#include "doi.h"
#include "engine/resolver.h"
#include "support/fake_server.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

using namespace vellumark;
using vellumark::test::FakeServer;
using vellumark::test::Reply;

namespace {

// The items text is pasted in unparsed, so a case can also pass something that is not a list, such
// as "{}".
std::string search_answer(const std::string& items) {
    return R"({"status":"ok","message-type":"work-list","message":{"items":)" + items + "}}";
}

// GoogleTest builds a new fixture for each test, so every test starts with its own server and an
// empty request record.
class ResolverTest : public ::testing::Test {
protected:
    Endpoints endpoints() const {
        // Pacing is off so that tables of many lookups do not wait between requests.
        return Endpoints().set_pacing(false).set("crossref", crossref.base());
    }
    ResolvedInput resolve(const QString& line) const {
        return resolve_input_line(line, {}, endpoints());
    }

    FakeServer crossref;
};

} // namespace

// A DOI line needs "10.", at least four digits, a slash or backslash and at least one more
// character. Outer spaces are allowed and text after the DOI is not looked at, while a prefix such
// as "doi:" makes the line something else.
TEST(DoiRecognition, OnlyTheStartIsAnchored) {
    struct Case {
        const char* text;
        bool doi;
    } cases[] = {
        {"10.1000/182", true},
        {"10.123/abc", false}, // three digits
        {"10.1000\\abc", true},
        {"doi:10.1000/182", false},
        {"https://doi.org/10.1000/182", false},
        {"  10.1000/182  ", true},
        {"10.1000/182 and then words", true},
        {"10.12345678/X.Y", true},
        {"10.1000/", false},
        {"10.1000", false},
        {"10,1000/182", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_doi(QString::fromUtf8(c.text)), c.doi) << c.text;
}

// Spaces are trimmed once more after the commas go: ", 10.1000/182 ," loses its commas first,
// which bares inner spaces that must go as well. A comma inside the line stays.
TEST(InputCleaning, TrimsThenStripsCommas) {
    EXPECT_EQ(clean_input_line(" ,,10.1000/182,, "), "10.1000/182");
    EXPECT_EQ(clean_input_line("a, b"), "a, b");
    EXPECT_EQ(clean_input_line(" , "), "");
    EXPECT_EQ(clean_input_line(", 10.1000/182 ,"), "10.1000/182");
}

// The third field, resolved, stays false here because it tells that a title lookup was made, not
// that a DOI was found. Lines with nothing left after cleaning get the error "empty", and neither
// kind may cost a request.
TEST_F(ResolverTest, BlankAndDoiLinesNeedNoLookup) {
    struct Case {
        const char* line;
        ResolvedInput expected;
    } cases[] = {
        {"", {"", "", false, "empty"}},
        {"    \t ", {"", "", false, "empty"}},
        {",,", {"", "", false, "empty"}},
        {"10.1000/182", {"10.1000/182", "10.1000/182", false, ""}},
        {"10.1000/182,", {"10.1000/182", "10.1000/182", false, ""}},
        {",10.1000/182,", {"10.1000/182", "10.1000/182", false, ""}},
        {"  10.1000\\abc  ", {"10.1000\\abc", "10.1000\\abc", false, ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolve(QString::fromUtf8(c.line)), c.expected) << c.line;
    EXPECT_TRUE(crossref.requests().empty());
}

// Only the first item is judged, and its score must be a JSON number of at least 60: 60 passes,
// 59.9 and the text "99" do not. None of the refused items has a title, so none can be accepted by
// likeness instead. A 503 is refused even when its body holds a good match.
TEST_F(ResolverTest, BestMatchIsAcceptedFromScoreSixty) {
    struct Case {
        const char* name;
        Reply reply;
        const char* doi;   // empty: unresolved
        const char* match; // how the log says it was accepted
    } cases[] = {
        {"exactly 60", Reply::json(search_answer(R"([{"DOI":"10.5555/sixty","score":60}])")),
         "10.5555/sixty", "score 60.0"},
        {"59.9", Reply::json(search_answer(R"([{"DOI":"10.5555/below","score":59.9}])")), "", ""},
        {"high, DOI trimmed",
         Reply::json(search_answer(R"([{"DOI":" 10.5555/x ","title":["T"],"score":142.7}])")),
         "10.5555/x", "score 142.7"},
        {"only the first item counts",
         Reply::json(search_answer(
             R"([{"DOI":"10.5555/low","score":10},{"DOI":"10.5555/high","score":99}])")),
         "", ""},
        {"no score", Reply::json(search_answer(R"([{"DOI":"10.5555/noscore"}])")), "", ""},
        {"score as text", Reply::json(search_answer(R"([{"DOI":"10.5555/t","score":"99"}])")), "",
         ""},
        {"empty DOI", Reply::json(search_answer(R"([{"DOI":"  ","score":90}])")), "", ""},
        {"no DOI", Reply::json(search_answer(R"([{"score":90}])")), "", ""},
        {"no items", Reply::json(search_answer("[]")), "", ""},
        {"no message", Reply::json(R"({"status":"ok"})"), "", ""},
        {"items not a list", Reply::json(search_answer("{}")), "", ""},
        {"not JSON", Reply::html("<html>busy</html>"), "", ""},
        {"error status with a match",
         Reply::json(search_answer(R"([{"DOI":"10.5555/x","score":90}])"), 503), "", ""},
        {"not found", Reply::text("Resource not found.", 404), "", ""},
    };
    const QString title = QStringLiteral("Deep learning for everything");
    for (const auto& c : cases) {
        // Setting the route again replaces the former answer, so each case sees only its own.
        crossref.route("/works", c.reply);
        const ResolvedInput got = resolve(title);
        const QString doi = QString::fromUtf8(c.doi);
        // An unresolved title still has resolved set to true; callers tell failure by the empty
        // doi and the error, which repeats the title.
        const ResolvedInput expected{
            doi, title, true,
            doi.isEmpty() ? QStringLiteral("Title not found in CrossRef: ") + title : QString(),
            QString::fromUtf8(c.match)};
        EXPECT_EQ(got, expected) << c.name;
    }
}

// Best matches shaped like the works search's recorded answers to bare titles (rows=1,
// select=DOI,title,score): true matches often score below 60, and are taken by their title.
TEST_F(ResolverTest, BestMatchBelowSixtyIsTakenWhenItsTitleIsTheAskedOne) {
    // Likeness ignores case, accents, punctuation and markup and allows few edits: "phisics" for
    // "physics" passes, while "nuts" and "phisycs" together change three letters and fail.
    // Containing the asked title is not enough, so "Deep learning" does not match a longer title
    // that starts with it. From 60 up the score alone decides, and the match text then does not
    // mention the title.
    struct Case {
        const char* name;
        const char* asked;
        const char* found_title; // JSON list members of the item's "title"
        double score;
        const char* match; // empty: unresolved
    } cases[] = {
        {"true match at 58.6", "Attention is all you need", R"("Attention is All you Need")", 58.6,
         "title matches, score 58.6"},
        {"true match at 46.9, accents and case", "Étude des réseaux de neurones profonds",
         R"("Etude des Reseaux de Neurones Profonds")", 46.9, "title matches, score 46.9"},
        {"markup in the found title", "The CO2 budget of the Amazon basin",
         R"("The CO<sub>2</sub> budget of the Amazon basin")", 46.8, "title matches, score 46.8"},
        {"a book chapter at 23.5, punctuation", "Deep learning: a primer",
         R"("Deep Learning - A Primer")", 23.5, "title matches, score 23.5"},
        {"one edit in twenty letters", "Graph neural nets in physics",
         R"("Graph neural nets in phisics")", 40.0, "title matches, score 40.0"},
        {"too many edits", "Graph neural nets in physics", R"("Graph neural nuts in phisycs")",
         40.0, ""},
        {"another paper", "Graph neural nets in physics",
         R"("Neural networks for particle tracking")", 44.2, ""},
        {"a longer title holding the asked one", "Deep learning",
         R"("Deep learning for protein structure prediction")", 31.0, ""},
        {"no title in the item", "Deep learning", nullptr, 31.0, ""},
        {"the second title of the item", "Deep learning",
         R"("Apprentissage profond","Deep Learning")", 31.0, "title matches, score 31.0"},
        {"same title scored above 60", "Attention is all you need",
         R"("Attention is All you Need")", 64.1, "score 64.1"},
    };
    for (const auto& c : cases) {
        Json item = {{"DOI", "10.5555/found"}, {"score", c.score}};
        // A null pointer leaves the title member out altogether. Otherwise the brackets turn the
        // quoted strings into a list, so two of them give an item with two titles, either of which
        // may match.
        if (c.found_title)
            item["title"] = Json::parse(std::string("[") + c.found_title + "]");
        crossref.route("/works", Reply::json(search_answer(Json::array({item}).dump())));
        const ResolvedInput got = resolve(QString::fromUtf8(c.asked));
        // An empty match text marks the rows that must stay unresolved; doi, match and error are
        // then checked to agree with each other.
        const bool found = *c.match != 0;
        EXPECT_EQ(got.doi, found ? QStringLiteral("10.5555/found") : QString()) << c.name;
        EXPECT_EQ(got.match, QString::fromUtf8(c.match)) << c.name;
        EXPECT_EQ(got.error.isEmpty(), found) << c.name;
    }
}

// An answer of an older version of the works search refuses query.title and names its
// successor: asked once more with it, and only then.
TEST_F(ResolverTest, ADeprecatedTitleKeyIsAskedOnceMoreAsBibliographic) {
    const std::string refused =
        R"({"status":"failed","message-type":"validation-failure","message":[{"type":)"
        R"("parameter-not-allowed","value":"query.title","message":"Parameter query.title has )"
        R"(been deprecated. Please use query.bibliographic"}]})";
    // The answer depends on the parameter sent, so the second request succeeds only if it has
    // really dropped query.title.
    crossref.route("/works", [&](const vellumark::test::RecordedRequest& r) {
        if (!r.param("query.title").empty())
            return Reply::json(refused, 400);
        return Reply::json(search_answer(R"([{"DOI":"10.5555/b","score":70}])"));
    });
    EXPECT_EQ(title_to_doi(QStringLiteral("A title"), {}, endpoints()),
              QStringLiteral("10.5555/b"));
    auto requests = crossref.requests();
    // One refused request and one repeat; a third would mean the fallback itself is being retried.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].param("query.bibliographic"), "A title");
    // The old key must be replaced and not merely joined by the new one, since its presence alone
    // brings the refusal.
    EXPECT_FALSE(requests[1].params.count("query.title"));

    // Another 400 is the failure it is, asked once.
    crossref.clear_requests();
    // This 400 does not name a successor for the key, so the status alone must not trigger the
    // repeat.
    crossref.route("/works", Reply::json(R"({"status":"failed","message":"bad rows"})", 400));
    EXPECT_EQ(title_to_doi(QStringLiteral("A title"), {}, endpoints()), std::nullopt);
    EXPECT_EQ(crossref.requests().size(), 1u);
}

// The placeholder, which every installation shares, never reaches Crossref: neither as mailto
// nor in the User-Agent. The user's own address goes in both.
TEST_F(ResolverTest, SendsOneOwnRequestWithoutBrowserHeaders) {
    crossref.route("/works", Reply::json(search_answer(R"([{"DOI":"10.5555/a","score":80}])")));
    // An empty address is treated like the placeholder: no mailto in the query and a bare
    // User-Agent.
    const struct {
        const char* contact;
        const char* query_tail;
        const char* user_agent;
    } cases[] = {
        {config::PLACEHOLDER_EMAIL, "", "Orvinel/1.0"},
        {"", "", "Orvinel/1.0"},
        {"me@lab.org", "&mailto=me@lab.org", "Orvinel/1.0 (mailto:me@lab.org)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contact);
        // The count of one request below is per address, so the record is emptied before each
        // round.
        crossref.clear_requests();
        ASSERT_EQ(title_to_doi(QStringLiteral("  A & B: cats, dogs  "), {},
                               endpoints().set_contact(QString::fromUtf8(c.contact))),
                  QStringLiteral("10.5555/a"));

        const auto requests = crossref.requests();
        ASSERT_EQ(requests.size(), 1u);
        const auto& r = requests.front();
        EXPECT_EQ(r.path, "/works");
        // The raw query is compared whole to fix the order of the parameters and the encoding. The
        // ampersand in the title must become %26, or it would end the value and start a new
        // parameter; colons and commas stay as they are.
        EXPECT_EQ(
            r.raw_query,
            std::string("query.title=A%20%26%20B:%20cats,%20dogs&rows=1&select=DOI,title,score") +
                c.query_tail);
        // The decoded value shows that the outer spaces were trimmed before sending.
        EXPECT_EQ(r.param("query.title"), "A & B: cats, dogs");
        EXPECT_EQ(r.header("User-Agent"), c.user_agent);
        EXPECT_FALSE(r.has_header("Accept-Language"));
        EXPECT_FALSE(r.has_header("Cookie"));
        EXPECT_FALSE(r.has_header("Referer"));
        EXPECT_NE(r.header("Accept"),
                  "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    }
}

TEST_F(ResolverTest, UnresolvedTitleShowsItsFirstEightyCharacters) {
    crossref.route("/works", Reply::json(search_answer("[]")));
    // The title has 82 characters: 79 times "a", then "bcd". Cut at 80, the error ends in "ab",
    // while original keeps the whole title.
    const QString title = QString(79, QLatin1Char('a')) + QStringLiteral("bcd");
    const ResolvedInput got = resolve(QStringLiteral(" ,") + title + QStringLiteral(", "));
    EXPECT_EQ(got.original, title);
    EXPECT_EQ(got.error, QStringLiteral("Title not found in CrossRef: ") + title.left(80));
    EXPECT_TRUE(got.error.endsWith(QStringLiteral("ab")));
}

TEST(ResolverFailures, UnreachableServiceIsSilentlyUnresolved) {
    int port = 0;
    {
        // The inner scope destroys the server before its port is used, so nothing listens there
        // and the connection fails at once instead of waiting for an answer.
        FakeServer gone; // a port that was just free and is closed again
        port = gone.port();
    }
    const Endpoints dead =
        Endpoints().set("crossref", QStringLiteral("http://127.0.0.1:%1").arg(port));
    EXPECT_EQ(title_to_doi(QStringLiteral("x"), {}, dead), std::nullopt);
    // A blank title gives nullopt as well.
    EXPECT_EQ(title_to_doi(QStringLiteral("   "), {}, dead), std::nullopt);
    EXPECT_EQ(resolve_input_line(QStringLiteral("some title"), {}, dead).error,
              QStringLiteral("Title not found in CrossRef: some title"));
}

// The exact text is compared, so renaming or reordering members breaks this test. With match left
// empty, the output has no member for it.
TEST(ResolvedInputJson, FieldsInOrder) {
    EXPECT_EQ(json_dump(to_json(ResolvedInput{"10.1/x", "t", true, ""})),
              R"({"doi":"10.1/x","original":"t","resolved":true,"error":""})");
}

// doi_problem returns a reason, empty when the DOI is usable. It judges the whole string where
// is_doi looks only at the start, yet it is looser about the registrant: 10.1/abc passes here
// although is_doi wants four digits.
TEST(DoiCheck, OnlyTenDotRegistrantSlashSuffixWithoutControlCharacters) {
    struct Case {
        // A QString and not a char pointer as in the other tables, because a C string would end at
        // the NUL characters one case needs.
        QString doi;
        bool usable;
    } cases[] = {
        {QStringLiteral("10.1000/182"), true},
        {QStringLiteral("10.1000\\abc"), true},
        {QStringLiteral("10.12345/a b:c;(d)"), true}, // spaces and punctuation are a suffix too
        {QStringLiteral("10.1000/\u00e9t\u00e9"), true},
        {QStringLiteral("victim.txt"), false},
        {QStringLiteral("10.1/abc"), true},
        {QStringLiteral("10.1000.10/abc"), true},
        {QStringLiteral("10.abc/abc"), false},
        {QStringLiteral("10.1000/"), false},
        {QStringLiteral("doi:10.1000/182"), false},
        {QStringLiteral("10.1234/ok") + QChar(0) + QChar(0), false},
        {QStringLiteral("10.1234/a\u001b[2Jb"), false},
        {QStringLiteral("10.1234/a\u0007"), false},
        {QStringLiteral("10.1234/a\nb"), false},
        {QStringLiteral("10.1234/a\u007f"), false},
        {QStringLiteral("10.1234/a\u009bb"), false}, // C1: the one-character CSI
        {QStringLiteral("10.1234/a\tb"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(doi_problem(c.doi).isEmpty(), c.usable) << c.doi.toStdString();
}

TEST_F(ResolverTest, DoiLineWithControlCharactersIsRefusedWithAReason) {
    // The start is a proper DOI, so the line is recognised as one and only the check of the whole
    // string refuses it. It must not fall back to a title search, hence the empty request record;
    // the two NULs are gone from original and from the error text.
    const QString line = QStringLiteral("10.1234/ok") + QChar(0) + QChar(0);
    const ResolvedInput got = resolve(line);
    EXPECT_TRUE(got.doi.isEmpty());
    EXPECT_FALSE(got.resolved);
    EXPECT_EQ(got.original, QStringLiteral("10.1234/ok"));
    EXPECT_EQ(got.error, QStringLiteral("Invalid DOI (holds a control character): 10.1234/ok"));
    EXPECT_TRUE(crossref.requests().empty());
}

TEST_F(ResolverTest, TitleSearchAnswerThatIsNoDoiIsRefused) {
    struct Case {
        const char* name;
        const char* items;
        const char* reason;
    } cases[] = {
        {"a file name cut at a NUL", R"([{"DOI":"victim.txt\u0000","score":99}])",
         "holds a control character"},
        {"terminal escapes", R"([{"DOI":"10.5555/x\u001b]2;pwned\u0007","score":99}])",
         "holds a control character"},
        {"a line break", R"([{"DOI":"10.5555/x\nInjected line","score":99}])",
         "holds a control character"},
        {"no DOI at all", R"([{"DOI":"../../.bashrc","score":99}])",
         "not of the form 10.NNNN/suffix"},
    };
    const QString title = QStringLiteral("A title");
    for (const Case& c : cases) {
        crossref.route("/works", Reply::json(search_answer(c.items)));
        const ResolvedInput got = resolve(title);
        EXPECT_TRUE(got.doi.isEmpty()) << c.name;
        // The lookup took place and was answered, so resolved is true, and the error differs from
        // the one for a title that was not found.
        EXPECT_TRUE(got.resolved) << c.name;
        EXPECT_EQ(got.error, QStringLiteral("CrossRef answered an invalid DOI (%1) for: %2")
                                 .arg(QLatin1String(c.reason), title))
            << c.name;
    }
}
