// The online demo played twice on one user folder, as `make run PEER=1` twice in a row: the
// first run downloads the banner's image into the folder, the second takes it from there. Both
// play every step of the demo's peers, up to Ann's private message, whose window shows at the
// left of the picture. Each picture goes under $KELNO_TEST_PNG_DIR as kshot_online_again_N.png.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "startup/Startup.h"
#include "testing/InstallEnvironment.h"
#include "testing/TempDir.h"
#include "tools/kshot/tests/KshotRun.h"

// Everything below is local to this file (the tests build in unity batches).
namespace kshot_online_again_test {

namespace {

[[maybe_unused]] const auto* const installed = installForTests<installEngine>();

using namespace kshot_test;

const std::string kDemoScenario = std::string(KELNO_DEMO_PEER_DIR) + "/offlinetutorial_b-2.peer";

// The message window: 210 x 120 at (4, 92), in the dark blue of its window profile.
const Rect kPMWindow{4, 92, 210, 120};
const Rgb kWindowBlue{28, 44, 92};

bool windowBlue(Rgb pixel) {
    return near(pixel, kWindowBlue, 12);
}

// Whether a file of that name is anywhere below the folder.
bool holdsFile(const std::string& folder, const std::string& name) {
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->path().filename() == name) return true;
    }
    return false;
}

TEST(KshotOnlineAgain, TheDemoPlaysEveryStepAgainOnTheSameUserFolder) {
    testing_support::TempDir user;
    testing_support::TempDir folder;
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::string log = folder.file("kshot" + std::to_string(run) + ".log");
        const std::string frame = folder.file("frame" + std::to_string(run) + ".png");
        ASSERT_EQ(runKshot({"--user", user.path(), "--peer", kDemoScenario, "--until", "played", "--frames",
                            "20", "-o", frame},
                           log),
                  0)
            << folder.read("kshot" + std::to_string(run) + ".log");
        const std::string text = folder.read("kshot" + std::to_string(run) + ".log");
        EXPECT_NE(text.find("kshot: peer game played every step"), std::string::npos) << text;
        EXPECT_NE(text.find("kshot: peer login played every step"), std::string::npos) << text;
        // The first run left the banner's image in the user folder: the second one has it cached.
        EXPECT_TRUE(holdsFile(user.path(), "demo_banner.png"));

        const Picture picture = readPicture(frame);
        ASSERT_FALSE(picture.empty());
        writeForALook("kshot_online_again_" + std::to_string(run), picture);
        // Ann's message: its window's blue over most of its place.
        EXPECT_GE(countPixels(picture, kPMWindow, windowBlue), kPMWindow.width * kPMWindow.height / 3)
            << "no message window";
    }
}

}  // namespace

}  // namespace kshot_online_again_test
