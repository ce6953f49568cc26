// Scripts and the picture wheel: made by class name, rows added, inserted and removed through the
// methods, a row's members (a new image drops its panels, the same one keeps them), the wheel's
// settings, a restricted wheel refusing every change, and "rows" a read-only view of the rows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "gui/shell/GuiSlideShowCtrl.h"
#include "gui/shell/tests/ShellScriptFixture.h"
#include "gui/tests/GuiTestSupport.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"
#include "script/TScriptUniverse.h"
#include "testing/graphics/MemoryBitmaps.h"

namespace slide_show_script_test {
namespace {

using gui_test::str;
using testing_support::MemoryBitmaps;

// Each test joins kasm lines from the fixture's helpers into one script, runs it in the shared
// world, then checks the outcome from two sides: texts the script left on the stack or in globals,
// and the C++ wheel and rows those globals lead to. The script has to create "w" before wheel()
// finds anything. No frame passes run here, so panels exist only after a test calls
// prepareEntryPanels itself. The last test needs no script and works on a wheel made in C++.
class SlideShowScript : public shell_script_test::ShellScriptFixture {
protected:
    // saved_ is initialised before the body runs, so it holds the panel that was current before
    // panel_ takes its place.
    SlideShowScript() : panel_(nullptr, 64, 64, 2, 0), saved_(currentDrawingPanel()) {
        clearImageCache();
        setCurrentDrawingPanel(&panel_);
        images_.add("a.png", MemoryBitmaps::solid(4, 4, 0x102030ffu));
        images_.add("b.png", MemoryBitmaps::solid(4, 4, 0x405060ffu));
    }
    // The body runs before the members are destroyed, so the current panel stops pointing at
    // panel_ while panel_ still exists.
    ~SlideShowScript() override {
        setCurrentDrawingPanel(saved_);
        clearImageCache();
    }
    std::string var(const char* name) {
        TKelnoVar* v = world.universe()->findVar(name);
        return v ? str(v->readString()) : "<none>";
    }
    // Gives the object a variable refers to, and null both for a missing variable and for one that
    // refers to nothing.
    TKelnoVar* held(const char* name) {
        TKelnoVar* v = world.universe()->findVar(name);
        return v ? v->readObject() : nullptr;
    }
    // Here the global itself is the control, so it is cast directly instead of being read through
    // readObject.
    GuiSlideShowCtrl* wheel() { return dynamic_cast<GuiSlideShowCtrl*>(world.universe()->findVar("w")); }

private:
    MemoryBitmaps images_;
    TDrawingPanelPixelBuffer panel_;
    TPanelInterface* saved_;
};

TEST_F(SlideShowScript, ScriptsBuildAWheelByName) {
    ASSERT_NE(TObjectCreator::find(TString("GuiSlideShowCtrl")), nullptr);
    EXPECT_EQ(TObjectCreator::find(TString("GuiSlideShowEntry")), nullptr);
    EXPECT_EQ(str(TProperties::find(TString("GuiSlideShowCtrl"))->parentName), "GuiAnimationCtrl");
    EXPECT_EQ(str(TProperties::find(TString("GuiSlideShowEntry"))->parentName), "TKelnoVar");
    // Arguments are pushed last first, so insertRow gets index 0 and id 9. The rows become c, a, b
    // and the selection moves from 1 to 2. Removing id 7 takes out a, leaving c, b with row 1
    // selected; id 70 matches no row and changes nothing.
    runScript(make("w", "GuiSlideShowCtrl") + assign("w", "animationtime", "pushn 0") +
              keep("a", "w", "addRow", "pushn 7\n") + keep("b", "w", "addRow", "pushn 8\n") +
              call("w", "setSelectedRow", "pushn 1\n") + "pop\n" +
              // Before the selected row: the same row stays selected.
              keep("c", "w", "insertRow", "pushn 9\npushn 0\n") + keep("selected", "w", "getSelectedRow") +
              keep("count", "w", "rowCount") + assign("b", "image", "pushs \"a.png\"") + read("b", "image") +
              read("b", "id") + assign("b", "id", "pushn 80") + read("b", "id") + read("w", "isendless") +
              assign("w", "isendless", "pushn 1") + read("w", "isendless") + read("w", "scrollonvisible") +
              assign("w", "overlayimage", "pushs \"frame.png\"") + read("w", "overlayimage") +
              call("w", "removeRowById", "pushn 7\n") + "pop\n" + call("w", "removeRowById", "pushn 70\n") +
              "pop\n" + keep("after", "w", "rowCount") + keep("selectedAfter", "w", "getSelectedRow"));
    ASSERT_NE(wheel(), nullptr);
    EXPECT_EQ(var("selected"), "2");
    EXPECT_EQ(var("count"), "3");
    // Only the read() calls leave values here, in script order; keep() assigns its result away and
    // the plain calls are popped.
    EXPECT_EQ(stack(), (std::vector<std::string>{"s:a.png", "s:8", "s:80", "s:false", "s:true", "s:true",
                                                 "s:frame.png"}));
    EXPECT_EQ(var("after"), "2");
    EXPECT_EQ(var("selectedAfter"), "1");
    EXPECT_EQ(dynamic_cast<GuiSlideShowEntry*>(held("a")), nullptr)
        << "a removed row reads null for the script that held it";
    EXPECT_EQ(held("b"), wheel()->getSlide(1));
    EXPECT_EQ(held("c"), wheel()->getSlide(0));

    runScript(call("w", "clearRows") + "pop\n" + keep("cleared", "w", "rowCount"));
    EXPECT_EQ(var("cleared"), "0");
}

TEST_F(SlideShowScript, ANewImageDropsTheRowsPanelsTheSameOneKeepsThem) {
    runScript(make("w", "GuiSlideShowCtrl") + keep("r", "w", "addRow", "pushn 1\n") +
              assign("r", "image", "pushs \"a.png\""));
    auto* row = dynamic_cast<GuiSlideShowEntry*>(held("r"));
    ASSERT_NE(row, nullptr);
    wheel()->prepareEntryPanels();
    TPanelInterface* prepared = row->imagePanel;
    // A null here would let the pointer comparison below pass without proving anything.
    ASSERT_NE(prepared, nullptr);
    runScript(assign("r", "image", "pushs \"a.png\""));
    // Nothing prepares panels in between, so a dropped panel would read null.
    EXPECT_EQ(row->imagePanel, prepared);
    runScript(assign("r", "image", "pushs \"b.png\""));
    EXPECT_FALSE(row->hasPanels());
    wheel()->prepareEntryPanels();
    EXPECT_TRUE(row->hasPanels());
}

TEST_F(SlideShowScript, ARestrictedWheelRefusesEveryChange) {
    runScript(make("w", "GuiSlideShowCtrl") + keep("r", "w", "addRow", "pushn 1\n"));
    // Set only after the first row is in, so that the removals below have a row to aim at.
    wheel()->setScriptAccessRestricted(true);
    runScript(keep("added", "w", "addRow", "pushn 2\n") +
              keep("inserted", "w", "insertRow", "pushn 3\npushn 0\n") + call("w", "removeRow", "pushn 0\n") +
              "pop\n" + call("w", "removeRowById", "pushn 1\n") + "pop\n" + call("w", "clearRows") + "pop\n");
    EXPECT_EQ(dynamic_cast<GuiSlideShowEntry*>(held("added")), nullptr);
    EXPECT_EQ(dynamic_cast<GuiSlideShowEntry*>(held("inserted")), nullptr);
    ASSERT_EQ(wheel()->getNumEntries(), 1);
    // The count alone would not show that the remaining row is still the original one.
    EXPECT_EQ(held("r"), wheel()->getSlide(0));
}

TEST_F(SlideShowScript, RowsIsAReadOnlyViewOfTheRows) {
    auto wheel = std::make_unique<GuiSlideShowCtrl>(TString("wheel"));
    GuiSlideShowEntry* first = wheel->insertSlide(1, -1);
    GuiSlideShowEntry* second = wheel->insertSlide(2, -1);
    auto* rowsVar = static_cast<TKelnoVar*>(wheel->ownVariables()->find(TString("rows")));
    ASSERT_NE(rowsVar, nullptr);
    // The same address means the variable looks at the wheel's own list, not at a copy.
    EXPECT_EQ(rowsVar->elementObjects(), &wheel->rows);
    EXPECT_EQ(rowsVar->getArraySize(), 2);
    EXPECT_EQ(rowsVar->getArrayCellObject(1), second);
    // A script's writes to the array change nothing: the wheel would read a text as a row.
    rowsVar->deleteArrayCell(0);
    rowsVar->insertArrayCellString(-1, TString("x"));
    rowsVar->setArrayCellString(0, TString("y"));
    ASSERT_EQ(wheel->getNumEntries(), 2);
    // One deletion plus one insertion would also leave two rows, so the entries themselves are
    // compared.
    EXPECT_EQ(wheel->getSlide(0), first);
    EXPECT_EQ(wheel->getSlide(1), second);
    // The handle turns null once its object is gone, which shows that the rows die with the wheel.
    TVarHandle held(second);
    wheel.reset();
    EXPECT_EQ(held.get(), nullptr);
}

}  // namespace
}  // namespace slide_show_script_test
