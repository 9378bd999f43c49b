// Recognising the identifiers a reference record or an input line carries: DOIs (also written as
// resolver addresses, "doi:" prefixes or inside link-resolver queries), PMIDs, PMCIDs and arXiv
// ids. Text only: turning a PMID into a DOI is the engine's job.
#pragma once

#include <QString>

#include <optional>

namespace vellumark {

// The DOI a field that holds one gives ("10.1000/182", "doi:10.1000/182",
// "https://doi.org/10.1000/182", "10.1000/182 [doi]"), trimmed of the punctuation that ends a
// sentence, letter case kept; empty when there is none. The prefix may have four to nine digits.
QString doi_in_field(const QString& value);

// The DOI an address gives: a doi.org or dx.doi.org address, a publisher's "/doi/10...." path,
// or a link-resolver query naming one ("id=doi:10....", "rft_id=info:doi/10...."), also
// percent-encoded. Empty for any other address.
QString doi_in_address(const QString& address);

// "PMC123" (any case) as "PMC123"; empty when the text is no PMCID.
QString pmcid_in_text(const QString& text);

// A new-style ("2301.01234", "2301.01234v2") or old-style ("hep-th/9901001") arXiv id, with or
// without an "arXiv:" prefix or an arxiv.org address, without its version; empty otherwise.
QString arxiv_in_text(const QString& text);

// The DOI arXiv gives every paper: 10.48550/arXiv.<id>.
QString arxiv_doi(const QString& arxiv_id);

// What an input line names when it is no plain DOI and no title.
struct IdentifierLine {
    enum class Kind { Doi, Pmid, Pmcid, Arxiv };
    Kind kind;
    QString value; // the DOI, the digits of the PMID, "PMC123", the arXiv id
};

// "PMID: 123" or "pmid:123" (a bare number is a title), "PMC123", "arXiv:2301.01234",
// "hep-th/9901001", an arxiv.org address, a DOI address or "doi:10....". Nothing for anything
// else, plain DOIs included (they need no recognising).
std::optional<IdentifierLine> identifier_line(const QString& cleaned_line);

// The input line for an identifier, as identifier_line reads it back.
QString pmid_line(const QString& pmid);
QString arxiv_line(const QString& arxiv_id);

} // namespace vellumark
