// A paper opened through the user's library in the browser, the same way from the table's
// context menu and from the detail panel. Only the address is handed to the desktop: nothing is
// ever downloaded through a library.
#pragma once

#include "engine/library_access.h"

#include <QString>

namespace vellumark {

// Opens the library's address for the DOI. Empty when it was opened; otherwise what the window
// says, in the language, about the paper it could not open.
QString open_through_library(const LibraryAccess& library, const QString& doi, const QString& title,
                             const QString& lang);

} // namespace vellumark
