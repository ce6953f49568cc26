// The rich-text view: its buffer, reflow and size, touches, links, scrolling and copying, driven
// through a canvas with injected touches and keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "richtext/GuiMLTextCtrl.h"
#include "richtext/tests/MLTextTestSupport.h"

namespace mltext_view_test {
namespace {

using namespace mltext_test;

using MLTextView = MLTextFixture<GuiMLTextCtrl>;

TEST_F(MLTextView, FixtureHoldsTheControlInTheScrollControl) {
    EXPECT_EQ(control->getParent(), scroll);
    EXPECT_TRUE(control->awake);
    EXPECT_EQ(control->getProfile(), profile);
}

}  // namespace
}  // namespace mltext_view_test
