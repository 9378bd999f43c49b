/*
 * Turns one line of user input into a DOI or a message saying why there is none. The line is
 * stripped of outer commas and spaces, then tried as a DOI, as another kind of identifier, and
 * last as a title looked up at Crossref. Each step runs only when the ones before did not settle
 * the line. A DOI, whether typed or answered by the title search, must pass doi_problem before it
 * is returned from here.
 */
#include "engine/resolver.h"

#include "text.h"

#include "doi.h"
#include "engine/identifier_resolution.h"
#include "engine/title_match.h"
#include "net/service_session.h"
#include "net/session.h"

#include <QRegularExpression>

#include <exception>

namespace vellumark {

namespace {

constexpr double MIN_SCORE = 60.0;
// Set on each request, and a lookup makes up to two of them when the title key is refused.
constexpr int LOOKUP_TIMEOUT_S = 15;
// Limits only the part of the input quoted in an error message, not the message as a whole.
constexpr qsizetype ERROR_LINE_CHARS = 80;

// The title lookup introduces itself with the user's contact address; the placeholder, which
// every installation shares, is never sent to Crossref.
QString user_agent(const Endpoints& endpoints) {
    return endpoints.has_own_contact()
               ? QStringLiteral("Orvinel/1.0 (mailto:%1)").arg(endpoints.contact())
               : QStringLiteral("Orvinel/1.0");
}

// The best match when its score reaches the bar or its title is the asked one closely: true
// matches of a bare title often score well below 60, and the same title scores differently from
// one day to the next.
std::optional<TitleMatch> best_match(const QString& asked, const QByteArray& body) {
    const std::optional<Json> parsed = parse_json(body.toStdString());
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    const Json& answer = *parsed;
    const auto message = answer.find("message");
    if (message == answer.end() || !message->is_object())
        return std::nullopt;
    const auto items = message->find("items");
    if (items == message->end() || !items->is_array() || items->empty())
        return std::nullopt;
    // Only the first item is looked at; the query asks for one row.
    const Json& best = items->front();
    if (!best.is_object())
        return std::nullopt;
    const auto score = best.find("score");
    TitleMatch match;
    // A missing or non-numeric score counts as 0, so such an item can be accepted only through its
    // title.
    match.score = score != best.end() && score->is_number() ? score->get<double>() : 0.0;
    match.doi = json_text(best, "DOI").trimmed();
    // Checked before the score, since a match without a DOI is of no use however well it scores.
    if (match.doi.isEmpty())
        return std::nullopt;
    // The bar itself passes: 60.0 is accepted here, while 59.9 must still pass the title
    // comparison below.
    if (match.score >= MIN_SCORE)
        return match;
    const auto titles = best.find("title");
    if (titles == best.end() || !titles->is_array())
        return std::nullopt;
    // Crossref gives titles as a list, and one that matches is enough.
    for (const Json& title : *titles)
        if (title.is_string() && same_title(asked, to_qstring(title.get<std::string>()))) {
            match.by_title = true;
            return match;
        }
    return std::nullopt;
}

// An older version of the works search refused the title key and named its successor.
bool title_key_refused(const HttpResponse& answer) {
    // The status and both words are required, so a 400 for another reason is not asked again with
    // the other key.
    const QString body = QString::fromUtf8(answer.body);
    return answer.status == 400 && body.contains(QLatin1String("query.title")) &&
           body.contains(QLatin1String("deprecated"), Qt::CaseInsensitive);
}

} // namespace

// The note on how a title matched is not written; the record has only these four members.
Json to_json(const ResolvedInput& input) {
    Json j = Json::object();
    j["doi"] = to_std(input.doi);
    j["original"] = to_std(input.original);
    j["resolved"] = input.resolved;
    j["error"] = to_std(input.error);
    return j;
}

// Tests the shape only: "10.", at least four digits, a slash or backslash, then at least one more
// character. "10.1000/182" passes and "10.100/182" does not. Whether the DOI is acceptable is left
// to doi_problem.
bool is_doi(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(R"(^10\.[\d]{4,}[/\\].+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(text.trimmed()).hasMatch();
}

// Strips commas at both ends and keeps those inside: ",Cells, genes,," becomes "Cells, genes". A
// line of commas alone becomes empty, as the start < end test stops the first loop at the end of
// the text.
QString clean_input_line(const QString& line) {
    const QString trimmed = line.trimmed();
    qsizetype start = 0;
    qsizetype end = trimmed.size();
    while (start < end && trimmed[start] == ',')
        ++start;
    while (end > start && trimmed[end - 1] == ',')
        --end;
    // Trimmed again: ", 10.1000/182 ," is the DOI itself, not the DOI with spaces around it.
    return trimmed.mid(start, end - start).trimmed();
}

// Keeps the input order and any duplicates; only lines that are empty after cleaning are dropped.
QStringList usable_input_lines(const QStringList& lines) {
    QStringList usable;
    for (const QString& line : lines)
        if (const QString cleaned = clean_input_line(line); !cleaned.isEmpty())
            usable << cleaned;
    return usable;
}

// The score is shown with one decimal, so 41.27 on a title match reads "title matches, score
// 41.3".
QString TitleMatch::how() const {
    const QString score_text = QString::number(score, 'f', 1);
    return by_title ? QStringLiteral("title matches, score %1").arg(score_text)
                    : QStringLiteral("score %1").arg(score_text);
}

// Gives nullopt for a blank title, an error status, an unreadable answer, a poor match and a
// standard exception alike, so callers cannot tell a failed lookup from an unknown title.
std::optional<TitleMatch> find_title(const QString& title, const QString& proxy,
                                     const Endpoints& endpoints) {
    const QString query = title.trimmed();
    if (query.isEmpty())
        return std::nullopt;
    try {
        // Deliberately not the browser-like download session: Crossref wants to know who asks.
        // The session adds the user's address as mailto, as to every Crossref request.
        ServiceSession session(std::make_unique<Session>(SessionOptions{
                                   {{QStringLiteral("User-Agent"), user_agent(endpoints)}}, proxy}),
                               endpoints);
        const QString url = endpoints.url(QStringLiteral("crossref"), QStringLiteral("works"));
        auto ask = [&](const char* key) {
            RequestOptions options;
            options.query = {{QString::fromLatin1(key), query},
                             {QStringLiteral("rows"), QStringLiteral("1")},
                             {QStringLiteral("select"), QStringLiteral("DOI,title,score")}};
            options.timeout_s = LOOKUP_TIMEOUT_S;
            return session.get(url, options);
        };
        HttpResponse answer = ask("query.title");
        // Asked a second time only when the service refused the key itself; the query text stays
        // the same.
        if (title_key_refused(answer))
            answer = ask("query.bibliographic");
        if (answer.status >= 400 && answer.status <= 599)
            return std::nullopt;
        return best_match(query, answer.body);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<QString> title_to_doi(const QString& title, const QString& proxy,
                                    const Endpoints& endpoints) {
    const auto match = find_title(title, proxy, endpoints);
    return match ? std::optional(match->doi) : std::nullopt;
}

// An empty error marks success. The third value is not a success flag: it is false for a line that
// is itself a DOI and true once the title search was used, even when that search found nothing.
ResolvedInput resolve_input_line(const QString& line, const QString& proxy,
                                 const Endpoints& endpoints) {
    const QString cleaned = clean_input_line(line);
    if (cleaned.isEmpty())
        return {{}, {}, false, QStringLiteral("empty")};
    if (is_doi(cleaned)) {
        if (const QString problem = doi_problem(cleaned); !problem.isEmpty()) {
            // The printable form stands in for the raw line both as the original and in the
            // message.
            const QString shown = printable(cleaned);
            return {
                {},
                shown,
                false,
                QStringLiteral("Invalid DOI (%1): %2").arg(problem, cut(shown, ERROR_LINE_CHARS))};
        }
        return {cleaned, cleaned, false, {}};
    }
    // Comes before the title search, which would otherwise send an identifier to Crossref as if it
    // were a title.
    if (auto identified = resolve_identifier_line(cleaned, proxy, endpoints))
        return *identified;
    if (const auto match = find_title(cleaned, proxy, endpoints)) {
        // The answer's DOI names the saved file and reaches the logs.
        if (const QString problem = doi_problem(match->doi); !problem.isEmpty())
            return {{},
                    cleaned,
                    true,
                    QStringLiteral("CrossRef answered an invalid DOI (%1) for: %2")
                        .arg(problem, cut(printable(cleaned), ERROR_LINE_CHARS))};
        return {match->doi, cleaned, true, {}, match->how()};
    }
    return {{},
            cleaned,
            true,
            QStringLiteral("Title not found in CrossRef: ") + cut(cleaned, ERROR_LINE_CHARS)};
}

} // namespace vellumark
