/*
 * Pins how DOIs and other paper identifiers are taken out of free text, web addresses and single
 * list lines, and how an arXiv id becomes a DOI. Three of the tests walk a table of inputs with
 * the expected result beside each, and print the input when a row fails. In the two DOI tables an
 * empty expected string means that nothing may be found. The tests share no state and can run in
 * any order.
 */
#include "importers/identifiers.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

using namespace vellumark;

// Wrapping is dropped but the DOI's own letters are kept, so ABC.def stays in its case. Brackets
// are the delicate part: "10.1016/s0304-422x(97)00018-1." loses only its final stop, while "(see
// 10.1000/182)" loses a closing bracket that was opened before the DOI.
TEST(DoiInField, TakesTheDoiWhateverItIsWrittenIn) {
    struct Case {
        const char* field;
        const char* doi;
    } cases[] = {
        {"10.1000/182", "10.1000/182"},
        {"  doi:10.1000/ABC.def  ", "10.1000/ABC.def"},
        {"https://doi.org/10.1000/182", "10.1000/182"},
        {"10.1002/cam4.747 [doi]", "10.1002/cam4.747"},
        {"10.33321/cdi.2020.44.90", "10.33321/cdi.2020.44.90"}, // a five-digit prefix
        {"10.1016/s0304-422x(97)00018-1.", "10.1016/s0304-422x(97)00018-1"},
        {"(see 10.1000/182)", "10.1000/182"},
        // EndNote's DOI entered twice runs the two copies together.
        {"10.1089/tmj.2009.003010.1089/tmj.2009.0030.", "10.1089/tmj.2009.0030"},
        {"10.123/abc", ""}, // three digits
        {"no doi here", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(doi_in_field(QString::fromUtf8(c.field)), QString::fromUtf8(c.doi)) << c.field;
}

// A DOI in a path ends before the query, as at "?url_ver=", and one in a query ends at the next
// "&". Percent escapes are decoded in either case, so both %2F and %2f come back as a slash.
TEST(DoiInAddress, OnlyResolverPublisherAndLinkResolverAddresses) {
    struct Case {
        const char* address;
        const char* doi;
    } cases[] = {
        {"http://dx.doi.org/10.1002/cpp.2398", "10.1002/cpp.2398"},
        {"https://doi.org/10.1037/ppm0000281", "10.1037/ppm0000281"},
        {"https://www.liebertpub.com/doi/10.1089/tmj.2009.0030?url_ver=Z39.88-2003",
         "10.1089/tmj.2009.0030"},
        {"http://sfx.example.edu/sfx?sid=x&id=doi:10.1016/j.ijcci.2014.02.002&genre=article",
         "10.1016/j.ijcci.2014.02.002"},
        {"http://resolver.example.org/?rft_id=info:doi/10.1016%2Fj.x.2020.1&rft.au=A",
         "10.1016/j.x.2020.1"},
        {"https://www.scopus.com/inward/record.uri?eid=2-s2.0-1&doi=10.1016%2fj.y.2019.5&x=1",
         "10.1016/j.y.2019.5"},
        {"https://doi.org/gfrfbm", ""}, // a short DOI names no DOI itself
        {"https://aisel.aisnet.org/misq/vol45/iss3/13", ""},
        {"https://example.org/paper/10.1000/182", ""}, // a DOI-like path is not taken
    };
    for (const Case& c : cases)
        EXPECT_EQ(doi_in_address(QString::fromUtf8(c.address)), QString::fromUtf8(c.doi))
            << c.address;
}

// The value is normalised as well as found: "pmc123" gives PMC123, and "2301.01234v3" loses its
// version.
TEST(IdentifierLine, RecognisesEachKindAndNothingElse) {
    using Kind = IdentifierLine::Kind;
    struct Case {
        const char* line;
        // Empty when the line must not be recognised; the value beside it is then not compared.
        std::optional<Kind> kind;
        const char* value;
    } cases[] = {
        {"PMID: 123", Kind::Pmid, "123"},
        {"pmid:27236861", Kind::Pmid, "27236861"},
        {"PMID 42", Kind::Pmid, "42"},
        {"27236861", std::nullopt, ""}, // a bare number is a title
        {"PMC5442267", Kind::Pmcid, "PMC5442267"},
        {"pmc123", Kind::Pmcid, "PMC123"},
        {"arXiv:2301.01234", Kind::Arxiv, "2301.01234"},
        {"arxiv:2301.01234v3", Kind::Arxiv, "2301.01234"},
        {"hep-th/9901001", Kind::Arxiv, "hep-th/9901001"},
        {"math.GT/0309136", Kind::Arxiv, "math.GT/0309136"},
        {"https://arxiv.org/abs/1706.03762v5", Kind::Arxiv, "1706.03762"},
        {"2301.01234", std::nullopt, ""}, // without its prefix, a number
        {"https://doi.org/10.1000/182", Kind::Doi, "10.1000/182"},
        {"dx.doi.org/10.1000/ABC", Kind::Doi, "10.1000/ABC"},
        {"doi:10.1000/182", Kind::Doi, "10.1000/182"},
        {"10.1000/182", std::nullopt, ""}, // a plain DOI needs no recognising
        {"Attention is all you need", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const auto id = identifier_line(QString::fromUtf8(c.line));
        // Ends the test on a mismatch, so *c.kind below is not read from an empty optional.
        ASSERT_EQ(id.has_value(), c.kind.has_value()) << c.line;
        if (id) {
            EXPECT_EQ(id->kind, *c.kind) << c.line;
            EXPECT_EQ(id->value, QString::fromUtf8(c.value)) << c.line;
        }
    }
}

// The id follows the fixed prefix unchanged, including the slash of an old-style id. Both ids are
// without a version, the form identifier_line gives.
TEST(ArxivDoi, IsTheDataciteDoiOfTheId) {
    EXPECT_EQ(arxiv_doi(QStringLiteral("2301.01234")), QStringLiteral("10.48550/arXiv.2301.01234"));
    EXPECT_EQ(arxiv_doi(QStringLiteral("hep-th/9901001")),
              QStringLiteral("10.48550/arXiv.hep-th/9901001"));
}
