// The one JSON type of the program: an object keeps its members in the order they were added.
#pragma once

#include <nlohmann/json.hpp>

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace vellumark {

using Json = nlohmann::ordered_json;

// The two conversions between Qt text and JSON text; everything else goes through these.
inline QString to_qstring(const std::string& utf8) {
    return QString::fromStdString(utf8);
}
inline std::string to_std(const QString& text) {
    return text.toStdString();
}

// Deeper than any service answer, settings file or manifest nests: copying, comparing or printing
// a value recurses once per level, so an answer nested a million levels deep would overflow the
// stack long after it was read.
inline constexpr int MAX_JSON_DEPTH = 512;
// Far more values than any real answer holds (a Crossref record with thousands of references has
// some tens of thousands); each value costs tens of bytes in memory, against one or two in text.
inline constexpr long MAX_JSON_VALUES = 2'000'000;

// The value of a JSON text, or nothing when the text is no JSON the program takes: a syntax error,
// a number beyond the range of a double (1e999, which the library reports apart from syntax
// errors), nesting deeper than MAX_JSON_DEPTH or more than MAX_JSON_VALUES values. Never throws
// for any text; every outside JSON goes through here.
inline std::optional<Json> parse_json(std::string_view text) {
    struct Refused {};
    long values = 0;
    const Json::parser_callback_t within_limits = [&values](int depth, Json::parse_event_t event,
                                                            Json&) {
        const bool starts_value = event == Json::parse_event_t::value ||
                                  event == Json::parse_event_t::object_start ||
                                  event == Json::parse_event_t::array_start;
        // The outermost value is at depth 0.
        if (depth >= MAX_JSON_DEPTH || (starts_value && ++values > MAX_JSON_VALUES))
            throw Refused{};
        return true;
    };
    try {
        Json value = Json::parse(text.begin(), text.end(), within_limits, false);
        if (value.is_discarded())
            return std::nullopt;
        return value;
    } catch (const Refused&) {
        return std::nullopt;
    }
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
