/*
 * Turns lines that name a paper by an identifier into DOIs in two steps. look_up collects the
 * PMIDs and PMCIDs, asks the converter in batches and fills a table; resolve then answers line by
 * line from that table without touching the network. DOI and arXiv lines do not need the table.
 * Filling and reading must build the same keys, and resolve finds only ids that were among the
 * lines given to look_up.
 */
#include "engine/identifier_resolution.h"

#include "doi.h"
#include "engine/id_converter.h"
#include "engine/source_support.h"
#include "importers/identifiers.h"
#include "net/service_session.h"
#include "net/session.h"
#include "text.h"

#include <exception>

namespace vellumark {

namespace {

constexpr int LOOKUP_TIMEOUT_S = 15;

// Must give the same key that ask() inserts: PMID 123 is stored as "PMID 123", and a PMCID is
// upper-cased on both sides, so pmc123 and PMC123 meet in one entry.
QString key_of(const IdentifierLine& id) {
    return id.kind == IdentifierLine::Kind::Pmid ? QStringLiteral("PMID ") + id.value
                                                 : id.value.toUpper();
}

// A record member as text: the converter writes PMIDs as numbers in some answers.
QString member(const Json& record, const char* key) {
    const auto it = record.is_object() ? record.find(key) : record.end();
    if (it == record.end())
        return {};
    if (it->is_number_integer())
        return QString::number(it->get<long long>());
    return it->is_string() ? to_qstring(it->get<std::string>()).trimmed() : QString();
}

// One request for up to a batch of ids of one kind; the found ones go into dois. A failed
// request leaves its ids unfound.
void ask(HttpSession& session, const Endpoints& endpoints, const QStringList& ids,
         IdentifierLine::Kind kind, QHash<QString, QString>& dois) {
    const bool pmids = kind == IdentifierLine::Kind::Pmid;
    RequestOptions options = service_request();
    options.timeout_s = LOOKUP_TIMEOUT_S;
    // An exception ends only this batch: DOIs inserted before it stay in the table, and the caller
    // goes on with the next batch.
    try {
        const QString url = id_converter_url(
            endpoints, ids, pmids ? QStringLiteral("pmid") : QStringLiteral("pmcid"));
        const HttpResponse response = session.get(url, options);
        require_success_status(response, url);
        for (const Json& record : json_list(parse_json_object(response), "records")) {
            const QString doi = member(record, "doi");
            if (doi.isEmpty() || member(record, "status") == QLatin1String("error"))
                continue;
            // The key comes from the id the record itself carries, not from its position, so the
            // answer may be in another order than the request or leave ids out.
            const QString id = pmids ? member(record, "pmid") : member(record, "pmcid");
            if (!id.isEmpty())
                dois.insert(pmids ? QStringLiteral("PMID ") + id : id.toUpper(), doi);
        }
    } catch (const std::exception&) {
        // The ids of this batch stay unfound: each line fails with its own reason.
    }
}

QString not_found(const IdentifierLine& id) {
    return id.kind == IdentifierLine::Kind::Pmid
               ? QStringLiteral("No DOI found for PMID ") + id.value
               : QStringLiteral("No DOI found for PMCID ") + id.value;
}

} // namespace

IdentifierDois IdentifierDois::look_up(const QStringList& lines, const QString& proxy,
                                       const Endpoints& endpoints,
                                       const std::function<bool()>& stopped) {
    QStringList pmids;
    QStringList pmcids;
    for (const QString& line : lines) {
        const auto id = identifier_line(clean_input_line(line));
        if (!id)
            continue;
        if (id->kind == IdentifierLine::Kind::Pmid && !pmids.contains(id->value))
            pmids << id->value;
        else if (id->kind == IdentifierLine::Kind::Pmcid && !pmcids.contains(id->value))
            pmcids << id->value;
    }
    IdentifierDois found;
    // Without a PMID or PMCID no session is made at all, so a list of plain DOIs and titles costs
    // no request.
    if (pmids.isEmpty() && pmcids.isEmpty())
        return found;
    ServiceSession session(std::make_unique<Session>(SessionOptions{{}, proxy}), endpoints);
    const auto ask_all = [&](const QStringList& ids, IdentifierLine::Kind kind) {
        // 450 PMIDs go out as requests of 200, 200 and 50, since mid() cuts the last one short.
        // The two kinds are asked apart because a request carries a single idtype.
        for (qsizetype i = 0; i < ids.size(); i += ID_CONVERTER_BATCH) {
            // This leaves only the lambda, so after a stop among the PMIDs the PMCIDs are still
            // started, and stopped is asked again before their first batch.
            if (stopped && stopped())
                return;
            ask(session, endpoints, ids.mid(i, ID_CONVERTER_BATCH), kind, found._dois);
        }
    };
    ask_all(pmids, IdentifierLine::Kind::Pmid);
    ask_all(pmcids, IdentifierLine::Kind::Pmcid);
    return found;
}

std::optional<ResolvedInput> IdentifierDois::resolve(const QString& line) const {
    const QString cleaned = clean_input_line(line);
    const auto id = identifier_line(cleaned);
    if (!id)
        return std::nullopt;
    // An empty DOI skips the check below and keeps the reason _resolve gave. A DOI with a problem
    // is cleared and its text moves into the error, while the resolved flag is kept.
    ResolvedInput input = _resolve(*id, cleaned);
    // A DOI from an address or the converter names the saved file as one typed in does.
    if (const QString problem = input.doi.isEmpty() ? QString() : doi_problem(input.doi);
        !problem.isEmpty())
        input = {{},
                 cleaned,
                 input.resolved,
                 QStringLiteral("Invalid DOI (%1): %2").arg(problem, printable(input.doi))};
    return input;
}

// The third member is false where the DOI follows from the line alone and true where the
// converter's table had to be asked, whether or not it had an entry.
ResolvedInput IdentifierDois::_resolve(const IdentifierLine& id, const QString& cleaned) const {
    switch (id.kind) {
    case IdentifierLine::Kind::Doi:
        return ResolvedInput{id.value, cleaned, false, {}};
    case IdentifierLine::Kind::Arxiv:
        return ResolvedInput{arxiv_doi(id.value), cleaned, false, {}};
    case IdentifierLine::Kind::Pmid:
    case IdentifierLine::Kind::Pmcid:
        break;
    }
    // A missing entry may mean no DOI, a failed request or a stop before the batch; all of them
    // give the same message.
    const auto doi = _dois.find(key_of(id));
    if (doi == _dois.end())
        return ResolvedInput{{}, cleaned, true, not_found(id)};
    return ResolvedInput{*doi, cleaned, true, {}};
}

std::optional<ResolvedInput> resolve_identifier_line(const QString& cleaned_line,
                                                     const QString& proxy,
                                                     const Endpoints& endpoints) {
    if (!identifier_line(cleaned_line))
        return std::nullopt;
    return IdentifierDois::look_up({cleaned_line}, proxy, endpoints).resolve(cleaned_line);
}

} // namespace vellumark
