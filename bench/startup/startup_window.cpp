// The application's own start-up (the same steps as its entry point) up to the main window's
// first paint, then its idle memory: bench_startup_window START_NS
#include "application.h"
#include "main_window.h"
#include "shown_probe.h"

#include <cstdlib>

int main(int argc, char** argv) {
    const qint64 start_ns = argc > 1 ? std::atoll(argv[1]) : 0;
    QApplication app(argc, argv);
    vellumark::prepare_application();
    vellumark::MainWindow window;
    bench::ShownProbe probe(window, start_ns);
    window.show();
    return QApplication::exec();
}
