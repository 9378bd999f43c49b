// One main for every core test: a Qt application object (queued signals, event loops) and the
// HTTP layer's global set-up.
#include "net/session.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    vellumark::init_http();
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
