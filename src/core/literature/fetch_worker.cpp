/*
 * Asks up to three services in turn about one DOI and folds their JSON answers into a single
 * record. run() opens the session, _fetch() sends the requests through _get(), and merging() wraps
 * the merge function of the service that answered. Crossref comes first and assigns its fields
 * outright, while the later services fill only what is still empty, so the asking order decides
 * whose value wins. A service without a usable answer is skipped, but a ShapeError thrown while
 * reading one ends the whole fetch with an error.
 */
#include "literature/fetch_worker.h"

#include "doi.h"
#include "errors.h"
#include "literature/abstract_text.h"
#include "net/service_session.h"
#include "net/session.h"
#include "net/url_query.h"
#include "text.h"

#include <functional>

namespace vellumark {

namespace {

// Applies to each request, not to the whole fetch, which sends up to four requests one after
// another.
constexpr int TIMEOUT_S = 14;
constexpr qsizetype MAX_AUTHORS = 8;
// Caps the ids put into the batch filter and is also its page size, so one page can hold every
// work asked for.
constexpr qsizetype MAX_REFERENCED_WORKS = 20;
// Far above the length of any real abstract; keeps a hostile position from exhausting memory.
constexpr qint64 MAX_ABSTRACT_WORDS = 100000;

// Must name each member that merge_semantic_scholar() and semantic_scholar_reference() read: one
// left out would be absent from the answer and read as empty text, without an error.
const char* const SEMANTIC_SCHOLAR_FIELDS =
    "title,authors,year,abstract,referenceCount,references.externalIds,references.title,"
    "references.authors,references.year,references.journal,citationCount,externalIds,"
    "publicationVenue";
const char* const OPENALEX_WORK_FIELDS =
    "title,authorships,publication_year,abstract_inverted_index,referenced_works,cited_by_count,"
    "primary_location,type,biblio";
const char* const OPENALEX_BATCH_FIELDS = "doi,title,authorships,publication_year,primary_location";

// An answer that is JSON but not shaped as the service documents it.
struct ShapeError {
    QString message;
};

// Absent, null, false, zero and empty texts, lists and objects all count as "no data".
bool is_empty(const Json& value) {
    return value.is_null() || (value.is_boolean() && !value.get<bool>()) ||
           (value.is_number() && value == 0) || (value.is_string() && value.empty()) ||
           (value.is_structured() && value.empty());
}

// The member of an object, or nullptr when it is absent or null. A null holder counts as an
// empty object; any other non-object holder is a shape error.
const Json* member(const Json& holder, const char* key) {
    // A null holder passes as empty so that lookups can be nested: a missing outer object gives
    // empty text at the end of the chain instead of a failure.
    if (holder.is_null())
        return nullptr;
    if (!holder.is_object())
        throw ShapeError{QStringLiteral("expected an object holding \"%1\"").arg(key)};
    auto it = holder.find(key);
    return it == holder.end() || it->is_null() ? nullptr : &*it;
}

// Numbers become their JSON text, so a year of 2019 gives "2019" and a count of 0 gives "0", which
// is not empty and therefore still counts as known to fill(). Booleans, lists and objects throw.
QString value_text(const Json& value, const char* what) {
    if (value.is_null())
        return {};
    if (value.is_string())
        return to_qstring(value.get_ref<const std::string&>());
    if (value.is_number())
        return to_qstring(value.dump());
    throw ShapeError{QStringLiteral("\"%1\" is not text").arg(what)};
}

QString text(const Json& holder, const char* key) {
    const Json* value = member(holder, key);
    return value ? value_text(*value, key) : QString();
}

// The text of the first key, or of the second when the first yields empty text.
QString text_or(const Json& holder, const char* key, const char* other) {
    const QString first = text(holder, key);
    return first.isEmpty() ? text(holder, other) : first;
}

// Returns a reference into the holder, which must outlive it, or to a shared empty list when the
// member is absent or null. The static is what keeps that second reference valid after the call,
// and callers can loop without a null check.
const Json& list(const Json& holder, const char* key) {
    static const Json none = Json::array();
    const Json* value = member(holder, key);
    if (value && !value->is_array())
        throw ShapeError{QStringLiteral("\"%1\" is not a list").arg(key)};
    return value ? *value : none;
}

const Json& object(const Json& holder, const char* key) {
    static const Json none = Json::object();
    const Json* value = member(holder, key);
    if (value && !value->is_object())
        throw ShapeError{QStringLiteral("\"%1\" is not an object").arg(key)};
    return value ? *value : none;
}

// Stops before it reads item n + 1, so an odd entry further on cannot throw. Callers that want one
// text pass 1 and take value(0), which is empty for an empty list.
QStringList first_texts(const Json& items, qsizetype n, const char* what) {
    QStringList texts;
    for (const Json& item : items) {
        if (texts.size() == n)
            break;
        texts << value_text(item, what);
    }
    return texts;
}

// An "error" member that is null, false or empty does not count as an error. An answer that is
// neither an object nor null throws here, through member().
bool has_error(const Json& answer) {
    const Json* error = member(answer, "error");
    return error && !is_empty(*error);
}

// Fills a field only while it is still empty; the value is worked out only then, so a later
// service's odd member for a field that is already known does not matter.
void fill(QString& field, const std::function<QString()>& value) {
    if (field.isEmpty())
        field = value();
}

void append_source(LiteratureInfo& info, const char* name) {
    info.source += info.source.isEmpty() ? QString::fromLatin1(name)
                                         : QLatin1Char('+') + QString::fromLatin1(name);
}

// The names of the first eight items, empty ones skipped, then "et al." when there are more.
QString author_names(const Json& items, const std::function<QString(const Json&)>& name_of) {
    // The limit counts items, not names: of nine authors with one nameless among the first eight,
    // seven names and "et al." remain. Items past the eighth are not read.
    QStringList names;
    for (qsizetype i = 0; i < qsizetype(items.size()) && i < MAX_AUTHORS; ++i) {
        const QString name = name_of(items[i]);
        if (!name.isEmpty())
            names << name;
    }
    if (qsizetype(items.size()) > MAX_AUTHORS)
        names << QStringLiteral("et al.");
    return names.join(QStringLiteral("; "));
}

// ---- Crossref ----

QString crossref_person(const Json& author) {
    QStringList parts{text(author, "given"), text(author, "family")};
    // Drops an empty part, so an author with only a family name gets no leading space.
    parts.removeAll(QString());
    return parts.join(QLatin1Char(' '));
}

// Takes the first number of the first date: "date-parts" of [[2019, 5, 1]] gives "2019". The print
// date is consulted only when "published" is absent or empty, and a date without parts gives an
// empty year.
QString crossref_year(const Json& message) {
    const Json* date = member(message, "published");
    if (!date || is_empty(*date))
        date = member(message, "published-print");
    if (!date)
        return {};
    const Json& parts = list(*date, "date-parts");
    if (parts.empty())
        return {};
    if (!parts[0].is_array())
        throw ShapeError{QStringLiteral("\"date-parts\" does not hold lists")};
    return parts[0].empty() ? QString() : value_text(parts[0][0], "date-parts");
}

ReferenceEntry crossref_reference(const Json& item) {
    ReferenceEntry ref;
    ref.doi = text_or(item, "DOI", "doi");
    ref.title = text(item, "article-title");
    // A reference without an article title shows its raw citation text instead, shortened because
    // it can hold the whole entry.
    if (ref.title.isEmpty())
        ref.title = cut(text(item, "unstructured"), 120);
    ref.year = text(item, "year");
    ref.author = text(item, "author");
    ref.journal = text_or(item, "journal-title", "volume-title");
    return ref;
}

void merge_crossref(const Json& answer, LiteratureInfo& info) {
    // A status other than the text "ok", of whatever type, makes the whole answer ignored.
    if (is_empty(answer))
        return;
    const Json* status = member(answer, "status");
    if (!status || *status != "ok")
        return;
    // Assigns without fill() because this merge runs first, when only doi and url are set. A shape
    // error halfway leaves a partly filled record, but the exception leaves _fetch(), so that
    // record is not emitted.
    const Json& m = object(answer, "message");
    info.title = first_texts(list(m, "title"), 1, "title").value(0);
    info.authors = author_names(list(m, "author"), crossref_person);
    info.journal = first_texts(list(m, "container-title"), 1, "container-title").value(0);
    info.year = crossref_year(m);
    info.volume = text(m, "volume");
    info.issue = text(m, "issue");
    info.pages = text(m, "page");
    info.publisher = text(m, "publisher");
    info.type = text(m, "type");
    info.cited_by = text(m, "is-referenced-by-count");
    info.issn = first_texts(list(m, "ISSN"), 2, "ISSN").join(QStringLiteral(", "));
    info.subjects = first_texts(list(m, "subject"), 5, "subject").join(QStringLiteral(", "));
    info.abstract = abstract_text(text(m, "abstract")).trimmed();
    for (const Json& item : list(m, "reference"))
        info.references << crossref_reference(item);
    info.source = QStringLiteral("CrossRef");
}

// ---- Semantic Scholar ----

QString first_author_name(const Json& authors, const char* key) {
    return authors.empty() ? QString() : text(authors[0], key);
}

ReferenceEntry semantic_scholar_reference(const Json& item) {
    ReferenceEntry ref;
    ref.doi = text(object(item, "externalIds"), "DOI");
    ref.title = text(item, "title");
    ref.year = text(item, "year");
    ref.author = first_author_name(list(item, "authors"), "name");
    ref.journal = text_or(object(item, "journal"), "name", "title");
    return ref;
}

void merge_semantic_scholar(const Json& answer, LiteratureInfo& info) {
    if (is_empty(answer) || has_error(answer))
        return;
    // Each lambda runs at once inside fill() or not at all, so capturing by reference is sound.
    fill(info.title, [&] { return text(answer, "title"); });
    fill(info.authors, [&] {
        return author_names(list(answer, "authors"), [](const Json& a) { return text(a, "name"); });
    });
    fill(info.year, [&] { return text(answer, "year"); });
    fill(info.abstract, [&] { return abstract_text(text(answer, "abstract")); });
    fill(info.cited_by, [&] { return text(answer, "citationCount"); });
    fill(info.journal, [&] { return text(object(answer, "publicationVenue"), "name"); });

    const Json& refs = list(answer, "references");
    // References are taken over as a whole list or not at all: entries of two services are not
    // mixed, which would list the same work twice.
    if (info.references.isEmpty() && !refs.empty()) {
        for (const Json& item : refs)
            info.references << semantic_scholar_reference(item);
        append_source(info, "SemanticScholar");
    } else if (!info.source.isEmpty()) {
        append_source(info, "SemanticScholar");
    }
}

// ---- OpenAlex ----

QString openalex_author(const Json& authorship) {
    return text(object(authorship, "author"), "display_name");
}

QString openalex_journal(const Json& work) {
    return text(object(object(work, "primary_location"), "source"), "display_name");
}

QString openalex_pages(const Json& biblio) {
    const QString first = text(biblio, "first_page");
    const QString last = text(biblio, "last_page");
    // First page 12 and last page 19 give "12-19". With either one missing the result is the first
    // page alone, or empty text.
    return !first.isEmpty() && !last.isEmpty() ? first + QLatin1Char('-') + last : first;
}

ReferenceEntry openalex_reference(const Json& item, const QString& resolver_prefix) {
    ReferenceEntry ref;
    ref.doi = text(item, "doi");
    // Turns a DOI written as a resolver address into the bare DOI used elsewhere in the record. A
    // value with another beginning stays as it is and is judged later by with_usable_dois().
    if (ref.doi.startsWith(resolver_prefix))
        ref.doi.remove(0, resolver_prefix.size());
    ref.title = text(item, "title");
    ref.year = text(item, "publication_year");
    const Json& authorships = list(item, "authorships");
    ref.author = authorships.empty() ? QString() : openalex_author(authorships[0]);
    ref.journal = openalex_journal(item);
    return ref;
}

void merge_openalex_fields(const Json& work, LiteratureInfo& info) {
    fill(info.title, [&] { return text(work, "title"); });
    fill(info.year, [&] { return text(work, "publication_year"); });
    fill(info.authors, [&] { return author_names(list(work, "authorships"), openalex_author); });
    fill(info.cited_by, [&] { return text(work, "cited_by_count"); });
    fill(info.journal, [&] { return openalex_journal(work); });
    const Json& biblio = object(work, "biblio");
    fill(info.volume, [&] { return text(biblio, "volume"); });
    fill(info.issue, [&] { return text(biblio, "issue"); });
    fill(info.pages, [&] { return openalex_pages(biblio); });
    fill(info.abstract, [&] {
        // The abstract comes as a map from word to positions rather than as text, so it is rebuilt
        // first and then passes through the same abstract_text() as the other services' abstracts.
        const Json* index = member(work, "abstract_inverted_index");
        return index ? abstract_text(abstract_from_inverted_index(*index)) : QString();
    });
}

void merge_openalex_batch(const Json& answer, const QString& resolver_prefix,
                          LiteratureInfo& info) {
    if (is_empty(answer))
        return;
    const Json& results = list(answer, "results");
    if (results.empty())
        return;
    for (const Json& item : results)
        info.references << openalex_reference(item, resolver_prefix);
}

// Runs one service's part of the merge; a shape error names the service.
void merging(const char* service, const std::function<void()>& merge) {
    // The merge functions know only the member that was wrong. The service name is added here, and
    // the new ShapeError travels on to run().
    try {
        merge();
    } catch (const ShapeError& e) {
        throw ShapeError{QStringLiteral("Unexpected answer from %1: %2")
                             .arg(QString::fromLatin1(service), e.message)};
    }
}

// A reference's DOI may be queued for download: one that is no DOI is dropped, the reference
// stays.
LiteratureInfo with_usable_dois(LiteratureInfo info) {
    // doi_problem() describes what is wrong with a DOI, so an empty result means it is usable. The
    // loop changes this function's own copy of the record.
    for (ReferenceEntry& ref : info.references)
        if (!ref.doi.isEmpty() && !doi_problem(ref.doi).isEmpty())
            ref.doi.clear();
    return info;
}

// The user's contact address when one is set; the placeholder, which every installation
// shares, is never sent to Crossref.
QString user_agent(const Endpoints& endpoints) {
    return endpoints.has_own_contact()
               ? QStringLiteral("Vellumark/1.0 (mailto:%1)").arg(endpoints.contact())
               : QStringLiteral("Vellumark/1.0");
}

} // namespace

QString abstract_from_inverted_index(const Json& index) {
    if (!index.is_object())
        return {};
    // Works in two passes: the first checks every position and finds the highest, the second
    // places the words. {"we": [0, 2], "show": [1]} has highest 2, so three slots are made and
    // filled to "we show we".
    qint64 highest = -1;
    for (const auto& [word, positions] : index.items()) {
        if (!positions.is_array())
            return {};
        for (const Json& position : positions) {
            // This check must come before the second pass, which uses positions as list indexes
            // unchecked. A single bad position rejects the whole index.
            if (!position.is_number_integer() || position < 0 || position >= MAX_ABSTRACT_WORDS)
                return {};
            highest = std::max(highest, position.get<qint64>());
        }
    }
    // No word has a position, as with an empty object, so there is nothing to rebuild.
    if (highest < 0)
        return {};
    QStringList words(highest + 1);
    // When two words claim the same position, the one visited later replaces the earlier.
    for (const auto& [word, positions] : index.items())
        for (const Json& position : positions)
            words[position.get<qsizetype>()] = to_qstring(word);
    return words.join(QLatin1Char(' ')).trimmed();
}

FetchWorker::FetchWorker(QString doi, QString proxy, Endpoints endpoints, QObject* parent)
    : QObject(parent)
    , _doi(std::move(doi))
    , _proxy(std::move(proxy))
    , _endpoints(std::move(endpoints)) {
    // Done in the constructor so that the record types are registered before run() can emit done
    // across threads.
    register_literature_metatypes();
}

FetchWorker::~FetchWorker() = default;

void FetchWorker::run() {
    // Whatever is thrown, the worker reports and ends with finished: the thread that waits for
    // it quits only then.
    run_guarded(
        [this] {
            // Created inside the guarded call, so a failure to set up the session is reported as
            // an error too, and on the thread that runs the requests.
            _session = std::make_unique<ServiceSession>(
                std::make_unique<Session>(SessionOptions{
                    .headers = {{QStringLiteral("User-Agent"), user_agent(_endpoints)}},
                    .proxy = _proxy}),
                _endpoints);
            try {
                emit done(with_usable_dois(_fetch()));
            } catch (const ShapeError& e) {
                // A shape error already carries a full message naming the service, so it is
                // emitted as it stands, without the prefix the other failures get below.
                emit error(e.message);
            }
        },
        [this](const QString& message) {
            emit error(QStringLiteral("Metadata fetch failed: ") + message);
        });
    // Released before finished is emitted, so the session is gone by the time a listener reacts to
    // that signal.
    _session.reset();
    emit finished();
}

LiteratureInfo FetchWorker::_fetch() {
    LiteratureInfo info;
    info.doi = _doi;
    // The record's own address is built from the DOI as given, while the request addresses below
    // use the encoded form.
    info.url = join_url(_endpoints.base(QStringLiteral("doi_resolver")), _doi);
    const QString encoded = encode_path_segment(_doi);

    // An empty result skips only this service, and the fetch goes on with the next one.
    if (auto answer = _get(_endpoints.url(QStringLiteral("crossref"), "works/" + encoded)))
        merging("Crossref", [&] { merge_crossref(*answer, info); });

    const QString s2_address = with_query(
        _endpoints.url(QStringLiteral("semantic_scholar"), "graph/v1/paper/DOI:" + encoded),
        {{QStringLiteral("fields"), QLatin1String(SEMANTIC_SCHOLAR_FIELDS)}});
    if (auto answer = _get(s2_address))
        merging("Semantic Scholar", [&] { merge_semantic_scholar(*answer, info); });

    // OpenAlex is asked only when the title or the references are still missing. Other gaps, such
    // as an empty abstract, do not cause a request.
    if (!info.references.isEmpty() && !info.title.isEmpty())
        return info;
    // OpenAlex is given the work as its DOI resolver address, not as the bare DOI.
    const QString resolver_address =
        join_url(_endpoints.base(QStringLiteral("doi_resolver")), encoded);
    const QString work_address =
        with_query(_endpoints.url(QStringLiteral("openalex"), "works/" + resolver_address),
                   {{QStringLiteral("select"), QLatin1String(OPENALEX_WORK_FIELDS)}});
    if (auto answer = _get(work_address))
        merging("OpenAlex", [&] { _merge_openalex(*answer, info); });
    return info;
}

void FetchWorker::_merge_openalex(const Json& work, LiteratureInfo& info) {
    if (is_empty(work) || has_error(work))
        return;
    merge_openalex_fields(work, info);
    if (!info.references.isEmpty())
        return;
    // The work lists its references only as ids, so their details need a second request. The ids
    // are joined with "|", meaning "any of these", which makes one request serve up to twenty
    // works.
    const QStringList ids =
        first_texts(list(work, "referenced_works"), MAX_REFERENCED_WORKS, "referenced_works");
    if (ids.isEmpty())
        return;
    const QString batch_address =
        with_query(_endpoints.url(QStringLiteral("openalex"), QStringLiteral("works")),
                   {{QStringLiteral("filter"), "openalex_id:" + ids.join(QLatin1Char('|'))},
                    {QStringLiteral("select"), QLatin1String(OPENALEX_BATCH_FIELDS)},
                    {QStringLiteral("per-page"), QString::number(MAX_REFERENCED_WORKS)}});
    // Joining the resolver's base with an empty path gives the prefix that openalex_reference()
    // strips from each DOI.
    if (auto answer = _get(batch_address))
        merge_openalex_batch(*answer, join_url(_endpoints.base(QStringLiteral("doi_resolver")), {}),
                             info);
    append_source(info, "OpenAlex");
}

std::optional<Json> FetchWorker::_get(const QString& address) {
    try {
        const HttpResponse response = _session->get(address, {.timeout_s = TIMEOUT_S});
        // An error status is treated like no answer, so a paper unknown to one service can still
        // be found by the next.
        if (response.status >= 400)
            return std::nullopt;
        // fromUtf8 replaces every invalid sequence with U+FFFD, so a stray byte costs one
        // character, not the whole answer.
        return parse_json(to_std(QString::fromUtf8(response.body)));
    } catch (const NetworkError&) {
        // Only network failures are absorbed here. Any other exception passes through _fetch() to
        // the guard in run().
        return std::nullopt;
    }
}

} // namespace vellumark
