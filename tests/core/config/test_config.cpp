/*
 * Checks how the settings file is read, saved and compared, and how typed reads treat odd values.
 * The ConfigStore tests work in a temporary folder: most write raw bytes, load them through
 * config, and compare the result with config::DEFAULTS() or with the bytes a save leaves behind.
 * One test starts a separate saver process and kills it, so that a write can be cut short at a
 * real moment. The SettingsViewTest cases need no file: they build the JSON in memory and ask
 * SettingsView for each value.
 */
#include "config.h"
#include "engine/paper_downloader.h"
#include "engine/run_options.h"
#include "net/endpoints.h"
#include "support/files.h"
#include "support/temp_settings.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

using namespace vellumark;

namespace {

// GoogleTest builds a new fixture for each test, so a test gets a newly made workspace and has to
// write the file it wants to load.
class ConfigStore : public ::testing::Test {
protected:
    test::TempWorkspace ws;

    void write_file(const QByteArray& content) { test::write_file(ws.config(), content); }
    QByteArray read_file() { return test::read_all(ws.config()); }
    // Returns the names in the order the object iterates them, without sorting, so a comparison
    // with the result also checks the order of the members.
    std::vector<std::string> keys(const Settings& s) {
        std::vector<std::string> k;
        for (const auto& [key, value] : s.items())
            k.push_back(key);
        return k;
    }
};

} // namespace

TEST_F(ConfigStore, DefaultsHoldEveryKeyInOrder) {
    // The list is not alphabetical, as "lang" stands before "email", so the settings type has to
    // keep the order of insertion for this to hold.
    const std::vector<std::string> expected = {"lang",
                                               "email",
                                               "out_dir",
                                               "threads",
                                               "proxy",
                                               "core_key",
                                               "link_resolver",
                                               "proxy_prefix",
                                               "window_geometry",
                                               "splitter_h_sizes",
                                               "splitter_v_sizes",
                                               "enabled_plugins",
                                               "plugin_configs"};
    EXPECT_EQ(keys(config::DEFAULTS()), expected);
    EXPECT_EQ(config::DEFAULTS()["threads"], 3);
    EXPECT_EQ(config::DEFAULTS()["enabled_plugins"], Json::array({"scihub"}));
    EXPECT_TRUE(config::DEFAULTS()["window_geometry"].is_null());
}

TEST_F(ConfigStore, PlaceholderEmailIsOneServicesAccept) {
    const QString email = SettingsView(config::DEFAULTS()).email();
    EXPECT_TRUE(email.contains('@'));
    EXPECT_FALSE(email.endsWith(QLatin1String("example.com")));
    EXPECT_FALSE(email.startsWith(QLatin1String("your.email@")));
    EXPECT_FALSE(email.contains(QLatin1String("YOUR_EMAIL")));
}

TEST_F(ConfigStore, NonObjectOrBrokenFilesGiveDefaults) {
    // 1e999 follows the JSON grammar but is beyond the range of a double, so the whole file counts
    // as broken; the bytes 0xff 0xfe are not valid UTF-8. The content is printed on failure
    // because the cases have no other name.
    for (const QByteArray& content :
         {QByteArray("[1, 2]"), QByteArray("42"), QByteArray("{broken"), QByteArray("\xff\xfe{}"),
          QByteArray(""), QByteArray(R"({"threads": 1e999})")}) {
        write_file(content);
        EXPECT_EQ(config::load(ws.config()), config::DEFAULTS()) << content.toStdString();
    }
}

TEST_F(ConfigStore, AnUnusableFileIsKeptAsideBeforeDefaultsAreSavedOverIt) {
    const QString aside = ws.config() + ".broken";
    // The comma before the closing brace makes the whole text invalid JSON, though the values in
    // it are still worth keeping.
    const QByteArray typo = R"({"core_key": "k-123", "cookies": "sid=1",})";
    for (const QByteArray& content : {typo, QByteArray("[1, 2]"), QByteArray(R"({"v": 1e999})")}) {
        write_file(content);
        // Loading is the step that sets the copy aside. The save below then replaces the file, so
        // the old bytes have to be elsewhere by that time.
        const Settings loaded = config::load(ws.config());
        EXPECT_EQ(loaded, config::DEFAULTS());
        config::save(loaded, ws.config());
        // The copy from the round before is still there, so this also shows that a later broken
        // file replaces an older copy.
        EXPECT_EQ(test::read_all(aside), content);
        EXPECT_EQ(QFile(aside).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                  QFileDevice::Permissions())
            << "it holds keys and cookies";
    }
    // Nothing to keep: an empty file, a good file.
    QFile::remove(aside);
    for (const QByteArray& content : {QByteArray(""), QByteArray(" \n"), QByteArray("{}")}) {
        write_file(content);
        config::load(ws.config());
        EXPECT_FALSE(QFileInfo::exists(aside)) << content.toStdString();
    }
}

// The saver is killed at twenty moments; whenever it dies, the file is one whole save.
TEST_F(ConfigStore, ASaveKilledAtAnyMomentLeavesTheLastWholeFile) {
    // The fixed seed gives the same twenty delays on each run, from 0 to 19999 microseconds; where
    // in a save they fall still depends on the machine.
    QRandomGenerator moments(14);
    for (int kill = 0; kill < 20; ++kill) {
        QProcess saver;
        saver.start(QStringLiteral(SETTINGS_SAVER), {ws.config()});
        // The saver prints only after its first save, so from here on a whole file exists and the
        // kill can only hit a later save.
        ASSERT_TRUE(saver.waitForReadyRead(30000)) << "the saver never saved";
        QThread::usleep(moments.bounded(20000)); // a moment within the next saves
        saver.kill();
        // The process has to be gone before the file is read, as a saver still running would go on
        // replacing it.
        saver.waitForFinished(30000);

        // The file is parsed directly and not through config::load: its "cookies" member alone has
        // 1 << 20 characters, which puts it over the 1 MiB limit, and defaults would come back
        // instead.
        const std::optional<Json> saved = parse_json(read_file().toStdString());
        ASSERT_TRUE(saved && saved->is_object()) << "killed save " << kill << " left a torn file";
        // The counter's value depends on when the kill came, so only its type is checked; the long
        // member must have all of its 1048576 characters.
        EXPECT_TRUE((*saved)["saves"].is_number_integer());
        EXPECT_EQ((*saved)["cookies"].get<std::string>().size(), size_t(1) << 20);
    }
}

TEST_F(ConfigStore, MissingFileGivesDefaults) {
    EXPECT_EQ(config::load(ws.path("absent.json")), config::DEFAULTS());
}

TEST_F(ConfigStore, MembersReplaceDefaultsShallowly) {
    write_file(R"({"threads": 5})");
    Settings expected = config::DEFAULTS();
    expected["threads"] = 5;
    EXPECT_EQ(config::load(ws.config()), expected);

    // An empty list replaces the default ["scihub"] rather than being joined with it, so a user
    // can switch every plug-in off. "plugin_configs" is likewise taken whole.
    write_file(R"({"enabled_plugins": [], "plugin_configs": {"a": {"x": 1}}})");
    const Settings s = config::load(ws.config());
    EXPECT_EQ(s["enabled_plugins"], Json::array());
    EXPECT_EQ(s["plugin_configs"], Json::parse(R"({"a": {"x": 1}})"));
}

TEST_F(ConfigStore, UnknownKeysSurviveAndComeAfterDefaults) {
    write_file(R"({"zeta": 1, "lang": "en", "alpha": {"k": [1]}})");
    Settings s = config::load(ws.config());
    s["theme"] = "light";
    config::save(s, ws.config());
    const Settings again = config::load(ws.config());
    // "lang" stood between the two unknown keys in the file but keeps its default place in front.
    // The others follow in file order, "zeta" then "alpha", and the member added in memory comes
    // last.
    std::vector<std::string> expected = keys(config::DEFAULTS());
    expected.insert(expected.end(), {"zeta", "alpha", "theme"});
    EXPECT_EQ(keys(again), expected);
    EXPECT_EQ(again["alpha"], Json::parse(R"({"k": [1]})"));
    EXPECT_EQ(again["lang"], "en");
}

TEST_F(ConfigStore, NonAsciiIsWrittenAsItselfWithTwoSpaceIndent) {
    write_file(R"({"out_dir": "/home/李/論文", "lang": "日本"})");
    // The text goes through both the reader and the writer here, so a fault in either one would
    // show in the bytes checked below.
    config::save(config::load(ws.config()), ws.config());
    const QByteArray text = read_file();
    EXPECT_TRUE(text.contains("  \"out_dir\": \"/home/李/論文\"")) << text.toStdString();
    EXPECT_TRUE(text.contains("\"lang\": \"日本\""));
    EXPECT_FALSE(text.contains("\\u"));
    EXPECT_TRUE(text.startsWith("{\n  \"lang\""));
}

TEST_F(ConfigStore, SaveCreatesFoldersAndIsPrivate) {
    // None of these folders exists yet, so the save has to make the whole chain before it can
    // write the file.
    const QString nested = ws.path("a/b/Vellumark/config.json");
    config::save(config::DEFAULTS(), nested);
    QFile f(nested);
    ASSERT_TRUE(f.exists());
    EXPECT_EQ(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    EXPECT_EQ(config::load(nested), config::DEFAULTS());
}

// Only a file holding the settings as a save writes them counts as saved: a missing file, other
// values, or the same values written by hand in another layout do not.
TEST_F(ConfigStore, SavedOnlyWhenTheFileHoldsWhatASaveWrites) {
    Settings settings = config::DEFAULTS();
    EXPECT_FALSE(config::is_saved(settings, ws.config()));
    config::save(settings, ws.config());
    EXPECT_TRUE(config::is_saved(settings, ws.config()));
    settings["threads"] = 7;
    EXPECT_FALSE(config::is_saved(settings, ws.config()));
    // dump() without an indent puts everything on one line, so the values are equal and only the
    // layout differs from what a save writes.
    write_file(QByteArray::fromStdString(config::DEFAULTS().dump()));
    EXPECT_FALSE(config::is_saved(config::DEFAULTS(), ws.config()));
}

TEST_F(ConfigStore, AWriteThatFailsSaysWhy) {
    // Makes the settings path a regular file, so the paths below would need a folder where a file
    // stands. The content is read again later to show that the failed writes left it alone.
    write_file("x");
    // A path below a regular file can never be created.
    EXPECT_NE(config::write(config::DEFAULTS(), ws.config() + "/sub/config.json"), "");
    config::save(config::DEFAULTS(), ws.config() + "/sub/config.json"); // the quiet form
    EXPECT_EQ(read_file(), QByteArray("x"));
    // A folder at the target is another way to fail: the write has to report it and leave the
    // folder in place.
    ASSERT_TRUE(QDir().mkpath(ws.path("folder.json")));
    EXPECT_NE(config::write(config::DEFAULTS(), ws.path("folder.json")), "");
    EXPECT_TRUE(QFileInfo(ws.path("folder.json")).isDir());
    EXPECT_EQ(config::write(config::DEFAULTS(), ws.path("fine.json")), "");
}

TEST_F(ConfigStore, AFileThatCannotBeUsedIsReportedWithTheReason) {
    // The text around the filler takes 15 bytes, 13 before it and 2 after, so this file has
    // MAX_FILE_BYTES + 15 bytes.
    const QByteArray big_but_valid =
        R"({"cookies": ")" + QByteArray(config::MAX_FILE_BYTES, 'c') + R"("})";
    // Here MAX_FILE_BYTES - 16 + 15 gives one byte less than MAX_FILE_BYTES, so the file is still
    // accepted.
    const QByteArray at_the_bound =
        R"({"cookies": ")" + QByteArray(config::MAX_FILE_BYTES - 16, 'c') + R"("})";
    // An error and a copy are separate outcomes: the oversized file has an error but gets no
    // ".broken" copy, and the blank one has neither.
    struct Case {
        const char* name;
        QByteArray content;
        const char* error;
        bool kept_aside;
    } cases[] = {
        {"not JSON", "{broken", "it is not valid JSON", true},
        {"not an object", "[1, 2]", "it does not hold a JSON object", true},
        {"over 1 MiB", big_but_valid, "it is larger than 1 MiB", false},
        {"at 1 MiB", at_the_bound, "", false},
        {"blank", " \n", "", false},
        {"good", R"({"threads": 4})", "", false},
    };
    const QString aside = ws.config() + ".broken";
    for (const Case& c : cases) {
        // A copy left by the case before would otherwise be found by the check below and be taken
        // for one made by this case.
        QFile::remove(aside);
        write_file(c.content);
        const config::ReadSettings read = config::read(ws.config());
        EXPECT_EQ(read.error, QString::fromLatin1(c.error)) << c.name;
        EXPECT_EQ(QFileInfo::exists(aside), c.kept_aside) << c.name;
        // An empty text starts with its terminating zero, so this branch runs just for the cases
        // that expect an error.
        if (*c.error) {
            EXPECT_EQ(read.settings, config::DEFAULTS()) << c.name;
        }
    }
    EXPECT_EQ(config::read(ws.path("absent.json")).error, "");
    ASSERT_TRUE(QDir().mkpath(ws.path("folder.json")));
    EXPECT_EQ(config::read(ws.path("folder.json")).error, "it is a folder");
}

TEST_F(ConfigStore, AWronglyTypedEndpointIsReportedAndOnlyItFallsBack) {
    // The number and the null are both reported, in file order, while the valid entry between them
    // is used. The file as a whole stays usable, so error is empty and only problems is filled.
    write_file(
        R"({"endpoints": {"crossref": 5, "unpaywall": "http://127.0.0.1:9", "doaj": null}})");
    const config::ReadSettings read = config::read(ws.config());
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(read.problems,
              QStringList({R"("endpoints" entry "crossref" is not a text: the service keeps its )"
                           "default address",
                           R"("endpoints" entry "doaj" is not a text: the service keeps its )"
                           "default address"}));
    const Endpoints endpoints = Endpoints::from_settings(read.settings);
    EXPECT_EQ(endpoints.base("crossref"), Endpoints().base("crossref"));
    EXPECT_EQ(endpoints.base("unpaywall"), "http://127.0.0.1:9");

    // With no object to look into, there is one message for the whole member instead of one per
    // service.
    write_file(R"({"endpoints": "http://127.0.0.1:9"})");
    EXPECT_EQ(config::read(ws.config()).problems,
              QStringList{R"("endpoints" is not an object: every service keeps its default )"
                          "address"});
}

TEST_F(ConfigStore, FolderFollowsXdgConfigHome) {
    // The environment belongs to the whole process, and the variable stays unset after this test.
    // The second half relies on that unset state to check the fallback to the .config folder.
    qputenv("XDG_CONFIG_HOME", ws.dir.path().toUtf8());
    EXPECT_EQ(config::config_path(), ws.path("Vellumark/config.json"));
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_TRUE(config::config_path().endsWith(QLatin1String("/.config/Vellumark/config.json")));
}

TEST(SettingsViewTest, WrongTypesReadAsDefaults) {
    // Each member has a type its reader does not expect. "no" is a text and not a boolean, so it
    // does not hide the panel.
    Settings s = Json::parse(R"({"lang": 7, "threads": "many", "proxy": null, "email": [],
        "enabled_plugins": "scihub", "plugin_configs": [], "detail_panel_visible": "no"})");
    const SettingsView v(s);
    EXPECT_EQ(v.lang(), "zh");
    EXPECT_EQ(v.threads(), 3);
    EXPECT_EQ(v.proxy(), "");
    EXPECT_EQ(v.email(), QString::fromLatin1(config::PLACEHOLDER_EMAIL));
    EXPECT_EQ(v.enabled_plugins(), QStringList{"scihub"});
    EXPECT_TRUE(v.plugin_configs().is_object());
    EXPECT_TRUE(v.detail_panel_visible());
    // "theme" is neither in the text above nor among config::DEFAULTS(), so this default comes
    // from the view itself.
    EXPECT_EQ(v.theme(), "dark");
}

// The window's first start and the CLI's notice ask whether the user set an address of their
// own: the placeholder, an empty text or a wrong type is none.
TEST(SettingsViewTest, AnOwnEmailIsNeitherEmptyNorThePlaceholder) {
    const struct {
        Json email; // null: absent
        bool own;
    } cases[] = {
        {nullptr, false},
        {config::PLACEHOLDER_EMAIL, false},
        {"", false},
        {"   ", false},
        {42, false},
        {"me@lab.org", true},
        {std::string(" ") + config::PLACEHOLDER_EMAIL + " ", false},
    };
    for (const auto& c : cases) {
        // Starts from an empty object and not from the defaults, which already hold an "email"
        // member, so that a null case really has none.
        Settings s = Json::object();
        if (!c.email.is_null())
            s["email"] = c.email;
        EXPECT_EQ(SettingsView(s).has_own_email(), c.own) << c.email.dump();
    }
}

// The pause between sources: on unless the settings say false; off, no pause is called at all.
TEST(SettingsViewTest, SourcePauseIsOnUnlessSwitchedOff) {
    const struct {
        Json value; // null: absent
        bool on;
    } cases[] = {{nullptr, true}, {true, true}, {false, false}, {"false", true}, {0, true}};
    // Only a JSON false switches the pause off: the text "false" and the number 0 have the wrong
    // type and leave it on.
    for (const auto& c : cases) {
        Settings s = Json::object();
        if (!c.value.is_null())
            s["source_pause"] = c.value;
        EXPECT_EQ(SettingsView(s).source_pause(), c.on) << c.value.dump();
        int pauses = 0;
        const PauseFunction pause = source_pause_of(s, [&pauses] { ++pauses; });
        // An empty function stands for no pause, so it has to be tested before it is called. The
        // counter shows that a non-empty one reaches the function passed in.
        ASSERT_EQ(bool(pause), c.on) << c.value.dump();
        if (pause)
            pause();
        EXPECT_EQ(pauses, c.on ? 1 : 0);
        EXPECT_EQ(bool(RunOptions::from_settings(s, {}).source_pause), c.on) << "a run's options";
    }
}

TEST(SettingsViewTest, ThreadsAreKeptWithinOneToTen) {
    // Values outside the range are clamped and not replaced by the default of 3: 0 and -4 become
    // 1, and 99 becomes 10.
    for (auto [stored, expected] :
         std::vector<std::pair<int, int>>{{0, 1}, {-4, 1}, {5, 5}, {99, 10}}) {
        Settings s = Json::object();
        s["threads"] = stored;
        EXPECT_EQ(SettingsView(s).threads(), expected) << stored;
    }
}
