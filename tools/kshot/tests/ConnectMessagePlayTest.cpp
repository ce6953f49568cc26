// The connect message as a player sees it: while the login server has not answered, the
// "Connecting..." window stands in the middle of the screen on its own panel, with its text in
// white. The picture goes under $KELNO_TEST_PNG_DIR as connect_message.png.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/TempDir.h"
#include "tools/kshot/tests/KshotRun.h"

// Everything below is local to this file (the tests build in unity batches).
namespace kshot_connect_message_test {

namespace {

using namespace kshot_test;

// The window, 200 x 80 in the middle of the screen, and the line of its text.
const Rect kWindow{140, 120, 200, 80};
const Rect kTextLine{150, 145, 180, 25};

bool isBluish(Rgb c) {
    return c.b > c.r + 40 && c.b > c.g + 20;
}

bool isWhite(Rgb c) {
    return c.r > 200 && c.g > 200 && c.b > 200;
}

TEST(KshotConnectMessage, TheMessageShowsWhileTheLoginServerHasNotAnswered) {
    testing_support::TempDir folder;
    // The login server takes the connection and says nothing for five seconds.
    const std::string silent = folder.write("silent.peer", "listen login\nwait login 5\n");
    const Picture picture = runShot(
        folder, "connecting", {"--peer", silent, "--until", "start", "--frames", "5"}, "connect_message");
    ASSERT_FALSE(picture.empty());
    EXPECT_GT(countPixels(picture, kWindow, isBluish), kWindow.width * kWindow.height / 2) << "no window";
    EXPECT_GT(countPixels(picture, kTextLine, isWhite), 60) << "no text";
}

}  // namespace

}  // namespace kshot_connect_message_test
