/*
 * Holds the table of text colours and looks them up by meaning and theme. The one-argument lookup
 * takes the theme from the installed sheet and hands over to the two-argument one, which searches
 * the table and builds a QColor from the dark or the light string. The table is built on first use
 * and stays constant, so a result depends only on the ink and the theme.
 */
#include "theme_colours.h"

#include "style.h"

#include <algorithm>

namespace vellumark {

const QList<InkValue>& INK_VALUES() {
    // Each Ink has exactly one row. A new Ink needs its row too, because the lookup uses what it
    // finds without testing for the end of the list.
    static const QList<InkValue> values = {
        {Ink::Pending, Surface::Table, "#5781ae", "#4a7099"},
        {Ink::Downloading, Surface::Table, "#f0ad4e", "#9d610d"},
        {Ink::Succeeded, Surface::Table, "#56d364", "#217f2c"},
        {Ink::Failed, Surface::Table, "#f47067", "#d21c10"},
        {Ink::Source, Surface::Table, "#58a6ff", "#006ae2"},
        {Ink::Title, Surface::Table, "#a0b8d0", "#4c7299"},
        {Ink::RetryAll, Surface::Table, "#f0ad4e", "#9d610d"},
        {Ink::RetryOne, Surface::Table, "#c9a227", "#866c1a"},
        {Ink::LogInfo, Surface::Log, "#7fa8c8", "#4579a1"},
        {Ink::LogDim, Surface::Log, "#587e98", "#4a6a80"},
        {Ink::LogSuccess, Surface::Log, "#56d364", "#217f2c"},
        {Ink::LogError, Surface::Log, "#f47067", "#d21c10"},
        {Ink::LogWarn, Surface::Log, "#c9a227", "#866c1a"},
        {Ink::CardTotal, Surface::Card, "#58a6ff", "#2c7fe0", true},
        {Ink::CardSucceeded, Surface::Card, "#56d364", "#23942f", true},
        {Ink::CardFailed, Surface::Card, "#f47067", "#e0362b", true},
        {Ink::DetailAuthors, Surface::Page, "#a0b8cc", "#34506b"},
        {Ink::DetailJournal, Surface::Page, "#7fa8c8", "#2c5aa0"},
        {Ink::DetailYear, Surface::Page, "#c9a227", "#8a6d0b"},
        {Ink::DetailPlain, Surface::Page, "#c9d1d9", "#2c3e50"},
        {Ink::DetailHint, Surface::Page, "#4a80b7", "#2a4a6a"},
        {Ink::DetailError, Surface::Page, "#f47067", "#d21c10"},
        {Ink::DetailCount, Surface::Page, "#3881c1", "#2a6090"},
        {Ink::DetailUntitled, Surface::Page, "#587eb6", "#2a4060"},
        {Ink::DetailLocalNote, Surface::Page, "#5680ad", "#4a7099"},
        {Ink::PluginEnabled, Surface::Window, "#3fb950", "#2c8138"},
        {Ink::PluginDisabled, Surface::Window, "#8b949e", "#68727d"},
        {Ink::PluginHint, Surface::Window, "#5a819b", "#4a6a80"},
        {Ink::DialogError, Surface::Window, "#f47067", "#d21c10"},
    };
    return values;
}

QColor ink(Ink which, const QString& theme) {
    const QList<InkValue>& values = INK_VALUES();
    const auto value = std::find_if(values.begin(), values.end(),
                                    [which](const InkValue& entry) { return entry.ink == which; });
    // Only the exact word "light" picks the light value: Ink::Pending then gives #4a7099, while
    // "dark" or "system" gives #5781ae.
    return QColor(QLatin1String(theme == QLatin1String("light") ? value->light : value->dark));
}

// The theme is read at each call, so a QColor a caller has kept does not follow a later change of
// sheet.
QColor ink(Ink which) {
    return ink(which, installed_theme());
}

} // namespace vellumark
