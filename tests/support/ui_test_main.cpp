// One main for every widget test: a QApplication (offscreen), the HTTP layer's global set-up and
// the records that queued signals carry.
#include "engine/records.h"
#include "net/session.h"

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The build lists the tests by running this program outside CTest's environment, where no
    // display may exist; widget tests never need one.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    vellumark::init_http();
    QApplication app(argc, argv);
    vellumark::register_engine_metatypes();
    return RUN_ALL_TESTS();
}
