// Through a screen reader the whole window is usable: every button, input, table and card it
// shows has a name, in each language.
#include "i18n.h"
#include "support/accessible_names.h"
#include "support/window_fixture.h"

#include <gtest/gtest.h>

using namespace vellumark;
using namespace vellumark::test;

namespace {

TEST_F(WindowTest, EveryControlOfTheWindowHasAnAccessibleName) {
    for (const char* code : {"en", "de", "ar", "ja", "zh"}) {
        write_settings({{"lang", code}});
        open_window();
        window->show();
        const QList<AccessibleControl> controls = accessible_controls(window.get());
        ASSERT_GT(controls.size(), 10) << code;
        for (const AccessibleControl& control : controls)
            EXPECT_FALSE(control.name.trimmed().isEmpty())
                << code << ": " << control.widget->metaObject()->className() << " "
                << control.widget->objectName().toStdString();
        window.reset();
    }
}

} // namespace
