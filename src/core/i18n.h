// Interface languages, their translation tables and the one text lookup every window uses.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace vellumark {

struct LanguageName {
    QString code;
    QString name; // in the language's own script, never translated
};

// The sixteen interface languages in the order the menu and the settings dialog list them.
const std::vector<LanguageName>& LANG_NAMES();

using TransTable = QHash<QString, QString>;     // key -> text
using TransTables = QHash<QString, TransTable>; // language code -> table

// Every language's table, read from the compiled-in resources on first use (from any thread)
// and never changed afterwards. A table that cannot be read is empty, so lookups fall back.
const TransTables& TRANS();

// Named arguments of a lookup: placeholder name -> text or number. The argument "default" is
// the caller's fallback text for a key that no table holds; it never fills a placeholder.
using TrArgs = QVariantMap;

// The text of `key` in `lang`: a language without a table reads the Chinese table, a key the
// table lacks reads the English one, then the "default" argument, then the key itself. When
// any other argument is given, the placeholders are filled all at once or not at all.
QString t(const QString& lang, const QString& key, const TrArgs& args = {});

// The same lookup over a given set of tables.
QString t(const TransTables& tables, const QString& lang, const QString& key,
          const TrArgs& args = {});

// `text` with every "{name}" replaced by its argument and "{{", "}}" as literal braces;
// nothing when a placeholder has no argument or the braces are malformed.
std::optional<QString> format_named(const QString& text, const TrArgs& args);

// The placeholder names of `text` in order of appearance, repeats included; nothing when its
// braces are malformed.
std::optional<QStringList> placeholder_names(const QString& text);

} // namespace vellumark
