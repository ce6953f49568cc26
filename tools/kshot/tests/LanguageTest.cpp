// The offline start of a user who chose German earlier ("Deutsch" in the fresh user folder's
// .registry): the demo's caption over the start reads "Hier starten" from the demo set's German
// catalogue. Above the player the frame differs from the English one only around the caption,
// and there it is wider. The German frame goes under $KELNO_TEST_PNG_DIR as language_de.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testing/TempDir.h"
#include "tools/kshot/tests/KshotRun.h"

// Everything below is local to this file (the tests build in unity batches).
namespace kshot_language_test {

namespace {

using namespace kshot_test;

// Where the offline start puts the player, and the caption's tile above the start.
constexpr double kOfflineX = 30.5, kOfflineY = 40;
constexpr int kCaptionX = 33, kCaptionY = 36;

// The columns and rows above row `rows` where two pictures differ by more than a step.
struct Extent {
    int left = kPictureWidth, top = kPictureHeight, right = -1, bottom = -1;
    bool empty() const { return right < 0; }
};

Extent differences(const Picture& a, const Picture& b, int rows) {
    Extent extent;
    for (int y = 0; y < std::min(rows, kPictureHeight); ++y) {
        for (int x = 0; x < kPictureWidth; ++x) {
            if (near(a.at(x, y), b.at(x, y))) continue;
            extent.left = std::min(extent.left, x);
            extent.right = std::max(extent.right, x);
            extent.top = std::min(extent.top, y);
            extent.bottom = std::max(extent.bottom, y);
        }
    }
    return extent;
}

Picture startFrame(const testing_support::TempDir& folder, const std::string& name,
                   const std::vector<std::string>& extra) {
    std::vector<std::string> arguments = extra;
    for (const char* argument : {"--frames", "2", "-o"}) arguments.push_back(argument);
    arguments.push_back(folder.file(name + ".png"));
    const int status = runKshot(arguments, folder.file(name + ".log"));
    EXPECT_EQ(status, 0) << folder.read(name + ".log");
    return readPicture(folder.file(name + ".png"));
}

TEST(KshotLanguage, GermanStoredShowsTheGermanCaption) {
    testing_support::TempDir folder;
    const Picture english = startFrame(folder, "english", {});
    const Picture german = startFrame(folder, "german", {"--language", "Deutsch"});
    ASSERT_FALSE(english.empty());
    ASSERT_FALSE(german.empty());
    writeForALook("language_de", german);

    // Compared above the player's row: below it the sparkles and the status bar's sign animate
    // with the real time the start took, which a loaded machine stretches differently for the
    // two runs.
    const Rect player = tileRect(viewOriginFor(kOfflineX, kOfflineY), 30, 40);
    const Extent changed = differences(english, german, player.y);
    ASSERT_FALSE(changed.empty()) << "the caption is the same in both languages";
    const Rect caption = tileRect(viewOriginFor(kOfflineX, kOfflineY), kCaptionX, kCaptionY);
    // Only the caption's line changes: within two tiles of its tile.
    EXPECT_GE(changed.top, caption.y - 2 * caption.height) << changed.top;
    EXPECT_LE(changed.bottom, caption.y + 2 * caption.height) << changed.bottom;
    // "Hier starten" is longer than "Start here": the changed columns reach beyond the English
    // caption's extent on both sides of its centre.
    EXPECT_GT(changed.right - changed.left, 8 * caption.width / 2) << changed.left << ".." << changed.right;
}

}  // namespace

}  // namespace kshot_language_test
