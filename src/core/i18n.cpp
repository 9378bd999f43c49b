/*
 * Looks up interface texts and fills their placeholders. Both t() overloads run the same templates
 * and differ in the function that finds a language's table: one searches the caller's map, the
 * other loads tables from the resources on demand. The text found is split into literal and
 * placeholder pieces, which are then joined with the arguments. A loaded table is not written
 * again, so threads share it without further locking.
 */
#include "i18n.h"

#include <vellumark/json.h>

#include <QFile>

#include <mutex>

namespace vellumark {

namespace {

const QString DEFAULT_ARG = QStringLiteral("default");
const QString FALLBACK_LANG = QStringLiteral("zh");  // for a language that has no table
const QString REFERENCE_LANG = QStringLiteral("en"); // for a key that a table lacks

// One piece of a text with placeholders: literal text, or the name of a placeholder.
struct Piece {
    QString text;
    bool placeholder = false;
};

// Splits a text the way Python's str.format reads it: "{{" and "}}" are literal braces,
// "{name}" is a placeholder, and a lone "}", an unclosed "{" or a "{" inside a placeholder
// make the whole text malformed.
std::optional<std::vector<Piece>> split_pieces(const QString& text) {
    std::vector<Piece> pieces;
    QString literal;
    const auto flush_literal = [&] {
        if (!literal.isEmpty())
            pieces.push_back({literal, false});
        literal.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Pairs are matched from the left: "{{a}}" gives the literal "{a}", while "{a}}" gives
        // placeholder "a" and then a lone "}", which is malformed.
        const bool doubled = i + 1 < text.size() && text[i + 1] == c;
        if (c == u'{' && !doubled) {
            const qsizetype close = text.indexOf(u'}', i + 1);
            if (close < 0)
                return std::nullopt;
            const QString name = text.mid(i + 1, close - i - 1);
            if (name.contains(u'{'))
                return std::nullopt;
            flush_literal();
            pieces.push_back({name, true});
            // The loop's own increment then steps past the closing brace.
            i = close;
        } else if (c == u'}' && !doubled) {
            return std::nullopt;
        } else {
            literal += c;
            if (c == u'{' || c == u'}')
                ++i; // the second brace of a doubled pair
        }
    }
    flush_literal();
    return pieces;
}

// "default" does not count, so a lookup given only a fallback text is not formatted.
bool has_named_arguments(const TrArgs& args) {
    for (auto it = args.cbegin(); it != args.cend(); ++it) {
        if (it.key() != DEFAULT_ARG)
            return true;
    }
    return false;
}

const TransTable& table_or_empty(const TransTable* table) {
    // Static, so the returned reference stays valid when there is no table.
    static const TransTable empty;
    return table ? *table : empty;
}

// `find` gives the table of a language, or nullptr when there is none.
template <typename FindTable>
QString unformatted_text(const FindTable& find, const QString& lang, const QString& key,
                         const TrArgs& args) {
    // An empty table still counts as the language's own: its keys then go to English, not to
    // Chinese. Chinese is read only when the finder returns nullptr.
    const TransTable* own = find(lang);
    const TransTable& table = own ? *own : table_or_empty(find(FALLBACK_LANG));
    if (const auto it = table.constFind(key); it != table.cend())
        return *it;
    const TransTable& reference = table_or_empty(find(REFERENCE_LANG));
    if (const auto it = reference.constFind(key); it != reference.cend())
        return *it;
    if (const auto it = args.constFind(DEFAULT_ARG); it != args.cend())
        return it->toString();
    return key;
}

// An unreadable file, malformed JSON or a root that is not an object gives an empty table; values
// that are not strings are skipped one by one, keeping the rest.
TransTable read_table(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const std::optional<Json> doc = parse_json(std::string_view(bytes.constData(), bytes.size()));
    TransTable table;
    if (!doc || !doc->is_object())
        return table;
    for (const auto& [key, value] : doc->items()) {
        if (value.is_string())
            table.insert(to_qstring(key), to_qstring(value.get_ref<const std::string&>()));
    }
    return table;
}

// A once_flag can be neither copied nor moved, so a vector of these must get its final size when
// it is constructed.
struct LazyTable {
    std::once_flag read;
    TransTable table;
};

// The table of an interface language, read the first time any thread asks for it: a window
// reads its own language's table and, for keys that one lacks, the English one, not all
// sixteen. nullptr for a code outside the sixteen.
const TransTable* language_table(const QString& code) {
    const std::vector<LanguageName>& names = LANG_NAMES();
    // Parallel to the list of names by index and never resized, so the pointers handed out stay
    // valid.
    static std::vector<LazyTable> tables(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i].code != code)
            continue;
        // Other threads asking for the same language wait here until the read ends; different
        // languages do not block each other. If the read throws, the flag stays unset and the next
        // call tries again.
        std::call_once(tables[i].read, [&] {
            tables[i].table = read_table(QStringLiteral(":/locale/%1.json").arg(code));
        });
        return &tables[i].table;
    }
    return nullptr;
}

template <typename FindTable>
QString translated(const FindTable& find, const QString& lang, const QString& key,
                   const TrArgs& args) {
    const QString text = unformatted_text(find, lang, key, args);
    // Returned as stored: without named arguments "{{" stays doubled and "{name}" stays visible.
    if (!has_named_arguments(args))
        return text;
    // Formatting is all or nothing: "{done} of {total}" given only done comes back with both
    // placeholders unfilled.
    return format_named(text, args).value_or(text);
}

} // namespace

// Each code also names a resource, ":/locale/<code>.json", so a new entry here needs its table
// there.
const std::vector<LanguageName>& LANG_NAMES() {
    static const std::vector<LanguageName> names = {
        {QStringLiteral("zh"), QStringLiteral("中文")},
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("ja"), QStringLiteral("日本語")},
        {QStringLiteral("ko"), QStringLiteral("한국어")},
        {QStringLiteral("fr"), QStringLiteral("Français")},
        {QStringLiteral("de"), QStringLiteral("Deutsch")},
        {QStringLiteral("es"), QStringLiteral("Español")},
        {QStringLiteral("pt"), QStringLiteral("Português")},
        {QStringLiteral("ru"), QStringLiteral("Русский")},
        {QStringLiteral("ar"), QStringLiteral("العربية")},
        {QStringLiteral("id"), QStringLiteral("Indonesia")},
        {QStringLiteral("tr"), QStringLiteral("Türkçe")},
        {QStringLiteral("it"), QStringLiteral("Italiano")},
        {QStringLiteral("nl"), QStringLiteral("Nederlands")},
        {QStringLiteral("pl"), QStringLiteral("Polski")},
        {QStringLiteral("hi"), QStringLiteral("हिन्दी")},
    };
    return names;
}

const TransTables& TRANS() {
    static const TransTables tables = [] {
        TransTables all;
        // Reads every table not yet loaded. The pointer is not null here, because the codes come
        // from the very list that language_table() searches.
        for (const LanguageName& language : LANG_NAMES())
            all.insert(language.code, *language_table(language.code));
        return all;
    }();
    return tables;
}

std::optional<QString> format_named(const QString& text, const TrArgs& args) {
    const auto pieces = split_pieces(text);
    if (!pieces)
        return std::nullopt;
    QString out;
    for (const Piece& piece : *pieces) {
        if (!piece.placeholder) {
            out += piece.text;
            continue;
        }
        const auto arg = args.constFind(piece.text);
        // "default" is refused even though args may hold it, so a text using "{default}" fails to
        // format. Returning here also drops the output built so far.
        if (piece.text == DEFAULT_ARG || arg == args.cend())
            return std::nullopt;
        // Appended without another scan, so braces inside an argument's value stay literal.
        out += arg->toString();
    }
    return out;
}

// Lists names as written, without checking them against arguments: "{b}{a}{b}" gives b, a, b, and
// "{}" gives an empty name.
std::optional<QStringList> placeholder_names(const QString& text) {
    const auto pieces = split_pieces(text);
    if (!pieces)
        return std::nullopt;
    QStringList names;
    for (const Piece& piece : *pieces) {
        if (piece.placeholder)
            names << piece.text;
    }
    return names;
}

QString t(const TransTables& tables, const QString& lang, const QString& key, const TrArgs& args) {
    const auto find = [&tables](const QString& code) -> const TransTable* {
        const auto it = tables.constFind(code);
        // Points into the caller's map, which must stay unchanged during the lookup.
        return it != tables.cend() ? &*it : nullptr;
    };
    return translated(find, lang, key, args);
}

QString t(const QString& lang, const QString& key, const TrArgs& args) {
    return translated(language_table, lang, key, args);
}

} // namespace vellumark
