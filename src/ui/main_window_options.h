// Where the main window keeps its settings and plug-ins, and how fast a run walks its sources.
// The application uses the defaults; tests point them at private folders and skip the pauses.
#pragma once

#include "config.h"
#include "engine/paper_downloader.h"

#include <QString>

#include <functional>

namespace vellumark {

struct MainWindowOptions {
    QString config_file = config::config_path();
    QString plugins_dir; // empty: the default plug-in folder
    PauseFunction source_pause = random_source_pause;
    std::function<void()> translate_pause; // empty: the translation's own pause between titles
};

} // namespace vellumark
