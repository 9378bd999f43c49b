// Where the plug-ins live. The folder "plugins" beside the program's files is used when it
// exists and can be written (the build tree, a portable install); every other install, a
// packaged one above all, uses the per-user data folder, so installing never needs administrator
// rights and never puts files into a folder that the package manager owns, not even when root
// runs the program. Exactly one folder is used: it is the one loaded and the one installed into.
#pragma once

#include <QString>

namespace vellumark {

// VELLUMARK_PLUGIN_DIR when set (portable setups and tests); otherwise the choice between
// program_plugins_dir() and user_plugins_dir().
QString default_plugins_dir();

// "plugins" in the folder of the running program.
QString program_plugins_dir();

// "Vellumark/plugins" in the per-user data folder: XDG_DATA_HOME (default ~/.local/share),
// LOCALAPPDATA on Windows, ~/Library/Application Support on macOS.
QString user_plugins_dir();

// beside_program when it is an existing folder that can be written; otherwise per_user. Never
// creates beside_program.
QString choose_plugins_dir(const QString& beside_program, const QString& per_user);

} // namespace vellumark
