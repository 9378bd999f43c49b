// The yardstick: a minimal Qt Widgets program with one empty window, measured like the
// application: bench_startup_empty START_NS
#include "shown_probe.h"

#include <QMainWindow>

#include <cstdlib>

int main(int argc, char** argv) {
    const qint64 start_ns = argc > 1 ? std::atoll(argv[1]) : 0;
    QApplication app(argc, argv);
    QMainWindow window;
    bench::ShownProbe probe(window, start_ns);
    window.show();
    return QApplication::exec();
}
