/*
 * Checks that parse_json hands back a value for well-formed JSON within the depth, count and
 * number limits, and an empty optional for anything else in the table, without throwing. Two
 * helpers build texts that sit at or just past the limits.
 */
#include <vellumark/json.h>

#include <gtest/gtest.h>

#include <string>

using namespace vellumark;

namespace {

std::string nested(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// The first zero is already in the opening text, so the loop starts at 1: a count of 3 gives
// "[0,0,0]".
std::string values(long count) {
    std::string list = "[0";
    for (long i = 1; i < count; ++i)
        list += ",0";
    return list + "]";
}

struct ParseCase {
    const char* name;
    std::string text;
    bool taken;
};

class ParseJson : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseJson, TakesJsonWithinTheLimitsAndNothingElse) {
    std::optional<Json> value;
    ASSERT_NO_THROW(value = parse_json(GetParam().text));
    EXPECT_EQ(value.has_value(), GetParam().taken);
    if (value) {
        // Json::parse throws on bad text, so it is called as the reference only once parse_json
        // has accepted the same text.
        EXPECT_EQ(*value, Json::parse(GetParam().text));
    }
}

// The largest accepted list has MAX_JSON_VALUES - 1 zeros, which leaves room for the array itself
// to count as one value.
INSTANTIATE_TEST_SUITE_P(
    Json, ParseJson,
    testing::Values(ParseCase{"object", R"({"a":[1,2.5,"x",null,true]})", true},
                    ParseCase{"largest_double", R"({"v":1.7976931348623157e308})", true},
                    ParseCase{"number_beyond_a_double", R"({"message":{"volume":1e999}})", false},
                    ParseCase{"negative_beyond_a_double", "[-1e400]", false},
                    ParseCase{"syntax_error", "{broken", false}, ParseCase{"empty", "", false},
                    ParseCase{"deepest_allowed", nested(MAX_JSON_DEPTH), true},
                    ParseCase{"too_deep", nested(MAX_JSON_DEPTH + 1), false},
                    ParseCase{"million_levels", nested(1000000), false},
                    ParseCase{"most_values_allowed", values(MAX_JSON_VALUES - 1), true},
                    ParseCase{"too_many_values", values(MAX_JSON_VALUES + 1), false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
