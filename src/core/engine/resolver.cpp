#include "engine/resolver.h"

#include "text.h"

#include "config.h"
#include "doi.h"
#include "net/service_session.h"
#include "net/session.h"

#include <QRegularExpression>

#include <exception>

namespace vellumark {

namespace {

constexpr double MIN_SCORE = 60.0;
constexpr int LOOKUP_TIMEOUT_S = 15;
constexpr qsizetype ERROR_LINE_CHARS = 80;

// The program's own contact address, fixed, as the title lookup has always introduced itself.
QString user_agent() {
    return QStringLiteral("Orvinel/1.0 (mailto:%1)")
        .arg(QString::fromLatin1(config::PLACEHOLDER_EMAIL));
}

std::optional<QString> best_match_doi(const QByteArray& body) {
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
    const Json& best = items->front();
    const auto score = best.is_object() ? best.find("score") : best.end();
    const double value = score != best.end() && score->is_number() ? score->get<double>() : 0.0;
    if (value < MIN_SCORE)
        return std::nullopt;
    const QString doi = json_text(best, "DOI").trimmed();
    if (doi.isEmpty())
        return std::nullopt;
    return doi;
}

} // namespace

Json to_json(const ResolvedInput& input) {
    Json j = Json::object();
    j["doi"] = to_std(input.doi);
    j["original"] = to_std(input.original);
    j["resolved"] = input.resolved;
    j["error"] = to_std(input.error);
    return j;
}

bool is_doi(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(R"(^10\.[\d]{4,}[/\\].+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(text.trimmed()).hasMatch();
}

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

QStringList usable_input_lines(const QStringList& lines) {
    QStringList usable;
    for (const QString& line : lines)
        if (const QString cleaned = clean_input_line(line); !cleaned.isEmpty())
            usable << cleaned;
    return usable;
}

std::optional<QString> title_to_doi(const QString& title, const QString& proxy,
                                    const Endpoints& endpoints) {
    const QString query = title.trimmed();
    if (query.isEmpty())
        return std::nullopt;
    try {
        // Deliberately not the browser-like download session: Crossref wants to know who asks.
        // The session adds the user's address as mailto, as to every Crossref request.
        ServiceSession session(std::make_unique<Session>(SessionOptions{
                                   {{QStringLiteral("User-Agent"), user_agent()}}, proxy}),
                               endpoints);
        RequestOptions options;
        options.query = {{QStringLiteral("query.title"), query},
                         {QStringLiteral("rows"), QStringLiteral("1")},
                         {QStringLiteral("select"), QStringLiteral("DOI,title,score")}};
        options.timeout_s = LOOKUP_TIMEOUT_S;
        const HttpResponse answer = session.get(
            endpoints.url(QStringLiteral("crossref"), QStringLiteral("works")), options);
        if (answer.status >= 400 && answer.status <= 599)
            return std::nullopt;
        return best_match_doi(answer.body);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

ResolvedInput resolve_input_line(const QString& line, const QString& proxy,
                                 const Endpoints& endpoints) {
    const QString cleaned = clean_input_line(line);
    if (cleaned.isEmpty())
        return {{}, {}, false, QStringLiteral("empty")};
    if (is_doi(cleaned)) {
        if (const QString problem = doi_problem(cleaned); !problem.isEmpty()) {
            const QString shown = printable(cleaned);
            return {
                {},
                shown,
                false,
                QStringLiteral("Invalid DOI (%1): %2").arg(problem, cut(shown, ERROR_LINE_CHARS))};
        }
        return {cleaned, cleaned, false, {}};
    }
    if (const auto doi = title_to_doi(cleaned, proxy, endpoints)) {
        // The answer's DOI names the saved file and reaches the logs.
        if (const QString problem = doi_problem(*doi); !problem.isEmpty())
            return {{},
                    cleaned,
                    true,
                    QStringLiteral("CrossRef answered an invalid DOI (%1) for: %2")
                        .arg(problem, cut(printable(cleaned), ERROR_LINE_CHARS))};
        return {*doi, cleaned, true, {}};
    }
    return {{},
            cleaned,
            true,
            QStringLiteral("Title not found in CrossRef: ") + cut(cleaned, ERROR_LINE_CHARS)};
}

} // namespace vellumark
