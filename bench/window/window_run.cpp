// Drives the real main window (on any Qt platform; the script uses offscreen) through one run of
// LINES DOIs against the world its settings point at, and prints how long the GUI thread spent
// handling events during the run and the longest single event it handled (the longest stall of
// the event loop):
//
//   bench_window_run CONFIG_FILE PLUGINS_DIR LINES
//   -> "lines N handlers_s T longest_ms S run_s R longest_event CLASS/EVENT_TYPE"
//
// Every event the GUI thread delivers passes through QApplication::notify, queued signals of the
// download worker included, so timing the outermost notify calls measures the window's handlers
// and everything they cause (layout, painting) without touching the window.
#include "i18n.h"
#include "main_window.h"
#include "net/session.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTextEdit>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int POLL_MS = 20;

class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        if (_depth > 0 || receiver == untimed || QThread::currentThread() != thread())
            return _deliver(receiver, event);
        QElapsedTimer clock;
        clock.start();
        const bool handled = _deliver(receiver, event);
        const qint64 ns = clock.nsecsElapsed();
        busy_ns += ns;
        if (ns > longest_ns) {
            longest_ns = ns;
            longest_what = QStringLiteral("%1/%2")
                               .arg(QString::fromLatin1(receiver->metaObject()->className()))
                               .arg(int(event->type()));
        }
        return handled;
    }

    QObject* untimed = nullptr; // the benchmark's own poll timer
    qint64 busy_ns = 0;
    qint64 longest_ns = 0;
    QString longest_what; // receiver class and event type of the longest event

private:
    bool _deliver(QObject* receiver, QEvent* event) {
        ++_depth;
        const bool handled = QApplication::notify(receiver, event);
        --_depth;
        return handled;
    }

    int _depth = 0;
};

QPushButton* start_button(const vellumark::MainWindow& window) {
    const QString text = vellumark::t(QStringLiteral("en"), QStringLiteral("btn_start"));
    for (QPushButton* b : window.findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_window_run CONFIG_FILE PLUGINS_DIR LINES\n");
        return 2;
    }
    vellumark::init_http();
    TimedApplication app(argc, argv);
    vellumark::MainWindowOptions options;
    options.config_file = QString::fromLocal8Bit(argv[1]);
    options.plugins_dir = QString::fromLocal8Bit(argv[2]);
    options.source_pause = [] {
    };
    const int lines = std::atoi(argv[3]);
    QStringList dois;
    for (int i = 1; i <= lines; ++i)
        dois << QStringLiteral("10.5555/ok-%1").arg(i);

    vellumark::MainWindow window(options);
    window.show();
    QPushButton* start = start_button(window);
    if (!start) {
        std::fprintf(stderr, "no start button (the settings must hold \"lang\": \"en\")\n");
        return 1;
    }
    QElapsedTimer run_clock;
    QTimer poll;
    app.untimed = &poll;
    // The lines are pasted first, as a user would, then the run is started in an event of its
    // own: the figures cover the run.
    window.findChild<QTextEdit*>(QStringLiteral("DoiInput"))->setPlainText(dois.join('\n'));
    QTimer::singleShot(0, &window, [&] {
        app.busy_ns = 0;
        app.longest_ns = 0;
        run_clock.start();
        start->click();
        poll.start(POLL_MS);
    });
    QObject::connect(&poll, &QTimer::timeout, &window, [&] {
        if (window.run_active())
            return;
        poll.stop();
        std::printf("lines %d handlers_s %.3f longest_ms %.1f run_s %.3f longest_event %s\n", lines,
                    double(app.busy_ns) / 1e9, double(app.longest_ns) / 1e6,
                    double(run_clock.nsecsElapsed()) / 1e9, qPrintable(app.longest_what));
        std::fflush(stdout);
        QApplication::quit();
    });
    return QApplication::exec();
}
