/*
 * Creates a window control by its class name and checks the size and flags it starts with.
 */
#include <gtest/gtest.h>

#include "gui/shell/GuiWindowCtrl.h"
#include "gui/tests/GuiTestSupport.h"

namespace {

class WindowCtrlTest : public gui_test::GuiFixture {};

// A null window ends the test before the field checks dereference it.
TEST_F(WindowCtrlTest, MadeByClassNameWithItsDefaults) {
    std::unique_ptr<GuiWindowCtrl> window = gui_test::madeByCreator<GuiWindowCtrl>("GuiWindowCtrl");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->bounds.width, 100);
    EXPECT_EQ(window->bounds.height, 200);
    EXPECT_EQ(window->dragBarHeight, 20);
    EXPECT_TRUE(window->canMove);
    EXPECT_TRUE(window->canResize);
}

}  // namespace
