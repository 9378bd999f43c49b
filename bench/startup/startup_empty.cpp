// The yardstick: a minimal Qt Widgets program with one empty window, measured like the
// application: bench_startup_empty START_NS [WIDTH HEIGHT [TEXT]]. Given a size, the window takes
// it before it is shown, so that it paints and keeps as large a backing store as the
// application's window of that size. Given a text, the window shows it in one label: the least a
// window showing text pays for the font stack (fontconfig, the font files, shaping, glyphs).
#include "shown_probe.h"

#include <QLabel>
#include <QMainWindow>

#include <cstdlib>

int main(int argc, char** argv) {
    const qint64 start_ns = argc > 1 ? std::atoll(argv[1]) : 0;
    QApplication app(argc, argv);
    QMainWindow window;
    if (argc > 3)
        window.resize(std::atoi(argv[2]), std::atoi(argv[3]));
    if (argc > 4)
        window.setCentralWidget(new QLabel(QString::fromUtf8(argv[4])));
    bench::ShownProbe probe(window, start_ns);
    window.show();
    return QApplication::exec();
}
