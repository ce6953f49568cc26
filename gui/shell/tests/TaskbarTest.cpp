// The taskbar: under a skin the bar's frame by the active state, the tray at the right end and
// the two grips; without one exactly a plain control's drawing.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "graphics/tests/RecordingPanel.h"
#include "gui/TGUIStyle.h"
#include "gui/shell/GuiTaskbar.h"
#include "gui/tests/DrawingTestSupport.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"
#include "testing/graphics/MemoryBitmaps.h"

namespace taskbar_test {
namespace {

using gui_test::str;
using testing_support::MemoryBitmaps;
using Calls = std::vector<std::pair<std::string, std::vector<double>>>;

// Compares the draw calls a GuiTaskbar records against expected lists, and checks how the class is
// registered for scripts. The constructor puts a 300 x 30 bar on the canvas with a filled,
// bordered profile; useSkin builds a style in memory and sets it on the bar; drawn renders a
// control into the recording panel and returns its calls as text and numbers. The fixture owns the
// skin, so the bar has to let go of it before it is deleted.
class Taskbar : public drawing_test::RecordedGuiFixture {
protected:
    Taskbar() {
        // The width of 40 divides evenly by both frame counts tested: 20 pixels a frame for two,
        // 10 for four.
        images.add("bar.png", MemoryBitmaps::solid(40, 30, 0x3060a0ffu));
        images.add("tray.png", MemoryBitmaps::solid(16, 30, 0x204080ffu));
        images.add("grip.png", MemoryBitmaps::solid(6, 20, 0x101010ffu));
        look = addProfile("TaskbarProfile");
        look->opaque = true;
        look->fillColor = {200, 200, 200, 255};
        look->border = 1;
        look->borderColor = {10, 20, 30, 255};
        bar = new GuiTaskbar(TString("taskbar"));
        bar->resize({0, 0}, {300, 30});
        bar->setProfile(look);
        canvas->addObject(bar);
    }
    ~Taskbar() override {
        bar->setStyle(nullptr);
        delete skin;
    }
    // Overwrites the skin pointer without deleting the old style, so a caller using it repeatedly
    // must first detach and delete the previous one. Only the bar section gets barFrames; the tray
    // and grip sections keep their default count.
    void useSkin(int barFrames) {
        skin = new TGUIStyle(TString("taskbartest.uis"));
        const struct {
            const char* section;
            const char* image;
        } parts[] = {
            {"Taskbar.Horz", "bar.png"}, {"Taskbar.TrayHorz", "tray.png"}, {"Taskbar.RebarHorz", "grip.png"}};
        for (const auto& p : parts) {
            auto* part = new TGUIStyleInfo::Button(TString(p.section));
            part->image = p.image;
            if (p.section == std::string("Taskbar.Horz")) part->frameCount = barFrames;
            skin->info.parts.add(part);
        }
        skin->info.rebarImage = "grip.png";
        bar->setStyle(skin);
    }
    // Every call drawn for the bar at the offset, by operation (and image) and numbers.
    Calls drawn(GuiControl* control, Point2I offset) {
        // Drops what earlier renders recorded, so the result holds this control's calls alone, in
        // drawing order.
        panel.clear();
        control->onRender(offset);
        Calls found;
        for (const PanelCall& c : panel.calls)
            found.push_back({str(c.operation) + " " + str(c.name), c.values});
        return found;
    }

    MemoryBitmaps images;
    GuiControlProfile* look = nullptr;
    GuiTaskbar* bar = nullptr;
    TGUIStyle* skin = nullptr;
};

TEST_F(Taskbar, TheSkinDrawsTheBarFrameTheTrayAndTwoGrips) {
    const struct {
        const char* what;
        int frames;  // the bar section's "FrameCount"; 0: none given
        bool active;
        int sourceX, sourceWidth;
    } cases[] = {
        {"active, two frames by default", 0, true, 0, 20},
        {"inactive, two frames by default", 0, false, 20, 20},
        {"active, four frames", 4, true, 0, 10},
        {"inactive, four frames", 4, false, 10, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useSkin(c.frames);
        bar->setActive(c.active);
        // Numbers are destination x, y, width, height, then source x, y, width, height. With four
        // frames and an inactive bar, the 40-pixel image gives frames of 10 and the second one
        // starts at 10; the destination stays 300 wide, so the frame is stretched.
        const Calls expected = {
            {"drawImage bar.png", {5, 7, 300, 30, double(c.sourceX), 0, double(c.sourceWidth), 30}},
            // The tray over 172 to 300, whatever its image's width.
            {"drawImage tray.png", {5 + 172, 7, 128, 30, 0, 0, 16, 30}},
            // The grips as wide as their image, 2 below the top and 4 less high.
            {"drawImage grip.png", {5 + 108, 9, 6, 26, 0, 0, 6, 20}},
            {"drawImage grip.png", {5 + 180, 9, 6, 26, 0, 0, 6, 20}},
        };
        Calls images;
        // Keeps only the image calls, so other drawing doesn't affect the comparison, while their
        // order still counts.
        for (auto& call : drawn(bar, {5, 7})) {
            if (call.first.rfind("drawImage", 0) == 0) images.push_back(call);
        }
        EXPECT_EQ(images, expected);
        // Detach, delete, then null: the next useSkin overwrites the pointer, and after the last
        // case the destructor would otherwise delete the same skin twice.
        bar->setStyle(nullptr);
        delete skin;
        skin = nullptr;
    }
    bar->setActive(true);
}

// Without a skin, a taskbar draws what a plain control with its profile and children draws.
TEST_F(Taskbar, UnskinnedItDrawsAsAPlainControl) {
    auto* plain = new GuiControl(TString("plain"));
    plain->resize({0, 40}, {300, 30});
    plain->setProfile(look);
    canvas->addObject(plain);
    // Each parent gets its own identical child, so the drawing of children is compared too.
    for (GuiControl* parent : {static_cast<GuiControl*>(bar), plain}) {
        auto* clock = new GuiControl(TString("clock"));
        clock->resize({250, 5}, {40, 20});
        clock->setProfile(look);
        parent->addObject(clock);
    }
    const Calls expected = drawn(plain, {5, 7});
    // Two empty lists would also be equal, so the plain control must have drawn something.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(drawn(bar, {5, 7}), expected);
}

TEST_F(Taskbar, ScriptsMakeItByNameWithNoMembersOfItsOwn) {
    TObjectCreator* creator = TObjectCreator::find(TString("GuiTaskbar"));
    ASSERT_NE(creator, nullptr);
    TKelnoVar* made = creator->function(TString("made"));
    auto* taskbar = dynamic_cast<GuiTaskbar*>(made);
    ASSERT_NE(taskbar, nullptr);
    EXPECT_EQ(str(taskbar->name), "made");
    EXPECT_EQ(taskbar->classTable, GuiTaskbar::table());
    EXPECT_EQ(str(GuiTaskbar::table()->parentName), "GuiControl");
    TList* own = GuiTaskbar::table()->getOwnProperties();
    EXPECT_EQ(own->count(), 0);
    delete own;
    // It was never added to a parent, so the test deletes it itself.
    delete taskbar;
}

}  // namespace
}  // namespace taskbar_test
