// A main window over a private settings file, plug-in folder and output folder, with every web
// service played by a fake world and no pauses between sources; prompts are answered by the test.
#pragma once

#include "config.h"
#include "i18n.h"
#include "main_window.h"
#include "prompts.h"
#include "results_table.h"
#include "support/fake_world.h"
#include "support/temp_settings.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMenuBar>
#include <QPushButton>

#include <memory>

namespace vellumark::test {

inline constexpr int WINDOW_WAIT_MS = 60000; // a bound against hangs, never a speed claim

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        prompts::begin_test_mode();
        write_settings();
    }

    // Settings in English with a real address, the output folder and the fake world.
    void write_settings(Json members = Json::object()) {
        Json all{{"lang", "en"},
                 {"email", "me@lab.org"},
                 {"out_dir", ws.out_dir().toStdString()},
                 {"threads", 1},
                 {"enabled_plugins", Json::array()},
                 {"pacing", false}};
        for (const auto& [key, value] : members.items())
            all[key] = value;
        world.write_settings(ws.config(), all);
    }

    MainWindowOptions options() const {
        MainWindowOptions o;
        o.config_file = ws.config();
        o.plugins_dir = ws.path(QStringLiteral("plugins"));
        o.source_pause = [] {
        };
        return o;
    }

    MainWindow& open_window() {
        window = std::make_unique<MainWindow>(options());
        return *window;
    }

    Json saved_settings() const { return config::load(ws.config()); }

    // The push button showing the text of key in English.
    QPushButton* button(const char* key) const {
        const QString text = t(QStringLiteral("en"), QLatin1String(key));
        for (QPushButton* b : window->findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        ADD_FAILURE() << "no button " << key;
        return nullptr;
    }

    // The menu entry showing the text of key in the window's current language.
    QAction* menu_action(const QString& text) const {
        for (QAction* a : window->menuBar()->findChildren<QAction*>())
            if (a->text() == text)
                return a;
        ADD_FAILURE() << "no menu entry " << text.toStdString();
        return nullptr;
    }

    template <class Predicate> bool wait_until(Predicate done, int ms = WINDOW_WAIT_MS) {
        QDeadlineTimer deadline(ms);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    bool wait_for_run_end() {
        return wait_until([this] { return !window->run_active(); });
    }

    QString cell(int row, int column) const {
        const QTableWidgetItem* item = window->results_table()->item(row, column);
        return item ? item->text() : QString();
    }

    TempWorkspace ws;
    FakeWorld world;
    std::unique_ptr<MainWindow> window;
};

} // namespace vellumark::test
