// The text button: its script class, "setIconSize" and the icon held in its variables, the pieces
// and frames each state draws in the profile look and the skin look, where the caption and the
// icon go (held, with and without a caption), the caption's colour and text profile, the
// "Start" caption, and the icon's changes and arrivals repainting the button. Drawn on the
// recording panel, and once on the software panel (written as PNG under $KELNO_TEST_PNG_DIR); a
// kasm program makes the button by name and paints its icon.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "display/TDrawingPanel.h"
#include "graphics/DrawOperations.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/tests/RecordingPanel.h"
#include "gui/TGUIStyle.h"
#include "gui/controls/GuiButtonCtrl.h"
#include "gui/tests/DrawingTestSupport.h"
#include "gui/tests/GuiTestSupport.h"
#include "script/ScriptNative.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "testing/graphics/GlesFixture.h"
#include "vm/tests/InterpTestSupport.h"

namespace button_ctrl_test {
namespace {

using gui_test::str;
using testing_support::MemoryBitmaps;

int byte(double unit) {
    return int(std::lround(unit * 255.0));
}

// 36 pieces, each of a width and height of its own, so a source rectangle names its piece.
std::vector<std::pair<int, int>> pieceSizes(int count) {
    std::vector<std::pair<int, int>> sizes;
    for (int i = 0; i < count; ++i) sizes.push_back({3 + i % 7, 2 + i % 5});
    return sizes;
}

enum State { kNormal, kHeld, kInactive };
const char* const kStateNames[] = {"normal", "held", "inactive"};

class Button : public drawing_test::RecordedGuiFixture {
protected:
    Button() {
        Draw_Clip(0, 0, 320, 240);
        canvas->resize({0, 0}, {320, 240});
        for (int count : {3, 8, 20, 30, 36}) {
            const std::string name = "pieces" + std::to_string(count) + ".png";
            images.add(name.c_str(), drawing_test::pieceImage(pieceSizes(count), &pieces[count]));
        }
        // Five frames of 12 pixels or six of 10; the taskbar section's own image.
        images.add("frames.png", MemoryBitmaps::solid(60, 20, 0x808080ffu));
        profile = addProfile("ButtonProfile");
        profile->fontType = "Arial";
        profile->fontSize = 12;
        profile->justify = 0;
        profile->fontColors[0] = {10, 20, 30, 255};
        profile->fontColors[1] = {40, 50, 60, 255};
        profile->fontColors[2] = {70, 80, 90, 255};
        profile->setBitmap("pieces36.png");
        button = add("button");
    }
    ~Button() override {
        for (GuiButtonCtrl* b : made_) b->setStyle(nullptr);
        delete skin;
    }

    GuiButtonCtrl* add(const char* name) {
        auto* b = new GuiButtonCtrl(TString(name));
        b->bounds = {10, 20, 140, 30};
        b->clientBounds = {0, 0, 140, 30};
        b->setProfile(profile);
        gui_test::recordEvents(b, name);
        canvas->addObject(b);
        made_.push_back(b);
        return b;
    }
    // Icons get software ports (the only kind the screen can draw from): sized while a
    // software screen is current.
    void sizeIcon(int width, int height) {
        setCurrentDrawingPanel(&software);
        button->setIconSize(width, height);
        setCurrentDrawingPanel(&panel);
    }
    void setState(State state) {
        button->setActive(state != kInactive);
        button->pressed = state == kHeld;
    }
    void render() {
        panel.clear();
        button->onRender({10, 20});
    }
    // The pieces of a bitmap array the images drawn came from, by their source's top-left.
    std::set<int> piecesDrawn(int count) {
        std::set<int> found;
        for (const PanelCall& call : panel.callsOf("drawImage")) {
            const int sx = int(call.values[4]), sy = int(call.values[5]);
            int index = -1;
            for (size_t i = 0; i < pieces[count].size(); ++i) {
                const RectI& r = pieces[count][i];
                if (sx >= r.x && sx < r.x + r.width && sy >= r.y && sy < r.y + r.height) index = int(i);
            }
            found.insert(index);
        }
        return found;
    }
    std::vector<PanelCall> texts() const { return panel.callsOf("drawText"); }
    // A skin whose section has an image of five 12-pixel frames, 4-pixel edges and state
    // profiles of their own colours.
    TGUIStyleInfo::Button* addSkinPart(const char* section, int frameCount = 0) {
        if (!skin) skin = new TGUIStyle(TString("buttontest.uis"));
        auto* part = new TGUIStyleInfo::Button(TString(section));
        part->image = "frames.png";
        part->frameCount = frameCount;
        part->leftWidth = part->rightWidth = part->topHeight = part->bottomHeight = 4;
        for (int i = 0; i < 4; ++i) {
            part->profiles[i].fontType = "Arial";
            part->profiles[i].fontSize = 12;
            part->profiles[i].fontColors[0] = {uint8_t(100 + i), 0, 0, 255};
        }
        skin->info.parts.add(part);
        return part;
    }
    // The frame of the skin part's image the top-left corner came from; -1 when none was drawn.
    int skinFrameDrawn(int frameWidth) {
        for (const PanelCall& call : panel.callsOf("drawImage")) {
            if (call.values[0] == 10 && call.values[1] == 20 && call.values[5] == 0) {
                return int(call.values[4]) / frameWidth;
            }
        }
        return -1;
    }
    std::string textColour(const PanelCall& call) {
        return std::to_string(byte(call.values[4])) + "," + std::to_string(byte(call.values[5])) + "," +
               std::to_string(byte(call.values[6]));
    }

    MemoryBitmaps images;
    TDrawingPanelPixelBuffer software{nullptr, 64, 64, 2, 0};
    std::vector<RectI> pieces[37];
    GuiControlProfile* profile = nullptr;
    TGUIStyle* skin = nullptr;
    GuiButtonCtrl* button = nullptr;

private:
    std::vector<GuiButtonCtrl*> made_;
};

TEST_F(Button, ScriptClassCreatorAndDefaults) {
    TProperties* table = TProperties::find("GuiButtonCtrl");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(str(table->parentName), "GuiButtonBaseCtrl");
    const std::unique_ptr<GuiButtonCtrl> made = gui_test::madeByCreator<GuiButtonCtrl>("GuiButtonCtrl");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(str(made->getObjectType()), "GuiButtonCtrl");
    EXPECT_EQ(made->getExtent().x, 140);
    EXPECT_EQ(made->getExtent().y, 30);
    EXPECT_EQ(made->getClientExtent().x, 140);
    EXPECT_EQ(made->getClientExtent().y, 30);
    EXPECT_EQ(made->buttonType, GuiButtonBaseCtrl::PushButton);
    EXPECT_EQ(made->getIcon(), nullptr);
    EXPECT_EQ(made->findVar("icon"), nullptr);
    // "stylesection" is stored as written, without a repaint; the base's entries are inherited.
    TScriptProperty* section = table->findProperty("stylesection");
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(str(section->readString(made.get())), "");
    made->dirty = false;
    section->writeString(made.get(), TString("Taskbar.ButtonLeft"));
    EXPECT_EQ(str(made->stylesection), "Taskbar.ButtonLeft");
    EXPECT_FALSE(made->dirty);
    EXPECT_NE(table->findProperty("setIconSize"), nullptr);
    EXPECT_NE(table->findProperty("buttonType"), nullptr);
    EXPECT_NE(table->findProperty("text"), nullptr);
    GuiButtonCtrl unnamed;
    EXPECT_EQ(unnamed.classTable, GuiButtonCtrl::table());
}

// Each call in turn on one button: the sides clamped to 0..64, a zero side deleting the icon, a
// resize keeping the same object under "icon".
TEST_F(Button, SetIconSizeMakesResizesAndDeletesTheIcon) {
    const struct {
        int width, height;
        bool exists;
        bool sameAsBefore;
        int expectW, expectH;
    } steps[] = {
        {100, 20, true, false, 64, 20}, {16, 16, true, true, 16, 16}, {-5, 20, false, false, 0, 0},
        {-5, 20, false, false, 0, 0},   {1, 1, true, false, 1, 1},    {0, 20, false, false, 0, 0},
        {64, 65, true, false, 64, 64},  {20, 0, false, false, 0, 0},  {30, 1000, true, false, 30, 64},
        {-1, -1, false, false, 0, 0},
    };
    TDrawingPanel* before = nullptr;
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << s.width << " x " << s.height);
        button->setIconSize(s.width, s.height);
        TDrawingPanel* icon = button->getIcon();
        EXPECT_EQ(icon != nullptr, s.exists);
        EXPECT_EQ(button->findVar("icon"), static_cast<TKelnoVar*>(icon));
        if (icon) {
            EXPECT_EQ(icon->width, s.expectW);
            EXPECT_EQ(icon->height, s.expectH);
            EXPECT_EQ(str(icon->name), "icon");
            EXPECT_FALSE(icon->keepAlpha);
            if (s.sameAsBefore) {
                EXPECT_EQ(icon, before);
            }
        }
        before = icon;
    }
}

// Scripts may clear the button's variables: the button then has no icon (it held no pointer to
// the dead panel), and the next "setIconSize" makes a fresh one. ASan watches the drawing.
TEST_F(Button, AnIconScriptsDroppedIsNeitherDrawnNorDeletedAgain) {
    button->setText(TString("Ok"));
    button->setIconSize(16, 16);
    ASSERT_NE(button->getIcon(), nullptr);
    button->clearVars();
    EXPECT_EQ(button->getIcon(), nullptr);
    render();
    EXPECT_TRUE(panel.callsOf("drawPanel").empty());
    button->onPreRender();
    EXPECT_FALSE(button->onFileDownloaded(TString("a.png")));
    button->setIconSize(0, 0);
    button->setIconSize(8, 8);
    ASSERT_NE(button->getIcon(), nullptr);
    EXPECT_EQ(button->findVar("icon"), static_cast<TKelnoVar*>(button->getIcon()));
    EXPECT_EQ(button->getIcon()->width, 8);
}

// A panel taken out of the button's variables is no longer the button's to delete or resize:
// a zero size only lets it go, a size makes a fresh icon. ASan watches the panel taken.
TEST_F(Button, AnIconTakenFromTheVariablesIsLetGo) {
    for (bool zero : {true, false}) {
        SCOPED_TRACE(zero ? "zero size" : "new size");
        button->setIconSize(16, 16);
        TDrawingPanel* taken = button->getIcon();
        ASSERT_NE(taken, nullptr);
        button->ownVariablesIfMade()->remove(taken);
        button->setIconSize(zero ? 0 : 20, 20);
        EXPECT_EQ(taken->width, 16);
        if (zero) {
            EXPECT_EQ(button->getIcon(), nullptr);
        } else {
            ASSERT_NE(button->getIcon(), nullptr);
            EXPECT_NE(button->getIcon(), taken);
            EXPECT_EQ(button->findVar("icon"), static_cast<TKelnoVar*>(button->getIcon()));
            button->setIconSize(0, 0);
        }
        delete taken;
    }
}

// Profile look: the nine pieces of each state, falling back to 0 to 8 when the array is too
// short for the state; the icon and the caption beside it indented by the set's left edge
// (piece start + 3).
TEST_F(Button, ProfilePiecesForEachStateAndArraySize) {
    const struct {
        int count;
        State state;
        int start;  // -1: no frame
        int indentPiece;
    } cases[] = {
        {20, kNormal, 0, 3},
        {20, kHeld, 0, 3},
        {20, kInactive, 0, 3},
        {30, kNormal, 0, 3},
        {30, kHeld, 18, 21},
        {30, kInactive, 0, 3},
        {36, kNormal, 0, 3},
        {36, kHeld, 18, 21},
        {36, kInactive, 27, 30},
        // Too short for any set: no frame, the indent still from piece 3 when it exists.
        {8, kNormal, -1, 3},
        {3, kHeld, -1, -1},
    };
    button->setText(TString("Ok"));
    sizeIcon(10, 10);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " pieces, " << kStateNames[c.state]);
        profile->setBitmap(TString(("pieces" + std::to_string(c.count) + ".png").c_str()));
        setState(c.state);
        render();
        std::set<int> expected;
        if (c.start >= 0) {
            for (int i = c.start; i < c.start + 9; ++i) expected.insert(i);
        }
        EXPECT_EQ(piecesDrawn(c.count), expected);
        const int indent = c.indentPiece >= 0 ? pieces[c.count][size_t(c.indentPiece)].width : 0;
        const int sink = c.state == kHeld ? 1 : 0;
        const std::vector<PanelCall> icons = panel.callsOf("drawPanel");
        ASSERT_EQ(icons.size(), 1u);
        EXPECT_EQ(icons[0].values[0], 10 + sink + indent + 2);
        const std::vector<PanelCall> drawn = texts();
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].values[1], 10 + sink + indent + 4 + 10);
    }
}

// The caption's colour in the profile look: fontColorHL under the pointer, fontColor otherwise,
// fontColorNA inactive (under the pointer too). `checked` changes nothing.
TEST_F(Button, ProfileCaptionColours) {
    const struct {
        bool active, over, checked;
        const char* colour;
    } cases[] = {
        {true, false, false, "10,20,30"}, {true, true, false, "40,50,60"}, {false, false, false, "70,80,90"},
        {false, true, false, "70,80,90"}, {true, false, true, "10,20,30"},
    };
    button->setText(TString("Ok"));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "active " << c.active << " over " << c.over << " checked " << c.checked);
        button->setActive(c.active);
        button->mouseOver = c.over;
        button->checked = c.checked;
        render();
        const std::vector<PanelCall> drawn = texts();
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(textColour(drawn[0]), c.colour);
    }
}

// Where the icon and the caption go (the button at (10, 20), indent 6 from piece 3 of the
// normal set): beside a caption at indent + 2 with the caption 4 further right past the icon;
// centred without one; sunk by (1, 1) while held. The centring truncates toward zero. Without
// an icon the caption's box is the whole button.
TEST_F(Button, IconAndCaptionPlaces) {
    const int indent = pieces[36][3].width;
    ASSERT_EQ(indent, 6);
    const struct {
        const char* name;
        const char* caption;
        bool held;
        int iconW, iconH;
        int buttonH;
        int iconX, iconY;
        int textX;  // -1: no caption drawn
    } cases[] = {
        {"caption", "Ok", false, 16, 16, 30, 10 + 6 + 2, 20 + 7, 10 + 6 + 4 + 16},
        // Held, the indent is the held set's left edge, piece 21, 3 wide.
        {"caption, held", "Ok", true, 16, 16, 30, 11 + 3 + 2, 21 + 7, 11 + 3 + 4 + 16},
        {"no caption", "", false, 16, 16, 30, 10 + 62, 20 + 7, -1},
        {"no caption, odd sizes", "", false, 15, 9, 30, 10 + 63, 20 + 11, -1},
        {"no caption, held", "", true, 15, 9, 30, 11 + 63, 21 + 11, -1},
        // (10 - 64 + 1) / 2 is -26 truncated, not -27.
        {"icon taller than the button", "", false, 64, 64, 10, 10 + 38, 20 - 26, -1},
        {"no icon", "Ok", true, 0, 0, 30, 0, 0, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        button->setText(TString(c.caption));
        sizeIcon(c.iconW, c.iconH);
        button->bounds.height = c.buttonH;
        setState(c.held ? kHeld : kNormal);
        render();
        const std::vector<PanelCall> icons = panel.callsOf("drawPanel");
        if (c.iconW > 0) {
            ASSERT_EQ(icons.size(), 1u);
            EXPECT_EQ(icons[0].values[0], c.iconX);
            EXPECT_EQ(icons[0].values[1], c.iconY);
            EXPECT_EQ(icons[0].values[2], c.iconW);
            EXPECT_EQ(icons[0].values[3], c.iconH);
        } else {
            EXPECT_TRUE(icons.empty());
        }
        const std::vector<PanelCall> drawn = texts();
        if (c.textX < 0) {
            EXPECT_TRUE(drawn.empty());
        } else {
            ASSERT_EQ(drawn.size(), 1u);
            EXPECT_EQ(drawn[0].values[1], c.textX);
        }
    }
}

// The text box shrinks by what it moves: centred captions centre in what is left of the button.
TEST_F(Button, ACentredCaptionCentresInTheBoxRightOfTheIcon) {
    profile->justify = 1;
    button->setText(TString("Ok"));
    sizeIcon(20, 10);
    render();
    const std::vector<PanelCall> drawn = texts();
    ASSERT_EQ(drawn.size(), 1u);
    const int indent = pieces[36][3].width;
    const int boxX = 10 + indent + 4 + 20, boxW = 140 - indent - 4 - 20;
    EXPECT_EQ(drawn[0].values[1], boxX + (boxW - profile->getTextWidth(TString("Ok"))) / 2);
}

// Skin look: the frame of the state from the section's image, five frames for "Buttons" (also
// when "stylesection" is empty), six for sections beginning "Taskbar.Button", the skin's own
// count first; a frame past the count draws nothing.
TEST_F(Button, SkinFramesForEachStateAndSection) {
    addSkinPart("Buttons");
    addSkinPart("Taskbar.ButtonLeft");
    addSkinPart("taskbar.buttonright");
    addSkinPart("Three", 3);
    addSkinPart("Two", 2);
    button->setStyle(skin);
    const struct {
        const char* section;
        int frameWidth;
        int frames[3];  // normal, held, inactive; -1 nothing drawn
    } cases[] = {
        {"", 12, {0, 1, 2}},
        {"Buttons", 12, {0, 1, 2}},
        {"Taskbar.ButtonLeft", 10, {0, 1, 2}},
        // The prefix is compared with its case.
        {"taskbar.buttonright", 12, {0, 1, 2}},
        {"Three", 20, {0, 1, 2}},
        {"Two", 30, {0, 1, -1}},
    };
    for (const auto& c : cases) {
        for (State state : {kNormal, kHeld, kInactive}) {
            SCOPED_TRACE(testing::Message() << "\"" << c.section << "\" " << kStateNames[state]);
            button->stylesection = c.section;
            setState(state);
            render();
            EXPECT_EQ(skinFrameDrawn(c.frameWidth), c.frames[state]);
        }
    }
}

// Skin look text: the section's state profile (its justify set from the control's profile) and
// its fontColor, indented by the part's left edge; with overridestylefont the control's profile
// and its colours. Empty captions draw no text, whatever the section is called.
TEST_F(Button, SkinCaptionProfilesAndColours) {
    TGUIStyleInfo::Button* part = addSkinPart("Buttons");
    button->setStyle(skin);
    button->setText(TString("Ok"));
    profile->justify = 2;
    const struct {
        bool override;
        State state;
        bool over;
        const char* colour;
    } cases[] = {
        {false, kNormal, true, "100,0,0"},    {false, kHeld, false, "101,0,0"},
        {false, kInactive, false, "102,0,0"}, {true, kNormal, false, "10,20,30"},
        {true, kNormal, true, "40,50,60"},    {true, kHeld, true, "40,50,60"},
        {true, kInactive, true, "70,80,90"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "override " << c.override << " " << kStateNames[c.state] << " over " << c.over);
        profile->overridestylefont = c.override;
        for (auto& p : part->profiles) p.justify = 0;
        setState(c.state);
        button->mouseOver = c.over;
        render();
        const std::vector<PanelCall> drawn = texts();
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(textColour(drawn[0]), c.colour);
        // Right-justified in the box after the part's left edge.
        const int sink = c.state == kHeld ? 1 : 0;
        const GuiControlProfile* used = c.override ? profile : &part->profiles[c.state];
        EXPECT_EQ(used->justify, 2);
        const int width = profile->getTextWidth(TString("Ok"));
        EXPECT_EQ(drawn[0].values[1], 10 + sink + (140 - width));
    }
    // An empty caption: nothing, also for a start button.
    button->setText(TString());
    button->stylesection = "TaskbarStartButton";
    addSkinPart("TaskbarStartButton");
    render();
    EXPECT_TRUE(texts().empty());
}

// Profile look: an empty caption reads "Start" when the section name contains "startbutton" in
// any case; a caption of its own stays.
TEST_F(Button, TheStartButtonsCaption) {
    const struct {
        const char* section;
        const char* caption;
        const char* drawn;  // null: no text
    } cases[] = {
        {"TaskbarStartButton", "", "Start"}, {"taskbarstartbutton", "", "Start"},
        {"STARTBUTTON", "", "Start"},        {"MyStartButtonLeft", "", "Start"},
        {"TaskbarStartButton", "Go", "Go"},  {"Start Button", "", nullptr},
        {"startbutto", "", nullptr},         {"", "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.section << "\" \"" << c.caption << "\"");
        button->stylesection = c.section;
        button->setText(TString(c.caption));
        render();
        const std::vector<PanelCall> drawn = texts();
        if (!c.drawn) {
            EXPECT_TRUE(drawn.empty());
            continue;
        }
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(str(drawn[0].text), c.drawn);
    }
}

// Without a profile neither look draws anything; the children still are.
TEST_F(Button, WithoutAProfileOnlyTheChildrenDraw) {
    auto* bare = new GuiButtonCtrl(TString("bare"));
    bare->setText(TString("Ok"));
    auto* child = new gui_test::CountingControl("child");
    bare->addObject(child);
    canvas->addObject(bare);
    ASSERT_EQ(bare->getProfile(), nullptr);
    addSkinPart("Buttons");
    for (bool skinned : {false, true}) {
        SCOPED_TRACE(skinned ? "skin" : "profile");
        bare->setStyle(skinned ? skin : nullptr);
        panel.clear();
        child->renders = 0;
        bare->onRender({10, 20});
        EXPECT_TRUE(texts().empty());
        EXPECT_TRUE(panel.callsOf("drawImage").empty());
        EXPECT_EQ(child->renders, 1);
    }
    bare->setStyle(nullptr);
}

// The icon's change count: the frame pass after any change marks the button once, a pass with
// nothing new does not; a new icon is drawn at the next pass; deleting it repaints.
TEST_F(Button, IconChangesRepaintOncePerChange) {
    const auto pass = [&] {
        button->dirty = false;
        button->onPreRender();
        return button->dirty;
    };
    EXPECT_FALSE(pass());
    button->setIconSize(16, 16);
    EXPECT_TRUE(pass());
    EXPECT_FALSE(pass());
    // An edit made outside any frame (an input handler, a script).
    button->getIcon()->drawLine(0, 0, 10, 10, 1.0f);
    EXPECT_TRUE(pass());
    EXPECT_FALSE(pass());
    button->setIconSize(20, 16);
    EXPECT_TRUE(pass());
    button->setIconSize(20, 16);
    EXPECT_FALSE(pass());
    // A fresh icon after a deletion, whatever count the old one had reached.
    button->dirty = false;
    button->setIconSize(0, 16);
    EXPECT_TRUE(button->dirty);
    EXPECT_FALSE(pass());
    button->setIconSize(16, 16);
    EXPECT_TRUE(pass());
}

// An image the icon uses arrives: the icon paints again and the button repaints; other files
// give the base's answer.
TEST_F(Button, TheArrivalOfAnIconImageRepaints) {
    button->setIconSize(16, 16);
    button->getIcon()->drawImage(0, 0, TString("a.png"));
    const struct {
        const char* file;
        bool answer;
    } cases[] = {{"a.png", true}, {"b.png", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        button->dirty = false;
        EXPECT_EQ(button->onFileDownloaded(TString(c.file)), c.answer);
        EXPECT_EQ(button->dirty, c.answer);
    }
}

// A press and a release through the canvas raise "onAction"; the look follows the press.
TEST_F(Button, APressAndReleaseThroughTheCanvasAct) {
    button->setText(TString("Ok"));
    gui_test::pointerTo(canvas, 30, 30);
    gui_test::pointerButton(canvas, kButtonLeft, kActionMake);
    EXPECT_TRUE(button->pressed);
    render();
    EXPECT_EQ(piecesDrawn(36), (std::set<int>{18, 19, 20, 21, 22, 23, 24, 25, 26}));
    gui_test::eventLog().clear();
    gui_test::pointerButton(canvas, kButtonLeft, kActionBreak);
    EXPECT_FALSE(button->pressed);
    EXPECT_EQ(gui_test::eventsMatching("onAction"), std::vector<std::string>{"button:onAction()"});
}

// On the software panel: a normal, a held and an inactive button of the profile look, each
// with a red icon painted by its script commands and a caption; the frame from the state's
// pieces, the icon where the recorded tests put it.
TEST_F(Button, TheLooksOnTheSoftwarePanel) {
    images.add("red.png", MemoryBitmaps::solid(12, 12, 0xff0000ffu));
    constexpr int kWidth = 320, kHeight = 40;
    TDrawingPanelPixelBuffer pixels(nullptr, kWidth, kHeight, 2, 0);
    setCurrentDrawingPanel(&pixels);
    Draw_Clip(0, 0, kWidth, kHeight);
    profile->fontColors[0] = profile->fontColors[2] = {255, 255, 255, 255};
    const struct {
        const char* name;
        State state;
        RectI rect;
        int pieceStart;
        Point2I icon;  // top-left
    } cases[] = {
        // Indents: piece 3 is 6 wide, piece 21 3, piece 30 5; (30 - 12 + 1) / 2 = 9.
        {"normal", kNormal, {5, 5, 100, 30}, 0, {5 + 6 + 2, 5 + 9}},
        {"held", kHeld, {110, 5, 100, 30}, 18, {111 + 3 + 2, 6 + 9}},
        {"inactive", kInactive, {215, 5, 100, 30}, 27, {215 + 5 + 2, 5 + 9}},
    };
    std::vector<GuiButtonCtrl*> made;
    for (const auto& c : cases) {
        button = add(c.name);
        button->bounds = c.rect;
        button->setText(TString("Ok"));
        button->setIconSize(12, 12);
        button->getIcon()->drawImage(0, 0, TString("red.png"));
        setState(c.state);
        button->onRender({c.rect.x, c.rect.y});
        made.push_back(button);
    }
    testing_support::writePng("gui_controls_text_buttons", pixels.getPixels(), kWidth, kHeight, 4);
    setCurrentDrawingPanel(&panel);

    const auto red = [&](int x, int y) {
        const uint8_t* p = pixels.getPixels() + y * pixels.getPitch() + x * pixels.bytesPerPixel;
        return int(p[0]);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The top-left corner piece of the state's set: red channel 0x20 + its index.
        EXPECT_EQ(red(c.rect.x, c.rect.y), 0x20 + c.pieceStart);
        // The icon's pixels from its corner to its far corner, and none left of it.
        EXPECT_EQ(red(c.icon.x, c.icon.y), 255);
        EXPECT_EQ(red(c.icon.x + 11, c.icon.y + 11), 255);
        EXPECT_NE(red(c.icon.x - 1, c.icon.y + 5), 255);
        EXPECT_NE(red(c.icon.x + 5, c.icon.y - 1), 255);
    }
}

// Scripts make the button by its class name, name its section, size its icon and paint into it
// through the member "icon".
class ButtonScript : public vm_test::InterpFixture {};

TEST_F(ButtonScript, ScriptsMakeTheButtonAndPaintItsIcon) {
    RecordingPanel screen;
    TPanelInterface* saved = currentDrawingPanel();
    setCurrentDrawingPanel(&screen);
    runner->setProtectedObject(1);
    const std::string program =
        "pushs \"b\"\npushs \"GuiButtonCtrl\"\nnew\npop\n"
        "name \"b\"\nobj\npushs \"stylesection\"\nmember\npushs \"Taskbar.ButtonLeft\"\nassign\n"
        "mark\npushn 20\npushn 100\nname \"b\"\nobj\ncallm \"setIconSize\"\npop\n"
        "mark\npushn 1\npushn 10\npushn 10\npushn 0\npushn 0\nname \"b\"\nobj\nname \"icon\"\nmember\nobj\n"
        "callm \"drawline\"\npop\n"
        "pushn 0\nret";
    EXPECT_EQ(run(program), 3);
    setCurrentDrawingPanel(saved);
    auto* made = dynamic_cast<GuiButtonCtrl*>(world.universe()->findVar("b"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(str(made->getObjectType()), "GuiButtonCtrl");
    EXPECT_EQ(str(made->stylesection), "Taskbar.ButtonLeft");
    TDrawingPanel* icon = made->getIcon();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->width, 64);
    EXPECT_EQ(icon->height, 20);
    EXPECT_EQ(icon->operationCount(), 1);
}

}  // namespace
}  // namespace button_ctrl_test
