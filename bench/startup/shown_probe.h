// What both start-up programs measure, the same way: the time from the process's start (handed
// in by the caller as nanoseconds since the epoch, taken just before the program was started)
// to the end of the window's first paint, then the resident memory once the window has been idle
// for a while. Prints "startup_ms T idle_rss_mib M" and quits.
#pragma once

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace bench {

inline constexpr int IDLE_MS = 1000;

// The resident set of this process in MiB, from /proc.
inline double resident_mib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

class ShownProbe : public QObject {
public:
    ShownProbe(QWidget& window, qint64 start_ns)
        : _start_ns(start_ns) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !_painted) {
            _painted = true;
            QTimer::singleShot(0, this, [this] { _on_painted(); }); // once the paint is done
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void _on_painted() {
        const qint64 now_ns = QDateTime::currentMSecsSinceEpoch() * 1000000;
        _startup_ms = double(now_ns - _start_ns) / 1e6;
        QTimer::singleShot(IDLE_MS, this, [this] {
            std::printf("startup_ms %.1f idle_rss_mib %.1f\n", _startup_ms, resident_mib());
            std::fflush(stdout);
            QApplication::quit();
        });
    }

    const qint64 _start_ns;
    bool _painted = false;
    double _startup_ms = 0;
};

} // namespace bench
