// The drawing-panel control: its class and panel, what each command invalidates, the profile it
// lends, resizes, the frame pass after a graphics reset and after changes made on the panel
// itself (the screen then written as PNG under $KELNO_TEST_PNG_DIR), arriving files, a control
// whose panel the script's variables lost, and a kasm program making the control by name and
// painting it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "client/settings/ClientOptions.h"
#include "display/TDrawingPanel.h"
#include "display/TDrawingPanelOperation.h"
#include "display/tests/DrawingPanelSupport.h"
#include "gui/GuiCanvas.h"
#include "gui/controls/GuiDrawingPanel.h"
#include "gui/tests/GuiTestSupport.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "testing/LogCapture.h"
#include "testing/graphics/GlesFixture.h"
#include "vm/tests/InterpTestSupport.h"

namespace drawing_panel_ctrl_test {
namespace {

using display_test::kClear;
using display_test::kGreen;
using display_test::kRed;
using display_test::kWhite;
using display_test::panelPixel;
using gui_test::str;

// The control's place on the canvas.
constexpr int kX = 30, kY = 40;

class DrawingPanelCtrl : public gui_test::GuiFixture {
protected:
    DrawingPanelCtrl() {
        profile = addProfile("DrawingLook");
        profile->fontType = "Arial";
        profile->fontSize = 12;
        profile->fontColors[0] = {255, 0, 0, 255};
    }

    // A control of the size at (kX, kY) on the canvas (awake), with the profile or none.
    GuiDrawingPanel* add(int w, int h, GuiControlProfile* look) {
        auto* control = new GuiDrawingPanel(TString("drawing"));
        if (look) control->setProfile(look);
        canvas->addObject(control);
        control->resize({kX, kY}, {w, h});
        settle(control);
        return control;
    }
    // A frame pass has run and the canvas drew: nothing pending.
    void settle(GuiDrawingPanel* control) {
        canvas->frameUpdate(true);
        canvas->takeUpdateRects();
        control->dirty = false;
    }
    // What the canvas collected, in the control's coordinates; (0, 0, 0, 0) for nothing.
    RectD invalidated() const {
        const RectD r = canvas->getUpdateRegion().getBounds();
        if (canvas->getUpdateRegion().isEmpty()) return r;
        return {r.x - kX, r.y - kY, r.width, r.height};
    }

    display_test::SoftwareScreen software;
    GuiControlProfile* profile = nullptr;
};

std::string rect(const RectD& r) {
    char text[96];
    std::snprintf(text, sizeof text, "%g,%g,%g,%g", r.x, r.y, r.width, r.height);
    return text;
}

// A blue pixel at (50, 40) written into the panel's port itself, not recorded: only the port it
// was written into shows it.
void markPort(const TDrawingPanel& panel) {
    auto* port = dynamic_cast<TDrawingPanelPort*>(panel.getPort());
    ASSERT_NE(port, nullptr);
    ASSERT_NE(port->getPixels(), nullptr);
    ASSERT_GT(port->width, panel.partX + 50);
    ASSERT_GT(port->height, panel.partY + 40);
    uint8_t* p = port->getPixels() + ptrdiff_t(panel.partY + 40) * port->getPitch() + 4 * (panel.partX + 50);
    p[0] = 0, p[1] = 0, p[2] = 255, p[3] = 255;
}
bool portMarked(const TDrawingPanel& panel) {
    return panelPixel(panel, 50, 40) == display_test::kBlue;
}

TEST_F(DrawingPanelCtrl, ClassCreatorAndItsPanel) {
    TProperties* table = TProperties::find("GuiDrawingPanel");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(str(table->parentName), "GuiControl");
    TObjectCreator* creator = TObjectCreator::find("GuiDrawingPanel");
    ASSERT_NE(creator, nullptr);
    auto* control = dynamic_cast<GuiDrawingPanel*>(creator->function(TString("made")));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(str(control->name), "made");
    EXPECT_EQ(str(control->getObjectType()), "GuiDrawingPanel");

    // The panel: the control's variable "panel", at the constructor's 64 x 64, with its port.
    TDrawingPanel* panel = control->getPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(control->ownVariables()->find(TString("panel")), panel);
    EXPECT_EQ(str(panel->name), "panel");
    EXPECT_FALSE(panel->keepAlpha);
    EXPECT_EQ(panel->width, 64);
    EXPECT_EQ(panel->height, 64);
    EXPECT_NE(panel->getPort(), nullptr);

    const struct {
        const char* property;
        const char* value;
    } reads[] = {{"partx", "0"}, {"party", "0"}, {"partw", "64"}, {"parth", "64"}};
    for (const auto& r : reads) {
        TScriptProperty* entry = control->classTable->findProperty(TString(r.property));
        ASSERT_NE(entry, nullptr) << r.property;
        EXPECT_EQ(str(entry->readString(control)), r.value) << r.property;
        // Read-only.
        entry->writeString(control, TString("7"));
        EXPECT_EQ(str(entry->readString(control)), r.value) << r.property;
    }
    // The control's variables own the panel: it goes with the control (ASan watches).
    delete control;
}

TEST_F(DrawingPanelCtrl, EachCommandInvalidatesWhatItTouched) {
    ASSERT_GT(profile->getTextWidth(TString("Hi")), 0) << "no font for Arial";
    const double textW = profile->getTextWidth(TString("Hi"));
    const double textH = profile->getTextHeight();
    struct Case {
        const char* name;
        bool startClear;  // else one image is drawn first
        std::function<void(GuiDrawingPanel*)> command;
        std::string expected;  // the invalidated rectangle in the control, "" for none
        bool marked;           // the control flagged as changed (drawn whole on the next pass)
        int recorded;          // operations the command added
    };
    const std::string text = "20,30," + std::to_string(int(textW)) + "," + std::to_string(int(textH));
    const Case cases[] = {
        {"line of width 2", true, [](GuiDrawingPanel* c) { c->drawLine(10, 10, 20, 30, 2); }, "9,9,12,22",
         false, 1},
        {"line drawn backwards", true, [](GuiDrawingPanel* c) { c->drawLine(20, 30, 10, 10, 2); },
         "9,9,12,22", false, 1},
        // Below one pixel (or NaN) the port strokes a hairline.
        {"line of NaN width", true, [](GuiDrawingPanel* c) { c->drawLine(10, 10, 20, 30, NAN); },
         "9.5,9.5,11,21", false, 1},
        {"line of width 0", true, [](GuiDrawingPanel* c) { c->drawLine(10, 10, 20, 30, 0); }, "9.5,9.5,11,21",
         false, 1},
        {"line of width -3", true, [](GuiDrawingPanel* c) { c->drawLine(10, 10, 20, 30, -3); },
         "9.5,9.5,11,21", false, 1},
        {"curve of width 0", true, [](GuiDrawingPanel* c) { c->drawCurve(5, 10, 30, 2, 15, 25, 0); },
         "4.5,1.5,26,24", false, 1},
        // The control point bends the curve past its end points' box: it counts.
        {"curve", true, [](GuiDrawingPanel* c) { c->drawCurve(5, 10, 30, 2, 15, 25, 2); }, "4,1,27,25", false,
         1},
        {"stretched image", true,
         [](GuiDrawingPanel* c) { c->drawImageStretched(5, 6, 20, 10, "red.png", 0, 0, 10, 10); },
         "5,6,20,10", false, 1},
        {"image rectangle", true,
         [](GuiDrawingPanel* c) { c->drawImageRectangle(3, 4, "red.png", 1, 1, 7, 8); }, "3,4,7,8", false, 1},
        {"image", true, [](GuiDrawingPanel* c) { c->drawImage(3, 4, "red.png"); }, "", true, 1},
        {"text", true, [](GuiDrawingPanel* c) { c->drawText(20, 30, "Hi"); }, text, false, 1},
        {"clear rectangle", false, [](GuiDrawingPanel* c) { c->clearRectangle(2, 3, 4, 5); }, "2,3,4,5",
         false, 1},
        {"clear rectangle on a clear panel", true, [](GuiDrawingPanel* c) { c->clearRectangle(2, 3, 4, 5); },
         "", false, 0},
        // The clear of the whole area drops the image it wipes out.
        {"clear all", false, [](GuiDrawingPanel* c) { c->clearAll(); }, "", true, 0},
        {"clear all on a clear panel", true, [](GuiDrawingPanel* c) { c->clearAll(); }, "", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GuiDrawingPanel* control = add(100, 80, profile);
        TDrawingPanel* panel = control->getPanel();
        if (!c.startClear) {
            panel->drawImage(50, 50, "green.png");
            settle(control);
        }
        const int before = panel->operationCount();
        const uint64_t count = panel->getChangeCount();
        const std::vector<uint32_t> old = display_test::areaPixels(*panel);
        c.command(control);
        EXPECT_EQ(c.expected.empty() ? std::string() : rect(invalidated()), c.expected);
        // Every pixel the command changed lies in what it invalidated (whole when marked).
        const RectD area = c.marked ? RectD{0, 0, 100, 80} : invalidated();
        const std::vector<uint32_t> now = display_test::areaPixels(*panel);
        for (size_t i = 0; i < now.size(); ++i) {
            if (now[i] == old[i]) continue;
            const int x = int(i % 100), y = int(i / 100);
            EXPECT_TRUE(x >= std::floor(area.x) && x < std::ceil(area.x + area.width) &&
                        y >= std::floor(area.y) && y < std::ceil(area.y + area.height))
                << "pixel " << x << "," << y << " outside " << rect(area);
        }
        EXPECT_EQ(control->dirty, c.marked);
        EXPECT_EQ(panel->operationCount() - before, c.recorded);
        if (c.recorded == 0 && !c.marked) {
            EXPECT_EQ(panel->getChangeCount(), count);
        }
        // What the command invalidated covers its change: the frame pass adds nothing.
        canvas->takeUpdateRects();
        control->dirty = false;
        canvas->frameUpdate(true);
        EXPECT_TRUE(canvas->getUpdateRegion().isEmpty());
        canvas->removeObject(control);
        delete control;
    }
}

TEST_F(DrawingPanelCtrl, LinesCurvesAndTextTakeTheControlsProfile) {
    profile->textshadow = true;
    profile->shadowOffset = {3, 4};
    GuiDrawingPanel* control = add(100, 80, profile);
    TDrawingPanel* panel = control->getPanel();

    control->drawLine(0, 5, 99, 5, 1);
    EXPECT_EQ(panel->getProfile(), profile);
    EXPECT_EQ(panelPixel(*panel, 40, 5), kRed);

    // The shadow lies at its offset, outside the text's own box: it is invalidated too.
    canvas->takeUpdateRects();
    control->drawText(20, 30, "Hi");
    const double w = profile->getTextWidth(TString("Hi")), h = profile->getTextHeight();
    EXPECT_EQ(rect(invalidated()), rect({20, 30, w + 3, h + 4}));
    const auto* text =
        dynamic_cast<const TPanelOperation_DrawText*>(panel->operationAt(panel->operationCount() - 1));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(str(text->fontName), "Arial");
    EXPECT_TRUE(text->shadow);

    // A private profile on the panel lasts until the next line, curve or text through the control.
    for (const char* command : {"line", "curve", "text"}) {
        SCOPED_TRACE(command);
        panel->setUseOwnProfile(true);
        GuiControlProfile* own = panel->getProfile();
        ASSERT_NE(own, profile);
        own->fontColors[0] = {0, 255, 0, 255};
        panel->drawLine(0, 7, 99, 7, 1);
        EXPECT_EQ(panelPixel(*panel, 40, 7), kGreen);
        if (std::string(command) == "line") control->drawLine(0, 9, 99, 9, 1);
        if (std::string(command) == "curve") control->drawCurve(0, 9, 50, 9, 99, 9, 1);
        if (std::string(command) == "text") control->drawText(0, 60, "x");
        EXPECT_EQ(panel->ownProfile, nullptr);
        EXPECT_EQ(panel->getProfile(), profile);
    }
    EXPECT_EQ(panelPixel(*panel, 40, 9), kRed);
}

TEST_F(DrawingPanelCtrl, TextWithoutAProfilePaintsInTheDefaultFontAndInvalidatesNothing) {
    // Never woke: no profile of its own and none found at a wake.
    auto* control = new GuiDrawingPanel(TString("asleep"));
    ASSERT_EQ(control->getProfile(), nullptr);
    TDrawingPanel* panel = control->getPanel();
    control->drawText(2, 2, "Hi");
    ASSERT_EQ(panel->operationCount(), 1);
    const auto* text = dynamic_cast<const TPanelOperation_DrawText*>(panel->operationAt(0));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(str(text->fontName), str(clientOptions().defaultFontName));
    EXPECT_EQ(panel->getProfile(), nullptr);
    EXPECT_TRUE(canvas->getUpdateRegion().isEmpty());
    EXPECT_FALSE(control->dirty);
    delete control;

    // On the canvas, with the profile taken away: painted, still nothing invalidated.
    GuiDrawingPanel* shown = add(100, 80, nullptr);
    shown->setProfile(nullptr);
    ASSERT_EQ(shown->getProfile(), nullptr);
    ASSERT_TRUE(shown->isActuallyVisible());
    shown->drawText(2, 2, "Hi");
    EXPECT_EQ(shown->getPanel()->operationCount(), 1);
    EXPECT_TRUE(canvas->getUpdateRegion().isEmpty());
}

TEST_F(DrawingPanelCtrl, ResizesGiveThePanelTheExtentAskedFor) {
    const struct {
        const char* name;
        Point2I position, extent;
        Point2I control;  // the control's extent afterwards
        Point2I panel;    // the panel's
        bool samePort;    // the port and its pixels kept
        bool imageShown;  // the picture's red image at (0, 0) shows
    } cases[] = {
        {"moved only", {50, 60}, {100, 80}, {100, 80}, {100, 80}, true, true},
        {"nothing changes", {kX, kY}, {100, 80}, {100, 80}, {100, 80}, true, true},
        // The new port is painted again from the record.
        {"larger", {kX, kY}, {200, 50}, {200, 50}, {200, 50}, false, true},
        {"below the minimum", {kX, kY}, {4, 2}, {8, 8}, {4, 2}, false, true},
        {"negative", {kX, kY}, {-5, 20}, {8, 20}, {-5, 20}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GuiDrawingPanel* control = add(100, 80, profile);
        TDrawingPanel* panel = control->getPanel();
        panel->drawImage(0, 0, "red.png");
        settle(control);
        // A port made anew may sit at the old one's address: a pixel written straight into the
        // old port, past the record, tells whether it was kept.
        markPort(*panel);
        control->resize(c.position, c.extent);
        EXPECT_EQ(control->getExtent().x, c.control.x);
        EXPECT_EQ(control->getExtent().y, c.control.y);
        EXPECT_EQ(panel->width, c.panel.x);
        EXPECT_EQ(panel->height, c.panel.y);
        EXPECT_EQ(portMarked(*panel), c.samePort);
        EXPECT_EQ(panelPixel(*panel, 1, 1) == kRed, c.imageShown);
        EXPECT_EQ(panel->operationCount(), 1);
        canvas->removeObject(control);
        delete control;
    }
}

TEST_F(DrawingPanelCtrl, TheFramePassRepaintsAfterAResetAndAfterChangesOnThePanel) {
    GuiDrawingPanel* control = add(100, 80, profile);
    TDrawingPanel* panel = control->getPanel();
    control->drawImage(2, 2, "red.png");
    settle(control);
    const std::string whole = "0,0,100,80";

    // A graphics reset: the pass makes the port again, replays and redraws the control now.
    markPort(*panel);
    graphicsResetTime = software.clock.absoluteTime() + 1;
    software.clock.advance(2);
    canvas->frameUpdate(true);
    EXPECT_FALSE(portMarked(*panel));
    EXPECT_EQ(panelPixel(*panel, 5, 5), kRed);
    EXPECT_EQ(rect(invalidated()), whole);
    canvas->takeUpdateRects();
    canvas->frameUpdate(true);
    EXPECT_TRUE(canvas->getUpdateRegion().isEmpty());

    // Painting the variable "panel" directly, between frames: the next pass redraws the control.
    panel->drawLine(0, 50, 99, 50, 1);
    canvas->frameUpdate(true);
    EXPECT_EQ(rect(invalidated()), whole);
    canvas->takeUpdateRects();

    // A change on the panel before a command through the control is not taken for covered by the
    // command's small rectangle.
    panel->drawImage(60, 60, "green.png");
    control->drawLine(0, 0, 1, 0, 1);
    canvas->takeUpdateRects();
    canvas->frameUpdate(true);
    EXPECT_EQ(rect(invalidated()), whole);

    // Drawn on screen unscaled at the control's place, children on top.
    control->drawText(20, 4, "Panel");
    control->drawCurve(40, 30, 70, 10, 98, 30, 2);
    settle(control);
    canvas->renderWithEffects({0, 0});
    EXPECT_EQ(display_test::pixelAt(&software.screen, kX + 5, kY + 5), kRed);
    EXPECT_EQ(display_test::pixelAt(&software.screen, kX + 40, kY + 50), kWhite);
    EXPECT_EQ(display_test::pixelAt(&software.screen, kX + 65, kY + 65), kGreen);
    testing_support::writePng("gui_controls_drawing_panel", software.screen.getPixels(),
                              software.screen.width, software.screen.height, 4);
}

TEST_F(DrawingPanelCtrl, AControlMadeWithoutADrawingPanelGetsItsPortInTheFramePass) {
    setCurrentDrawingPanel(nullptr);
    auto* control = new GuiDrawingPanel(TString("early"));
    TDrawingPanel* panel = control->getPanel();
    EXPECT_EQ(panel->getPort(), nullptr);
    // Painted while there is nowhere to paint: recorded all the same.
    control->drawImage(0, 0, "red.png");
    setCurrentDrawingPanel(&software.screen);
    canvas->addObject(control);
    canvas->takeUpdateRects();
    canvas->frameUpdate(true);
    ASSERT_NE(panel->getPort(), nullptr);
    EXPECT_EQ(panelPixel(*panel, 5, 5), kRed);
    EXPECT_EQ(rect(canvas->getUpdateRegion().getBounds()), "0,0,64,64");
}

TEST_F(DrawingPanelCtrl, AnArrivingFileRepaintsOnlyAPanelThatUsesIt) {
    GuiDrawingPanel* control = add(100, 80, profile);
    TDrawingPanel* panel = control->getPanel();
    control->drawImage(0, 0, "Downloads/A.png");
    settle(control);
    EXPECT_EQ(panelPixel(*panel, 5, 5), kClear);
    software.images.add("a.png", testing_support::MemoryBitmaps::solid(10, 10, kGreen));
    clearImageCache();

    EXPECT_FALSE(control->onFileDownloaded("b.png"));
    EXPECT_FALSE(control->dirty);
    EXPECT_TRUE(control->onFileDownloaded("a.png"));
    EXPECT_TRUE(control->dirty);
    EXPECT_EQ(panelPixel(*panel, 5, 5), kGreen);
    // The mark covers the replay: the pass has nothing more to add for it.
    settle(control);
    canvas->frameUpdate(true);
    EXPECT_TRUE(canvas->getUpdateRegion().isEmpty());
}

TEST_F(DrawingPanelCtrl, AControlWhosePanelWasClearedAwayPaintsNothing) {
    testing_support::LogCapture log;
    GuiDrawingPanel* control = add(100, 80, profile);
    // A script clearing the control's variables deletes the panel.
    control->clearVars();
    ASSERT_EQ(control->getPanel(), nullptr);

    control->clearAll();
    control->clearRectangle(0, 0, 5, 5);
    control->drawImage(0, 0, "red.png");
    control->drawImageStretched(0, 0, 5, 5, "red.png", 0, 0, 1, 1);
    control->drawImageRectangle(0, 0, "red.png", 0, 0, 1, 1);
    control->drawLine(0, 0, 5, 5, 1);
    control->drawCurve(0, 0, 5, 5, 9, 0, 1);
    control->drawText(0, 0, "x");
    control->saveImage("x.png");
    EXPECT_EQ(log.texts("gui").size(), 9u);
    EXPECT_TRUE(canvas->getUpdateRegion().isEmpty());

    control->resize({1, 2}, {50, 40});
    EXPECT_EQ(control->getExtent().x, 50);
    EXPECT_FALSE(control->onFileDownloaded("red.png"));
    settle(control);
    canvas->renderWithEffects({0, 0});
    TScriptProperty* partw = control->classTable->findProperty(TString("partw"));
    ASSERT_NE(partw, nullptr);
    EXPECT_EQ(str(partw->readString(control)), "0");
}

// --- scripts -------------------------------------------------------------------------------------

class DrawingPanelCtrlScript : public vm_test::InterpFixture {
protected:
    // The arguments are pushed last first; the object is what `target` pushes.
    static std::string call(const std::string& target, const char* method, const std::string& pushes = "") {
        return "mark\n" + pushes + target + "callm \"" + method + "\"\npop\n";
    }

    display_test::SoftwareScreen software;
};

TEST_F(DrawingPanelCtrlScript, AScriptMakesTheControlByNameAndDrawsIntoIt) {
    const std::string control = "name \"d\"\nobj\n";
    const std::string panel = "name \"d\"\nobj\npushs \"panel\"\nmember\n";
    const std::string program =
        "pushs \"d\"\npushs \"GuiDrawingPanel\"\nnew\npop\n" +
        call(control, "drawimage", "pushs \"red.png\"\npushn 2\npushn 2\n") +
        call(control, "drawline", "pushn 2\npushn 30\npushn 20\npushn 10\npushn 10\n") +
        call(panel, "drawimage", "pushs \"green.png\"\npushn 40\npushn 40\n") +
        call(control, "clearrectangle", "pushn 2\npushn 2\npushn 2\npushn 2\n") + "pushn 0\nret";
    ASSERT_EQ(run(program), 3);
    auto* made = dynamic_cast<GuiDrawingPanel*>(world.universe()->findVar("d"));
    ASSERT_NE(made, nullptr);
    TDrawingPanel* p = made->getPanel();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->operationCount(), 4);
    EXPECT_EQ(panelPixel(*p, 8, 8), kRed);
    EXPECT_EQ(panelPixel(*p, 2, 2), kClear);
    EXPECT_EQ(panelPixel(*p, 45, 45), kGreen);
    EXPECT_EQ(panelPixel(*p, 15, 20), kWhite);
    EXPECT_TRUE(world.debugMessages().empty());
}

}  // namespace
}  // namespace drawing_panel_ctrl_test
