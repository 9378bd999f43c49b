// The two application sheets: same rule list, valid syntax, and the looks that other widgets
// rely on, checked through real widgets with the sheet installed on the application.
#include "style.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vellumark {
namespace {

// The selectors of a sheet, one entry per rule block: a block whose selector list names several
// selectors (the scroll bars' arrow buttons) is one rule.
QStringList rule_selectors(QString sheet) {
    sheet.remove(QRegularExpression(QStringLiteral(R"(/\*.*?\*/)"),
                                    QRegularExpression::DotMatchesEverythingOption));
    static const QRegularExpression block(QStringLiteral(R"(([^{}]+)\{[^{}]*\})"));
    QStringList selectors;
    for (const auto& match : block.globalMatch(sheet))
        selectors << match.captured(1).simplified();
    return selectors;
}

struct Theme {
    const char* name;
    const QString& (*sheet)();
    const char* statistics_number; // the colour of a number whose card gives it none
};

const Theme DARK{"dark", &STYLE_DARK, "#d4d8e0"};
const Theme LIGHT{"light", &STYLE_LIGHT, "#2c3e50"};

void PrintTo(const Theme& theme, std::ostream* os) {
    *os << theme.name;
}

std::string theme_name(const testing::TestParamInfo<Theme>& info) {
    return info.param.name;
}

TEST(StyleSheets, BothListTheSameRulesInTheSameOrder) {
    // 33 rules on widget types (16 groups with their states and sub-controls) and 47 on object
    // names (38 names with their states), plus 8 for the scroll bars.
    const QStringList dark = rule_selectors(STYLE_DARK());
    // and one for the disabled coloured buttons, one for the vertical separator, two for the
    // focus frames, one for the header's font
    EXPECT_EQ(dark.size(), 93);
    EXPECT_TRUE(dark.contains(QStringLiteral("#DialogSep[vertical=\"true\"]")));
    EXPECT_EQ(rule_selectors(STYLE_LIGHT()), dark);
    EXPECT_EQ(dark.first(), QStringLiteral("QWidget"));
    EXPECT_EQ(dark.last(), QStringLiteral("#ToggleDisableBtn:hover"));
    EXPECT_TRUE(dark.contains(
        QStringLiteral("QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical")));
}

class ThemedWidgets : public testing::TestWithParam<Theme> {
protected:
    void SetUp() override { qApp->setStyleSheet(GetParam().sheet()); }
    void TearDown() override { qApp->setStyleSheet(QString()); }
};

QtMessageHandler previous_handler = nullptr;
QStringList captured_warnings;

void capture_warning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg)
        captured_warnings << message;
    previous_handler(type, context, message);
}

TEST_P(ThemedWidgets, SheetParsesWithoutComplaint) {
    captured_warnings.clear();
    previous_handler = qInstallMessageHandler(capture_warning);
    QPushButton button(QStringLiteral("Start"));
    button.ensurePolished();
    qInstallMessageHandler(previous_handler);
    EXPECT_EQ(captured_warnings, QStringList());
}

TEST_P(ThemedWidgets, ProgressBarIsSixteenPixelsHighWhateverItsFont) {
    for (const QString& own_sheet : {QString(), QStringLiteral("font-size: 30px;")}) {
        QWidget holder;
        auto* layout = new QVBoxLayout(&holder);
        auto* bar = new QProgressBar;
        bar->setStyleSheet(own_sheet);
        bar->setValue(40);
        layout->addWidget(bar);
        layout->addStretch();
        holder.resize(300, 200);
        holder.show();
        QApplication::processEvents();
        EXPECT_EQ(bar->height(), 16) << "own sheet: " << own_sheet.toStdString();
    }
}

// A solid area of a button: left of its text, inside the padding, clear of the rounded corners.
QColor button_fill(QPushButton& button) {
    button.resize(button.sizeHint());
    return button.grab().toImage().pixelColor(12, button.height() / 2);
}

TEST(DarkPrimaryButton, DisabledShowsTheFlatButtonBackgroundInsteadOfItsGradient) {
    qApp->setStyleSheet(STYLE_DARK());
    QPushButton button(QStringLiteral("Start"));
    button.setObjectName(QStringLiteral("PrimaryBtn"));
    const QColor enabled = button_fill(button);
    button.setEnabled(false);
    const QColor disabled = button_fill(button);
    qApp->setStyleSheet(QString());
    EXPECT_EQ(disabled.name().toStdString(), "#141922");
    EXPECT_NE(enabled.name().toStdString(), "#141922");
}

QColor text_colour(const QLabel& label) {
    return label.palette().color(QPalette::WindowText);
}

TEST_P(ThemedWidgets, StatisticsNumberKeepsTheColourItsCardGivesIt) {
    QFrame card;
    card.setObjectName(QStringLiteral("StatCard"));
    auto* layout = new QVBoxLayout(&card);
    auto* coloured = new QLabel(QStringLiteral("0"));
    coloured->setObjectName(QStringLiteral("StatNum"));
    coloured->setStyleSheet(QStringLiteral("color: #58a6ff;"));
    auto* plain = new QLabel(QStringLiteral("0"));
    plain->setObjectName(QStringLiteral("StatNum"));
    layout->addWidget(coloured);
    layout->addWidget(plain);
    card.ensurePolished();
    coloured->ensurePolished();
    plain->ensurePolished();
    EXPECT_EQ(text_colour(*coloured).name().toStdString(), "#58a6ff");
    EXPECT_EQ(text_colour(*plain).name().toStdString(), GetParam().statistics_number);
    EXPECT_EQ(coloured->font().pixelSize(), 22);
}

QImage tab_widget_picture(const QString& object_name) {
    QTabWidget tabs;
    tabs.setObjectName(object_name);
    tabs.addTab(new QLabel(QStringLiteral("Network")), QStringLiteral("General"));
    tabs.addTab(new QLabel(QStringLiteral("Proxy")), QStringLiteral("Advanced"));
    tabs.resize(320, 160);
    return tabs.grab().toImage();
}

TEST_P(ThemedWidgets, AnObjectNameNoRuleSelectsChangesNothing) {
    const QImage named = tab_widget_picture(QStringLiteral("SettingsTabs"));
    EXPECT_EQ(named, tab_widget_picture(QString()));
    // The picture does show the sheet: the pane has the theme's background, not the platform's.
    qApp->setStyleSheet(QString());
    EXPECT_NE(named, tab_widget_picture(QStringLiteral("SettingsTabs")));
}

INSTANTIATE_TEST_SUITE_P(Themes, ThemedWidgets, testing::Values(DARK, LIGHT), theme_name);

} // namespace
} // namespace vellumark
