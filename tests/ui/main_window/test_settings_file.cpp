// The window tells the user when its settings file cannot be used or saved, instead of running
// on defaults (the public services among them) without a word.
#include "support/files.h"
#include "support/window_fixture.h"

#include <QFileInfo>

using namespace vellumark;
using namespace vellumark::test;

namespace {

class SettingsFileTest : public WindowTest {
protected:
    // The boxes shown while the window opened, in order.
    QList<prompts::Shown> open_and_take_boxes() {
        prompts::take_shown();
        open_window();
        return prompts::take_shown();
    }
    static QString text_in(const char* lang, const char* key, const TrArgs& args = {}) {
        return t(QLatin1String(lang), QLatin1String(key), args);
    }
};

} // namespace

TEST_F(SettingsFileTest, AFileThatCannotBeUsedIsToldAndKeptAside) {
    const QByteArray typo = R"({"lang": "en", "core_key": "k-1",})";
    write_file(ws.config(), typo);
    const QList<prompts::Shown> boxes = open_and_take_boxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].kind, prompts::Kind::Warning);
    // The file's language is lost with it: the default language speaks.
    EXPECT_EQ(boxes[0].title, text_in("zh", "msg_settings_title"));
    EXPECT_EQ(boxes[0].text, text_in("zh", "msg_settings_unusable",
                                     {{"path", ws.config()}, {"error", "it is not valid JSON"}}));
    EXPECT_EQ(read_all(ws.config() + ".broken"), typo);
}

TEST_F(SettingsFileTest, AWronglyTypedEndpointIsToldByItsName) {
    Json settings = Json::parse(read_all(ws.config()).toStdString());
    settings["endpoints"]["crossref"] = Json::array();
    write_file(ws.config(), QByteArray::fromStdString(settings.dump()));
    const QList<prompts::Shown> boxes = open_and_take_boxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text,
              text_in("en", "msg_settings_problems",
                      {{"path", ws.config()},
                       {"problems", "\"endpoints\" entry \"crossref\" is not a text: the service "
                                    "keeps its default address"}}));
}

TEST_F(SettingsFileTest, ASaveThatFailsIsTold) {
    // Below a regular file: there is no settings file to read, and none can ever be written.
    MainWindowOptions below_a_file = options();
    below_a_file.config_file = ws.config() + QStringLiteral("/config.json");
    prompts::take_shown();
    window = std::make_unique<MainWindow>(below_a_file);
    const QList<prompts::Shown> boxes = prompts::take_shown();
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes[0].kind, prompts::Kind::Warning);
    EXPECT_EQ(boxes[0].title, text_in("zh", "msg_settings_title"));
    EXPECT_TRUE(boxes[0].text.contains(below_a_file.config_file)) << boxes[0].text.toStdString();
    EXPECT_TRUE(QFileInfo(ws.config()).isFile());
}

TEST_F(SettingsFileTest, AGoodFileShowsNoBox) {
    EXPECT_TRUE(open_and_take_boxes().isEmpty());
}
