// kshot as a user runs it, on both panels, online: the demo scenario up to its first pause (the
// level, its NPCs and their show-images, without the second player who comes later on the peer's
// clock), and the player walking right for 60 frames. The software window, which redraws only
// what was marked dirty, agrees with the GLES screen, which redraws everything: within one 5-6-5
// step per field, glyph edges excepted on at most 0.1 % of the pixels. Both pictures go under
// $KELNO_TEST_PNG_DIR as kshot_online_walk_gles.png and kshot_online_walk_software.png.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/TString.h"
#include "graphics/tests/ScreenTestSupport.h"
#include "startup/Startup.h"
#include "testing/InstallEnvironment.h"
#include "testing/TempDir.h"
#include "tools/kshot/tests/KshotRun.h"

// Everything below is local to this file (the tests build in unity batches).
namespace kshot_panels_online_test {

namespace {

[[maybe_unused]] const auto* const installed = installForTests<installEngine>();

using kshot_test::Picture;
using screen_test::Frame565;
using screen_test::kGameHeight;
using screen_test::kGameWidth;

const std::string kDemoScenario = std::string(KELNO_DEMO_PEER_DIR) + "/offlinetutorial_b-2.peer";

Frame565 to565(const Picture& picture) {
    if (picture.width != kGameWidth || picture.height != kGameHeight) return {};
    Frame565 frame(size_t(kGameWidth) * kGameHeight);
    for (int y = 0; y < kGameHeight; ++y) {
        for (int x = 0; x < kGameWidth; ++x) {
            const kshot_test::Rgb p = picture.at(x, y);
            frame[size_t(y) * kGameWidth + x] = uint16_t((p.r >> 3) << 11 | (p.g >> 2) << 5 | (p.b >> 3));
        }
    }
    return frame;
}

TEST(KshotPanelsOnline, AgreeAfterWalkingRightFor60Frames) {
    const std::string scenario = testing_support::readFileBytes(kDemoScenario);
    ASSERT_FALSE(scenario.empty()) << kDemoScenario;
    const size_t pause = scenario.find("\nwait game ");
    testing_support::TempDir folder;
    folder.write("scenario.peer", pause == std::string::npos ? scenario : scenario.substr(0, pause + 1));
    const std::vector<std::string> walk{"--peer",     folder.file("scenario.peer"),
                                        "--frames",   "60",
                                        "--frame-ms", "20",
                                        "--clock-ms", "16",
                                        "--keys",     "right"};
    std::vector<std::string> software = walk;
    software.push_back("--software");
    const Frame565 onScreen = to565(kshot_test::runShot(folder, "gles", walk, "kshot_online_walk_gles"));
    const Frame565 inSoftware =
        to565(kshot_test::runShot(folder, "software", software, "kshot_online_walk_software"));
    ASSERT_FALSE(onScreen.empty());
    ASSERT_FALSE(inSoftware.empty());
    screen_test::expectFramesAgree(onScreen, inSoftware);
}

}  // namespace

}  // namespace kshot_panels_online_test
