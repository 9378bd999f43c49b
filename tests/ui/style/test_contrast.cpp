// Every text colour of the application sheets, the detail page sheets and the colours the code
// draws with, against the backgrounds it is drawn on, reaches the WCAG 2 AA contrast: 4.5:1, or
// 3:1 for bold text of 14 pt (about 19 px) and more. Disabled looks are exempt, as WCAG exempts
// inactive controls.
#include "style.h"
#include "theme_colours.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace vellumark {
namespace {

constexpr double NORMAL_TEXT = 4.5;
constexpr double LARGE_TEXT = 3.0;
// 14 pt at 96 dots per inch is 14 * 96 / 72 = 18.67 px, rounded up to whole pixels.
constexpr int LARGE_BOLD_PX = 19;

// Undoes the sRGB gamma of one component, which must be in 0..1 as redF() and its siblings give
// it. Dark values follow a straight line, the others a power curve: 0x77 is 119 / 255 = 0.467 and
// comes out as about 0.184.
double channel(double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0, white gives 1 and a grey gives the value of its
// single channel.
double luminance(const QColor& colour) {
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

// The lighter colour is put on top of the fraction, so the order of the arguments does not matter
// and the result lies between 1 and 21. The 0.05 keeps black from dividing by zero: white on black
// is 1.05 / 0.05 = 21.
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// One block of a sheet. A comma-separated selector list stays one string, and of two declarations
// of the same property the later one is kept.
struct Rule {
    QString selector;
    QHash<QString, QString> properties;
};

// Takes the sheet by value because the comments are cut out of the copy before it is split.
QList<Rule> rules_of(QString sheet) {
    // Comments go first: a brace, semicolon or colon inside one would otherwise be taken for
    // syntax. The dot has to match line breaks too, or comments of several lines would stay.
    sheet.remove(QRegularExpression(QStringLiteral(R"(/\*.*?\*/)"),
                                    QRegularExpression::DotMatchesEverythingOption));
    // Matches flat blocks only; of nested braces just the innermost block is found, with the text
    // before it as its selector.
    static const QRegularExpression block(QStringLiteral(R"(([^{}]+)\{([^{}]*)\})"));
    QList<Rule> rules;
    for (const auto& match : block.globalMatch(sheet)) {
        // Line breaks and runs of blanks become single spaces, so that selectors can be compared
        // as plain strings.
        Rule rule{match.captured(1).simplified(), {}};
        for (const QString& declaration : match.captured(2).split(u';')) {
            // Only the first colon separates name from value, so a gradient's "x1:0" stays whole.
            // The blank piece after the last semicolon has no colon and is dropped.
            const qsizetype colon = declaration.indexOf(u':');
            if (colon > 0)
                rule.properties.insert(declaration.left(colon).trimmed(),
                                       declaration.mid(colon + 1).trimmed());
        }
        rules << rule;
    }
    return rules;
}

// The colours a value names (every stop of a gradient).
QList<QColor> colours_in(const QString& value) {
    // Six-digit colours only: names, rgb() and three digits give nothing, and the word boundary
    // keeps an eight-digit colour from being read as its first six digits.
    static const QRegularExpression hex(QStringLiteral(R"(#[0-9a-fA-F]{6}\b)"));
    QList<QColor> colours;
    for (const auto& match : hex.globalMatch(value))
        colours << QColor(match.captured());
    return colours;
}

// "background" wins over "background-color". A value that mentions transparent gives an empty
// list, which pairs_of() replaces with the base background, the colour that shows through.
QList<QColor> background_of(const Rule& rule) {
    const QString value = rule.properties.value(
        QStringLiteral("background"), rule.properties.value(QStringLiteral("background-color")));
    return value.contains(QLatin1String("transparent")) ? QList<QColor>{} : colours_in(value);
}

// Both conditions are needed: "bold" with "22px" counts as large, while "22px" alone or a size in
// another unit is held to the stricter 4.5.
bool large_text(const Rule& rule) {
    const QString size = rule.properties.value(QStringLiteral("font-size"));
    return rule.properties.value(QStringLiteral("font-weight")).contains(QLatin1String("bold")) &&
           size.endsWith(QLatin1String("px")) && size.chopped(2).toInt() >= LARGE_BOLD_PX;
}

struct Pair {
    QString where;
    QColor text;
    QColor background;
    double needed;
};

// The text and background pairs a sheet draws. A rule without a background of its own draws on
// the base background (the sheet's QWidget or body rule); one without a text colour shows the
// base text on its background. The progress bar's text is drawn over its chunk as well.
QList<Pair> pairs_of(const QString& sheet, const QString& base_selector) {
    // Without the base rule there are no pairs at all, so a sheet that could not be read fails the
    // caller's count instead of passing with nothing checked.
    const QList<Rule> rules = rules_of(sheet);
    const auto base = std::find_if(rules.begin(), rules.end(), [&](const Rule& rule) {
        return rule.selector == base_selector;
    });
    if (base == rules.end())
        return {};
    const QColor base_text = colours_in(base->properties.value(QStringLiteral("color"))).value(0);
    const QColor base_background = background_of(*base).value(0);
    // Holds the base text colour until the QProgressBar rule gives its own, so that rule has to
    // stand before the chunk's rule in the sheet.
    QColor bar_text = base_text;
    QList<Pair> pairs;
    for (const Rule& rule : rules) {
        // A check box's indicator holds no text; the settings dialog's tests check that its two
        // states differ clearly.
        if (rule.selector.contains(QLatin1String(":disabled")) ||
            rule.selector.contains(QLatin1String("::indicator")))
            continue;
        QList<QColor> texts = colours_in(rule.properties.value(QStringLiteral("color")));
        QList<QColor> backgrounds = background_of(rule);
        if (rule.selector == QLatin1String("QProgressBar") && !texts.isEmpty())
            bar_text = texts.first();
        // The chunk is a filled area under the bar's text, so it is paired with the bar's colour
        // whatever colour it names itself.
        if (rule.selector == QLatin1String("QProgressBar::chunk"))
            texts = {bar_text};
        // Must come before the defaults below: a rule that only sets sizes or borders would
        // otherwise be filled up to another base on base pair.
        if (texts.isEmpty() && backgrounds.isEmpty())
            continue;
        if (texts.isEmpty())
            texts = {base_text};
        if (backgrounds.isEmpty())
            backgrounds = {base_background};
        const double needed = large_text(rule) ? LARGE_TEXT : NORMAL_TEXT;
        // Each text meets each background, so one text on a gradient of two stops gives two pairs
        // and both ends have to be readable.
        for (const QColor& text : texts)
            for (const QColor& background : backgrounds)
                pairs << Pair{rule.selector, text, background, needed};
        const QList<QColor> selection =
            colours_in(rule.properties.value(QStringLiteral("selection-background-color")));
        const QList<QColor> selected_text =
            colours_in(rule.properties.value(QStringLiteral("selection-color")));
        // Selected text without a colour of its own keeps the rule's first text colour; texts
        // cannot be empty here because of the default above. The stricter limit applies even to
        // large text.
        for (const QColor& background : selection)
            pairs << Pair{rule.selector + QStringLiteral(" (selection)"),
                          selected_text.value(0, texts.first()), background, NORMAL_TEXT};
    }
    return pairs;
}

// Gives an empty string when the resource cannot be opened; the tests notice that by the missing
// pairs or backgrounds.
QString resource_text(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

struct SheetCase {
    const char* name;
    QString sheet;
    const char* base_selector;
};

TEST(Contrast, EveryTextColourOfEverySheetIsReadableOnItsBackground) {
    const QList<SheetCase> sheets{
        {"dark", STYLE_DARK(), "QWidget"},
        {"light", STYLE_LIGHT(), "QWidget"},
        {"detail dark", resource_text(QStringLiteral(":/styles/detail_dark.css")), "body"},
        {"detail light", resource_text(QStringLiteral(":/styles/detail_light.css")), "body"},
    };
    for (const SheetCase& sheet : sheets) {
        const QList<Pair> pairs = pairs_of(sheet.sheet, QString::fromLatin1(sheet.base_selector));
        // The sheet was read and holds a good number of coloured rules.
        ASSERT_GT(pairs.size(), 10) << sheet.name;
        // Starts above 21, the highest possible ratio. The lowest value is only printed, to show
        // how much room a sheet has left; the expectation below decides.
        double lowest = 100;
        for (const Pair& pair : pairs) {
            const double ratio = contrast(pair.text, pair.background);
            lowest = std::min(lowest, ratio);
            EXPECT_GE(ratio, pair.needed)
                << sheet.name << ": " << pair.where.toStdString() << " "
                << pair.text.name().toStdString() << " on " << pair.background.name().toStdString();
        }
        std::printf("lowest contrast, %s: %.2f\n", sheet.name, lowest);
    }
}

// The backgrounds of a surface, read from the theme's sheets, so that a later change of a sheet's
// background is checked against the code's colours too.
QList<QColor> surface_backgrounds(Surface surface, const QString& theme) {
    const bool light = theme == QLatin1String("light");
    const QString sheet = light ? STYLE_LIGHT() : STYLE_DARK();
    const QString page = resource_text(light ? QStringLiteral(":/styles/detail_light.css")
                                             : QStringLiteral(":/styles/detail_dark.css"));
    // Refers to the local sheet or page above, so a Source must not leave this function.
    struct Source {
        const QString& sheet;
        const char* selector;
        const char* property;
    };
    QList<Source> sources;
    // A surface without a case here leaves the sources empty, and the test below then fails on its
    // empty list of backgrounds.
    switch (surface) {
    case Surface::Window:
        sources = {{sheet, "QWidget", "background"}};
        break;
    case Surface::Table:
        // Rows alternate between two backgrounds, and a colour drawn in the table has to be
        // readable on both.
        sources = {{sheet, "QTableWidget", "background"},
                   {sheet, "QTableWidget#ResultsTable", "alternate-background-color"}};
        break;
    case Surface::Log:
        sources = {{sheet, "QTextEdit#LogOutput", "background"}};
        break;
    case Surface::Card:
        sources = {{sheet, "#StatCard", "background"}};
        break;
    case Surface::Page:
        sources = {{page, "body", "background"}};
        break;
    }
    QList<QColor> backgrounds;
    // Selector and property must match exactly, with no fallback from one background property to
    // the other. A rule renamed in the sheet therefore yields no background and is noticed.
    for (const Source& source : sources)
        for (const Rule& rule : rules_of(source.sheet))
            if (rule.selector == QLatin1String(source.selector))
                backgrounds << colours_in(rule.properties.value(QLatin1String(source.property)));
    return backgrounds;
}

TEST(Contrast, EveryColourTheCodeDrawsIsReadableOnItsSurfaceInBothThemes) {
    for (const char* theme : {"dark", "light"}) {
        double lowest = 100;
        for (const InkValue& value : INK_VALUES()) {
            const QColor text = ink(value.ink, QLatin1String(theme));
            // An invalid colour holds black's components and would pass on a light background, so
            // it is stopped before the ratio is taken.
            ASSERT_TRUE(text.isValid()) << theme << " " << int(value.ink);
            const QList<QColor> backgrounds = surface_backgrounds(value.surface, theme);
            ASSERT_FALSE(backgrounds.isEmpty()) << theme << " surface " << int(value.surface);
            for (const QColor& background : backgrounds) {
                const double ratio = contrast(text, background);
                lowest = std::min(lowest, ratio);
                EXPECT_GE(ratio, value.large ? LARGE_TEXT : NORMAL_TEXT)
                    << theme << ": colour " << int(value.ink) << " " << text.name().toStdString()
                    << " on " << background.name().toStdString();
            }
        }
        std::printf("lowest contrast, code colours %s: %.2f\n", theme, lowest);
    }
}

// Each colour keeps its hue from one theme to the other: only its lightness is changed.
TEST(Contrast, EveryColourTheCodeDrawsKeepsItsHueInBothThemes) {
    constexpr int HUE_TOLERANCE = 12;
    for (const InkValue& value : INK_VALUES()) {
        const QColor dark = ink(value.ink, QStringLiteral("dark"));
        const QColor light = ink(value.ink, QStringLiteral("light"));
        // Hues are degrees on a circle: 355 and 5 are 350 apart one way but 360 - 350 = 10 the
        // other, which is within the tolerance. A grey has hue -1, so two greys count as equal.
        const int apart = std::abs(dark.hslHue() - light.hslHue());
        EXPECT_LE(std::min(apart, 360 - apart), HUE_TOLERANCE)
            << int(value.ink) << " " << dark.name().toStdString() << " / "
            << light.name().toStdString();
    }
}

TEST(Contrast, RatioFollowsTheWcagFormula) {
    EXPECT_NEAR(contrast(QColor("#000000"), QColor("#ffffff")), 21.0, 1e-9);
    // Just under 4.5, so this grey on white fails as normal text. The next line swaps the colours
    // and expects the same ratio.
    EXPECT_NEAR(contrast(QColor("#777777"), QColor("#ffffff")), 4.48, 0.01);
    EXPECT_NEAR(contrast(QColor("#ffffff"), QColor("#777777")), 4.48, 0.01);
    EXPECT_NEAR(contrast(QColor("#2c3e50"), QColor("#2c3e50")), 1.0, 1e-9);
}

} // namespace
} // namespace vellumark
