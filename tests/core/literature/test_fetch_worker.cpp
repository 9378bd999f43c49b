/*
 * Runs a FetchWorker against local fake servers for Crossref, Semantic Scholar and OpenAlex and
 * checks the LiteratureInfo it emits. The services are asked in that order: a value already found
 * stays, and a later service fills what is still empty. OpenAlex is asked only while the title or
 * the references are missing, and a second, batched call to it turns its list of cited works into
 * references. A test sets the routes first and then calls fetch(), which runs the worker on the
 * test's own thread and turns its signals into an Outcome.
 */
#include "config.h"
#include "literature/fetch_worker.h"
#include "net/endpoints.h"
#include "support/fake_server.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <optional>

using namespace vellumark;
using vellumark::test::FakeServer;
using vellumark::test::RecordedRequest;
using vellumark::test::Reply;

namespace vellumark {
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// the printed type and not in the unnamed one below. A failed comparison then shows both sides as
// JSON.
void PrintTo(const ReferenceEntry& ref, std::ostream* os) {
    *os << json_dump(to_json(ref));
}
void PrintTo(const LiteratureInfo& info, std::ostream* os) {
    *os << json_dump(to_json(info));
}
} // namespace vellumark

namespace {

const QString DOI = QStringLiteral("10.1000/xyz");
// Compared with the raw query of a request, so the order of the fields and the commas between them
// count too.
const std::string S2_FIELDS =
    "fields=title,authors,year,abstract,referenceCount,references.externalIds,references.title,"
    "references.authors,references.year,references.journal,citationCount,externalIds,"
    "publicationVenue";
const std::string OPENALEX_SELECT =
    "select=title,authorships,publication_year,abstract_inverted_index,referenced_works,"
    "cited_by_count,primary_location,type,biblio";

// A status other than 200 lets a well-formed body arrive with a failure, which is how the tests
// show that the status alone is enough to discard an answer.
Reply json_reply(const Json& body, int status = 200) {
    return Reply::json(body.dump(), status);
}

// The worker reads "message" only when "status" is the text "ok"; FailingServicesGiveNoData covers
// other values.
Json crossref_work(const Json& message) {
    return {{"status", "ok"},
            {"message-type", "work"},
            {"message-version", "1.0.0"},
            {"message", message}};
}

// Takes its argument by value, so adding the id leaves the caller's object as it was.
Json s2_paper(Json fields) {
    fields["paperId"] = "649def34f8be52c8b66281af98ae884c09aef38b";
    return fields;
}

// People are numbered from 1 so that names() can spell out the expected text: persons(3)
// corresponds to names(1, 3), which is "G1 F1; G2 F2; G3 F3".
Json persons(int n) {
    Json list = Json::array();
    for (int i = 1; i <= n; ++i)
        list.push_back({{"given", "G" + std::to_string(i)},
                        {"family", "F" + std::to_string(i)},
                        {"sequence", i == 1 ? "first" : "additional"},
                        {"affiliation", Json::array()}});
    return list;
}

// Both ends are included, so names(4, 8) gives five names. Leaving out a number in the middle
// takes two calls joined by "; ".
QString names(int from, int to) {
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QStringLiteral("G%1 F%1").arg(i);
    return out.join(QStringLiteral("; "));
}

// The ids start at W1001: openalex_ids(2) ends in W1001 and W1002, the same numbering the batch
// results use.
Json openalex_ids(int n) {
    Json ids = Json::array();
    for (int i = 1; i <= n; ++i)
        ids.push_back("https://openalex.org/W" + std::to_string(1000 + i));
    return ids;
}

// What one run of the worker emitted. An empty info means that done never came, which is different
// from a record whose fields are empty.
struct Outcome {
    std::optional<LiteratureInfo> info;
    QStringList errors;
    // A count and not a flag, so a second finished would be noticed as well as a missing one.
    int finished = 0;
};

// Each test gets its own three servers. A server that is given no route plays a service that
// fails, so a test only sets up the services that should answer.
class FetchTest : public ::testing::Test {
protected:
    FakeServer crossref, s2, openalex;

    Endpoints endpoints() const {
        Endpoints e = Endpoints().set_pacing(false);
        e.set("crossref", crossref.base());
        e.set("semantic_scholar", s2.base());
        e.set("openalex", openalex.base());
        return e;
    }

    // May be called again within one test to change the answer for the next fetch; the year test
    // relies on the later route taking the place of the earlier one.
    void crossref_answers(const Json& message) {
        crossref.route("/works/.*", json_reply(crossref_work(message)));
    }
    void s2_answers(const Json& fields) {
        s2.route("/graph/v1/paper/DOI:.*", json_reply(s2_paper(fields)));
    }
    // The path of a single work contains the DOI as a whole address, which keeps it apart from the
    // plain "/works" of the batch call.
    void openalex_work_answers(const Json& work) {
        openalex.route("/works/https://doi\\.org/.*", json_reply(work));
    }

    // run() is called directly, so the worker does its work on this thread and the spies hold all
    // signals by the time it returns. Without a third argument the fixture's own servers are used;
    // tests that need fresh servers for each row pass their own Endpoints.
    Outcome fetch(const QString& doi = DOI, const QString& proxy = {},
                  std::optional<Endpoints> where = std::nullopt) {
        FetchWorker worker(doi, proxy, where ? *where : endpoints());
        QSignalSpy done(&worker, &FetchWorker::done);
        QSignalSpy error(&worker, &FetchWorker::error);
        QSignalSpy finished(&worker, &FetchWorker::finished);
        worker.run();
        Outcome out;
        // A record and an error exclude each other. Neither of them passes here, so callers that
        // need one check for it themselves.
        EXPECT_LE(done.count() + error.count(), 1);
        if (!done.isEmpty())
            out.info = done.at(0).at(0).value<LiteratureInfo>();
        for (const auto& args : error)
            out.errors << args.at(0).toString();
        out.finished = int(finished.count());
        return out;
    }

    // For tests that expect no error. If no record came, an empty one is returned, so the caller's
    // comparisons fail instead of reading an empty optional.
    LiteratureInfo fetched(const QString& doi = DOI) {
        Outcome out = fetch(doi);
        EXPECT_EQ(out.finished, 1);
        EXPECT_TRUE(out.errors.isEmpty()) << out.errors.join(QStringLiteral(" | ")).toStdString();
        return out.info.value_or(LiteratureInfo{});
    }
};

TEST_F(FetchTest, CrossrefRecordWithSemanticScholarFillingOnlyEmptyFields) {
    // The text begins with a letter that takes two bytes in UTF-8. The expected title is
    // left(120), counted in QString characters; a cut after 120 bytes would come out one character
    // shorter.
    QString long_text = QString::fromUtf8("Ünal, K. and Mu, B. (2017) An unparsed reference: ");
    while (long_text.size() < 300)
        long_text += QStringLiteral("more words ");
    long_text.truncate(300);
    const std::string unstructured = to_std(long_text);
    crossref_answers({
        {"DOI", "10.1000/xyz"},
        {"title", {"Deep nets for tests", "A subtitle"}},
        {"author", persons(12)},
        {"container-title", {"Journal of Tests"}},
        {"published", {{"date-parts", {{2019, 5, 1}}}}},
        {"published-print", {{"date-parts", {{2018}}}}},
        {"volume", "12"},
        {"issue", "3"},
        {"page", "45-67"},
        {"publisher", "Test Press"},
        {"type", "journal-article"},
        {"is-referenced-by-count", 57},
        {"ISSN", {"1234-5678", "8765-4321", "1111-2222"}},
        {"subject", {"A", "B", "C", "D", "E", "F"}},
        {"abstract",
         "<jats:title>Abstract</jats:title>\n <jats:p>Nets &amp; <jats:italic>trees</jats:italic> "
         "grow &lt;fast&gt;.</jats:p>\n"},
        {"reference",
         {{{"key", "r1"},
           {"DOI", "10.1/a"},
           {"doi-asserted-by", "crossref"},
           {"article-title", "First cited"},
           {"journal-title", "J. A"},
           {"author", "Smith"},
           {"year", "2001"}},
          {{"key", "r2"}, {"unstructured", unstructured}},
          {{"key", "r3"}, {"doi", "10.1/lower"}, {"volume-title", "Proc. X"}, {"year", "1999"}}}},
    });
    // Most of these values compete with one Crossref has already given, and none of them may show
    // up in the record.
    s2_answers({{"title", "Other title"},
                {"authors", {{{"authorId", "1"}, {"name", "Somebody Else"}}}},
                {"year", 2020},
                {"abstract", "Plain abstract from Semantic Scholar."},
                {"citationCount", 99},
                {"publicationVenue", {{"id", "v1"}, {"name", "Venue"}, {"type", "journal"}}},
                {"references", {{{"paperId", nullptr}, {"title", "Not taken"}}}}});

    const LiteratureInfo info = fetched();
    EXPECT_EQ(info.doi, DOI);
    EXPECT_EQ(info.title, "Deep nets for tests");
    // Twelve authors are cut to eight and "et al." is added as one more entry, which makes the
    // nine parts counted on the next line.
    EXPECT_EQ(info.authors, names(1, 8) + "; et al.");
    EXPECT_EQ(info.authors.split(QStringLiteral("; ")).size(), 9);
    EXPECT_EQ(info.journal, "Journal of Tests");
    // "published" says 2019 and "published-print" says 2018; the first one wins.
    EXPECT_EQ(info.year, "2019");
    EXPECT_EQ(info.volume, "12");
    EXPECT_EQ(info.issue, "3");
    EXPECT_EQ(info.pages, "45-67");
    EXPECT_EQ(info.publisher, "Test Press");
    EXPECT_EQ(info.type, "journal-article");
    EXPECT_EQ(info.cited_by, "57");
    // Lists are shortened: two of the three ISSNs and five of the six subjects are kept, in their
    // given order.
    EXPECT_EQ(info.issn, "1234-5678, 8765-4321");
    EXPECT_EQ(info.subjects, "A, B, C, D, E");
    EXPECT_EQ(info.abstract, "Nets & trees grow <fast>.");
    EXPECT_EQ(info.url, "https://doi.org/10.1000/xyz");
    // Semantic Scholar is named although Crossref's values stand in the fields checked above:
    // beside a Crossref record, its answering is enough here.
    EXPECT_EQ(info.source, "CrossRef+SemanticScholar");
    ASSERT_EQ(info.references.size(), 3);
    EXPECT_EQ(info.references[0],
              (ReferenceEntry{"10.1/a", "First cited", "2001", "Smith", "J. A"}));
    EXPECT_EQ(info.references[1].title, long_text.left(120));
    EXPECT_EQ(info.references[1].doi, "");
    // The third reference spells its key "doi" in lower case and has only a "volume-title"; both
    // are accepted, the latter as the journal.
    EXPECT_EQ(info.references[2], (ReferenceEntry{"10.1/lower", "", "1999", "", "Proc. X"}));
    EXPECT_TRUE(openalex.requests().empty()) << "title and references were known";
}

TEST_F(FetchTest, SemanticScholarFillsTheAbstractCrossrefLacks) {
    // With a title and a reference from Crossref, OpenAlex is not needed, so the abstract can only
    // come from Semantic Scholar.
    crossref_answers({{"title", {"T"}}, {"reference", {{{"key", "r1"}, {"DOI", "10.1/a"}}}}});
    s2_answers({{"abstract", "From S2."}, {"references", Json::array()}});
    const LiteratureInfo info = fetched();
    EXPECT_EQ(info.abstract, "From S2.");
    EXPECT_EQ(info.source, "CrossRef+SemanticScholar");
}

// Abstracts with markup from each service: Crossref's JATS, HTML in Semantic Scholar's, JATS
// tags among OpenAlex's indexed words; all end as plain text with their paragraphs.
TEST_F(FetchTest, AbstractsWithMarkupFromEveryServiceArePlainText) {
    crossref_answers({{"abstract", "<jats:title>Abstract</jats:title><jats:p>Part one &amp; "
                                   "more.</jats:p><jats:p>Part two.</jats:p>"}});
    // Crossref's abstract is already there, so this one must be ignored.
    s2_answers({{"abstract", "Not taken."}});
    EXPECT_EQ(fetched(QStringLiteral("10.1000/cr")).abstract, "Part one & more.\n\nPart two.");

    crossref_answers({{"title", {"T"}}});
    s2_answers({{"abstract", "<p>Scholar&#39;s first.</p><p>Second &lt;3.</p>"}});
    EXPECT_EQ(fetched(QStringLiteral("10.1000/s2")).abstract, "Scholar's first.\n\nSecond <3.");

    crossref_answers({{"title", {"T"}}});
    s2_answers({{"references", Json::array()}});
    // The tags are stuck to the indexed words, so the text has to be rebuilt first, as
    // "<jats:p>Open words.</jats:p>", and cleaned afterwards. OpenAlex is reached because the
    // references are still missing.
    openalex_work_answers(
        {{"abstract_inverted_index", {{"<jats:p>Open", {0}}, {"words.</jats:p>", {1}}}}});
    EXPECT_EQ(fetched(QStringLiteral("10.1000/oa")).abstract, "Open words.");
}

TEST_F(FetchTest, AuthorListsFromEachService) {
    // Nine entries, the third with a "name" but no given or family name. It is left out of the
    // text yet still takes one of the eight places, so G1, G2 and G4 to G8 remain, and "et al."
    // follows because the list had more than eight entries.
    Json nine_with_org = persons(9);
    nine_with_org[2] = {{"name", "The Test Consortium"}, {"sequence", "additional"}};
    // Eight entries do not exceed the limit, so only seven names are printed and no "et al."
    // follows.
    Json eight_with_org = persons(8);
    eight_with_org[0] = {{"name", "WHO"}};
    // Ten entries with an empty fourth name: the first eight places give S1 to S3 and S5 to S8,
    // and S9 does not move up to fill the gap.
    Json s2_authors = Json::array();
    for (int i = 1; i <= 10; ++i)
        s2_authors.push_back(
            {{"authorId", nullptr}, {"name", i == 4 ? "" : "S" + std::to_string(i)}});
    Json authorships = Json::array();
    for (int i = 1; i <= 9; ++i)
        authorships.push_back(
            {{"author_position", "middle"},
             {"author", {{"id", "A"}, {"display_name", "O" + std::to_string(i)}}}});

    // The row parsed from text shows that one half of a name is enough, without a stray space, and
    // that an entry with both halves empty disappears.
    struct Case {
        const char* supplier;
        Json authors;
        QString expected;
    } cases[] = {
        {"crossref", persons(12), names(1, 8) + "; et al."},
        {"crossref", nine_with_org, names(1, 2) + "; " + names(4, 8) + "; et al."},
        {"crossref", eight_with_org, names(2, 8)},
        {"crossref", Json::parse(R"([{"given":"Ann"},{"family":"Bo"},{"given":"","family":""}])"),
         "Ann; Bo"},
        {"s2", s2_authors, "S1; S2; S3; S5; S6; S7; S8; et al."},
        {"openalex", authorships, "O1; O2; O3; O4; O5; O6; O7; O8; et al."},
    };
    for (const Case& c : cases) {
        // New servers for each row: an answer left over from the row before would otherwise supply
        // the authors first. The two servers without a route fail, so the named supplier is the
        // only source.
        FakeServer fresh_crossref, fresh_s2, fresh_openalex;
        const std::string supplier = c.supplier;
        if (supplier == "crossref")
            fresh_crossref.route(".*", json_reply(crossref_work({{"author", c.authors}})));
        if (supplier == "s2")
            fresh_s2.route(".*", json_reply(s2_paper({{"authors", c.authors}})));
        if (supplier == "openalex")
            fresh_openalex.route(".*", json_reply({{"authorships", c.authors}}));
        Endpoints e = Endpoints().set_pacing(false);
        e.set("crossref", fresh_crossref.base());
        e.set("semantic_scholar", fresh_s2.base());
        e.set("openalex", fresh_openalex.base());
        const Outcome out = fetch(DOI, {}, e);
        ASSERT_TRUE(out.info) << supplier;
        EXPECT_EQ(out.info->authors, c.expected) << supplier;
    }
}

// The fallback depends on whether "published" has date parts at all. An empty object falls back to
// the print date, giving 2017, but "[[]]" counts as present, so the year stays empty although 2016
// is on offer.
TEST_F(FetchTest, CrossrefYearFromPublishedElsePublishedPrint) {
    struct Case {
        const char* message;
        const char* year;
    } cases[] = {
        {R"({"published":{"date-parts":[[2019,5]]},"published-print":{"date-parts":[[2018]]}})",
         "2019"},
        {R"({"published-print":{"date-parts":[[2018,1,2]]}})", "2018"},
        {R"({"published":{},"published-print":{"date-parts":[[2017]]}})", "2017"},
        {R"({"published":{"date-parts":[[]]},"published-print":{"date-parts":[[2016]]}})", ""},
        {R"({"published":{"date-parts":[[null]]}})", ""},
    };
    for (const Case& c : cases) {
        crossref_answers(Json::parse(c.message));
        EXPECT_EQ(fetched().year, c.year) << c.message;
    }
}

TEST_F(FetchTest, CitationCountZeroIsAValue) {
    // Counts are written as JSON text: "null" puts an explicit null into the answer, while nullptr
    // leaves the member out. Both pass the question on to the next service, whereas "0" ends it,
    // so 0, 57 and 9 give "0".
    struct Case {
        const char* crossref_count; // member of the Crossref message, or nullptr for none
        const char* s2_count;
        const char* openalex_count;
        const char* expected;
    } cases[] = {
        {"0", "57", "9", "0"},        {nullptr, "0", "9", "0"},        {nullptr, "null", "5", "5"},
        {nullptr, nullptr, "0", "0"}, {nullptr, nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        FakeServer a, b, o;
        // A title but no references, so OpenAlex is asked too and its count can be reached.
        Json message = {{"title", {"T"}}};
        if (c.crossref_count)
            message["is-referenced-by-count"] = Json::parse(c.crossref_count);
        a.route(".*", json_reply(crossref_work(message)));
        b.route(".*",
                json_reply(s2_paper(c.s2_count ? Json{{"citationCount", Json::parse(c.s2_count)}}
                                               : Json::object())));
        o.route(".*", json_reply(c.openalex_count
                                     ? Json{{"cited_by_count", Json::parse(c.openalex_count)}}
                                     : Json::object()));
        Endpoints e = Endpoints().set_pacing(false);
        e.set("crossref", a.base());
        e.set("semantic_scholar", b.base());
        e.set("openalex", o.base());
        const Outcome out = fetch(DOI, {}, e);
        ASSERT_TRUE(out.info);
        EXPECT_EQ(out.info->cited_by, c.expected) << (c.crossref_count ? c.crossref_count : "-")
                                                  << "/" << (c.s2_count ? c.s2_count : "-");
    }
}

// Follows the longest path: Crossref fails, Semantic Scholar gives only a title, OpenAlex gives
// the rest and names the cited works, and a fourth request fetches those works.
TEST_F(FetchTest, CrossrefFailingLeavesOpenAlexToSupplyReferencesInOneBatch) {
    crossref.route(".*", Reply::text("Resource not found.", 404));
    // The empty reference list and the null count both leave their field open for OpenAlex.
    s2_answers(
        {{"title", "Title from S2"}, {"references", Json::array()}, {"citationCount", nullptr}});
    // The index skips position 1, which leaves two spaces in "Deep  nets". The null issue becomes
    // an empty text, and the first and last page are joined as "101-110".
    openalex_work_answers({
        {"title", "Title from OpenAlex"},
        {"publication_year", 2021},
        {"authorships", Json::array()},
        {"abstract_inverted_index", {{"Deep", {0}}, {"nets", {2}}}},
        {"referenced_works", openalex_ids(35)},
        {"cited_by_count", 12},
        {"primary_location", {{"source", {{"display_name", "OA Journal"}}}}},
        {"type", "article"},
        {"biblio",
         {{"volume", "7"}, {"issue", nullptr}, {"first_page", "101"}, {"last_page", "110"}}},
    });
    const Json results = {
        {{"id", "https://openalex.org/W1003"},
         {"doi", "https://doi.org/10.5/c"},
         {"title", "Third"},
         {"publication_year", 2003},
         {"authorships",
          {{{"author", {{"display_name", "C. Author"}}}},
           {{"author", {{"display_name", "Other"}}}}}},
         {"primary_location", {{"source", {{"display_name", "J. C"}}}}}},
        {{"id", "https://openalex.org/W1001"},
         {"doi", nullptr},
         {"title", "First"},
         {"publication_year", nullptr},
         {"authorships", Json::array()},
         {"primary_location", nullptr}},
        {{"id", "https://openalex.org/W1002"},
         {"doi", "https://doi.org/10.5/b"},
         {"title", "Second"},
         {"publication_year", 2002},
         {"authorships", {{{"author", nullptr}}}},
         {"primary_location", {{"source", nullptr}}}},
    };
    // The pattern has to match the whole path; otherwise it would catch the request for the single
    // work too.
    openalex.route(
        "/works",
        json_reply({{"meta", {{"count", 3}}}, {"results", results}, {"group_by", Json::array()}}));

    const LiteratureInfo info = fetched();
    // The title from Semantic Scholar came first, so OpenAlex's own title is not used.
    EXPECT_EQ(info.title, "Title from S2");
    EXPECT_EQ(info.year, "2021");
    EXPECT_EQ(info.cited_by, "12");
    EXPECT_EQ(info.journal, "OA Journal");
    EXPECT_EQ(info.volume, "7");
    EXPECT_EQ(info.issue, "");
    EXPECT_EQ(info.pages, "101-110");
    EXPECT_EQ(info.abstract, "Deep  nets");
    // Semantic Scholar is not named although its title was used: without a Crossref record it had
    // to supply the references to be named.
    EXPECT_EQ(info.source, "OpenAlex");
    ASSERT_EQ(info.references.size(), 3);
    EXPECT_EQ(info.references[0], (ReferenceEntry{"10.5/c", "Third", "2003", "C. Author", "J. C"}));
    EXPECT_EQ(info.references[1], (ReferenceEntry{"", "First", "", "", ""}));
    EXPECT_EQ(info.references[2], (ReferenceEntry{"10.5/b", "Second", "2002", "", ""}));

    const auto batches = openalex.requests_matching("/works");
    // The work lists 35 references, but only the first 20 are requested, all in a single call.
    ASSERT_EQ(batches.size(), 1u);
    QStringList first20;
    for (const Json& id : openalex_ids(20))
        first20 << to_qstring(id.get<std::string>());
    EXPECT_EQ(QString::fromStdString(batches[0].param("filter")),
              "openalex_id:" + first20.join('|'));
    // As many results per page as ids in the filter, so one page can hold them all.
    EXPECT_EQ(batches[0].param("per-page"), "20");
    EXPECT_EQ(batches[0].param("select"),
              "doi,title,authorships,publication_year,primary_location");
}

// A Crossref record opens the tag. Semantic Scholar is added when it answers beside that record,
// or stands first when it gives the references; OpenAlex is added when the references are left to
// it. With neither record nor references the tag stays empty, even if a title was found.
TEST_F(FetchTest, SourceTagFollowsWhoSuppliedTheReferences) {
    struct Case {
        const char* name;
        // An empty optional sets no route, so that service fails.
        std::optional<Json> crossref; // nothing: Crossref fails
        std::optional<Json> s2;
        std::optional<Json> openalex;
        const char* source;
        bool openalex_asked;
    } cases[] = {
        {"crossref alone", Json{{"title", {"T"}}, {"reference", {{{"DOI", "10.1/a"}}}}},
         std::nullopt, std::nullopt, "CrossRef", false},
        {"s2 refs after crossref without", Json{{"title", {"T"}}},
         Json{{"references", {{{"title", "R"}}}}}, std::nullopt, "CrossRef+SemanticScholar", false},
        {"s2 refs, no title before openalex", std::nullopt,
         Json{{"title", nullptr}, {"references", {{{"title", "R"}}}}},
         Json{{"title", "OA title"}, {"referenced_works", openalex_ids(3)}}, "SemanticScholar",
         true},
        {"s2 without refs, openalex without works", std::nullopt, Json{{"title", "T"}},
         Json{{"referenced_works", Json::array()}}, "", true},
        {"all three", Json{{"title", {"T"}}}, Json{{"abstract", "A"}},
         Json{{"referenced_works", openalex_ids(2)}}, "CrossRef+SemanticScholar+OpenAlex", true},
    };
    for (const Case& c : cases) {
        FakeServer a, b, o;
        if (c.crossref)
            a.route(".*", json_reply(crossref_work(*c.crossref)));
        if (c.s2)
            b.route(".*", json_reply(s2_paper(*c.s2)));
        // This route matches the batch call as well and answers it with the same object, which has
        // no "results". The row "all three" still expects OpenAlex in the tag, so the list of
        // cited works is enough for that.
        if (c.openalex)
            o.route(".*", json_reply(*c.openalex));
        Endpoints e = Endpoints().set_pacing(false);
        e.set("crossref", a.base());
        e.set("semantic_scholar", b.base());
        e.set("openalex", o.base());
        const Outcome out = fetch(DOI, {}, e);
        ASSERT_TRUE(out.info) << c.name;
        EXPECT_EQ(out.info->source, c.source) << c.name;
        EXPECT_EQ(!o.requests().empty(), c.openalex_asked) << c.name;
        // The row is found by its name, so renaming it in the table without changing this text
        // would silently skip the checks below.
        if (std::string(c.name) == "s2 refs, no title before openalex") {
            // OpenAlex supplies the missing title and also lists three works, but the reference
            // already taken from Semantic Scholar stays the only one.
            EXPECT_EQ(out.info->title, "OA title");
            ASSERT_EQ(out.info->references.size(), 1);
            EXPECT_EQ(out.info->references[0].title, "R");
            EXPECT_EQ(o.requests().size(), 1u) << "no batch call while references are known";
        }
    }
}

TEST_F(FetchTest, SemanticScholarReferenceFields) {
    crossref.route(".*", Reply::text("Resource not found.", 404));
    // The first entry keeps the upper case of its DOI and only the first of its two authors. The
    // second has no journal "name", so the journal's "title" is used.
    s2_answers(
        {{"title", "T"},
         {"references",
          {{{"paperId", "p1"},
            {"externalIds", {{"DOI", "10.1/UPPER"}, {"CorpusId", 42}}},
            {"title", "One"},
            {"year", 2011},
            {"authors", {{{"authorId", "9"}, {"name", "First Author"}}, {{"name", "Second"}}}},
            {"journal", {{"name", "J. One"}, {"volume", "3"}}}},
           {{"paperId", nullptr},
            {"externalIds", nullptr},
            {"title", "Two"},
            {"year", nullptr},
            {"authors", Json::array()},
            {"journal", {{"title", "Only title"}}}},
           {{"paperId", nullptr}, {"journal", nullptr}}}}});
    const LiteratureInfo info = fetched();
    ASSERT_EQ(info.references.size(), 3);
    EXPECT_EQ(info.references[0],
              (ReferenceEntry{"10.1/UPPER", "One", "2011", "First Author", "J. One"}));
    EXPECT_EQ(info.references[1], (ReferenceEntry{"", "Two", "", "", "Only title"}));
    // An entry with nothing usable is still kept as an empty reference, so the number of
    // references matches the answer.
    EXPECT_EQ(info.references[2], ReferenceEntry{});
    EXPECT_EQ(info.source, "SemanticScholar");
}

// Calls the function directly, without a worker or a server. Each word is put into the slots its
// positions name, and the slots are joined with spaces.
TEST(InvertedIndex, RebuildsWordsInPositionOrder) {
    // In the third row "x" takes slots 0 and 1 and "y" then overwrites slot 1, giving "x y".
    // Positions that are negative, fractional, text or far too large, and an index that is no
    // object, give an empty text and must not throw.
    struct Case {
        const char* index;
        const char* abstract;
    } cases[] = {
        {R"({"Deep":[0],"nets":[2]})", "Deep  nets"},
        {R"({"a":[0,2],"b":[1]})", "a b a"},
        {R"({"x":[0,1],"y":[1]})", "x y"}, // the later word wins a shared position
        {R"({"late":[3]})", "late"},       // leading empty slots are trimmed away
        {R"({"w":[]})", ""},
        {R"({})", ""},
        {R"(["not", "an", "index"])", ""},
        {R"({"w":[-1]})", ""},
        {R"({"w":[1.5]})", ""},
        {R"({"w":["0"]})", ""},
        {R"({"w":[4000000000]})", ""}, // would need billions of slots
        {R"(null)", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(abstract_from_inverted_index(Json::parse(c.index)), c.abstract) << c.index;
}

TEST_F(FetchTest, DoiIsPercentEncodedInTheFirstThreeCallsOnly) {
    // Holds characters of each kind: the slash, colon and brackets must be encoded, the é becomes
    // the two bytes %C3%A9, and the four marks at the end stay as they are.
    const QString doi = QString::fromUtf8("10.1000/a:b(c)é~_.-");
    const std::string encoded = "10.1000%2Fa%3Ab%28c%29%C3%A9~_.-";

    // No server has a route, so all three services fail. That still yields a record and not an
    // error.
    const Outcome out = fetch(doi);
    ASSERT_TRUE(out.info);
    LiteratureInfo bare;
    bare.doi = doi;
    // The address in the record keeps the DOI as it was typed; only the request paths are encoded.
    bare.url = "https://doi.org/" + doi;
    EXPECT_EQ(*out.info, bare) << "every service failed: only doi and url";

    const auto c = crossref.requests(), s = s2.requests(), o = openalex.requests();
    ASSERT_EQ(c.size(), 1u);
    ASSERT_EQ(s.size(), 1u);
    ASSERT_EQ(o.size(), 1u);
    EXPECT_EQ(c[0].raw_path, "/works/" + encoded);
    EXPECT_EQ(s[0].raw_path, "/graph/v1/paper/DOI:" + encoded);
    EXPECT_EQ(s[0].raw_query, S2_FIELDS);
    EXPECT_EQ(o[0].raw_path, "/works/https://doi.org/" + encoded);
    EXPECT_EQ(o[0].raw_query, OPENALEX_SELECT);
    for (const RecordedRequest& r : {c[0], s[0], o[0]})
        EXPECT_EQ(r.header("User-Agent"), "Vellumark/1.0") << "the placeholder is never sent";
}

// A service that is down, refuses or sends something other than JSON counts as having no data.
// fetched() also checks that no error was reported, which separates these answers from the ones in
// the next test.
TEST_F(FetchTest, FailingServicesGiveNoData) {
    crossref.route(".*", json_reply({{"status", "failed"}, {"message", {{"title", {"Ignored"}}}}}));
    s2.route(".*", json_reply({{"error", "Paper with id DOI:10.1000/xyz not found"}}, 200));
    openalex.route(".*", Reply::html("<html><body>Not found</body></html>", 200));
    const LiteratureInfo info = fetched();
    EXPECT_EQ(info.title, "");
    EXPECT_EQ(info.source, "");
    EXPECT_TRUE(info.references.isEmpty());

    // The body is a good record, so only the status 500 can be the reason for ignoring it.
    crossref.route(".*", json_reply(crossref_work({{"title", {"Hidden"}}}), 500));
    s2.route(".*", json_reply({{"message", "Too Many Requests"}, {"code", "429"}}, 429));
    openalex.route(".*", Reply::text("", 200));
    const LiteratureInfo second = fetched();
    EXPECT_EQ(second.title, "");
    EXPECT_EQ(second.source, "");

    // A status that is not the text "ok" is no odd shape: the answer is just ignored.
    for (const Json& status : {Json(true), Json::array({"ok"}), Json::object({{"ok", 1}})}) {
        crossref.route(".*", json_reply({{"status", status}, {"message", {{"title", {"No"}}}}}));
        const LiteratureInfo info = fetched();
        EXPECT_EQ(info.title, "") << status.dump();
        EXPECT_EQ(info.source, "") << status.dump();
    }
}

// Here the answers are readable JSON, but a member has the wrong type, such as an object for the
// title or a list for the volume. That ends the whole run with one error and no record, where a
// failing service would just be skipped.
TEST_F(FetchTest, UnexpectedShapeEndsWithErrorAndNoRecord) {
    struct Case {
        const char* service;
        const char* answer;
    } cases[] = {
        {"crossref", R"({"status":"ok","message":{"title":{"x":1}}})"},
        {"crossref", R"({"status":"ok","message":[1]})"},
        {"crossref", R"([1, 2])"},
        {"crossref", R"({"status":"ok","message":{"author":["Ann Lee"]}})"},
        {"crossref", R"({"status":"ok","message":{"volume":["12"]}})"},
        {"s2", R"({"paperId":"p","authors":{"name":"x"}})"},
        {"s2", R"({"paperId":"p","references":[{"externalIds":["10.1/x"]}]})"},
        {"openalex", R"({"authorships":"x"})"},
        {"openalex", R"({"referenced_works":["W1"],"biblio":"12"})"},
        {"batch", R"({"results":{"doi":"x"}})"},
    };
    for (const Case& c : cases) {
        FakeServer a, b, o;
        const std::string service = c.service;
        const Reply odd = Reply::json(c.answer);
        if (service == "crossref")
            a.route(".*", odd);
        if (service == "s2")
            b.route(".*", odd);
        if (service == "openalex")
            o.route(".*", odd);
        // The first call has to succeed and name one work, or the worker would never make the
        // batch call; only "/works" then gives the odd answer.
        if (service == "batch") {
            o.route("/works/.*", json_reply({{"referenced_works", openalex_ids(1)}}));
            o.route("/works", odd);
        }
        Endpoints e = Endpoints().set_pacing(false);
        e.set("crossref", a.base());
        e.set("semantic_scholar", b.base());
        e.set("openalex", o.base());
        const Outcome out = fetch(DOI, {}, e);
        EXPECT_FALSE(out.info) << c.answer;
        ASSERT_EQ(out.errors.size(), 1) << c.answer;
        // Just the start is compared, since the rows come from different services.
        EXPECT_TRUE(out.errors[0].startsWith("Unexpected answer from"))
            << out.errors[0].toStdString();
        EXPECT_EQ(out.finished, 1);
    }
}

TEST_F(FetchTest, AnswerTheJsonReaderRefusesStillEndsWithOneReportAndFinished) {
    // A number beyond the range of a double is no parse error of the JSON reader but its own
    // kind of exception; it once left run() without finished, so the busy label stayed on.
    const char* overflowing[] = {
        R"({"status":"ok","message":{"volume":1e999}})",
        R"(1e999)",
    };
    for (const char* answer : overflowing) {
        crossref.route(".*", Reply::json(answer));
        const Outcome out = fetch();
        // Either a record or an error will do, but exactly one of them: fetch() itself would also
        // accept neither.
        EXPECT_EQ(int(out.info.has_value()) + out.errors.size(), 1) << answer;
        EXPECT_EQ(out.finished, 1) << answer;
    }
}

TEST_F(FetchTest, GoesThroughTheProxyAndRepairsBadUtf8) {
    FakeServer proxy;
    // The bytes FF and FE can never occur in UTF-8. Each is replaced by one U+FFFD, and the rest
    // of the title survives.
    proxy.route("http://crossref\\.invalid/works/.*",
                Reply::json("{\"status\":\"ok\",\"message\":{\"title\":[\"Caf\xff\xfe fine\"]}}"));
    // The host names do not resolve, so the title can only have arrived through the proxy.
    Endpoints e = Endpoints().set_pacing(false);
    e.set("crossref", "http://crossref.invalid");
    e.set("semantic_scholar", "http://s2.invalid");
    e.set("openalex", "http://openalex.invalid");
    const Outcome out = fetch(DOI, proxy.base(), e);
    ASSERT_TRUE(out.info);
    EXPECT_EQ(out.info->title, QString::fromUtf8("Caf\uFFFD\uFFFD fine"));
    const auto seen = proxy.requests();
    // The services are asked one after the other, so the recorded order is fixed: Crossref,
    // Semantic Scholar, OpenAlex. The last is asked because the title is known but the references
    // are not.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].target, "http://crossref.invalid/works/10.1000%2Fxyz")
        << "no Crossref request carries the placeholder";
    // rfind with position 0 tests whether the target starts with this text; the query after the
    // question mark is left open.
    EXPECT_EQ(seen[1].target.rfind("http://s2.invalid/graph/v1/paper/DOI:10.1000%2Fxyz?", 0), 0u);
    EXPECT_EQ(
        seen[2].target.rfind("http://openalex.invalid/works/https://doi.org/10.1000%2Fxyz?", 0),
        0u);
}

// Runs the worker on a thread of its own, unlike fetch(), and checks that the record reaches the
// thread that asked for it.
TEST_F(FetchTest, SignalsCrossToTheCallersThreadWithTheRecord) {
    crossref_answers({{"title", {"Threaded"}}, {"reference", {{{"DOI", "10.1/a"}}}}});
    QThread thread;
    // Created without a parent, because Qt does not move an object that has one to another thread.
    auto* worker = new FetchWorker(DOI, {}, endpoints());
    worker->moveToThread(&thread);
    // The worker now belongs to the new thread, so its run() is executed there once the thread has
    // started.
    QObject::connect(&thread, &QThread::started, worker, &FetchWorker::run);
    // The QThread object itself belongs to this thread, so quit() is queued here and needs a
    // running event loop. Calling thread.wait() straight away would block that loop, and the
    // thread would never end.
    QObject::connect(worker, &FetchWorker::finished, &thread, &QThread::quit);
    // Frees the worker when its thread ends, so nothing here may delete it or use it afterwards.
    QObject::connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    QObject receiver;
    std::optional<LiteratureInfo> received;
    bool on_callers_thread = false;
    // The receiver as context makes Qt queue this call to the receiver's thread. Without it the
    // lambda would run on the worker's thread and write these variables from there.
    QObject::connect(worker, &FetchWorker::done, &receiver, [&](const LiteratureInfo& info) {
        received = info;
        on_callers_thread = QThread::currentThread() == receiver.thread();
    });
    // Seen through a queued connection: a spy on QThread::finished would be written by the
    // worker's thread while this one reads it.
    bool thread_ended = false;
    QObject::connect(&thread, &QThread::finished, &receiver, [&] { thread_ended = true; });
    thread.start();
    // Processes events while waiting, which delivers the queued quit(), done and finished; the 30
    // seconds keep a hanging worker from blocking the tests.
    ASSERT_TRUE(QTest::qWaitFor([&] { return thread_ended; }, 30000));
    // The finished signal is sent shortly before the thread has really stopped, and a QThread must
    // not be destroyed while it is still running.
    thread.wait();
    QCoreApplication::processEvents();
    ASSERT_TRUE(received);
    EXPECT_TRUE(on_callers_thread);
    EXPECT_EQ(received->title, "Threaded");
    EXPECT_EQ(received->references.size(), 1);
}

} // namespace

// A DOI with control characters, a plain file name and a DOI ending in a NUL are all refused. Only
// the doi field is emptied; the reference and its title remain, so the list keeps its length of
// four.
TEST_F(FetchTest, AReferenceDoiThatIsNoDoiIsDroppedAndTheReferenceKept) {
    // The NUL is appended as a character because a string literal converted to std::string would
    // end in front of it.
    crossref_answers({
        {"title", {"Cites oddly"}},
        {"reference",
         {{{"DOI", "10.1/ok"}, {"article-title", "Fine"}},
          {{"DOI", "10.1/x\u001b]0;owned\u0007"}, {"article-title", "Escapes"}},
          {{"DOI", "victim.txt"}, {"article-title", "A file name"}},
          {{"DOI", std::string("10.1/nul") + '\0'}, {"article-title", "A NUL"}}}},
    });
    const LiteratureInfo info = fetched();
    ASSERT_EQ(info.references.size(), 4);
    EXPECT_EQ(info.references[0].doi, "10.1/ok");
    // Starts at 1 because the first reference has the valid DOI that must be kept.
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(info.references[i].doi, "") << info.references[i].title.toStdString();
        EXPECT_FALSE(info.references[i].title.isEmpty());
    }
}
