// A main window over a private settings file, plug-in folder and output folder, with every web
// service played by a fake world and no pauses between sources; prompts are answered by the test,
// and what the window would open on the desktop is only recorded.
#pragma once

#include "config.h"
#include "i18n.h"
#include "main_window.h"
#include "mnemonics.h"
#include "prompts.h"
#include "results_table.h"
#include "support/fake_world.h"
#include "support/temp_settings.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTextEdit>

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
            if (without_mnemonic(a->text()) == text)
                return a;
        ADD_FAILURE() << "no menu entry " << text.toStdString();
        return nullptr;
    }

    // Chooses the entry labelled by key (in English) from the results' export button's menu.
    void export_from_button(const char* key) const {
        QMenu* menu = button("btn_export")->menu();
        ASSERT_NE(menu, nullptr);
        const QString text = t(QStringLiteral("en"), QLatin1String(key));
        for (QAction* a : menu->actions())
            if (a->text() == text) {
                a->trigger();
                return;
            }
        ADD_FAILURE() << "no export entry " << key;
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

    // Puts the lines in the input box and presses Start.
    void start(const QString& lines) {
        window->findChild<QTextEdit*>(QStringLiteral("DoiInput"))->setPlainText(lines);
        button("btn_start")->click();
    }

    // The number a statistics card shows: 0 total, 1 success, 2 failed.
    QString stat(int index) const {
        return window->findChildren<QLabel*>(QStringLiteral("StatNum"))[index]->text();
    }

    // The one run log in the output folder's "logs" whose name matches pattern ("retry_*.log");
    // empty when there is none or more than one.
    QString log_file(const QString& pattern) const {
        const QString dir = ws.out_dir() + QStringLiteral("/logs/");
        const QStringList logs = QDir(dir).entryList({pattern});
        QFile log(logs.size() == 1 ? dir + logs.first() : QString());
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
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
