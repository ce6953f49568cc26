// The check box and the radio control: their classes and defaults, the box frame or piece each
// state shows in the skin look and the profile look, where the box and the caption go, the look
// chosen by the button type when drawing, the radio group as the type decides it, a radio group
// made by a script, and one frame on the software panel (written as PNG under
// $KELNO_TEST_PNG_DIR).
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TTexture.h"
#include "gui/TGUIStyle.h"
#include "gui/controls/GuiCheckBoxCtrl.h"
#include "gui/tests/DrawingTestSupport.h"
#include "gui/tests/GuiTestSupport.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "testing/LogCapture.h"
#include "testing/graphics/GlesFixture.h"
#include "vm/tests/InterpTestSupport.h"

namespace check_box_ctrl_test {
namespace {

using drawing_test::EffectRecordingPanel;
using gui_test::str;
using testing_support::MemoryBitmaps;

// Skin images: frame count, cell width and height. Widths that do not divide evenly show the
// integer division.
constexpr int kRadioCell = 10, kRadioHeight = 12;     // "radio8.png", 8 frames, 80 wide
constexpr int kCheck4Cell = 9, kCheck4Height = 11;    // "check4.png", 4 frames, 36 wide
constexpr int kCheck12Cell = 8, kCheck12Height = 13;  // "check12.png", 12 frames, 100 wide

// A box image of `frames` cells, each a different grey, magenta along every cell's left column.
MemoryBitmaps::Factory boxImage(int width, int height, int cell) {
    return MemoryBitmaps::rgba(width, height, [cell](int x, int) -> uint32_t {
        if (x % cell == 0) return 0xff00ffffu;
        return (uint32_t(40 + 10 * (x / cell)) * 0x010101u) << 8 | 0xffu;
    });
}

class CheckBox : public gui_test::GuiFixture {
protected:
    CheckBox() : saved_(currentDrawingPanel()) {
        clearImageCache();
        clearTransforms();
        clearColorTransforms();
        setCurrentDrawingPanel(&panel);
        images.add("radio8.png", boxImage(80, kRadioHeight, kRadioCell));
        images.add("check4.png", boxImage(36, kCheck4Height, kCheck4Cell));
        images.add("check12.png", boxImage(100, kCheck12Height, kCheck12Cell));
        // Four pieces, no two of one width or height.
        images.add("pieces4.png",
                   drawing_test::pieceImage({{12, 10}, {13, 11}, {14, 12}, {15, 13}}, &pieces));
        images.add("pieces3.png", drawing_test::pieceImage({{12, 10}, {13, 11}, {14, 12}}));

        skin = new TGUIStyle(TString("checkboxtest.uis"));
        skin->info.radioImage = "radio8.png";
        skin->info.radioFrames = 8;
        skin->info.checkBoxImage = "check4.png";
        skin->info.checkBoxFrames = 4;
        skin->info.windowTextColor = {1, 2, 3, 255};
        skin->info.grayTextColor = {90, 91, 92, 255};

        profile = addProfile("CheckProfile");
        profile->fontType = "Arial";
        profile->fontSize = 12;
        profile->fontColors[0] = {10, 20, 30, 255};
        profile->fontColors[2] = {200, 200, 200, 255};
        profile->setBitmap("pieces4.png");
    }
    ~CheckBox() override {
        for (GuiCheckBoxCtrl* box : made_) box->setStyle(nullptr);
        delete skin;
        setCurrentDrawingPanel(saved_);
        clearColorTransforms();
        clearImageCache();
    }

    // A check box or radio control at (x, y, w, h) under the canvas, events recorded under its
    // name.
    template <typename Control = GuiCheckBoxCtrl>
    Control* add(const char* name, int x = 10, int y = 20, int w = 140, int h = 30,
                 GuiControl* parent = nullptr) {
        auto* box = new Control(TString(name));
        box->bounds = {x, y, w, h};
        box->clientBounds = {0, 0, w, h};
        box->setProfile(profile);
        gui_test::recordEvents(box, name);
        (parent ? parent : canvas)->addObject(box);
        made_.push_back(box);
        return box;
    }

    void setState(GuiCheckBoxCtrl* box, bool active, bool pressed, bool checked) {
        box->setActive(active);
        box->pressed = pressed;
        box->checked = checked;
    }

    void render(GuiControl* control, Point2I offset = {10, 20}) {
        panel.clear();
        control->onRender(offset);
    }
    std::vector<PanelCall> imagesDrawn() const { return panel.callsOf("drawImage"); }
    std::vector<PanelCall> texts() const { return panel.callsOf("drawText"); }

    // The frame of the one box image drawn, checked to be one whole cell of the image.
    int drawnFrame(int cell, int imageHeight) {
        const std::vector<PanelCall> drawn = imagesDrawn();
        if (drawn.size() != 1u) {
            ADD_FAILURE() << drawn.size() << " images";
            return -1;
        }
        const std::vector<double>& v = drawn[0].values;
        EXPECT_EQ(v[2], cell);
        EXPECT_EQ(v[3], imageHeight);
        EXPECT_EQ(v[5], 0);
        EXPECT_EQ(v[6], cell);
        EXPECT_EQ(v[7], imageHeight);
        EXPECT_EQ(int(v[4]) % cell, 0);
        return int(v[4]) / cell;
    }

    int textWidth(const char* text) { return profile->getTextWidth(TString(text)); }

    MemoryBitmaps images;
    std::vector<RectI> pieces;
    EffectRecordingPanel panel;
    TGUIStyle* skin = nullptr;
    GuiControlProfile* profile = nullptr;

private:
    TPanelInterface* saved_;
    std::vector<GuiCheckBoxCtrl*> made_;
};

// --- classes ---------------------------------------------------------------------------------

TEST_F(CheckBox, ClassesCreatorsAndDefaults) {
    const struct {
        const char* className;
        const char* parentName;
        const char* buttonType;
    } cases[] = {
        {"GuiCheckBoxCtrl", "GuiButtonBaseCtrl", "ToggleButton"},
        {"GuiRadioCtrl", "GuiCheckBoxCtrl", "RadioButton"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.className);
        TProperties* table = TProperties::find(k.className);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(str(table->parentName), k.parentName);
        TObjectCreator* creator = TObjectCreator::find(k.className);
        ASSERT_NE(creator, nullptr);
        auto* box = dynamic_cast<GuiCheckBoxCtrl*>(creator->function(TString("made")));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(str(box->getObjectType()), k.className);
        EXPECT_EQ(str(box->name), "made");
        EXPECT_EQ(box->classTable, table);
        EXPECT_FALSE(box->checked);
        EXPECT_FALSE(box->pressed);
        EXPECT_EQ(box->groupNum, -1);
        EXPECT_EQ(box->areaclickpriority, 2);
        EXPECT_EQ(box->getExtent().x, 140);
        EXPECT_EQ(box->getExtent().y, 30);
        EXPECT_EQ(box->getClientExtent().x, 140);
        EXPECT_EQ(box->getClientExtent().y, 30);
        // The button base's entries and the control's are inherited.
        TScriptProperty* type = table->findProperty("buttonType");
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(str(type->readString(box)), k.buttonType);
        EXPECT_NE(table->findProperty("checked"), nullptr);
        EXPECT_NE(table->findProperty("extent"), nullptr);
        delete box;
    }
    // Unnamed ones too.
    GuiRadioCtrl radio;
    EXPECT_EQ(radio.buttonType, GuiButtonBaseCtrl::RadioButton);
    EXPECT_EQ(radio.classTable, GuiRadioCtrl::table());
}

// --- skin look -------------------------------------------------------------------------------

TEST_F(CheckBox, SkinFramesForEachState) {
    struct State {
        bool active, pressed, checked;
    };
    const State all[] = {{true, false, false}, {true, true, false}, {false, false, false},
                         {false, true, false}, {true, false, true}, {true, true, true},
                         {false, false, true}, {false, true, true}};
    // Images of more than 7 frames: normal 0, held 1, inactive 3 (also when held by the
    // accelerator), and 4 further on when checked.
    const int eightOrMore[] = {0, 1, 3, 3, 4, 5, 7, 7};

    GuiRadioCtrl* radio = add<GuiRadioCtrl>("radio");
    radio->setStyle(skin);
    GuiCheckBoxCtrl* check = add("check");
    check->setStyle(skin);
    for (size_t i = 0; i < std::size(all); ++i) {
        const State& s = all[i];
        SCOPED_TRACE(testing::Message()
                     << "active " << s.active << " pressed " << s.pressed << " checked " << s.checked);
        // The 8-frame radio image.
        setState(radio, s.active, s.pressed, s.checked);
        render(radio);
        EXPECT_EQ(drawnFrame(kRadioCell, kRadioHeight), eightOrMore[i]);
        // The 4-frame check box: only checked or not.
        setState(check, s.active, s.pressed, s.checked);
        skin->info.checkBoxImage = "check4.png";
        skin->info.checkBoxFrames = 4;
        render(check);
        EXPECT_EQ(drawnFrame(kCheck4Cell, kCheck4Height), s.checked ? 1 : 0);
    }

    // The 12-frame check box: as the radio image; 2, 6 and 8 to 11 never show.
    skin->info.checkBoxImage = "check12.png";
    skin->info.checkBoxFrames = 12;
    std::set<int> shown;
    for (size_t i = 0; i < std::size(all); ++i) {
        setState(check, all[i].active, all[i].pressed, all[i].checked);
        render(check);
        const int frame = drawnFrame(kCheck12Cell, kCheck12Height);
        EXPECT_EQ(frame, eightOrMore[i]) << i;
        shown.insert(frame);
    }
    EXPECT_EQ(shown, (std::set<int>{0, 1, 3, 4, 5, 7}));

    // The box image is made with magenta transparent.
    for (const char* name : {"radio8.png", "check12.png"}) {
        TTexture* texture = findOrCreateTexture(TString(name));
        ASSERT_NE(texture, nullptr);
        EXPECT_TRUE(texture->colorKeyApplied) << name;
        EXPECT_EQ(texture->colorKey, 0xFF00FF) << name;
    }
}

TEST_F(CheckBox, TheBoxIsUnscaledAndCentredAndTheCaptionFollowsIt) {
    ASSERT_GT(textWidth("&Ok"), 0) << "no font for Arial";
    // Each case: the control's size, the box image, and where the box and the caption go for
    // the control at offset (10, 20).
    const struct {
        const char* name;
        bool radio;
        int width, height;
        const char* image;
        int frames;
        int cell, imageHeight;
        int boxY;
    } cases[] = {
        {"radio 12 high in 30", true, 140, 30, "radio8.png", 8, kRadioCell, kRadioHeight, 20 + 9},
        {"check 11 high in 30: 9.5 truncated", false, 140, 30, "check4.png", 4, kCheck4Cell, kCheck4Height,
         20 + 9},
        {"check 13 high in 10: -1.5 truncated toward zero", false, 140, 10, "check12.png", 12, kCheck12Cell,
         kCheck12Height, 20 - 1},
        // Neither scaled nor clipped to a control smaller than the box.
        {"check 11 high in a 4 x 5 control", false, 4, 5, "check4.png", 4, kCheck4Cell, kCheck4Height,
         20 - 3},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        skin->info.checkBoxImage = k.image;
        skin->info.checkBoxFrames = k.frames;
        GuiCheckBoxCtrl* box = k.radio ? add<GuiRadioCtrl>("box", 10, 20, k.width, k.height)
                                       : add("box", 10, 20, k.width, k.height);
        box->setStyle(skin);
        box->setText("&Ok");
        render(box);
        ASSERT_EQ(imagesDrawn().size(), 1u);
        const std::vector<double> v = imagesDrawn()[0].values;
        EXPECT_EQ(v[0], 10);
        EXPECT_EQ(v[1], k.boxY);
        EXPECT_EQ(v[2], k.cell);
        EXPECT_EQ(v[3], k.imageHeight);
        // The caption after the box, "&" and all.
        const std::vector<PanelCall> drawn = texts();
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(str(drawn[0].text), "&Ok");
        EXPECT_EQ(drawn[0].values[1], 10 + k.cell + 2);
        EXPECT_TRUE(panel.callsOf("drawLine").empty());
        // The box first, the caption over nothing of it.
        EXPECT_EQ(panel.calls.front().operation, "drawImage");
    }
}

TEST_F(CheckBox, TheCaptionsColourAndPlaceInEachLook) {
    ASSERT_GT(textWidth("Save &all"), 0) << "no font for Arial";
    const ColorI fontColour = profile->fontColors[0];
    // The caption follows the piece drawn: 0 unchecked, 2 inactive, of different widths.
    const int normalPiece = pieces[0].width, inactivePiece = pieces[2].width;
    const struct {
        const char* name;
        bool skinned;
        const char* checkBoxImage;  // in the skin
        const char* bitmap;         // of the profile
        bool active;
        ColorI colour;
        int x;
    } cases[] = {
        {"skin, active: WindowText", true, "check4.png", "pieces4.png", true, skin->info.windowTextColor,
         10 + kCheck4Cell + 2},
        {"skin, inactive: GrayText", true, "check4.png", "pieces4.png", false, skin->info.grayTextColor,
         10 + kCheck4Cell + 2},
        {"skin without a box image: at the left edge", true, "", "pieces4.png", true,
         skin->info.windowTextColor, 10},
        {"profile, active: fontColor", false, "check4.png", "pieces4.png", true, fontColour,
         10 + normalPiece + 2},
        {"profile, inactive: fontColor still", false, "check4.png", "pieces4.png", false, fontColour,
         10 + inactivePiece + 2},
        {"profile of 3 pieces: no box, at the left edge", false, "check4.png", "pieces3.png", true,
         fontColour, 10},
        {"profile without a bitmap: no box, at the left edge", false, "check4.png", "", true, fontColour, 10},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        skin->info.checkBoxImage = k.checkBoxImage;
        profile->setBitmap(k.bitmap);
        GuiCheckBoxCtrl* box = add("box");
        box->setStyle(k.skinned ? skin : nullptr);
        box->setText("Save &all");
        box->setActive(k.active);
        render(box);
        const bool boxDrawn = k.x != 10;
        EXPECT_EQ(imagesDrawn().size(), boxDrawn ? 1u : 0u);
        const std::vector<PanelCall> drawn = texts();
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(str(drawn[0].text), "Save &all");
        EXPECT_EQ(drawn[0].values[1], k.x);
        EXPECT_FLOAT_EQ(float(drawn[0].values[4]), k.colour.r / 255.0f);
        EXPECT_FLOAT_EQ(float(drawn[0].values[5]), k.colour.g / 255.0f);
        EXPECT_FLOAT_EQ(float(drawn[0].values[6]), k.colour.b / 255.0f);
        EXPECT_TRUE(panel.callsOf("drawLine").empty());
    }
}

// --- profile look ----------------------------------------------------------------------------

TEST_F(CheckBox, ProfilePiecesForEachState) {
    ASSERT_EQ(profile->getBitmapArrayCount(), 4);
    // Pieces 0 and 1 unchecked and checked, 2 and 3 the same held, 2 for any inactive box.
    const struct {
        bool active, pressed, checked;
        int piece;
    } cases[] = {
        {true, false, false, 0},  {true, false, true, 1},  {true, true, false, 2},  {true, true, true, 3},
        {false, false, false, 2}, {false, false, true, 2}, {false, true, false, 2}, {false, true, true, 2},
    };
    for (const bool radio : {false, true}) {
        GuiCheckBoxCtrl* box = radio ? add<GuiRadioCtrl>("radio") : add("check");
        for (const auto& k : cases) {
            SCOPED_TRACE(testing::Message() << (radio ? "radio" : "check") << " active " << k.active
                                            << " pressed " << k.pressed << " checked " << k.checked);
            setState(box, k.active, k.pressed, k.checked);
            render(box);
            const RectI& r = pieces[size_t(k.piece)];
            // Unscaled, centred on the control's 30 pixels, truncated.
            const std::string expected =
                "drawImage pieces4.png 10," + std::to_string(20 + (30 - r.height) / 2) + "," +
                std::to_string(r.width) + "," + std::to_string(r.height) + "," + std::to_string(r.x) + "," +
                std::to_string(r.y) + "," + std::to_string(r.width) + "," + std::to_string(r.height);
            EXPECT_EQ(drawing_test::describeAll(panel.calls), std::vector<std::string>{expected});
        }
    }
}

// Counts its drawings; stands for any child of the box.
class Child : public gui_test::CountingControl {
public:
    Child() : CountingControl("child") {}
};

TEST_F(CheckBox, WithoutProfileOrSkinOnlyTheChildrenDraw) {
    GuiCheckBoxCtrl* box = add("box");
    auto* child = new Child();
    child->bounds = {2, 2, 5, 5};
    child->clientBounds = {0, 0, 5, 5};
    box->addObject(child);
    box->setText("caption");
    box->setProfile(nullptr);
    ASSERT_EQ(box->getProfile(), nullptr);
    render(box);
    EXPECT_TRUE(imagesDrawn().empty());
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(child->renders, 1);
    // No fill or border of the plain control under a box either.
    box->setProfile(fillProfile("Filled", 1, 2, 3));
    render(box);
    EXPECT_TRUE(panel.callsOf("drawRectangle").empty());
    EXPECT_EQ(child->renders, 2);
}

// --- the button type decides ------------------------------------------------------------------

TEST_F(CheckBox, TheButtonTypeChoosesTheLookAndTheGroup) {
    GuiControl* group = addControl(canvas, "group", 0, 0, 300, 200);
    GuiRadioCtrl* first = add<GuiRadioCtrl>("first", 0, 0, 140, 30, group);
    GuiRadioCtrl* pushed = add<GuiRadioCtrl>("pushed", 0, 30, 140, 30, group);
    GuiRadioCtrl* last = add<GuiRadioCtrl>("last", 0, 60, 140, 30, group);
    GuiCheckBoxCtrl* joined = add("joined", 0, 90, 140, 30, group);
    GuiCheckBoxCtrl* toggle = add("toggle", 0, 120, 140, 30, group);
    TScriptProperty* type = GuiCheckBoxCtrl::table()->findProperty("buttonType");
    ASSERT_NE(type, nullptr);
    type->writeString(pushed, "PushButton");
    type->writeString(joined, "RadioButton");
    for (GuiCheckBoxCtrl* box : std::initializer_list<GuiCheckBoxCtrl*>{first, pushed, joined, toggle}) {
        box->checked = true;
    }

    // Drawn by type: the radio set to PushButton as a check box, the check box set to
    // RadioButton as a radio button.
    const struct {
        GuiCheckBoxCtrl* box;
        const char* image;
    } looks[] = {
        {first, "radio8.png"}, {pushed, "check4.png"}, {joined, "radio8.png"}, {toggle, "check4.png"}};
    for (const auto& l : looks) {
        l.box->setStyle(skin);
        render(l.box);
        ASSERT_EQ(imagesDrawn().size(), 1u) << str(l.box->name);
        EXPECT_EQ(str(imagesDrawn()[0].name), l.image) << str(l.box->name);
    }

    // The last radio acts: the radio buttons of the group are unchecked, the push button and
    // the toggle keep theirs.
    gui_test::eventLog().clear();
    last->onAction();
    EXPECT_TRUE(last->checked);
    EXPECT_FALSE(first->checked);
    EXPECT_FALSE(joined->checked);
    EXPECT_TRUE(pushed->checked);
    EXPECT_TRUE(toggle->checked);
    EXPECT_EQ(gui_test::eventLog(), std::vector<std::string>{"last:onAction()"});

    // The push button acts without a state change and unchecks nobody.
    pushed->onAction();
    EXPECT_TRUE(pushed->checked);
    EXPECT_TRUE(last->checked);
    // A check box flips on each action, "onAction" after the flip.
    gui_test::eventLog().clear();
    toggle->onAction();
    EXPECT_FALSE(toggle->checked);
    toggle->onAction();
    EXPECT_TRUE(toggle->checked);
    EXPECT_TRUE(last->checked);
    EXPECT_EQ(gui_test::eventLog(), (std::vector<std::string>{"toggle:onAction()", "toggle:onAction()"}));
}

// --- scripts ---------------------------------------------------------------------------------

// A script makes a group of radio controls and a check box by class name and checks three of
// them; one radio acting unchecks the other radios only.
class CheckBoxScript : public vm_test::InterpFixture {};

TEST_F(CheckBoxScript, ARadioMadeByAScriptUnchecksItsSiblings) {
    runner->setProtectedObject(1);
    std::string program = "pushs \"group\"\npushs \"GuiControl\"\nnew\npop\n";
    const auto make = [&program](const char* name, const char* className, bool checked) {
        program += std::string("pushs \"") + name + "\"\npushs \"" + className + "\"\nnew\npop\n";
        program +=
            std::string("mark\nname \"") + name + "\"\nobj\nname \"group\"\nobj\ncallm \"addcontrol\"\npop\n";
        if (checked)
            program +=
                std::string("name \"") + name + "\"\nobj\npushs \"checked\"\nmember\npushn 1\nassign\n";
    };
    make("r1", "GuiRadioCtrl", true);
    make("r2", "GuiRadioCtrl", true);
    make("r3", "GuiRadioCtrl", false);
    make("c", "GuiCheckBoxCtrl", true);
    ASSERT_EQ(run(program + "pushn 0\nret"), 3);
    EXPECT_TRUE(world.debugMessages().empty());

    std::vector<GuiCheckBoxCtrl*> boxes;
    for (const char* name : {"r1", "r2", "r3", "c"}) {
        auto* box = dynamic_cast<GuiCheckBoxCtrl*>(world.universe()->findVar(name));
        ASSERT_NE(box, nullptr) << name;
        ASSERT_NE(box->getParent(), nullptr) << name;
        EXPECT_EQ(str(box->getParent()->name), "group");
        boxes.push_back(box);
    }
    // Written "checked" leaves the others as they are.
    EXPECT_TRUE(boxes[0]->checked);
    EXPECT_TRUE(boxes[1]->checked);

    gui_test::eventLog().clear();
    gui_test::recordEvents(boxes[2], "r3");
    boxes[2]->onAction();
    EXPECT_FALSE(boxes[0]->checked);
    EXPECT_FALSE(boxes[1]->checked);
    EXPECT_TRUE(boxes[2]->checked);
    EXPECT_TRUE(boxes[3]->checked);
    EXPECT_EQ(gui_test::eventLog(), std::vector<std::string>{"r3:onAction()"});
}

// --- on the software panel -----------------------------------------------------------------

// Check boxes and radio buttons in their states on a light ground: a profile row (pieces drawn
// as boxes) and a skin row (the radio image with magenta corners made transparent), with their
// captions. Written as PNG for a look.
TEST_F(CheckBox, TheLooksOnTheSoftwarePanel) {
    ASSERT_GT(textWidth("On"), 0) << "no font for Arial";
    testing_support::LogCapture log;
    constexpr int kWidth = 320, kHeight = 100;
    TDrawingPanelPixelBuffer pixels(nullptr, kWidth, kHeight, 2, 0);
    setCurrentDrawingPanel(&pixels);
    Draw_Clip(0, 0, kWidth, kHeight);
    pushColorEffect(ColorF{0.9f, 0.9f, 0.85f, 1.0f}, 1);
    Draw_Rectangle(0, 0, kWidth, kHeight);
    popColorTransform();

    // 16 x 16 boxes: a dark frame, a light inside, a dark mark when checked; held ones have a
    // grey inside, the inactive one a pale frame.
    constexpr int kBox = 16;
    const auto boxPixel = [](int x, int y, bool checked, bool held, bool inactive) -> uint32_t {
        const bool edge = x == 0 || y == 0 || x == kBox - 1 || y == kBox - 1;
        const bool mark = checked && x >= 4 && x < 12 && y >= 4 && y < 12;
        if (edge) return inactive ? 0xa0a0a0ffu : 0x202020ffu;
        if (mark) return inactive ? 0xa0a0a0ffu : 0x1040c0ffu;
        return held ? 0xc0c0c0ffu : 0xffffffffu;
    };
    // Profile pieces 0 to 3 side by side, separated by magenta: unchecked, checked, held, held checked.
    images.add("boxes.png", MemoryBitmaps::rgba(4 * (kBox + 1) - 1, kBox + 2, [&](int x, int y) -> uint32_t {
                   if (y == 0 || y == kBox + 1 || x % (kBox + 1) == kBox) return 0xff00ffffu;
                   const int piece = x / (kBox + 1);
                   return boxPixel(x % (kBox + 1), y - 1, piece % 2 == 1, piece >= 2, false);
               }));
    // The skin's radio image, 8 frames: a round box, magenta outside the circle.
    images.add("round.png", MemoryBitmaps::rgba(8 * kBox, kBox, [&](int x, int y) -> uint32_t {
                   const int frame = x / kBox, cx = x % kBox;
                   const int dx = 2 * cx + 1 - kBox, dy = 2 * y + 1 - kBox;
                   if (dx * dx + dy * dy > kBox * kBox) return 0xff00ffffu;
                   const bool checked = frame >= 4;
                   const bool held = frame % 4 == 1, inactive = frame % 4 == 3;
                   if (dx * dx + dy * dy > (kBox - 3) * (kBox - 3))
                       return inactive ? 0xa0a0a0ffu : 0x202020ffu;
                   if (checked && dx * dx + dy * dy < 64) return inactive ? 0xa0a0a0ffu : 0x1040c0ffu;
                   return held ? 0xc0c0c0ffu : 0xffffffffu;
               }));
    profile->setBitmap("boxes.png");
    profile->fontColors[0] = {0, 0, 0, 255};
    skin->info.radioImage = "round.png";
    skin->info.windowTextColor = {0, 0, 0, 255};
    skin->info.grayTextColor = {128, 128, 128, 255};

    const struct {
        bool skinned;
        bool active, pressed, checked;
    } states[] = {{false, true, false, false}, {false, true, false, true}, {false, true, true, true},
                  {false, false, false, true}, {true, true, false, false}, {true, true, false, true},
                  {true, true, true, true},    {true, false, false, true}};
    for (size_t i = 0; i < std::size(states); ++i) {
        const auto& s = states[i];
        const int x = 4 + int(i % 4) * 78, y = 10 + int(i / 4) * 45;
        GuiCheckBoxCtrl* box =
            s.skinned ? add<GuiRadioCtrl>("radio", x, y, 76, 30) : add("check", x, y, 76, 30);
        box->setStyle(s.skinned ? skin : nullptr);
        box->setText(s.checked ? "On" : "Off");
        setState(box, s.active, s.pressed, s.checked);
        box->onRender({x, y});
    }
    testing_support::writePng("gui_controls_check_boxes", pixels.getPixels(), kWidth, kHeight, 4);

    const auto rgb = [&](int x, int y) {
        const uint8_t* p = pixels.getPixels() + y * pixels.getPitch() + x * pixels.bytesPerPixel;
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    };
    // The boxes sit at the left of each control, 7 pixels down (30 - 16 = 14, halved).
    EXPECT_EQ(rgb(4 + 8, 17 + 8), 0xffffffu) << "unchecked: the light inside";
    EXPECT_EQ(rgb(82 + 8, 17 + 8), 0x1040c0u) << "checked: the mark";
    EXPECT_EQ(rgb(160 + 2, 17 + 2), 0xc0c0c0u) << "held checked: the grey inside";
    EXPECT_EQ(rgb(238 + 8, 17 + 8), 0xc0c0c0u) << "inactive checked: piece 2, held and unchecked";
    // The radio row: the middle as the frame says, the magenta corners transparent over the ground.
    EXPECT_EQ(rgb(4 + 8, 62 + 8), 0xffffffu);
    EXPECT_EQ(rgb(82 + 8, 62 + 8), 0x1040c0u);
    EXPECT_EQ(rgb(238 + 8, 62 + 8), 0xa0a0a0u) << "inactive checked: frame 7";
    for (const int x : {4, 82, 160, 238}) {
        EXPECT_EQ(rgb(x, 62), rgb(0, 0)) << x << ": a corner of the round box shows the ground";
    }
    // The captions right of the boxes, inside each control.
    int captionPixels = 0;
    for (int y = 10; y < 40; ++y) {
        for (int x = 4 + kBox + 2; x < 80; ++x) {
            if (rgb(x, y) < 0x404040u) ++captionPixels;
        }
    }
    EXPECT_GT(captionPixels, 5);
}

}  // namespace
}  // namespace check_box_ctrl_test
