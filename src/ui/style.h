// The two application-wide style sheets, read from the compiled-in resources. Widgets that need
// a look of their own carry an object name that the sheets select on.
#pragma once

#include <QString>

namespace vellumark {

const QString& STYLE_DARK();
const QString& STYLE_LIGHT();

// The theme a setting shows: "light" or "dark"; "system" follows the palette's window colour,
// any other value is dark.
QString effective_theme(const QString& theme);

// Makes the sheet of an effective theme the application's. Installing a sheet repolishes every
// widget there is, so an unchanged one is left alone, and a window installs its sheet before it
// builds its widgets.
void install_theme_sheet(const QString& effective);

// The effective theme whose sheet is installed: "light", or "dark" for any other sheet.
QString installed_theme();

} // namespace vellumark
