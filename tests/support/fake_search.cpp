/*
 * Answers search queries from a list of papers held in memory. The query is cut at its first
 * colon, and the text after it is split into words the same way as the papers' DOIs and titles. A
 * quoted phrase must match words of the DOI in a row, while unquoted text needs just one word in
 * common with the DOI or title. A query that cannot be parsed gives no value at all, which callers
 * can tell from an empty list of hits.
 */
#include "support/fake_search.h"

#include <algorithm>
#include <cctype>

namespace vellumark::test {

namespace {

// Lower-cased runs of letters, digits and dots, trailing dots dropped: "10.1000/XYZ.v2" gives
// 10.1000 and xyz.v2, as a standard analyzer splits it.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::string word;
    auto flush = [&] {
        while (!word.empty() && word.back() == '.')
            word.pop_back();
        if (!word.empty())
            out.push_back(word);
        word.clear();
    };
    // The unsigned type matters: std::isalnum is undefined for the negative values a plain char
    // may hold.
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '.')
            word += char(std::tolower(c));
        else
            flush();
    }
    // The last word has no separator after it to flush it.
    flush();
    return out;
}

bool contains_phrase(const std::vector<std::string>& haystack,
                     const std::vector<std::string>& phrase) {
    // std::search finds an empty phrase at the very start, so without the first test a phrase of
    // no words would match every paper.
    return !phrase.empty() && std::search(haystack.begin(), haystack.end(), phrase.begin(),
                                          phrase.end()) != haystack.end();
}

bool shares_a_word(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    return std::any_of(a.begin(), a.end(), [&](const std::string& w) {
        return std::find(b.begin(), b.end(), w) != b.end();
    });
}

// The text after "FIELD:", unescaped when it is a quoted phrase; nothing for another form.
struct ParsedQuery {
    bool quoted = false;
    std::string text;
};

std::optional<ParsedQuery> parse(const std::string& query) {
    const auto colon = query.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    const std::string rest = query.substr(colon + 1);
    if (rest.size() < 2 || rest.front() != '"' || rest.back() != '"')
        return ParsedQuery{false, rest};
    std::string phrase;
    for (size_t i = 1; i + 1 < rest.size(); ++i) {
        // A backslash gives way to the character after it, so "a\/b" reads as a/b. One right
        // before the closing quote has nothing left to escape and stays in the phrase.
        if (rest[i] == '\\' && i + 2 < rest.size())
            ++i;
        else if (rest[i] == '"')
            return std::nullopt; // a bare quote inside ends the phrase early: a syntax error
        phrase += rest[i];
    }
    return ParsedQuery{true, phrase};
}

} // namespace

FakeSearchIndex::FakeSearchIndex(std::vector<IndexedPaper> papers)
    : _papers(std::move(papers)) {}

std::optional<std::vector<IndexedPaper>> FakeSearchIndex::search(const std::string& query,
                                                                 bool slash_opens_pattern) const {
    const auto parsed = parse(query);
    // With slash_opens_pattern, DOI:10.1000/xyz is refused, while the same DOI in quotes is
    // searched.
    if (!parsed ||
        (!parsed->quoted && slash_opens_pattern && parsed->text.find('/') != std::string::npos))
        return std::nullopt;
    const std::vector<std::string> terms = words(parsed->text);
    std::vector<IndexedPaper> hits;
    for (const IndexedPaper& paper : _papers) {
        const std::vector<std::string> doi_words = words(paper.doi);
        std::vector<std::string> all_words = doi_words;
        const std::vector<std::string> title_words = words(paper.title);
        all_words.insert(all_words.end(), title_words.begin(), title_words.end());
        // For a paper 10.1000/xyz, the unquoted 10.1000/abc is a hit through the shared 10.1000;
        // in quotes it is not, since abc does not follow.
        if (parsed->quoted ? contains_phrase(doi_words, terms) : shares_a_word(all_words, terms))
            hits.push_back(paper);
    }
    // Most cited first; the stable sort leaves papers with equal counts in the order of the index.
    std::stable_sort(hits.begin(), hits.end(), [](const IndexedPaper& a, const IndexedPaper& b) {
        return a.cited > b.cited;
    });
    return hits;
}

} // namespace vellumark::test
