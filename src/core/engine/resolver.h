// Turns one input line into a DOI: a line that looks like a DOI is taken as it is, anything else
// is a title looked up in the Crossref works search.
#pragma once

#include "net/endpoints.h"

#include <vellumark/json.h>

#include <QString>
#include <QStringList>

#include <optional>

namespace vellumark {

struct ResolvedInput {
    QString doi;           // empty when there is none
    QString original;      // the cleaned line
    bool resolved = false; // the line was taken as a title and looked up
    QString error;         // empty with a DOI; "empty" for a blank line; else why there is none
    QString match{};       // for a title found: how its best match was accepted (for the log)

    bool operator==(const ResolvedInput&) const = default;
};

Json to_json(const ResolvedInput& input);

// Starts with "10.", four or more digits, "/" or "\" and at least one more character (case
// insensitive, only the start anchored, surrounding white space ignored).
bool is_doi(const QString& text);

// Trimmed, stripped of commas at both ends and trimmed again: a line pasted from a
// comma-separated list.
QString clean_input_line(const QString& line);

// The lines that are not empty once cleaned, cleaned, in order: the lines a run works through.
QStringList usable_input_lines(const QStringList& lines);

// The works search's best match for a title, accepted by its score or by its title.
struct TitleMatch {
    QString doi;
    double score = 0;
    bool by_title = false; // scored below the bar, but its title is the asked one closely

    QString how() const; // "score 64.1", or "title matches, score 46.9"
};

// The best Crossref match when it scores 60 or more or when its title is the asked title
// closely; nothing on any failure. A search that refuses query.title as deprecated is asked
// once more with query.bibliographic.
std::optional<TitleMatch> find_title(const QString& title, const QString& proxy = {},
                                     const Endpoints& endpoints = Endpoints());
std::optional<QString> title_to_doi(const QString& title, const QString& proxy = {},
                                    const Endpoints& endpoints = Endpoints());

// Never throws and never reports: a failed lookup is the unresolved case.
ResolvedInput resolve_input_line(const QString& line, const QString& proxy = {},
                                 const Endpoints& endpoints = Endpoints());

} // namespace vellumark
