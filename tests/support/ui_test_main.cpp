// One main for every widget test: a QApplication (offscreen), the HTTP layer's global set-up and
// the records that queued signals carry.
#include "engine/records.h"
#include "net/session.h"

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    vellumark::init_http();
    QApplication app(argc, argv);
    vellumark::register_engine_metatypes();
    return RUN_ALL_TESTS();
}
