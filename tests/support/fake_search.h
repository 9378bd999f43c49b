// A search index that reads a query the way Europe PMC's and CORE's engines do: as words and
// operators. "DOI:10.1000/xyz" is the field term 10.1000 and the loose word xyz, matched in any
// field; "DOI:\"10.1000/xyz\"" is a phrase, matched in the DOI's own words in order. Hits come in
// order of popularity, so a much-cited other paper sharing a word ranks first, as it does in the
// real services.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vellumark::test {

struct IndexedPaper {
    std::string doi;
    std::string title;
    int cited = 0;  // ranks the hits, most cited first
    std::string id; // anything a fake answer wants to carry along (a PMC id, a file name)
};

class FakeSearchIndex {
public:
    explicit FakeSearchIndex(std::vector<IndexedPaper> papers);

    // The papers a query "FIELD:terms" or "FIELD:\"phrase\"" finds, ranked; nothing when the
    // query has a syntax error in the engine's language (an unquoted "/" where "/" opens a
    // pattern, as in CORE's).
    std::optional<std::vector<IndexedPaper>> search(const std::string& query,
                                                    bool slash_opens_pattern) const;

private:
    std::vector<IndexedPaper> _papers;
};

} // namespace vellumark::test
