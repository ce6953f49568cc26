// A player-list row drawn on the software panel with real players and the status sheet: the
// chosen icon, the waiting-message marker over it when messages show, and the small form. The
// row goes under $KELNO_TEST_PNG_DIR as player_list_icons.png.
#include <gtest/gtest.h>

#include <cstdint>

#include "actors/TServerPlayer.h"
#include "actors/tests/ChatTestWorld.h"
#include "client/SessionState.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "net/SocialLists.h"
#include "testing/graphics/GlesFixture.h"
#include "testing/graphics/MemoryBitmaps.h"

// Everything below is local to this file (the tests build in unity batches).
namespace player_list_icon_scene_test {

namespace {

using testing_support::MemoryBitmaps;

constexpr int kWidth = 96;
constexpr int kHeight = 24;
constexpr uint32_t kDesk = 0x203040;
constexpr uint32_t kAway = 0x30c030;
constexpr uint32_t kSheet = 0x606060;
constexpr uint32_t kGuildMarker = 0xe020e0;
// Where the status sheet keeps the guild-message marker.
constexpr int kGuildX = 174;
constexpr int kGuildY = 0;

TEST(PlayerListIconScene, AWaitingGuildMessageShowsItsMarkerInsteadOfTheIcon) {
    actors_test::ChatWorld world;
    MemoryBitmaps images;
    images.add("desk.png", MemoryBitmaps::solid(kWidth, kHeight, MemoryBitmaps::opaque(kDesk)));
    images.add("plisticononline.png", MemoryBitmaps::solid(16, 16, MemoryBitmaps::opaque(0xc0c0c0)));
    images.add("plisticonaway.png", MemoryBitmaps::solid(16, 16, MemoryBitmaps::opaque(kAway)));
    images.add("state.png", MemoryBitmaps::rgba(256, 64, [](int x, int y) {
                   const bool marker = x >= kGuildX && x < kGuildX + 16 && y >= kGuildY && y < kGuildY + 16;
                   return MemoryBitmaps::opaque(marker ? kGuildMarker : kSheet);
               }));
    const TString savedStatus = statusimage;
    statusimage = "state.png";
    setPlayerListIcons("Online,Away");

    TServerPlayer& ann = world.online(7, "ann", "Ann");
    ann.playerListIcon = 1;
    TServerPlayer& bob = world.online(8, "bob", "Bob");
    bob.playerListIcon = 1;
    bob.pmText = "\"Guild message:\",meet at the gate";

    TDrawingPanelPixelBuffer panel(nullptr, kWidth, kHeight, 2, 0);
    TPanelInterface* savedPanel = currentDrawingPanel();
    setCurrentDrawingPanel(&panel);
    panel.drawImage("desk.png", 0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight);
    drawPlayerListIcon(4, 4, &ann, false, true);    // nothing waits: the icon
    drawPlayerListIcon(28, 4, &bob, false, true);   // the guild message's marker
    drawPlayerListIcon(52, 4, &bob, false, false);  // messages not shown: the icon
    drawPlayerListIcon(76, 4, &bob, true, true);    // the marker, small
    testing_support::writePanelPng("player_list_icons", panel, kWidth, kHeight);

    const auto at = [&](int x, int y) { return testing_support::panelRgbAt(panel, x, y); };
    EXPECT_EQ(at(12, 12), kAway);
    EXPECT_EQ(at(36, 12), kGuildMarker);
    EXPECT_EQ(at(60, 12), kAway);
    EXPECT_EQ(at(84, 12), kGuildMarker);
    // The small form sits inside the icon's box: its corner shows the desk.
    EXPECT_EQ(at(76, 4), kDesk);
    EXPECT_EQ(at(28, 4), kGuildMarker);

    setCurrentDrawingPanel(savedPanel);
    statusimage = savedStatus;
    clearPlayerListIcons();
    clearImageCache();
}

}  // namespace

}  // namespace player_list_icon_scene_test
