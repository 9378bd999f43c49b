// The About box and the text dialog: their texts, the build's version and the close button.
#include "i18n.h"
#include "info_dialogs.h"
#include "support/test_utils.h"
#include "support/widget_lookup.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

using namespace vellumark;
using namespace vellumark::test;

namespace {

// Lists the widgets in layout order. An unnamed widget gives an empty string and still counts,
// while items that hold no widget, such as spacers, are skipped.
QStringList layout_object_names(const QDialog& dialog) {
    QStringList names;
    QLayout* layout = dialog.layout();
    for (int i = 0; i < layout->count(); ++i)
        if (QWidget* widget = layout->itemAt(i)->widget())
            names << widget->objectName();
    return names;
}

TEST(AboutDialog, ShowsTitleBuildVersionSeparatorDescriptionLicenceAndClose) {
    // German shows that the texts follow the language passed in. Without a parent, the unique_ptr
    // is the dialog's only owner.
    const std::unique_ptr<QDialog> about = make_about_dialog(QStringLiteral("de"), nullptr);
    EXPECT_EQ(about->windowTitle(), t("de", "menu_about"));
    EXPECT_EQ(about->minimumWidth(), 400);
    EXPECT_TRUE(about->isModal());
    // The three empty names stand for the description, the licence and the close button, which is
    // why the button's layout item is looked up at index 5 below.
    EXPECT_EQ(layout_object_names(*about),
              QStringList({"AppTitle", "AppSubtitle", "DialogSep", "", "", ""}));

    EXPECT_EQ(label(about.get(), "VELLUMARK")->alignment(), Qt::AlignCenter);
    const QString version = t("de", "about_version", {{"version", VELLUMARK_VERSION}});
    // A brace left over would mean that the {version} placeholder was not filled in.
    EXPECT_FALSE(version.contains(u'{'));
    EXPECT_TRUE(version.contains(QStringLiteral(VELLUMARK_VERSION)));
    EXPECT_EQ(label(about.get(), version)->objectName(), "AppSubtitle");
    QLabel* description = label(about.get(), t("de", "about_desc"));
    EXPECT_TRUE(description->wordWrap());
    EXPECT_EQ(description->alignment(), Qt::AlignCenter);
    QLabel* licence = label(about.get(), t("de", "about_license"));
    EXPECT_TRUE(licence->text().contains(QStringLiteral("GNU General Public License")));
    EXPECT_TRUE(licence->wordWrap());

    auto* close = qobject_cast<QPushButton*>(button(about.get(), t("de", "about_close")));
    ASSERT_TRUE(close);
    EXPECT_TRUE(close->isDefault());
    // The alignment belongs to the layout item, not to the button, so it is read from the layout.
    EXPECT_EQ(about->layout()->itemAt(5)->alignment(), Qt::AlignHCenter);
    auto* layout = qobject_cast<QVBoxLayout*>(about->layout());
    EXPECT_EQ(layout->spacing(), 14);
    EXPECT_EQ(layout->contentsMargins(), QMargins(32, 28, 32, 24));

    // show() returns at once, unlike exec(), so the test can go on to click. The click is handled
    // before click() returns, so the dialog can be checked right after it.
    about->show();
    close->click();
    EXPECT_FALSE(about->isVisible());
}

TEST(TextDialog, ShowsTheContentWrappedOverACentredClose) {
    const QString content = QStringLiteral("<h3>Heading</h3><p>Rich text</p>");
    const std::unique_ptr<QDialog> dialog =
        make_text_dialog(QStringLiteral("en"), QStringLiteral("How to Use"), content, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "How to Use");
    EXPECT_EQ(dialog->minimumWidth(), 480);
    EXPECT_TRUE(dialog->isModal());
    // A label's text() returns its source, so the label is found by the content with its tags.
    QLabel* text = label(dialog.get(), content);
    EXPECT_TRUE(text->wordWrap());
    // With AutoText, Qt decides from the content whether to render it as rich text, so the tags
    // here become formatting and a plain string would also do.
    EXPECT_EQ(text->textFormat(), Qt::AutoText);
    auto* layout = qobject_cast<QVBoxLayout*>(dialog->layout());
    EXPECT_EQ(layout->contentsMargins(), QMargins(24, 20, 24, 20));
    EXPECT_EQ(layout->spacing(), 14);
    auto* close = qobject_cast<QPushButton*>(button(dialog.get(), t("en", "about_close")));
    ASSERT_TRUE(close);
    EXPECT_TRUE(close->isDefault());
    // Index 1 is the item right below the text.
    EXPECT_EQ(layout->itemAt(1)->alignment(), Qt::AlignHCenter);
}

} // namespace
