// What the window tests share: a 480 x 320 canvas, a window profile whose bitmap array is cut
// from a generated image of solid pieces of known sizes, windows placed under a parent with their
// events recorded, pointer input through the canvas and script property writes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "graphics/ImageCache.h"
#include "gui/GuiCanvas.h"
#include "gui/shell/GuiWindowCtrl.h"
#include "gui/tests/DrawingTestSupport.h"
#include "gui/tests/GuiTestSupport.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "testing/graphics/MemoryBitmaps.h"

namespace window_test {

using gui_test::eventLog;
using gui_test::str;

// Piece sizes of the window bitmap array: buttons 16 x 16; active title corners 4 wide and the
// middle 20 high; inactive title 18 high; left edge 3, right edge 5 wide; bottom row 4 high;
// the background 10 x 10.
inline std::vector<std::pair<int, int>> windowPieces(int count) {
    std::vector<std::pair<int, int>> sizes;
    for (int i = 0; i < count; ++i) {
        std::pair<int, int> size{16, 16};
        switch (i) {
            case 12:
            case 13:
                size = {4, 20};
                break;
            case 14:
                size = {8, 20};
                break;
            case 15:
            case 16:
                size = {4, 18};
                break;
            case 17:
                size = {8, 18};
                break;
            case 18:
                size = {3, 8};
                break;
            case 19:
                size = {5, 8};
                break;
            case 20:
                size = {3, 4};
                break;
            case 21:
                size = {8, 4};
                break;
            case 22:
                size = {5, 4};
                break;
            case 23:
                size = {10, 10};
                break;
            default:
                break;
        }
        sizes.push_back(size);
    }
    return sizes;
}

class WindowFixture : public drawing_test::RecordedGuiFixture {
protected:
    WindowFixture() {
        canvas->resize({0, 0}, {480, 320});
        for (int count : {22, 23, 24}) {
            images.add("window" + std::to_string(count) + ".png",
                       drawing_test::pieceImage(windowPieces(count)));
        }
        profile = addProfile("GuiWindowProfile");
        profile->setBitmap("window24.png");
        profile->focusOnShow = false;
        // The controls inside windows take input and are tab stops.
        childProfile = addProfile("ChildProfile", true, true);
        childProfile->focusOnShow = false;
    }

    // A window at (x, y, w, h) under parent (not attached when null), events recorded under its
    // name; the parent owns it, or the caller.
    GuiWindowCtrl* addWindow(GuiControl* parent, const char* name, int x, int y, int w, int h,
                             GuiControlProfile* look = nullptr) {
        auto* window = new GuiWindowCtrl(TString(name));
        window->setProfile(look ? look : profile);
        window->resize({x, y}, {w, h});
        gui_test::recordEvents(window, name);
        if (parent) parent->addObject(window);
        return window;
    }

    // A plain control taking input under parent.
    GuiControl* addChild(GuiControl* parent, const char* name, int x, int y, int w, int h) {
        return addControl(parent, name, x, y, w, h, childProfile);
    }

    // A script property written as a script writes it.
    static void write(TKelnoVar* object, const char* property, const char* value) {
        TScriptProperty* p = object->classTable->findProperty(TString(property));
        ASSERT_NE(p, nullptr) << property;
        p->writeString(object, TString(value));
    }
    static std::string read(TKelnoVar* object, const char* property) {
        TScriptProperty* p = object->classTable->findProperty(TString(property));
        EXPECT_NE(p, nullptr) << property;
        return p ? str(p->readString(object)) : std::string();
    }

    // Pointer 0 pressed and released at canvas points, as the platform hands them over.
    void press(int x, int y) {
        gui_test::pointerTo(canvas, x, y);
        gui_test::pointerButton(canvas, kButtonLeft, kActionMake);
    }
    void release(int x, int y) {
        gui_test::pointerTo(canvas, x, y);
        gui_test::pointerButton(canvas, kButtonLeft, kActionBreak);
    }
    void dragTo(int x, int y) { gui_test::pointerTo(canvas, x, y); }

    static GuiEvent at(int x, int y, int clicks = 1) {
        GuiEvent event;
        event.point = {x, y};
        event.clickCount = uint8_t(clicks);
        return event;
    }

    static std::string rect(const RectI& r) {
        return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
               std::to_string(r.height);
    }

    testing_support::MemoryBitmaps images;
    GuiControlProfile* profile = nullptr;
    GuiControlProfile* childProfile = nullptr;
};

}  // namespace window_test
