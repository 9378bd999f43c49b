// The application object's set-up before its window opens: names, version, style, style sheet,
// font and icon. The entry point and the start-up benchmark share it, so both start the same
// program.
#pragma once

#include <QString>

namespace vellumark {

// Call once, after the QApplication is made.
void prepare_application(const QString& desktop_file_name);

} // namespace vellumark
