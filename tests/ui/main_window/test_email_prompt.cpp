// The question for a contact address at the first Start without one: put once, its answer kept
// in the settings file, an entered address used by the run that follows.
#include "email_prompt.h"
#include "support/widget_lookup.h"
#include "support/window_fixture.h"

#include <QLineEdit>

using namespace vellumark;
using namespace vellumark::test;

namespace {

const char* const NOWHERE_DOI = "10.5555/nowhere";

class EmailPromptTest : public WindowTest {
protected:
    // Settings as a new installation has them: the built-in placeholder address.
    void SetUp() override {
        WindowTest::SetUp();
        write_settings({{"email", config::PLACEHOLDER_EMAIL}});
    }

    // Counts the address questions put; `user` acts in each (the dialog is rejected otherwise).
    void answer_questions(std::function<void(EmailDialog&)> user = {}) {
        prompts::queue_dialog([this, user](QDialog& dialog) {
            auto* question = dynamic_cast<EmailDialog*>(&dialog);
            ASSERT_TRUE(question) << "another dialog was shown";
            ++asked;
            EXPECT_TRUE(dialog.isModal());
            EXPECT_EQ(dialog.parentWidget(), window.get());
            if (user)
                user(*question);
        });
    }

    void run_once() {
        start(QLatin1String(NOWHERE_DOI));
        ASSERT_TRUE(wait_for_run_end());
    }

    std::vector<std::string> crossref_mailtos() const {
        std::vector<std::string> seen;
        for (const RecordedRequest& r : world.requests("crossref"))
            seen.push_back(r.param("mailto"));
        return seen;
    }

    int asked = 0;
};

TEST_F(EmailPromptTest, AnEnteredAddressIsStoredAndSentToCrossrefByTheRun) {
    open_window();
    answer_questions([](EmailDialog& dialog) {
        auto* field = dialog.findChild<QLineEdit*>();
        ASSERT_TRUE(field);
        EXPECT_EQ(field->accessibleName(), t("en", "email_ask_field"));
        EXPECT_NO_THROW(label(&dialog, t("en", "email_ask_text")));
        QAbstractButton* ok = vellumark::test::button(&dialog, t("en", "btn_ok"));
        // The settings dialog's reading of an address: trimmed, and the placeholder is none.
        for (const char* not_own : {"", "   ", config::PLACEHOLDER_EMAIL}) {
            field->setText(QLatin1String(not_own));
            EXPECT_FALSE(ok->isEnabled()) << '"' << not_own << '"';
        }
        field->setText(QStringLiteral("  reader@uni.edu "));
        ASSERT_TRUE(ok->isEnabled());
        ok->click();
    });
    run_once();

    EXPECT_EQ(asked, 1);
    const Json saved = saved_settings();
    EXPECT_EQ(saved.value("email", ""), "reader@uni.edu");
    EXPECT_EQ(saved.value("email_asked", false), true);
    const std::vector<std::string> mailtos = crossref_mailtos();
    ASSERT_FALSE(mailtos.empty());
    for (const std::string& mailto : mailtos)
        EXPECT_EQ(mailto, "reader@uni.edu");
}

TEST_F(EmailPromptTest, NotNowIsNotAskedAgainInThisWindowNorTheNext) {
    open_window();
    answer_questions([](EmailDialog& dialog) {
        vellumark::test::button(&dialog, t("en", "email_ask_not_now"))->click();
    });
    run_once();
    ASSERT_EQ(asked, 1);
    const Json saved = saved_settings();
    EXPECT_EQ(saved.value("email_asked", false), true);
    EXPECT_EQ(saved.value("email", ""), config::PLACEHOLDER_EMAIL);
    for (const std::string& mailto : crossref_mailtos())
        EXPECT_EQ(mailto, "") << "the placeholder never goes to Crossref";

    answer_questions();
    run_once();
    open_window(); // reads the settings file again
    answer_questions();
    run_once();
    EXPECT_EQ(asked, 1);
}

TEST_F(EmailPromptTest, NotAskedWhenAnAddressOfTheUsersOwnIsSet) {
    write_settings(); // the fixture's own address
    open_window();
    answer_questions();
    run_once();
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(saved_settings().contains("email_asked"));
    const std::vector<std::string> mailtos = crossref_mailtos();
    ASSERT_FALSE(mailtos.empty());
    EXPECT_EQ(mailtos.front(), "me@lab.org");
}

TEST_F(EmailPromptTest, NotAskedWhenNothingIsToRun) {
    open_window();
    answer_questions();
    start(QString());
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(saved_settings().contains("email_asked"));
}

} // namespace
