/*
 * Turns CSL-JSON text into import records. The text is split into JSON items first; each item then
 * passes through an IdentifierCollector, and the identifiers and title it hands back go into the
 * entry's field list beside the item's other members. Text of the wrong shape gives no result,
 * while a stop asked for by the progress callback keeps the entries read so far.
 */
#include "importers/csl_json_reader.h"

#include "importers/identifier_collector.h"

#include <vellumark/json.h>

namespace vellumark {

namespace {

// A member as text: CSL writes PMIDs and years as numbers as often as as text.
QString member_text(const Json& item, const char* key) {
    // Missing members, null, fractions, booleans, arrays and objects come out as empty text, the
    // same as an absent value.
    const auto it = item.find(key);
    if (it == item.end())
        return {};
    if (it->is_string())
        return to_qstring(it->get<std::string>()).trimmed();
    if (it->is_number_integer())
        return QString::number(it->get<long long>());
    return {};
}

// Empty values add no field, so callers pass members on without checking them.
void add_field(QList<EntryField>& fields, const char* tag, const QString& value, int level = 0) {
    if (!value.isEmpty())
        fields.append({QString::fromLatin1(tag), value, level});
}

// The names of "author" or "editor" as the records' "Family|Given" fields of the tag.
QList<EntryField> names_of(const Json& item, const char* role, const char* tag) {
    QList<EntryField> fields;
    const auto authors = item.find(role);
    if (authors == item.end() || !authors->is_array())
        return fields;
    for (const Json& a : *authors) {
        if (!a.is_object())
            continue;
        // Family "Curie" and given "Marie" become "Curie|Marie"; without a given name the bar
        // stays, "Curie|". A literal name is used only when family is empty, and gets no bar.
        const QString family = member_text(a, "family");
        const QString name = family.isEmpty() ? member_text(a, "literal")
                                              : family + QLatin1Char('|') + member_text(a, "given");
        add_field(fields, tag, name);
    }
    return fields;
}

QString year_of(const Json& item) {
    const auto issued = item.find("issued");
    if (issued == item.end() || !issued->is_object())
        return {};
    // A list of dates, each a list starting with the year: [[2021, 3, 5]] gives "2021". Both lists
    // must be non-empty before front() may be called.
    const auto parts = issued->find("date-parts");
    if (parts == issued->end() || !parts->is_array() || parts->empty() ||
        !parts->front().is_array() || parts->front().empty())
        return {};
    const Json& year = parts->front().front();
    if (year.is_number_integer())
        return QString::number(year.get<long long>());
    return year.is_string() ? to_qstring(year.get<std::string>()) : QString();
}

ImportedEntry entry_of(const Json& item) {
    IdentifierCollector ids;
    ids.doi_field(member_text(item, "DOI"));
    ids.title(member_text(item, "title"));
    ids.pmid(member_text(item, "PMID"));
    ids.pmcid(member_text(item, "PMCID"));
    ids.address(member_text(item, "URL"));
    ImportedEntry entry;
    // Must run before the fields are built, as TITLE, DOI, PMID and PMC are taken from the entry.
    // A DOI found only in the URL thus still gets its DOI field.
    ids.fill(entry);
    QList<EntryField>& f = entry.fields;
    add_field(f, "REFNUM", member_text(item, "id"));
    add_field(f, "TITLE", entry.title);
    f += names_of(item, "author", "AUTHOR");
    f += names_of(item, "editor", "EDITOR");
    add_field(f, "PARTDATE:YEAR", year_of(item));
    // Level 1 is all that tells this TITLE from the item's own.
    add_field(f, "TITLE", member_text(item, "container-title"), 1);
    add_field(f, "VOLUME", member_text(item, "volume"), 1);
    add_field(f, "ISSUE", member_text(item, "issue"), 1);
    add_field(f, "PAGES:START", member_text(item, "page"), 1);
    add_field(f, "PUBLISHER", member_text(item, "publisher"), 1);
    add_field(f, "DOI", entry.doi);
    add_field(f, "PMID", entry.pmid);
    add_field(f, "PMC", entry.pmcid);
    add_field(f, "URL", member_text(item, "URL"));
    add_field(f, "ABSTRACT", member_text(item, "abstract"));
    add_field(f, "ISSN", member_text(item, "ISSN"), 1);
    add_field(f, "LANGUAGE", member_text(item, "language"));
    // CSL keeps the keywords in one text, parted by commas.
    for (const QString& keyword : member_text(item, "keyword").split(QLatin1Char(',')))
        add_field(f, "KEYWORD", keyword.trimmed());
    add_field(f, "NOTES", member_text(item, "note"));
    return entry;
}

// The whole text as one value, or one value per line.
std::optional<QList<Json>> items_of(const QString& text) {
    const std::string utf8 = to_std(text);
    // Tried first because one array or object may spread over many lines. Two objects on two lines
    // are not one JSON value, so they go on to the loop below.
    if (const auto whole = parse_json(utf8)) {
        if (whole->is_array())
            return QList<Json>(whole->begin(), whole->end());
        if (whole->is_object())
            return QList<Json>{*whole};
        return std::nullopt;
    }
    QList<Json> items;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty())
            continue;
        const auto item = parse_json(to_std(line));
        if (!item || !item->is_object())
            return std::nullopt;
        items.append(*item);
    }
    return items;
}

} // namespace

std::optional<QList<ImportedEntry>> read_csl_json(const QString& text,
                                                  const ImportProgress& progress) {
    const auto items = items_of(text);
    if (!items)
        return std::nullopt;
    QList<ImportedEntry> entries;
    const qsizetype total = items->size();
    for (qsizetype i = 0; i < total; ++i) {
        // Elements of a whole array are checked only here; one that is no object rejects the text.
        if (!(*items)[i].is_object())
            return std::nullopt;
        entries.append(entry_of((*items)[i]));
        // For 2,500 items the callback runs after 1,000, 2,000 and 2,500; when it returns false,
        // the current entry is already in the list.
        if (progress && ((i + 1) % 1000 == 0 || i + 1 == total) && !progress(i + 1, total))
            break;
    }
    return entries;
}

} // namespace vellumark
