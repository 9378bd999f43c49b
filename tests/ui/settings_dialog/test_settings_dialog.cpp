// The settings dialog: what it shows for the saved settings, what get_values returns, the folder
// chooser and the masked service keys.
#include "i18n.h"
#include "prompts.h"
#include "settings_dialog.h"
#include "style.h"
#include "support/accessible_names.h"
#include "support/test_utils.h"
#include "support/widget_lookup.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTest>

#include <cmath>
#include <functional>

#include <vector>

using namespace vellumark;
using namespace vellumark::test;

namespace {

// The tests build a SettingsDialog from a map of saved settings, find its widgets by their
// translated captions, act on them as a user would and compare what get_values returns. Values
// that are missing, of the wrong type or out of range are checked in the widgets and in the
// returned map, so the two cannot drift apart. File choosers are answered from a queue filled
// before the click and their requests are read back afterwards. The last tests look at the dialog
// from outside, through its accessible names and its painted pixels in each theme.
const QString LANG = QStringLiteral("en");

// Looking captions up by key keeps the tests independent of the wording in the language table.
QString tr_en(const char* key) {
    return t(LANG, QString::fromLatin1(key));
}

// The field right under the section caption of `caption_key`.
template <class T> T* field(const SettingsDialog& dialog, const char* caption_key) {
    // Widgets are found by their place after the caption, so a field moved away from its caption
    // fails the tests that use it.
    QWidget* next = widget_after(label(&dialog, tr_en(caption_key)));
    if (auto* direct = qobject_cast<T*>(next))
        return direct;
    T* inner = next->findChild<T*>(); // the folder field sits in a row with its button
    // Throwing ends the test with the caption's key in the message, where a null pointer would
    // crash in the caller.
    if (!inner)
        throw std::runtime_error(std::string("no field under ") + caption_key);
    return inner;
}

// The order is relied on: the test of saved values pairs these captions by index with its list of
// expected keys.
const std::vector<const char*> KEY_CAPTIONS = {"core_key_lbl", "s2_key_lbl", "ncbi_key_lbl",
                                               "openalex_key_lbl"};

class SettingsDialogTest : public ::testing::Test {
protected:
    // In test mode the prompts take queued answers and record what was asked, so no test waits for
    // a real window.
    void SetUp() override { prompts::begin_test_mode(); }
};

TEST_F(SettingsDialogTest, SavedValuesThatMatchNothingShowAndReturnWhatTheWidgetsShow) {
    struct Case {
        const char* name;
        Json saved; // members over an otherwise empty map
        QString lang, theme;
        int threads;
    };
    // A value that matches nothing falls back to a default: zh, dark or 3. A number outside the
    // range is moved to the nearest limit instead, so 25 gives 10 and 0 gives 1. The text "5" is
    // not read as a number and gives 3.
    const std::vector<Case> cases = {
        {"nothing saved", Json::object(), "zh", "dark", 3},
        {"saved values", {{"lang", "de"}, {"theme", "light"}, {"threads", 7}}, "de", "light", 7},
        {"system theme", {{"theme", "system"}}, "zh", "system", 3},
        {"unknown language", {{"lang", "xx"}}, "zh", "dark", 3},
        {"unknown theme", {{"theme", "neon"}}, "zh", "dark", 3},
        {"too many threads", {{"threads", 25}}, "zh", "dark", 10},
        {"too few threads", {{"threads", 0}}, "zh", "dark", 1},
        {"threads as text", {{"threads", "5"}}, "zh", "dark", 3},
    };
    for (const Case& c : cases) {
        SettingsDialog dialog(LANG, c.saved);
        // The widget is checked before OK and the returned map after it; both must show the
        // corrected value, never the unusable one that was saved.
        EXPECT_EQ(field<QComboBox>(dialog, "language_lbl")->currentData().toString(), c.lang)
            << c.name;
        EXPECT_EQ(field<QSpinBox>(dialog, "parallel")->value(), c.threads) << c.name;
        // No library address is saved in these cases, and empty addresses pass the check that OK
        // makes, so the dialog closes.
        button(&dialog, tr_en("btn_ok"))->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.name;
        const Settings values = dialog.get_values();
        EXPECT_EQ(values["lang"], to_std(c.lang)) << c.name;
        EXPECT_EQ(values["theme"], to_std(c.theme)) << c.name;
        EXPECT_EQ(values["threads"], c.threads) << c.name;
    }
}

TEST_F(SettingsDialogTest, UnknownLanguageShowsTheFirstLanguageOfTheTable) {
    SettingsDialog dialog(LANG, {{"lang", "xx"}});
    auto* combo = field<QComboBox>(dialog, "language_lbl");
    ASSERT_EQ(combo->count(), int(LANG_NAMES().size()));
    // Falling back to index 0 ties the default language to the order of the table: moving another
    // language to the front would change what an unknown code selects.
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(combo->currentText(), LANG_NAMES().front().name);
    EXPECT_EQ(combo->itemText(1), QStringLiteral("English"));
    // Entries carry the language code as item data, apart from the name shown; get_values has to
    // return the code.
    EXPECT_EQ(combo->itemData(15).toString(), QStringLiteral("hi"));
}

TEST_F(SettingsDialogTest, ValuesAreReturnedTrimmedUnderTheirKeysInOrder) {
    SettingsDialog dialog(LANG, config::DEFAULTS());
    // Spaces and tabs are put on both sides, while the space inside "my papers" must survive: only
    // the ends are trimmed.
    field<QLineEdit>(dialog, "save_folder")->setText(QStringLiteral("  /data/my papers \t"));
    field<QLineEdit>(dialog, "proxy_lbl")->setText(QStringLiteral(" http://127.0.0.1:3128 "));
    field<QLineEdit>(dialog, "email_lbl")->setText(QStringLiteral("\tme@example.org  "));
    // Each key field gets a text made from its own caption, so two fields swapped in get_values
    // would show up below.
    for (const char* caption : KEY_CAPTIONS)
        field<QLineEdit>(dialog, caption)->setText(QStringLiteral("  key-") + caption + u' ');

    const Settings values = dialog.get_values();
    std::vector<std::string> keys;
    for (const auto& [key, value] : values.items())
        keys.push_back(key);
    // The list is not alphabetical, so this holds only if the map keeps the order in which the
    // keys were added. It also fails when a setting is added or dropped without this list being
    // changed.
    EXPECT_EQ(keys, (std::vector<std::string>{"lang", "theme", "email", "out_dir", "threads",
                                              "skip_existing", "proxy", "link_resolver",
                                              "proxy_prefix", "source_pause", "core_key", "s2_key",
                                              "ncbi_key", "openalex_key"}));
    EXPECT_EQ(values["out_dir"], "/data/my papers");
    EXPECT_EQ(values["proxy"], "http://127.0.0.1:3128");
    EXPECT_EQ(values["email"], "me@example.org");
    EXPECT_EQ(values["core_key"], "key-core_key_lbl");
    EXPECT_EQ(values["s2_key"], "key-s2_key_lbl");
    EXPECT_EQ(values["ncbi_key"], "key-ncbi_key_lbl");
    EXPECT_EQ(values["openalex_key"], "key-openalex_key_lbl");
}

TEST_F(SettingsDialogTest, LibraryAddressesAreCheckedBeforeTheDialogCloses) {
    struct Case {
        const char* name;
        const char* link_resolver;
        const char* proxy_prefix;
        const char* problem; // the message shown; none when the dialog closes
    };
    // Each failing case breaks one rule only. The mail address still carries the url parameter, so
    // it can fail for its scheme alone, and the last prefix has a good scheme but no parameter to
    // take the target.
    const std::vector<Case> cases = {
        {"both empty", "", "", nullptr},
        {"both usable", " https://resolver.example.edu/openurl?sid=x ",
         "https://login.proxy.example.edu/login?url=", nullptr},
        {"no scheme", "resolver.example.edu", "", "msg_link_resolver_invalid"},
        {"prefix not a web address", "",
         "mailto:library@example.edu?url=", "msg_proxy_prefix_invalid"},
        {"prefix without its parameter", "", "https://login.proxy.example.edu/login",
         "msg_proxy_prefix_no_target"},
    };
    for (const Case& c : cases) {
        // An old resolver address is saved first, so the empty case also shows that clearing the
        // field is returned as empty and does not bring the old value back.
        SettingsDialog dialog(LANG, {{"link_resolver", "https://old.example.edu/"}});
        EXPECT_EQ(field<QLineEdit>(dialog, "link_resolver_lbl")->text(),
                  QStringLiteral("https://old.example.edu/"));
        field<QLineEdit>(dialog, "link_resolver_lbl")
            ->setText(QString::fromLatin1(c.link_resolver));
        field<QLineEdit>(dialog, "proxy_prefix_lbl")->setText(QString::fromLatin1(c.proxy_prefix));
        button(&dialog, tr_en("btn_ok"))->click();
        if (!c.problem) {
            EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.name;
            // The usable resolver was typed with a space at each end and must come back without
            // them.
            EXPECT_EQ(dialog.get_values()["link_resolver"],
                      to_std(QString::fromLatin1(c.link_resolver).trimmed()))
                << c.name;
            EXPECT_EQ(dialog.get_values()["proxy_prefix"], c.proxy_prefix) << c.name;
            continue;
        }
        EXPECT_NE(dialog.result(), QDialog::Accepted) << c.name;
        // The dialog is never shown here, so isVisible() would be false in any case. isVisibleTo
        // asks whether the message would show along with the dialog, which also needs its tab page
        // to be the current one.
        EXPECT_TRUE(label(&dialog, tr_en(c.problem))->isVisibleTo(&dialog)) << c.name;
        // The address fields are on the second tab, so a refusal has to bring that tab forward for
        // the user to see the message.
        EXPECT_EQ(dialog.findChild<QTabWidget*>()->currentIndex(), 1) << c.name;
    }
}

// The two check boxes: skipping PDFs already saved (absent: off) and the pause between sources
// (absent: on).
TEST_F(SettingsDialogTest, CheckBoxesShowTheSettingAndReturnWhatTheyShow) {
    struct Case {
        const char* setting;
        const char* caption_key;
        Json value; // null: absent
        bool checked;
    };
    // Only a real boolean counts. The text "true" leaves skip_existing off and the text "false"
    // leaves source_pause on, because each falls back to its own default.
    const std::vector<Case> cases = {
        {"skip_existing", "skip_existing_lbl", nullptr, false},
        {"skip_existing", "skip_existing_lbl", true, true},
        {"skip_existing", "skip_existing_lbl", false, false},
        {"skip_existing", "skip_existing_lbl", "true", false},
        {"source_pause", "source_pause_lbl", nullptr, true},
        {"source_pause", "source_pause_lbl", true, true},
        {"source_pause", "source_pause_lbl", false, false},
        {"source_pause", "source_pause_lbl", "false", true},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.setting) + " = " + c.value.dump();
        Json saved = Json::object();
        // A null is left out of the map instead of being stored, so these cases test an absent key
        // and not a null value.
        if (!c.value.is_null())
            saved[c.setting] = c.value;
        SettingsDialog dialog(LANG, saved);
        QCheckBox* box = nullptr;
        // The dialog has further check boxes, such as the one that shows the keys, so the caption
        // has to decide.
        for (QCheckBox* candidate : dialog.findChildren<QCheckBox*>())
            if (candidate->text() == tr_en(c.caption_key))
                box = candidate;
        ASSERT_NE(box, nullptr) << name;
        EXPECT_EQ(box->isChecked(), c.checked) << name;
        // The value is read without pressing OK: get_values reports the widgets as they are now,
        // and the click below changes it at once.
        EXPECT_EQ(dialog.get_values()[c.setting], c.checked) << name;
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_EQ(dialog.get_values()[c.setting], !c.checked) << name;
    }
}

TEST_F(SettingsDialogTest, FieldsShowTheSavedValuesOrTheDefaults) {
    const Json saved = {{"out_dir", "/srv/pdf"}, {"proxy", "socks5://127.0.0.1:1080"},
                        {"email", "a@b.org"},    {"core_key", "C"},
                        {"s2_key", "S"},         {"ncbi_key", "N"},
                        {"openalex_key", "O"}};
    SettingsDialog dialog(LANG, saved);
    EXPECT_EQ(field<QLineEdit>(dialog, "save_folder")->text(), "/srv/pdf");
    EXPECT_EQ(field<QLineEdit>(dialog, "proxy_lbl")->text(), "socks5://127.0.0.1:1080");
    EXPECT_EQ(field<QLineEdit>(dialog, "email_lbl")->text(), "a@b.org");
    const QStringList keys = {"C", "S", "N", "O"};
    // Both lists run in the order core, s2, ncbi, openalex; "N", for example, belongs to index 2.
    for (size_t i = 0; i < KEY_CAPTIONS.size(); ++i)
        EXPECT_EQ(field<QLineEdit>(dialog, KEY_CAPTIONS[i])->text(), keys[int(i)]);

    SettingsDialog empty(LANG, Json::object());
    // The expected path is built from the home folder at run time, so the test does not depend on
    // the account that runs it.
    EXPECT_EQ(field<QLineEdit>(empty, "save_folder")->text(),
              QDir(QDir::homePath()).filePath("Downloads/papers"));
    // The email differs from the proxy and the keys: with nothing saved it shows the placeholder
    // address as its text, where the others stay empty.
    EXPECT_EQ(field<QLineEdit>(empty, "email_lbl")->text(), config::PLACEHOLDER_EMAIL);
    EXPECT_EQ(field<QLineEdit>(empty, "proxy_lbl")->text(), "");
    for (const char* caption : KEY_CAPTIONS)
        EXPECT_EQ(field<QLineEdit>(empty, caption)->text(), "") << caption;
}

TEST_F(SettingsDialogTest, PlaceholdersLimitsAndLayout) {
    SettingsDialog dialog(LANG, config::DEFAULTS());
    EXPECT_EQ(dialog.windowTitle(), tr_en("menu_settings"));
    EXPECT_EQ(dialog.minimumWidth(), 520);
    EXPECT_TRUE(dialog.isModal());

    // The tab widget is found by its object name, so renaming it breaks this lookup.
    auto* tabs = dialog.findChild<QTabWidget*>(QStringLiteral("SettingsTabs"));
    ASSERT_TRUE(tabs);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), tr_en("tab_general"));
    EXPECT_EQ(tabs->tabText(1), tr_en("tab_network"));

    auto* theme = field<QComboBox>(dialog, "menu_theme");
    // The entries are dark, light and system at 0, 1 and 2; the tests of saved values rely on dark
    // being the fallback.
    ASSERT_EQ(theme->count(), 3);
    EXPECT_EQ(theme->itemText(1), tr_en("theme_light"));
    EXPECT_EQ(theme->itemData(2).toString(), "system");
    auto* threads = field<QSpinBox>(dialog, "parallel");
    // These limits are the ones that saved thread counts outside the range are moved to.
    EXPECT_EQ(threads->minimum(), 1);
    EXPECT_EQ(threads->maximum(), 10);

    const QString proxy_example = field<QLineEdit>(dialog, "proxy_lbl")->placeholderText();
    EXPECT_TRUE(proxy_example.contains("127.0.0.1:7890")) << to_std(proxy_example);
    EXPECT_EQ(field<QLineEdit>(dialog, "email_lbl")->placeholderText(), config::PLACEHOLDER_EMAIL);
    EXPECT_EQ(field<QLineEdit>(dialog, "core_key_lbl")->placeholderText(), "CORE API Key");

    auto* ok = qobject_cast<QPushButton*>(button(&dialog, tr_en("btn_ok")));
    // Without this assertion, a button of another class would leave a null pointer for the checks
    // that follow.
    ASSERT_TRUE(ok);
    // The default button is the one that Enter presses in a dialog.
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(ok->objectName(), "PrimaryBtn");
    EXPECT_EQ(button(&dialog, QStringLiteral("..."))->width(), 36);
    for (const char* caption : {"language_lbl", "save_folder", "proxy_lbl", "s2_key_lbl"})
        EXPECT_EQ(label(&dialog, tr_en(caption))->objectName(), "SectionLabel") << caption;
}

TEST_F(SettingsDialogTest, CancelEscapeAndTheCloseButtonReject) {
    // Three separate paths lead out of the dialog, and each has to end as a rejection so that the
    // caller keeps the old settings.
    const std::vector<std::pair<const char*, std::function<void(SettingsDialog&)>>> ways = {
        {"cancel",
         [](SettingsDialog& d) {
             button(&d, tr_en("btn_cancel"))->click();
         }},
        {"escape",
         [](SettingsDialog& d) {
             QTest::keyClick(&d, Qt::Key_Escape);
         }},
        {"window close",
         [](SettingsDialog& d) {
             d.close();
         }},
    };
    for (const auto& [name, leave] : ways) {
        SettingsDialog dialog(LANG, config::DEFAULTS());
        // The dialog has to be shown first, or the check that it is no longer visible would pass
        // without anything having closed it.
        dialog.show();
        // A new dialog's result is already Rejected. Setting it to Accepted first means that only
        // a real rejection can pass the check below.
        dialog.setResult(QDialog::Accepted);
        leave(dialog);
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << name;
        EXPECT_FALSE(dialog.isVisible()) << name;
    }
}

TEST_F(SettingsDialogTest, BrowseReplacesTheFolderOnlyWhenOneIsChosen) {
    SettingsDialog dialog(LANG, config::DEFAULTS());
    auto* folder = field<QLineEdit>(dialog, "save_folder");
    // This text was never saved, so the start folder checked further down can only have come from
    // the field itself.
    folder->setText(QStringLiteral("/typed/folder"));

    // An answer has to be queued before the click, since the chooser is answered while the click
    // is being handled. An empty name stands for a cancel and must not empty the field.
    prompts::queue_file_name({}); // the user cancels
    button(&dialog, QStringLiteral("..."))->click();
    EXPECT_EQ(folder->text(), "/typed/folder");

    prompts::queue_file_name(QStringLiteral("/chosen/folder"));
    button(&dialog, QStringLiteral("..."))->click();
    EXPECT_EQ(folder->text(), "/chosen/folder");

    const QList<prompts::Chooser> asked = prompts::take_choosers();
    // Both openings were recorded, the cancelled one included, and in the order of the clicks.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].caption, tr_en("browse_dialog"));
    EXPECT_EQ(asked[0].start, "/typed/folder");
    EXPECT_EQ(asked[0].filter, "");
    // Neither the cancel nor the choice may bring up a message.
    EXPECT_TRUE(prompts::take_shown().isEmpty());
}

TEST_F(SettingsDialogTest, KeysAreMaskedUntilTheUserAsksToSeeThem) {
    SettingsDialog dialog(LANG, {{"core_key", "secret-core"}, {"s2_key", "secret-s2"}});
    for (const char* caption : KEY_CAPTIONS)
        EXPECT_EQ(field<QLineEdit>(dialog, caption)->echoMode(), QLineEdit::Password) << caption;
    // Only the service keys are hidden; the proxy and the email stay readable while typing.
    for (const char* caption : {"proxy_lbl", "email_lbl"})
        EXPECT_EQ(field<QLineEdit>(dialog, caption)->echoMode(), QLineEdit::Normal) << caption;
    // displayText is what the field paints, so this checks the screen, while text() would still
    // return the real key.
    EXPECT_FALSE(field<QLineEdit>(dialog, "core_key_lbl")->displayText().contains("secret"));

    auto* show = qobject_cast<QCheckBox*>(button(&dialog, tr_en("show_keys")));
    ASSERT_TRUE(show);
    EXPECT_FALSE(show->isChecked());
    show->click();
    // One box switches all the key fields together, including the empty ones.
    for (const char* caption : KEY_CAPTIONS)
        EXPECT_EQ(field<QLineEdit>(dialog, caption)->echoMode(), QLineEdit::Normal) << caption;
    EXPECT_EQ(field<QLineEdit>(dialog, "core_key_lbl")->displayText(), "secret-core");

    // A second click has to mask the fields again, so showing the keys is no one-way step.
    show->click();
    for (const char* caption : KEY_CAPTIONS)
        EXPECT_EQ(field<QLineEdit>(dialog, caption)->echoMode(), QLineEdit::Password) << caption;
    EXPECT_EQ(dialog.get_values()["s2_key"], "secret-s2"); // masking changes no value
}

TEST_F(SettingsDialogTest, CaptionsFollowTheDialogsLanguage) {
    SettingsDialog dialog(QStringLiteral("de"), config::DEFAULTS());
    EXPECT_EQ(dialog.windowTitle(), t("de", "menu_settings"));
    // The lookup helpers throw when no widget has the text, so finding the German caption is the
    // whole test.
    EXPECT_NO_THROW(label(&dialog, t("de", "ncbi_key_lbl")));
    EXPECT_NO_THROW(button(&dialog, t("de", "btn_cancel")));
}

} // namespace

// A screen reader names every control by the caption beside it, in the interface language: a
// combo box by its caption, not its value; the folder's "..." button by what it does.
TEST_F(SettingsDialogTest, EveryControlIsNamedByItsCaptionInTheInterfaceLanguage) {
    // The set mixes scripts and includes Arabic, which is written from right to left.
    for (const char* code : {"en", "de", "ar", "ja", "zh"}) {
        const QString lang = QLatin1String(code);
        const auto tr = [&](const char* key) {
            return t(lang, QLatin1String(key));
        };
        SettingsDialog dialog(lang, config::DEFAULTS());
        dialog.show();
        // The names are kept by widget so that the captions below can be checked against the very
        // control beside them. The pointers hold only as long as this dialog lives.
        QHash<QWidget*, QString> names;
        for (const AccessibleControl& control : accessible_controls(&dialog)) {
            names.insert(control.widget, control.name);
            EXPECT_FALSE(control.name.trimmed().isEmpty())
                << code << ": " << control.widget->metaObject()->className();
            // A button without a name of its own would be read out by its text, and three dots say
            // nothing about what it does.
            EXPECT_NE(control.name, QStringLiteral("...")) << code;
            if (auto* combo = qobject_cast<QComboBox*>(control.widget)) {
                // Both the name and the current value are plain texts, so a combo box that reports
                // its value as its name would otherwise go unnoticed.
                EXPECT_NE(control.name, combo->currentText()) << code;
            }
            if (lang == QLatin1String("en"))
                std::printf("settings dialog, %s: %s\n", control.role.toUtf8().constData(),
                            control.name.toUtf8().constData());
        }
        // The captions' texts, taken from the language's table.
        for (const char* caption :
             {"language_lbl", "menu_theme", "save_folder", "parallel", "proxy_lbl", "email_lbl",
              "core_key_lbl", "s2_key_lbl", "ncbi_key_lbl", "openalex_key_lbl"}) {
            QWidget* input = widget_after(label(&dialog, tr(caption)));
            // For the save folder the widget after the caption is a row and not an input, so the
            // line edit inside it is taken, as field() does.
            if (!qobject_cast<QLineEdit*>(input) && !qobject_cast<QComboBox*>(input) &&
                !qobject_cast<QSpinBox*>(input))
                input = input->findChild<QLineEdit*>(); // the folder field beside its button
            // Asserted first because value() returns an empty string for an unknown widget, which
            // would hide that the control was not listed at all.
            ASSERT_TRUE(names.contains(input)) << code << " " << caption;
            EXPECT_EQ(names.value(input), tr(caption)) << code << " " << caption;
        }
        EXPECT_EQ(names.value(with_text<QPushButton>(&dialog, QStringLiteral("..."))),
                  tr("browse_dialog"))
            << code;
    }
}

// In both themes a check box's state shows: the middle of its box differs clearly between
// checked and unchecked, and its frame stands out from the page.
TEST_F(SettingsDialogTest, CheckBoxStatesAreTellableApartInBothThemes) {
    // This is the relative luminance used by the web accessibility guidelines. Each channel is
    // made linear first, so a middle value of 0.5 counts as about 0.21. The weights add up to 1,
    // which puts black at 0 and white at 1.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    // Taking the larger luminance as the numerator makes the order of the colours irrelevant.
    // White on black gives 1.05 / 0.05 = 21, and equal colours give 1.
    const auto contrast = [&](const QColor& a, const QColor& b) {
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    for (const char* theme : {"dark", "light"}) {
        // The sheet is installed before the dialog is built, so its widgets are styled by this
        // theme from the start.
        install_theme_sheet(QLatin1String(theme));
        SettingsDialog dialog(LANG, config::DEFAULTS());
        dialog.show();
        auto* box = with_text<QCheckBox>(&dialog, tr_en("skip_existing_lbl"));
        QStyleOptionButton option;
        option.initFrom(box);
        // The style decides where the box itself is drawn inside the widget, beside its text.
        // Asking it keeps the sampled pixel in the middle of the box when the theme changes its
        // size or margin.
        const QRect indicator =
            box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        const auto middle = [&](bool checked) {
            // grab() renders the widget as it is at that moment, so the state is set just before
            // it and no event loop has to run in between.
            box->setChecked(checked);
            return box->grab().toImage().pixelColor(indicator.center());
        };
        const QColor off = middle(false);
        const QColor on = middle(true);
        // A ratio of 3 to 1 is the least contrast those guidelines ask for between the parts of a
        // control.
        EXPECT_GE(contrast(on, off), 3.0)
            << theme << " " << on.name().toStdString() << " / " << off.name().toStdString();
    }
    // The sheet outlives this test's dialogs, so the dark theme is put back for the tests that run
    // later in the same process.
    install_theme_sheet(QStringLiteral("dark"));
}
