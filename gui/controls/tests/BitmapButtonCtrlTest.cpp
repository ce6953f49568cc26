// The bitmap button: its script class and the names it stores, "setBitmap" and its index, what it
// draws in each state (the normal or pressed image stretched, or the profile's fill, the caption
// on top and sunk while held, hovering ignored), the arrival of its images, and a press through
// the inherited button behaviour. Drawn on the recording panel, and once on the software panel
// (written as PNG under $KELNO_TEST_PNG_DIR).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "gui/controls/GuiBitmapButtonCtrl.h"
#include "gui/controls/GuiBitmapCtrl.h"
#include "gui/tests/DrawingTestSupport.h"
#include "gui/tests/GuiTestSupport.h"
#include "script/ScriptNative.h"
#include "script/TObjectCreator.h"
#include "testing/LogCapture.h"
#include "testing/graphics/GlesFixture.h"
#include "vm/tests/InterpTestSupport.h"

namespace bitmap_button_ctrl_test {
namespace {

using drawing_test::EffectRecordingPanel;
using gui_test::eventsMatching;
using gui_test::str;
using testing_support::MemoryBitmaps;

// Turns a colour component from 0..1 back into a byte. It rounds instead of truncating because a
// float such as 128/255 can come back from the multiplication just below 128, and a plain cast
// would then give 127.
int byte(double unit) {
    return int(std::lround(unit * 255.0));
}

// Writes a colour in the same "r,g,b,a" form that look() builds from recorded components, so
// expected and recorded lines can be compared as plain strings.
std::string rgba(const ColorI& c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a);
}

// Sets up one button over a recording panel. The button starts without a parent, so most tests
// call its drawing directly; those that need it in the control tree add it to the canvas
// themselves.
class BitmapButton : public gui_test::GuiFixture {
protected:
    // The previous panel is read in the initializer list, before the body installs the recording
    // one, so the destructor can put it back.
    BitmapButton() : saved_(currentDrawingPanel()) {
        // The image cache and the two transform stacks are shared by the whole process. Clearing
        // them keeps an image or effect left by another test from showing up in these recordings.
        clearImageCache();
        clearTransforms();
        clearColorTransforms();
        setCurrentDrawingPanel(&panel);
        Draw_Clip(0, 0, 320, 240);
        canvas->resize({0, 0}, {320, 240});
        // Sizes and colours all differ, so either one identifies the image: a recorded source of
        // 0,0,4,3 can only be up.png and 0,0,5,2 only down.png, while the software panel test
        // tells them apart by red and blue.
        images.add("up.png", MemoryBitmaps::solid(4, 3, 0xff0000ffu));
        images.add("down.png", MemoryBitmaps::solid(5, 2, 0x0000ffffu));
        images.add("over.png", MemoryBitmaps::solid(6, 6, 0x00ff00ffu));
        profile = addProfile("BitmapButtonProfile");
        profile->fontType = "Arial";
        profile->fontSize = 12;
        profile->justify = 0;
        // Slot 0 is the colour expected in the normal state and slot 2 in the inactive one. Slot 1
        // is in no expectation, so a caption that reacted to hovering would show up as 99,99,99.
        profile->fontColors[0] = {10, 20, 30, 255};
        profile->fontColors[1] = {99, 99, 99, 255};
        profile->fontColors[2] = {200, 201, 202, 255};
        // Alpha bytes of their own: the fill shows them.
        profile->fillColor = {51, 102, 204, 128};
        // Another marker that no test expects: a fill of 1,1,1 would mean that hovering had
        // changed the ground.
        profile->fillColorHL = {1, 1, 1, 255};
        profile->fillColorNA = {90, 91, 92, 17};
        button = new GuiBitmapButtonCtrl(TString("button"));
        button->bounds = {10, 20, 140, 30};
        button->setProfile(profile);
        gui_test::recordEvents(button, "button");
    }
    ~BitmapButton() override {
        // Deletes the button only while it has no parent; once a test has added it to the canvas,
        // it is left to the canvas, and deleting it here as well would free it twice. The base
        // fixture is destroyed after this body, so the canvas still exists at this point.
        if (!button->getParent()) delete button;
        // Must happen in the body: the recording panel is a member and is destroyed right after
        // it, and the base fixture's teardown would otherwise run with a dangling current panel.
        setCurrentDrawingPanel(saved_);
        clearColorTransforms();
        clearImageCache();
    }

    // Looks a property up in the button's script class. An ASSERT cannot be used in a function
    // that returns a value, so a missing name is recorded as a failure and null is returned, which
    // the callers check before use.
    TScriptProperty* entry(const char* name) {
        TScriptProperty* found = button->classTable->findProperty(TString(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    std::string read(const char* property) {
        TScriptProperty* e = entry(property);
        return e ? str(e->readString(button)) : "";
    }
    void write(const char* property, const std::string& value) {
        if (TScriptProperty* e = entry(property)) e->writeString(button, TString(value.c_str()));
    }
    // Calls the script function the way a script call reaches it, with the object as the first
    // argument, then the name and the index. A failed ASSERT leaves only this helper, not the
    // calling test.
    void setBitmap(const std::string& name, int index) {
        TScriptProperty* e = entry("setBitmap");
        ASSERT_TRUE(e && e->function);
        const TNativeValue args[] = {TNativeValue::ofObject(button),
                                     TNativeValue::ofText(TString(name.c_str())), TNativeValue::ofInt(index)};
        e->function(std::span<const TNativeValue>(args, 3));
    }
    // The slots in index order: 0 normal, 1 mouse-over, 2 pressed. Pressed is the last one, not
    // the second.
    std::vector<std::string> names() const {
        return {str(button->getBitmap(0)), str(button->getBitmap(1)), str(button->getBitmap(2))};
    }

    // The calls of one drawing at (10, 20), each with the colour it is drawn in: the colour
    // effect for fills and images, the text colour for texts. The clips around children left out.
    std::vector<std::string> look() {
        // Clearing first makes each result describe a single drawing, and the calls stay in the
        // panel afterwards, so a test can still query them through callsOf().
        panel.clear();
        button->onRender({10, 20});
        std::vector<std::string> out;
        for (size_t i = 0; i < panel.calls.size(); ++i) {
            const PanelCall& call = panel.calls[i];
            // Skipping must not shift the index: effects[i] belongs to calls[i], so the loop
            // counts over the unfiltered calls.
            if (call.operation == "setClipRect") continue;
            std::string line = drawing_test::describe(call);
            // A text call carries its own colour as components 0..1 in values 4 to 7, so it is
            // read from there and not from the effect stack.
            if (call.operation == "drawText") {
                line += " in " + std::to_string(byte(call.values[4])) + "," +
                        std::to_string(byte(call.values[5])) + "," + std::to_string(byte(call.values[6])) +
                        "," + std::to_string(byte(call.values[7]));
            } else {
                const drawing_test::Effect& e = panel.effects[i];
                // Without an active effect the line gets no " in ..." part. An expected image line
                // that ends after its source rectangle therefore also demands that the image is
                // drawn untinted.
                if (e.depth > 0) {
                    line += " in " + std::to_string(byte(e.r)) + "," + std::to_string(byte(e.g)) + "," +
                            std::to_string(byte(e.b)) + "," + std::to_string(byte(e.a)) + " mode " +
                            std::to_string(e.mode);
                }
            }
            out.push_back(line);
        }
        return out;
    }
    // The caption "Ok" drawn left-justified at (x, y) of the text box, centred vertically.
    std::string caption(int x, int y, const ColorI& colour) {
        // 30 is the button's height, and the division is an integer one. With a text height of 14,
        // for example, the top is y + (30 - 14 + 2) / 2 = y + 9. A held caption is expected by
        // passing x and y one larger.
        const int top = y + (30 - profile->getTextHeight() + 2) / 2;
        return "drawText Arial \"Ok\" 12," + std::to_string(x) + "," + std::to_string(top) + " in " +
               rgba(colour);
    }

    MemoryBitmaps images;
    // Records each call together with the colour effect in force at that moment, in two lists that
    // run in step.
    EffectRecordingPanel panel;
    GuiControlProfile* profile = nullptr;
    // Owned by the fixture until a test gives it a parent.
    GuiBitmapButtonCtrl* button = nullptr;

private:
    TPanelInterface* saved_;
};

TEST_F(BitmapButton, ScriptClassAndCreator) {
    EXPECT_EQ(str(button->getObjectType()), "GuiBitmapButtonCtrl");
    EXPECT_EQ(str(button->classTable->parentName), "GuiButtonBaseCtrl");
    TObjectCreator* creator = TObjectCreator::find(TString("GuiBitmapButtonCtrl"));
    ASSERT_NE(creator, nullptr);
    // The creator hands over an object without a parent, so the test deletes it itself further
    // down.
    TKelnoVar* made = creator->function(TString("made"));
    auto* fresh = dynamic_cast<GuiBitmapButtonCtrl*>(made);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(str(fresh->name), "made");
    EXPECT_EQ(fresh->getExtent().x, 140);
    EXPECT_EQ(fresh->getExtent().y, 30);
    EXPECT_EQ(fresh->getClientExtent().x, 140);
    EXPECT_EQ(fresh->getClientExtent().y, 30);
    EXPECT_EQ(fresh->areaclickpriority, 2);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(fresh->getBitmap(i).isEmpty()) << i;
    delete made;
    // The button base's entries and the control's are there too.
    EXPECT_NE(button->classTable->findProperty(TString("buttonType")), nullptr);
    EXPECT_NE(button->classTable->findProperty(TString("text")), nullptr);
    EXPECT_NE(button->classTable->findProperty(TString("extent")), nullptr);
}

TEST_F(BitmapButton, NamesAreStoredAsTheirLowerCasedFileNameOrUrl) {
    // Each row: the property, what the script writes, what is stored and read back.
    const struct {
        const char* property;
        int index;
        const char* written;
        const char* stored;
    } cases[] = {
        {"normalbitmap", 0, "Skins/Big.PNG", "big.png"},
        {"pressedbitmap", 2, "C:\\Data\\Door.Png", "door.png"},
        {"mouseoverbitmap", 1, "../../etc/Passwd", "passwd"},
        {"normalbitmap", 0, "http://Example.COM/Pics/Big.PNG", "http://Example.COM/Pics/Big.PNG"},
        {"pressedbitmap", 2, "https://host/A/B.png", "https://host/A/B.png"},
        {"mouseoverbitmap", 1, "", ""},
    };
    // The rows share one button, so later rows overwrite slots filled by earlier ones: the last
    // row replaces "passwd" with nothing and shows that an empty name clears a slot.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        // Marked dirty on every write, also when the name stays the same.
        for (int round = 0; round < 2; ++round) {
            button->dirty = false;
            write(c.property, c.written);
            EXPECT_TRUE(button->dirty);
        }
        // Reading through the property and through the index ties each property name to its slot,
        // which a read through the property alone would not show.
        EXPECT_EQ(read(c.property), c.stored);
        EXPECT_EQ(str(button->getBitmap(c.index)), c.stored);
    }
}

TEST_F(BitmapButton, SetBitmapTakesOnlyTheThreeIndexes) {
    const struct {
        const char* name;
        int index;
        std::vector<std::string> after;
        bool dirty;
    } steps[] = {
        {"Pics/Normal.PNG", 0, {"normal.png", "", ""}, true},
        {"Over.png", 1, {"normal.png", "over.png", ""}, true},
        {"Pics/Pressed.png", 2, {"normal.png", "over.png", "pressed.png"}, true},
        {"Pressed.png", 2, {"normal.png", "over.png", "pressed.png"}, true},
        {"Three.png", 3, {"normal.png", "over.png", "pressed.png"}, false},
        {"Minus.png", -1, {"normal.png", "over.png", "pressed.png"}, false},
        {"Far.png", 1 << 30, {"normal.png", "over.png", "pressed.png"}, false},
        {"ftp://H/X.png", 0, {"ftp://H/X.png", "over.png", "pressed.png"}, true},
    };
    // The rows build on each other, so each expected list includes what earlier rows stored. An
    // index outside 0..2 must leave both the names and the dirty flag alone, while storing an
    // unchanged name still marks the button dirty. The ftp row shows that a URL of another scheme
    // also keeps its host, path and case.
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.name) + " @" + std::to_string(s.index));
        button->dirty = false;
        setBitmap(s.name, s.index);
        EXPECT_EQ(names(), s.after);
        EXPECT_EQ(button->dirty, s.dirty);
    }
    EXPECT_EQ(read("pressedbitmap"), "pressed.png");
    // Too few arguments or another kind of object: nothing happens.
    TScriptProperty* e = entry("setBitmap");
    ASSERT_TRUE(e && e->function);
    // A valid object and name but no index: the function has to look at the argument count before
    // it reads a third value.
    const TNativeValue two[] = {TNativeValue::ofObject(button), TNativeValue::ofText(TString("short.png"))};
    e->function(std::span<const TNativeValue>(two, 2));
    // Also a control with a bitmap, but not a bitmap button, so the function must check the
    // object's type and not just that there is one.
    GuiBitmapCtrl other(TString("other"));
    const TNativeValue wrong[] = {TNativeValue::ofObject(&other), TNativeValue::ofText(TString("w.png")),
                                  TNativeValue::ofInt(0)};
    e->function(std::span<const TNativeValue>(wrong, 3));
    EXPECT_EQ(names(), (std::vector<std::string>{"ftp://H/X.png", "over.png", "pressed.png"}));
}

TEST_F(BitmapButton, WithoutImagesTheFillAndTheCaptionOfEachState) {
    // Without a usable font the width is 0 and every caption expectation would fail for an
    // unrelated reason, so the test stops here and says why.
    ASSERT_GT(profile->getTextWidth(TString("Ok")), 0) << "no font for Arial";
    button->setText(TString("Ok"));
    const std::string fill = "drawRectangle 10,20,140,30,0 in ";
    const struct {
        const char* name;
        bool active;
        bool pressed;
        bool over;
        std::vector<std::string> drawn;
    } cases[] = {
        {"normal: fillColor with its own alpha, fontColor",
         true,
         false,
         false,
         {fill + rgba(profile->fillColor) + " mode 1", caption(10, 20, profile->fontColors[0])}},
        {"held: the caption one pixel right and down",
         true,
         true,
         false,
         {fill + rgba(profile->fillColor) + " mode 1", caption(11, 21, profile->fontColors[0])}},
        {"inactive: fillColorNA, fontColorNA",
         false,
         false,
         false,
         {fill + rgba(profile->fillColorNA) + " mode 1", caption(10, 20, profile->fontColors[2])}},
        {"inactive and held",
         false,
         true,
         false,
         {fill + rgba(profile->fillColorNA) + " mode 1", caption(11, 21, profile->fontColors[2])}},
        // Hovering changes nothing: no fillColorHL, no fontColorHL.
        {"pointer over",
         true,
         false,
         true,
         {fill + rgba(profile->fillColor) + " mode 1", caption(10, 20, profile->fontColors[0])}},
    };
    // The state flags are set directly, without mouse events, so combinations that input might not
    // produce, such as inactive and held, are drawn too.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        button->active = k.active;
        button->pressed = k.pressed;
        button->mouseOver = k.over;
        EXPECT_EQ(look(), k.drawn);
        // The fill pushes a colour effect; if it were not popped again, it would tint whatever is
        // drawn next.
        EXPECT_EQ(colorTransformStack()->count(), 0);
    }
}

TEST_F(BitmapButton, TheImageOfItsStateStretchedUnderTheCaption) {
    ASSERT_GT(profile->getTextWidth(TString("Ok")), 0) << "no font for Arial";
    button->setText(TString("Ok"));
    // The destination is the whole 140 x 30 button and the source the whole 4 x 3 image, so the
    // proportions are not kept.
    const std::string up = "drawImage up.png 10,20,140,30,0,0,4,3";
    const std::string down = "drawImage down.png 10,20,140,30,0,0,5,2";
    const std::string fill = "drawRectangle 10,20,140,30,0 in " + rgba(profile->fillColor) + " mode 1";
    const struct {
        const char* name;
        const char* normal;
        const char* pressedImage;
        bool pressed;
        bool active;
        std::vector<std::string> drawn;
    } cases[] = {
        {"normal image",
         "Skins/UP.png",
         "down.png",
         false,
         true,
         {up, caption(10, 20, profile->fontColors[0])}},
        {"held: the pressed image",
         "up.png",
         "Skins/Down.PNG",
         true,
         true,
         {down, caption(11, 21, profile->fontColors[0])}},
        {"held without a pressed image: the fill",
         "up.png",
         "",
         true,
         true,
         {fill, caption(11, 21, profile->fontColors[0])}},
        {"not held, only a pressed image: the fill",
         "",
         "down.png",
         false,
         true,
         {fill, caption(10, 20, profile->fontColors[0])}},
        {"inactive: the same image, fontColorNA",
         "up.png",
         "down.png",
         false,
         false,
         {up, caption(10, 20, profile->fontColors[2])}},
        // A name the image cache cannot find: neither image nor fill, the caption still.
        {"a missing image", "gone.png", "", false, true, {caption(10, 20, profile->fontColors[0])}},
    };
    // Both slots are written for every row, with an empty name clearing one, so no image is left
    // over from the row before. Names given with a folder or capitals still find the stored image
    // because they are shortened to "up.png" or "down.png" first.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        button->setBitmap(TString(k.normal), 0);
        button->setBitmap(TString(k.pressedImage), 2);
        button->pressed = k.pressed;
        button->active = k.active;
        EXPECT_EQ(look(), k.drawn);
    }
    // The mouse-over image is stored but never drawn, over or not.
    button->active = true;
    // Back to the normal state, since the last row of the table may leave other flags and images
    // behind.
    button->pressed = false;
    button->setBitmap(TString("up.png"), 0);
    button->setBitmap(TString("over.png"), 1);
    for (bool over : {false, true}) {
        button->mouseOver = over;
        EXPECT_EQ(look(), (std::vector<std::string>{up, caption(10, 20, profile->fontColors[0])})) << over;
    }
    // No caption: the image alone.
    button->setText(TString());
    EXPECT_EQ(look(), std::vector<std::string>{up});
}

TEST_F(BitmapButton, TheCaptionsAmpersandMarksItsAccelerator) {
    ASSERT_GT(profile->getTextWidth(TString("Ok")), 0) << "no font for Arial";
    button->setText(TString("&Ok"));
    // Called only for the recording; the checks below read the panel's calls directly because
    // look() does not single out the text and the line.
    look();
    const std::vector<PanelCall> texts = panel.callsOf("drawText");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(str(texts[0].text), "Ok");
    // The one line is the accelerator's underline; the ampersand itself must not reach the drawn
    // text.
    EXPECT_EQ(panel.callsOf("drawLine").size(), 1u);
}

TEST_F(BitmapButton, ChildrenDrawOnTopAndWithoutProfileOnlyThey) {
    auto* child = new gui_test::CountingControl("child");
    // The child sits at (2, 3) in the button, which is drawn at (10, 20), so its fill is expected
    // at 12,23.
    child->bounds = {2, 3, 5, 6};
    child->clientBounds = {0, 0, 5, 6};
    child->setProfile(fillProfile("ChildFill", 1, 2, 3));
    button->addObject(child);
    canvas->addObject(button);
    ASSERT_TRUE(child->awake);
    button->setBitmap(TString("up.png"), 0);
    button->setText(TString("Ok"));

    std::vector<std::string> drawn = look();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.front(), "drawImage up.png 10,20,140,30,0,0,4,3");
    // The child's fill must be the last call; drawn any earlier, it would lie under the button's
    // image or caption.
    EXPECT_EQ(drawn.back(), "drawRectangle 12,23,5,6,0 in 1,2,3,255 mode 1");
    EXPECT_EQ(child->renders, 1);

    // The image and the text are still set, so the missing calls come from the missing profile
    // alone. The child has its own profile and is drawn a second time.
    button->setProfile(nullptr);
    ASSERT_EQ(button->getProfile(), nullptr);
    drawn = look();
    EXPECT_EQ(drawn, std::vector<std::string>{"drawRectangle 12,23,5,6,0 in 1,2,3,255 mode 1"});
    EXPECT_EQ(child->renders, 2);
}

TEST_F(BitmapButton, TheArrivalOfAnyOfItsImagesRepaintsIt) {
    canvas->addObject(button);
    button->setBitmap(TString("Skins/Up.PNG"), 0);
    button->setBitmap(TString("Over.png"), 1);
    button->setBitmap(TString("http://Host/Down.PNG"), 2);
    // A child that waits for a file of its own, to show that a name the button does not know is
    // passed on to its children.
    auto* picture = new GuiBitmapCtrl(TString("picture"));
    picture->setBitmap(TString("Kid.png"));
    button->addObject(picture);
    // Each row: the file that arrives, the answer, whether the button itself is marked dirty.
    const struct {
        const char* arrived;
        bool taken;
        bool dirty;
    } cases[] = {
        {"up.png", true, true},
        {"over.png", true, true},
        {"http://Host/Down.PNG", true, true},
        {"down.png", false, false},
        {"Up.PNG", false, false},
        {"Skins/Up.PNG", false, false},
        {"other.png", false, false},
        {"", false, false},
        // Not one of its own: the base's answer, here its child's.
        {"kid.png", true, false},
    };
    // An arriving name is compared exactly with the stored form. "up.png" matches, but "Up.PNG"
    // does not, although the slot was set from "Skins/Up.PNG"; a URL matches only as a whole, not
    // by its file name "down.png".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arrived);
        button->dirty = false;
        picture->dirty = false;
        EXPECT_EQ(button->onFileDownloaded(TString(c.arrived)), c.taken);
        EXPECT_EQ(button->dirty, c.dirty);
        EXPECT_EQ(picture->dirty, std::string(c.arrived) == "kid.png");
    }
    // Empty slots name no file.
    button->setBitmap(TString(), 1);
    button->dirty = false;
    // In the table all three slots were filled, so the empty arrival had nothing to match. With
    // slot 1 empty, a plain comparison would find two equal empty names and report a match.
    EXPECT_FALSE(button->onFileDownloaded(TString()));
    EXPECT_FALSE(button->dirty);
}

// The inherited behaviour drives the drawing: a press shows the pressed image, dragging off
// shows the normal one, the release over the button acts once; hovering draws nothing new.
TEST_F(BitmapButton, APressShowsThePressedImageAndTheReleaseActs) {
    canvas->addObject(button);
    button->setBitmap(TString("up.png"), 0);
    button->setBitmap(TString("down.png"), 2);
    const std::vector<std::string> normal{"drawImage up.png 10,20,140,30,0,0,4,3"};
    const std::vector<std::string> held{"drawImage down.png 10,20,140,30,0,0,5,2"};
    GuiEvent event;
    event.pointerId = 0;
    // Inside the button's 140 x 30 area at (10, 20). The point stays the same for every event, so
    // the changes below come from the enter and leave calls, not from the position.
    event.point = {20, 30};

    EXPECT_EQ(look(), normal);
    button->onMouseEnter(event);
    EXPECT_TRUE(button->mouseOver);
    EXPECT_EQ(look(), normal);
    button->onMouseDown(event);
    EXPECT_EQ(look(), held);
    // Leaving while held shows the normal image but does not end the press: entering again brings
    // the pressed image back without a new onMouseDown.
    button->onMouseLeave(event);
    EXPECT_EQ(look(), normal);
    button->onMouseEnter(event);
    EXPECT_EQ(look(), held);
    // Cleared just before the release, so the single onAction found below must come from it and
    // not from the press or the moves.
    gui_test::eventLog().clear();
    button->onMouseUp(event);
    EXPECT_EQ(look(), normal);
    EXPECT_EQ(eventsMatching("onAction"), std::vector<std::string>{"button:onAction()"});
}

// Scripts make the button by its class name, set its images and call "setBitmap".
class BitmapButtonScript : public vm_test::InterpFixture {};

TEST_F(BitmapButtonScript, ScriptsMakeTheButtonAndNameItsImages) {
    runner->setProtectedObject(1);
    // Arguments are pushed last first: after "mark" comes the index, then the name, then the
    // object for "callm". The "pop" drops the call's result. The calls with 3 and -1 must neither
    // stop the program nor change a slot.
    const std::string program =
        "pushs \"b\"\npushs \"GuiBitmapButtonCtrl\"\nnew\npop\n"
        "name \"b\"\nobj\npushs \"normalbitmap\"\nmember\npushs \"Skins/Big.PNG\"\nassign\n"
        "mark\npushn 2\npushs \"Pics/Held.PNG\"\nname \"b\"\nobj\ncallm \"setBitmap\"\npop\n"
        "mark\npushn 3\npushs \"three.png\"\nname \"b\"\nobj\ncallm \"setBitmap\"\npop\n"
        "mark\npushn -1\npushs \"minus.png\"\nname \"b\"\nobj\ncallm \"setBitmap\"\npop\n"
        "pushn 0\nret";
    ASSERT_EQ(run(program), 3);
    auto* made = dynamic_cast<GuiBitmapButtonCtrl*>(world.universe()->findVar("b"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(str(made->getObjectType()), "GuiBitmapButtonCtrl");
    EXPECT_EQ(str(made->getBitmap(0)), "big.png");
    EXPECT_EQ(str(made->getBitmap(1)), "");
    EXPECT_EQ(str(made->getBitmap(2)), "held.png");
}

// On the software panel: the normal and the pressed image, the fill with its own alpha under a
// caption held and not held, and an inactive button, written as PNG for a look.
TEST_F(BitmapButton, TheLooksOnTheSoftwarePanel) {
    ASSERT_GT(profile->getTextWidth(TString("Ok")), 0) << "no font for Arial";
    testing_support::LogCapture log;
    constexpr int kWidth = 320, kHeight = 140;
    TDrawingPanelPixelBuffer pixels(nullptr, kWidth, kHeight, 2, 0);
    setCurrentDrawingPanel(&pixels);
    Draw_Clip(0, 0, kWidth, kHeight);
    // An opaque black ground, so that the fill's alpha shows as a darker colour.
    pushColorEffect(ColorF{0, 0, 0, 1}, 1);
    Draw_Rectangle(0, 0, kWidth, kHeight);
    popColorTransform();

    profile->fontSize = 16;
    profile->justify = 1;
    // Both caption colours have red and green at 255, while each ground below has at least one of
    // the two at 200 or less. captionBox relies on this to tell text from ground.
    profile->fontColors[0] = {255, 255, 255, 255};
    profile->fontColors[2] = {255, 255, 0, 255};
    profile->fillColor = {0, 200, 0, 255};
    // Alpha 128 over black gives 200 * 128 / 255, about 100, which is the ground of 100,0,100
    // expected for the inactive button.
    profile->fillColorNA = {200, 0, 200, 128};
    const struct {
        const char* name;
        const char* normal;
        const char* pressedImage;
        bool pressed;
        bool active;
        RectI rect;
        ColorI ground;  // expected at the button's corner
    } buttons[] = {
        {"normal image", "up.png", "down.png", false, true, {5, 5, 150, 40}, {255, 0, 0, 255}},
        {"pressed image", "up.png", "down.png", true, true, {165, 5, 150, 40}, {0, 0, 255, 255}},
        {"fill", "", "", false, true, {5, 50, 150, 40}, {0, 200, 0, 255}},
        {"fill, held", "", "", true, true, {165, 50, 150, 40}, {0, 200, 0, 255}},
        {"inactive fill at half alpha", "", "", false, false, {5, 95, 150, 40}, {100, 0, 100, 255}},
    };
    std::vector<GuiBitmapButtonCtrl*> made;
    for (const auto& b : buttons) {
        auto* c = new GuiBitmapButtonCtrl(TString(b.name));
        c->bounds = b.rect;
        c->setProfile(profile);
        c->setBitmap(TString(b.normal), 0);
        c->setBitmap(TString(b.pressedImage), 2);
        c->setText(TString("Ok"));
        c->pressed = b.pressed;
        c->active = b.active;
        canvas->addObject(c);
        // Each button is drawn directly at its own position; the canvas holds the buttons but is
        // not rendered itself.
        c->onRender({b.rect.x, b.rect.y});
        made.push_back(c);
    }
    testing_support::writePng("gui_controls_bitmap_buttons", pixels.getPixels(), kWidth, kHeight, 4);
    // The pixel buffer is a local that is gone when the test ends, before the fixture's destructor
    // runs, so it must not stay the current panel. Its pixels can still be read below.
    setCurrentDrawingPanel(&panel);

    const auto at = [&](int x, int y) {
        // Rows are a pitch apart, in bytes, which need not equal the width times the pixel size.
        // The four bytes of a pixel are read as red, green, blue, alpha.
        const uint8_t* p = pixels.getPixels() + y * pixels.getPitch() + x * pixels.bytesPerPixel;
        return ColorI{p[0], p[1], p[2], p[3]};
    };
    // Allows 4 levels per channel for rounding in blending and leaves alpha out of the comparison.
    const auto near = [](const ColorI& a, const ColorI& b) {
        return std::abs(a.r - b.r) <= 4 && std::abs(a.g - b.g) <= 4 && std::abs(a.b - b.b) <= 4;
    };
    // The box around the caption's drawn pixels (those brighter than any ground's red and green).
    const auto captionBox = [&](const RectI& r) {
        // The start values lie beyond any pixel, so the first match sets all four sides. If
        // nothing matches, the width and height come out negative and the size checks below fail.
        RectI box{INT32_MAX, INT32_MAX, 0, 0};
        int right = -1, bottom = -1;
        for (int y = r.y; y < r.y + r.height; ++y) {
            for (int x = r.x; x < r.x + r.width; ++x) {
                const ColorI c = at(x, y);
                // Softened edge pixels below 230 are left out. That does not disturb the
                // comparison of two captions, since the same text moved by whole pixels loses the
                // same ones.
                if (c.r < 230 || c.g < 230) continue;
                box.x = std::min(box.x, x);
                box.y = std::min(box.y, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        }
        // Right and bottom are the last matching pixels themselves, hence the + 1.
        box.width = right - box.x + 1;
        box.height = bottom - box.y + 1;
        return box;
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.name);
        // One pixel inside the corner, well away from the caption in the middle. The opposite
        // corner is checked too, so a 4 x 3 image that was not stretched over the 150 x 40 area
        // would be noticed.
        EXPECT_TRUE(near(at(b.rect.x + 1, b.rect.y + 1), b.ground)) << rgba(at(b.rect.x + 1, b.rect.y + 1));
        EXPECT_TRUE(near(at(b.rect.x + b.rect.width - 2, b.rect.y + b.rect.height - 2), b.ground));
        // Nothing drawn outside the button's own rectangle: the black ground next to it.
        EXPECT_TRUE(near(at(b.rect.x - 1, b.rect.y + b.rect.height / 2), {0, 0, 0, 255}));
        const RectI box = captionBox(b.rect);
        // More than a few stray pixels, so that a caption was really drawn on this ground.
        EXPECT_GT(box.width, 4);
        EXPECT_GT(box.height, 4);
    }
    // The held caption: the same text one pixel right and down.
    const RectI up = captionBox(buttons[2].rect);
    const RectI down = captionBox(buttons[3].rect);
    // Positions are taken relative to each button, as the two stand at x = 5 and x = 165. If the
    // first caption starts 65 pixels inside its button, the held one must start 66 inside its own.
    EXPECT_EQ(down.x - buttons[3].rect.x, up.x - buttons[2].rect.x + 1);
    EXPECT_EQ(down.y - buttons[3].rect.y, up.y - buttons[2].rect.y + 1);
    // Equal sizes show that the held caption is moved, not scaled or cut off.
    EXPECT_EQ(down.width, up.width);
    EXPECT_EQ(down.height, up.height);
}

}  // namespace
}  // namespace bitmap_button_ctrl_test
