// kshot as a user runs it, on both panels: after the player walked right for 60 frames (the view
// scrolls, stops at the level's edge, and the player walks on inside it) the picture of the
// software window, which redraws only what was marked dirty, agrees with the GLES screen, which
// redraws everything each frame: within one 5-6-5 step per field, glyph edges excepted on at
// most 0.1 % of the pixels. A label left behind where the view stopped, or one cut to the
// body's area, differs on far more. Both pictures go under $KELNO_TEST_PNG_DIR as
// kshot_walk_gles.png and kshot_walk_software.png.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/MemStream.h"
#include "graphics/images/ImageLoading.h"
#include "graphics/images/TBitmap.h"
#include "graphics/tests/ScreenTestSupport.h"
#include "startup/Startup.h"
#include "testing/InstallEnvironment.h"
#include "testing/TempDir.h"
#include "tools/kshot/tests/KshotRun.h"

// Everything below is local to this file (the tests build in unity batches).
namespace kshot_panels_test {

namespace {

[[maybe_unused]] const auto* const installed = installForTests<installEngine>();

using kshot_test::runKshot;
using screen_test::Frame565;
using screen_test::kGameHeight;
using screen_test::kGameWidth;

// The PNG kshot wrote, reduced to 5-6-5 by dropping the low bits (which gives back the GLES
// screen's own words, widened by repeating their top bits); empty when it cannot be read.
Frame565 readPicture(const std::string& path) {
    std::string bytes = testing_support::readFileBytes(path);
    if (bytes.empty()) return {};
    MemStream stream(static_cast<uint32_t>(bytes.size()), bytes.data(), true, false, false);
    std::unique_ptr<TBitmap> bitmap(decodeImage(TString(path.c_str()), &stream));
    if (!bitmap || bitmap->width != kGameWidth || bitmap->height != kGameHeight) return {};
    Frame565 frame(size_t(kGameWidth) * kGameHeight);
    for (int y = 0; y < kGameHeight; ++y) {
        for (int x = 0; x < kGameWidth; ++x) {
            uint8_t r = 0, g = 0, b = 0, a = 0;
            if (!bitmap->getPixel(unsigned(x), unsigned(y), r, g, b, a)) return {};
            frame[size_t(y) * kGameWidth + x] = uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
        }
    }
    return frame;
}

// The corner where the offline demo's badge throws its sparks.
constexpr int kSparksRight = 56;
constexpr int kSparksTop = 192;

void writeForALook(const char* name, const Frame565& frame) {
    const std::vector<uint8_t> rgba = screen_test::expand565(frame);
    testing_support::writePng(name, rgba.data(), kGameWidth, kGameHeight, 4);
}

TEST(KshotPanels, AgreeAfterWalkingRightFor60Frames) {
    testing_support::TempDir folder;
    const std::vector<std::string> walk{"--frames", "60", "--keys", "right", "-o"};
    std::vector<std::string> gles = walk, software = walk;
    gles.push_back(folder.file("gles.png"));
    software.push_back(folder.file("software.png"));
    software.push_back("--software");

    ASSERT_EQ(runKshot(gles, folder.file("gles.log")), 0) << folder.read("gles.log");
    ASSERT_EQ(runKshot(software, folder.file("software.log")), 0) << folder.read("software.log");
    const Frame565 onScreen = readPicture(folder.file("gles.png"));
    const Frame565 inSoftware = readPicture(folder.file("software.png"));
    ASSERT_FALSE(onScreen.empty());
    ASSERT_FALSE(inSoftware.empty());
    writeForALook("kshot_walk_gles", onScreen);
    writeForALook("kshot_walk_software", inSoftware);

    // The demo badge's sparks (bottom left) fly on the real clock, which two runs never share:
    // that corner is left out of the comparison.
    Frame565 comparedScreen = onScreen, comparedSoftware = inSoftware;
    for (int y = kSparksTop; y < kGameHeight; ++y) {
        for (int x = 0; x < kSparksRight; ++x) {
            comparedScreen[size_t(y) * kGameWidth + x] = comparedSoftware[size_t(y) * kGameWidth + x] = 0;
        }
    }
    screen_test::expectFramesAgree(comparedScreen, comparedSoftware);
}

}  // namespace

}  // namespace kshot_panels_test
