// The one JSON type of the program: an object keeps its members in the order they were added.
#pragma once

#include <nlohmann/json.hpp>

#include <QString>

#include <string>

namespace vellumark {

using Json = nlohmann::ordered_json;

// The two conversions between Qt text and JSON text; everything else goes through these.
inline QString to_qstring(const std::string& utf8) {
    return QString::fromStdString(utf8);
}
inline std::string to_std(const QString& text) {
    return text.toStdString();
}

// A member as text when it is text; otherwise the fallback (absent, null or another type).
inline QString json_text(const Json& object, const char* key, const QString& fallback = {}) {
    if (!object.is_object())
        return fallback;
    auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return fallback;
    return to_qstring(it->get_ref<const std::string&>());
}

// Serialises without ever throwing: invalid UTF-8 inside a string becomes U+FFFD.
inline std::string json_dump(const Json& value, int indent = -1) {
    return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

} // namespace vellumark
