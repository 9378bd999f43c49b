// The application object's set-up before its window opens: names, version, desktop file name,
// style, style sheet, font and icon. The entry point, the start-up benchmark and the programs
// that take the pictures in docs/ share it, so all of them start the same program.
#pragma once

#include <QString>

namespace vellumark {

// Call once, after the QApplication is made.
void prepare_application();

} // namespace vellumark
