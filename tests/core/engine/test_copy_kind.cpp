// What kind of copy a PDF is, from the answers that passed through its download's session.
#include "engine/copy_kind.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

using namespace vellumark;

namespace {

const QString U = QStringLiteral("Unpaywall");

// Gives four services hosts of their own, so that an observed answer can be matched to its service
// by its address.
Endpoints endpoints() {
    return Endpoints()
        .set(QStringLiteral("unpaywall"), QStringLiteral("http://u.test/"))
        .set(QStringLiteral("semantic_scholar"), QStringLiteral("http://s.test/"))
        .set(QStringLiteral("europepmc_site"), QStringLiteral("http://e.test/"))
        .set(QStringLiteral("arxiv"), QStringLiteral("http://a.test/"));
}

// The content type says JSON even when a test passes an HTML page, so it cannot be what tells such
// an answer from a record.
HttpResponse answer(const std::string& body, long status = 200) {
    HttpResponse r;
    r.status = status;
    r.body = QByteArray::fromStdString(body);
    r.content_type = QStringLiteral("application/json");
    return r;
}

// Unpaywall knows one green copy in a repository, the other location is the publisher's.
const std::string UNPAYWALL = R"({"is_oa":true,"oa_status":"green",
  "best_oa_location":{"url":"http://repo.test/landing","url_for_pdf":null,
    "url_for_landing_page":"http://repo.test/landing","host_type":"repository",
    "version":"submittedVersion","license":null},
  "oa_locations":[{"url":"http://repo.test/landing","url_for_pdf":null,
    "url_for_landing_page":"http://repo.test/landing","host_type":"repository",
    "version":"submittedVersion","license":null},
   {"url":"http://pub.test/a.pdf","url_for_pdf":"http://pub.test/a.pdf",
    "url_for_landing_page":"http://pub.test/a","host_type":"publisher",
    "version":"publishedVersion","license":"cc-by-nc-nd"}]})";

// The four pairs of a CopyKind are, in the order used here, open access status, version, licence
// and kind of host, each with the source that said so. In the first case CORE delivered the PDF,
// but its address matches the second Unpaywall location, so "publishedVersion" gives "published"
// and all four pairs name Unpaywall. The arXiv case matches no location, and the record's "green"
// is then not borrowed.
TEST(CopyKind, FromTheUnpaywallLocationOrWhatTheSourceSays) {
    struct Case {
        const char* name;
        const char* source;
        QStringList addresses;
        CopyKind kind;
    } cases[] = {
        {"a location's PDF address, asked for from another source",
         "CORE",
         {"http://pub.test/a.pdf", "http://cdn.test/x.pdf", ""},
         {{"green", U}, {"published", U}, {"cc-by-nc-nd", U}, {"publisher", U}}},
        {"a location's landing page as the Referer",
         "Unpaywall",
         {"http://repo.test/files/1.pdf", "http://repo.test/files/1.pdf",
          "http://repo.test/landing"},
         {{"green", U}, {"submitted", U}, {}, {"repository", U}}},
        {"Unpaywall's own PDF, its location not named",
         "Unpaywall",
         {"http://elsewhere.test/1.pdf"},
         {{"green", U}, {}, {}, {}}},
        {"an arXiv copy no location names",
         "arXiv",
         {"http://a.test/pdf/2101.00001", "http://a.test/pdf/2101.00001", ""},
         {{}, {}, {}, {"repository", "arXiv"}}},
        {"Europe PMC's rendering",
         "Europe PMC",
         {"http://e.test/articles/PMC1/pdf/render"},
         {{}, {}, {}, {"repository", "Europe PMC"}}},
        {"Semantic Scholar's word",
         "Semantic Scholar",
         {"http://s2.test/x.pdf"},
         {{"bronze", "Semantic Scholar"}, {}, {"CCBY", "Semantic Scholar"}, {}}},
        {"DOAJ lists open journals only",
         "DOAJ",
         {"http://journal.test/x.pdf"},
         {{"gold", "DOAJ"}, {}, {}, {}}},
        {"a publisher page says nothing", "DOI Redirect", {"http://journal.test/x.pdf"}, {}},
    };
    // One witness sees both answers and then serves all the cases, so kind_of must not use up what
    // was observed.
    CopyWitness witness(endpoints());
    witness.observe(QStringLiteral("http://u.test/v2/10.1/x?email=a@b.org"), answer(UNPAYWALL));
    // The status comes back in lower case, "bronze", while the licence keeps its spelling, "CCBY".
    witness.observe(QStringLiteral("http://s.test/graph/v1/paper/DOI:10.1/x?fields=openAccessPdf"),
                    answer(R"({"openAccessPdf":{"url":"http://s2.test/x.pdf","status":"BRONZE",)"
                           R"("license":"CCBY"}})"));
    for (const Case& c : cases)
        EXPECT_EQ(witness.kind_of(QString::fromLatin1(c.source), c.addresses), c.kind) << c.name;
}

TEST(CopyKind, AnswersThatAreNoRecordAreNotRead) {
    CopyWitness witness(endpoints());
    witness.observe(QStringLiteral("http://u.test/v2/10.1/x"),
                    answer("<html><h1>Not Found</h1></html>", 404));
    // This answer is a valid JSON object, so being able to parse it is not enough to make it a
    // record.
    witness.observe(QStringLiteral("http://s.test/graph/v1/paper/DOI:10.1/x"),
                    answer(R"({"message":"Too Many Requests","code":"429"})", 429));
    // The record itself is good, but it comes from a host that is not Unpaywall's endpoint, so it
    // must not be taken for Unpaywall's word.
    witness.observe(QStringLiteral("http://other.test/v2/10.1/x"), answer(UNPAYWALL));
    // This address is the second location in UNPAYWALL: had that record been read, the version
    // would be "published" and the kind not empty.
    EXPECT_EQ(witness.kind_of(U, {QStringLiteral("http://pub.test/a.pdf")}), CopyKind{});
    EXPECT_EQ(witness.kind_of(QStringLiteral("Semantic Scholar"), {}), CopyKind{});
}

} // namespace
