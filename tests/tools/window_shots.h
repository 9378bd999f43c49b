// What the programs that take pictures of the main window share: the application set up as its
// entry point sets it up, and per theme a main window in English over a private workspace whose
// services are played by a fake world, placed at a given geometry. Not a test: the pictures go
// to docs/ (scripts/screenshots.sh runs the programs under Xvfb).
#pragma once

#include "config.h"
#include "engine/paper_downloader.h"
#include "main_window.h"
#include "support/fake_world.h"

#include <QDir>
#include <QPixmap>
#include <QRect>
#include <QString>

#include <chrono>
#include <functional>
#include <span>

namespace vellumark::shots {

// Lets the event loop run for a while, so that a shown window is painted or a run moves on.
void wait_ms(int ms);

struct ShotPaper {
    const char* doi;
    const char* title;
    bool open; // whether Unpaywall has a PDF of it
};

// Crossref knows every paper's title; Unpaywall answers after `latency`, with the address of a
// real PDF that names the paper's title and DOI for the open ones, so that each saved file
// passes the right-paper check.
void serve_papers(test::FakeWorld& world, std::span<const ShotPaper> papers,
                  std::chrono::milliseconds latency);

// Puts the papers' DOIs, then the titles, into the input box and presses Start, once the event
// loop runs.
void start_run(MainWindow& window, std::span<const ShotPaper> papers,
               const QStringList& titles = {});

// One theme's window, open and shown, and where its pictures go.
struct WindowScene {
    QString theme;
    QDir out;
    MainWindow& window;

    // Saves a picture as OUT/<stem><theme>.png and prints its path; false when it cannot.
    bool save(const QPixmap& picture, const QString& stem) const;
};

struct WindowShotPlan {
    const char* program; // for the usage line
    QRect geometry;
    Json settings = Json::object(); // beyond language, theme, geometry, folders and plug-ins
    std::function<void(test::FakeWorld&)> routes = [](test::FakeWorld&) {
    };
    PauseFunction source_pause = [] {
    };
    // Takes the theme's pictures; false when one of them could not be taken.
    std::function<bool(const WindowScene&)> shoot;
};

// The whole program: PROGRAM DIR takes the plan's pictures of the dark and the light window.
int run_window_shots(int& argc, char** argv, const WindowShotPlan& plan);

} // namespace vellumark::shots
