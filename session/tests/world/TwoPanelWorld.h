// The demo set's start level drawn for one local player, on the headless GLES screen and on a
// base window's software panel: the build tree's data folder (tileset, sprite sheet, status
// image, body, head and animations as kdemo writes them), the player at the level's start with a
// name, a chat text and every status element shown, a stand-in world view of 480 x 320 that has
// the focus, and both frames read back as 480 x 320 game pictures of 5-6-5 words.
#pragma once

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/FolderScan.h"
#include "base/TList.h"
#include "base/hooks.h"
#include "client/GameState.h"
#include "client/SessionState.h"
#include "client/settings/hooks.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TPanelInterface.h"
#include "graphics/TWindow.h"
#include "gui/GuiControl.h"
#include "level/TServerLevel.h"
#include "player/TPlayer.h"
#include "session/Game.h"
#include "testing/ScopedSeam.h"
#include "testing/TempDir.h"
#include "testing/graphics/GlesFixture.h"
#include "view/PlayerView.h"

namespace two_panel_world {

constexpr int kGameWidth = 480;
constexpr int kGameHeight = 320;
inline const char* const kStartLevel = "offlinetutorial_b-2.kelno";
constexpr double kStartX = 30.5;
constexpr double kStartY = 40.0;

using Frame565 = std::vector<uint16_t>;

inline int red5(uint16_t p) {
    return p >> 11;
}
inline int green6(uint16_t p) {
    return (p >> 5) & 63;
}
inline int blue5(uint16_t p) {
    return p & 31;
}
// 8-bit approximations of the fields, for colour checks.
inline int red8(uint16_t p) {
    return red5(p) << 3 | red5(p) >> 2;
}
inline int green8(uint16_t p) {
    return green6(p) << 2 | green6(p) >> 4;
}
inline int blue8(uint16_t p) {
    return blue5(p) << 3 | blue5(p) >> 2;
}

// More than one step apart in some field.
inline bool differs(uint16_t a, uint16_t b) {
    return std::abs(red5(a) - red5(b)) > 1 || std::abs(green6(a) - green6(b)) > 1 ||
           std::abs(blue5(a) - blue5(b)) > 1;
}

inline std::string describe(uint16_t p) {
    return "(" + std::to_string(red8(p)) + "," + std::to_string(green8(p)) + "," + std::to_string(blue8(p)) +
           ")";
}

// Writes a 5-6-5 picture as PNG under the test picture folder; the path.
inline std::string writeFrame(const std::string& name, const Frame565& frame) {
    std::vector<uint8_t> rgba(frame.size() * 4);
    for (size_t i = 0; i < frame.size(); ++i) {
        rgba[i * 4] = uint8_t(red8(frame[i]));
        rgba[i * 4 + 1] = uint8_t(green8(frame[i]));
        rgba[i * 4 + 2] = uint8_t(blue8(frame[i]));
        rgba[i * 4 + 3] = 255;
    }
    return testing_support::writePng(name, rgba.data(), kGameWidth, kGameHeight, 4);
}

// White where the two differ by more than a step, the GL picture darkened elsewhere.
inline std::string writeDifference(const std::string& name, const Frame565& gl, const Frame565& software) {
    std::vector<uint8_t> grey(gl.size());
    for (size_t i = 0; i < gl.size(); ++i) {
        grey[i] =
            differs(gl[i], software[i]) ? 255 : uint8_t((red8(gl[i]) + green8(gl[i]) + blue8(gl[i])) / 12);
    }
    return testing_support::writePng(name, grey.data(), kGameWidth, kGameHeight, 1);
}

class TwoPanelWorld : public testing_support::GlesTest {
protected:
    void SetUp() override {
        GlesTest::SetUp();
        if (HasFatalFailure()) return;
        savedBase_ = getBaseFolder();
        savedUser_ = getUserFolder();
        setDataFolders(TString(KELNO_BUILD_DATA_DIR "/"), TString(user_.path().c_str()));
        scanFolderStructure();

        setCurrentDrawingPanel(nullptr);
        ASSERT_TRUE(createMainWindow());
        screen_ = mainWindow()->renderPanel;
        ASSERT_NE(screen_, nullptr);
        glDisable(GL_DITHER);
        // A software window of the device's size in landscape: its rotation panel holds the game
        // picture the way the screen shows it.
        software_.width = 320;
        software_.height = 480;
        software_.updateScreenTransform();
        software_.init();
        ASSERT_NE(dynamic_cast<TDrawingPanelPort*>(software_.rotationPanel), nullptr);

        view_.bounds = {0, 0, kGameWidth, kGameHeight};
        activeView() = &view_;

        localPlayers().insert(0, &player);
        player.setNick(TString("Ada"));
        player.loadLevelLocally(TString(kStartLevel), kStartX, kStartY);
        ASSERT_NE(player.level, nullptr) << "the demo start level is missing from " KELNO_BUILD_DATA_DIR;
        player.setEnabledFeatures(65535);
        player.showstats = 2047;
        player.setHP(3);
        // A middling alignment: the name is drawn white.
        player.ap = 50;
        player.apFrames = 60;
        player.setChat(TString("hello"), false);
        // The rating shows for one frame after a start; both panels draw the chat instead.
        player.ratingShowFrames = -1;
        player.setAni(TString("idle"));
        player.updateViewArea();
        player.centerView();
        PlayerView::of(player).initTileBuffers();
    }
    void TearDown() override {
        localPlayers().remove(&player);
        PlayerView::of(player).freeTileBuffers();
        player.setLevel(nullptr);
        clearLevelLists();
        activeView() = nullptr;
        clearImageCache();
        clearTransforms();
        clearColorTransforms();
        setCurrentDrawingPanel(nullptr);
        delete mainWindow();
        clearFileIndex();
        setDataFolders(savedBase_, savedUser_);
        GlesTest::TearDown();
    }

    // Puts a tile into the level's first layer and repaints the buffers.
    void putTile(int x, int y, int16_t tile) {
        player.level->setTileAt(0, x, y, tile, false);
        PlayerView::of(player).redrawPending = true;
    }

    // One frame of every local player's view on the GLES screen, read back in game orientation.
    Frame565 drawOnScreen() {
        setCurrentDrawingPanel(screen_);
        screen_->setClipRect(0, 0, kGameWidth, kGameHeight);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        Game_Draw(currentGame);
        const std::vector<uint16_t> device = testing_support::readFramebuffer565();
        Frame565 frame(size_t(kGameWidth) * kGameHeight);
        for (int gy = 0; gy < kGameHeight; ++gy) {
            for (int gx = 0; gx < kGameWidth; ++gx)
                frame[size_t(gy) * kGameWidth + gx] = device[size_t(gx) * 320 + size_t(319 - gy)];
        }
        return frame;
    }

    // The same frame on the software panel, reduced to 5-6-5 by dropping the low bits.
    Frame565 drawInSoftware() {
        auto* panel = dynamic_cast<TDrawingPanelPort*>(software_.rotationPanel);
        setCurrentDrawingPanel(panel);
        panel->setClipRect(0, 0, kGameWidth, kGameHeight);
        std::fill_n(panel->getPixels(), size_t(panel->getPitch()) * size_t(panel->height), uint8_t{0});
        // The buffers are painted again for this panel's kind.
        PlayerView::of(player).redrawPending = true;
        Game_Draw(currentGame);
        Frame565 frame(size_t(kGameWidth) * kGameHeight);
        for (int y = 0; y < kGameHeight; ++y) {
            const uint8_t* row = panel->getPixels() + size_t(y) * size_t(panel->getPitch());
            for (int x = 0; x < kGameWidth; ++x) {
                const uint8_t* p = row + x * 4;
                frame[size_t(y) * kGameWidth + x] =
                    uint16_t((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | (p[2] >> 3));
            }
        }
        setCurrentDrawingPanel(screen_);
        PlayerView::of(player).redrawPending = true;
        return frame;
    }

    // The game pixel of a point in map tiles of the player's level, as the view shows it now.
    void toScreen(double x, double y, int& gx, int& gy) const {
        gx = player.viewX + static_cast<int>((x - player.viewOriginX) * 16);
        gy = player.viewY + static_cast<int>((y - player.viewOriginY) * 16);
    }

    TPlayer player{1};

private:
    static GuiControl*& activeView() {
        static GuiControl* view = nullptr;
        return view;
    }

    testing_support::TempDir user_;
    TString savedBase_, savedUser_;
    TPanelInterface* screen_ = nullptr;
    TWindow software_;
    GuiControl view_{TString("TwoPanelView")};
    // The active panel's view is the world view and holds the keyboard.
    struct ActiveView final : SettingsWorldView, SettingsGui {
        GuiControl* worldView2D() override { return activeView(); }
        bool isFirstResponder(GuiControl* control) override { return control == activeView(); }
    } activeViewSeams_;
    ScopedSeam<SettingsWorldView> viewSeam_{activeViewSeams_};
    ScopedSeam<SettingsGui> guiSeam_{activeViewSeams_};
};

}  // namespace two_panel_world
