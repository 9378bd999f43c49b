// The two application-wide style sheets, read from the compiled-in resources. Widgets that need
// a look of their own carry an object name that the sheets select on.
#pragma once

#include <QString>

namespace vellumark {

const QString& STYLE_DARK();
const QString& STYLE_LIGHT();

} // namespace vellumark
