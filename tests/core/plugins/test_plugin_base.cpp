// The configuration rules every plug-in inherits.
#include "support/test_utils.h"

#include <vellumark/plugin.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace vellumark;

namespace {

// Checks how a plug-in's configuration is built from its defaults and the saved values, and how it
// reaches readers. Each configure lays the saved object over fresh defaults, makes the result the
// current map and calls on_configured; get_config hands out a pointer to the current map, so a map
// a reader already holds stays as it was. The second small plug-in overrides only get_sources,
// which leaves the base's own answers to be seen.
class ConfiguredPlugin : public PluginBase {
public:
    QList<SourceEntry> get_sources() override { return {}; }
    Json get_default_config() const override { return Json{{"a", 1}, {"b", 0}}; }
    void on_configured() override { ++configured_calls; }
    int configured_calls = 0;
};

struct OverlayCase {
    const char* saved;
    const char* expected;
};

void PrintTo(const OverlayCase& c, std::ostream* os) {
    *os << c.saved;
}

class ConfigureOverlay : public testing::TestWithParam<OverlayCase> {};

TEST_P(ConfigureOverlay, SavedValuesOverlayFreshDefaults) {
    ConfiguredPlugin plugin;
    plugin.configure(Json{{"stale", true}}); // replaced whole by the next configure
    plugin.configure(Json::parse(GetParam().saved));
    EXPECT_EQ(*plugin.get_config(), Json::parse(GetParam().expected));
    EXPECT_EQ(plugin.configured_calls, 2);
}

// Defaults {a: 1, b: 0} under a saved {b: 2} give {a: 1, b: 2}; an unknown key such as "c" is
// kept. A saved array is no object and leaves the defaults as they are.
INSTANTIATE_TEST_SUITE_P(Plugin, ConfigureOverlay,
                         testing::Values(OverlayCase{R"({"b": 2})", R"({"a": 1, "b": 2})"},
                                         OverlayCase{R"({"a": 5})", R"({"a": 5, "b": 0})"},
                                         OverlayCase{R"({"c": "kept"})",
                                                     R"({"a": 1, "b": 0, "c": "kept"})"},
                                         OverlayCase{R"({})", R"({"a": 1, "b": 0})"},
                                         OverlayCase{R"([1, 2])", R"({"a": 1, "b": 0})"}));

TEST(PluginConfig, NeverConfiguredPluginGetsItsDefaultsAsLiveMap) {
    ConfiguredPlugin plugin;
    const PluginConfig first = plugin.get_config();
    EXPECT_EQ(*first, (Json{{"a", 1}, {"b", 0}}));
    // Compares the pointers, not the contents: two calls without a configure between them must
    // return the same map.
    EXPECT_EQ(plugin.get_config(), first) << "the defaults became the live map itself";
    EXPECT_EQ(plugin.configured_calls, 0);
}

TEST(PluginConfig, SnapshotHeldByAReaderStaysWholeAcrossConfigure) {
    ConfiguredPlugin plugin;
    plugin.configure(Json{{"a", 10}});
    const PluginConfig held = plugin.get_config();
    plugin.configure(Json{{"a", 20}, {"b", 20}});
    // "b" is 0 because the first configure saved only "a" and the default filled the rest.
    EXPECT_EQ(*held, (Json{{"a", 10}, {"b", 0}}));
    EXPECT_EQ(*plugin.get_config(), (Json{{"a", 20}, {"b", 20}}));
}

// Download threads read while the GUI thread reconfigures: every map a reader sees must be one
// that configure built, never a mix of two (a and b are always set to the same number).
TEST(PluginConfig, ReadersOnThreadsNeverSeeAHalfReplacedMap) {
    ConfiguredPlugin plugin;
    // The plain defaults hold a = 1 and b = 0, which the readers would count as a mixed map.
    plugin.configure(Json{{"a", 0}, {"b", 0}});
    std::atomic<bool> done{false};
    std::atomic<int> mixed{0};
    std::atomic<long> reads{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (!done) {
                // Both values must come from one snapshot; a second get_config could return the
                // map of a later generation.
                const PluginConfig config = plugin.get_config();
                if (config->at("a") != config->at("b"))
                    ++mixed;
                ++reads;
            }
        });
    for (int generation = 1; generation <= 3000; ++generation)
        plugin.configure(Json{{"a", generation}, {"b", generation}});
    // The writer may finish before the threads get going, so stopping waits until enough reads
    // have really happened.
    while (reads < 1000)
        std::this_thread::yield();
    done = true;
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(mixed, 0);
    EXPECT_EQ(*plugin.get_config(), (Json{{"a", 3000}, {"b", 3000}}));
}

class Bare : public PluginBase {
public:
    QList<SourceEntry> get_sources() override { return {}; }
};

TEST(PluginBase, DefaultsOfTheBase) {
    Bare plugin;
    EXPECT_EQ(plugin.name(), QString());
    EXPECT_EQ(plugin.version(), QStringLiteral("1.0.0"));
    EXPECT_TRUE(plugin.enabled());
    EXPECT_EQ(plugin.get_settings_widget(nullptr), nullptr);
    EXPECT_EQ(plugin.get_ui_components(), Json::object());
    EXPECT_EQ(plugin.get_config_schema(), Json::object());
    // Without defaults the configuration is an empty object, which Json does not treat as equal to
    // null.
    EXPECT_EQ(*plugin.get_config(), Json::object());
}

} // namespace
