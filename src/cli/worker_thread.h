// Runs one background worker of the core from a subcommand, the way the window runs it.
#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QThread>

namespace vellumark::cli {

// Moves the worker to a thread of its own, starts its run() there and runs the application's
// event loop until the worker's finished() has made that thread quit. Meanwhile the worker's
// other signals reach receivers on this thread queued, as they reach the window.
template <class Worker> void run_on_thread(Worker& worker) {
    QThread thread;
    worker.moveToThread(&thread);
    QObject::connect(&thread, &QThread::started, &worker, &Worker::run);
    QObject::connect(&worker, &Worker::finished, &thread, &QThread::quit);
    QObject::connect(&thread, &QThread::finished, QCoreApplication::instance(),
                     &QCoreApplication::quit, Qt::QueuedConnection);
    thread.start();
    QCoreApplication::exec();
    thread.wait();
}

} // namespace vellumark::cli
