// The text label: what a change of text stores and raises, fitting the control to its text, the
// parent extent it asks for, its script entries going through the virtual text operations, and
// what it draws in the skin look and the profile look (on the recording panel).
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/TDrawingPanelPort.h"
#include "gui/TGUIStyle.h"
#include "gui/controls/GuiTextCtrl.h"
#include "gui/tests/DrawingTestSupport.h"
#include "gui/tests/GuiTestSupport.h"
#include "script/ScriptNative.h"
#include "script/TEventObject.h"
#include "script/TObjectCreator.h"
#include "script/TScriptState.h"
#include "testing/LogCapture.h"
#include "testing/graphics/GlesFixture.h"

namespace text_ctrl_test {
namespace {

using drawing_test::EffectRecordingPanel;
using gui_test::eventsMatching;
using gui_test::str;

using XY = std::pair<int, int>;
XY xy(Point2I p) {
    return {p.x, p.y};
}

// The parameters of every "onTextChanged" raised on the objects it is attached to, cell by cell.
std::vector<std::vector<std::string>>& textEvents() {
    static std::vector<std::vector<std::string>> events;
    return events;
}

class TextEventCatcher : public TEventObject {
public:
    void dispatchEvent(const TString& eventName, TKelnoVar* params) override {
        if (eventName != "onTextChanged") return;
        std::vector<std::string> cells;
        for (int i = 0; params && i < params->getArraySize(); ++i)
            cells.push_back(str(params->getArrayCellString(i)));
        textEvents().push_back(cells);
    }
    bool hasCatchersFor(const TString&) const override { return true; }
};

void catchTextEvents(TKelnoVar* object) {
    object->createScriptState();
    delete object->scriptState->eventObject;
    object->scriptState->eventObject = new TextEventCatcher();
    object->removeFromActiveList();
}

class TextCtrl : public drawing_test::RecordedGuiFixture {
protected:
    TextCtrl() {
        Draw_Clip(0, 0, 320, 240);
        canvas->resize({0, 0}, {320, 240});
        profile = addProfile("LabelProfile");
        profile->fontType = "Arial";
        profile->fontSize = 12;
        profile->fontColors[0] = {10, 20, 30, 255};
        profile->fontColors[2] = {200, 200, 200, 255};
    }

    // A label at (x, y, w, h) under parent (none: unattached), events recorded under its name.
    GuiTextCtrl* addLabel(GuiControl* parent, const char* name, int x, int y, int w, int h) {
        auto* label = new GuiTextCtrl(TString(name));
        label->bounds = {x, y, w, h};
        label->clientBounds = {0, 0, w, h};
        label->setProfile(profile);
        gui_test::recordEvents(label, name);
        if (parent) parent->addObject(label);
        return label;
    }

    int width(const char* text) { return profile->getTextWidth(TString(text)); }
    std::vector<PanelCall> texts() const { return panel.callsOf("drawText"); }

    GuiControlProfile* profile = nullptr;
};

// --- text and "onTextChanged" ----------------------------------------------------------------

TEST_F(TextCtrl, ChangesRaiseTheEventOnceAndLongTextsAreCut) {
    GuiTextCtrl* label = addLabel(canvas, "label", 0, 0, 100, 20);
    EXPECT_EQ(label->maxLength, 255);
    EXPECT_EQ(label->getTextLength(), 0);
    EXPECT_EQ(str(label->getText()), "");

    const std::string long300(300, 'x');
    const std::string first255(255, 'x');
    const struct {
        const char* name;
        std::string value;
        std::string stored;
        bool raised;
    } steps[] = {
        {"a new text", "Hello", "Hello", true},
        {"the same text again", "Hello", "Hello", false},
        {"another text", "World", "World", true},
        {"the empty text", "", "", true},
        {"the empty text again", "", "", false},
        {"300 bytes are cut to 255", long300, first255, true},
        // Compared before the cut: the same 255 bytes are stored again and still reported.
        {"300 bytes starting with the stored 255", long300, first255, true},
        {"exactly the stored 255", first255, first255, false},
        {"one byte", "a", "a", true},
    };
    catchTextEvents(label);
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        textEvents().clear();
        label->dirty = false;
        label->setText(TString(s.value.data(), int(s.value.size())));
        EXPECT_EQ(str(label->getText()), s.stored);
        EXPECT_EQ(label->getTextLength(), int(s.stored.size()));
        if (s.raised) {
            ASSERT_EQ(textEvents().size(), 1u);
            EXPECT_EQ(textEvents()[0], std::vector<std::string>{s.stored});
            EXPECT_TRUE(label->dirty);
        } else {
            EXPECT_TRUE(textEvents().empty());
            EXPECT_FALSE(label->dirty);
        }
    }
}

TEST_F(TextCtrl, TheEventCarriesEveryByteOfTheText) {
    GuiTextCtrl* label = addLabel(canvas, "label", 0, 0, 100, 20);
    // Bytes above 127 and quotes are one character each, passed on as they are.
    const std::string text = "caf\xe9 \"x\", y";
    catchTextEvents(label);
    textEvents().clear();
    label->setText(TString(text.data(), int(text.size())));
    ASSERT_EQ(textEvents().size(), 1u);
    EXPECT_EQ(textEvents()[0], std::vector<std::string>{text});
    EXPECT_EQ(label->getTextLength(), int(text.size()));
}

// --- script entries ----------------------------------------------------------------------------

// A subclass that keeps its text its own way, as the text entry and the window control do.
class PrefixedLabel : public GuiTextCtrl {
public:
    PrefixedLabel() : GuiTextCtrl(TString("prefixed")) {}
    void setText(const TString& value) override {
        ++sets;
        GuiTextCtrl::setText(value);
    }
    TString getText() override {
        TString shown("> ");
        shown += text;
        return shown;
    }
    int sets = 0;
};

TEST_F(TextCtrl, ScriptEntriesGoThroughTheVirtualOperations) {
    ASSERT_NE(TProperties::find("GuiTextCtrl"), nullptr);
    EXPECT_EQ(str(TProperties::find("GuiTextCtrl")->parentName), "GuiControl");

    PrefixedLabel label;
    TProperties* table = label.classTable;
    ASSERT_EQ(table, GuiTextCtrl::table());
    TScriptProperty* textEntry = table->findProperty("text");
    TScriptProperty* getEntry = table->findProperty("getText");
    TScriptProperty* setEntry = table->findProperty("setText");
    ASSERT_NE(textEntry, nullptr);
    ASSERT_NE(getEntry, nullptr);
    ASSERT_NE(setEntry, nullptr);
    // Inherited entries are there too.
    EXPECT_NE(table->findProperty("extent"), nullptr);

    textEntry->writeString(&label, "one");
    EXPECT_EQ(label.sets, 1);
    EXPECT_EQ(str(label.text), "one");
    EXPECT_EQ(str(textEntry->readString(&label)), "> one");

    const TNativeValue setArgs[] = {TNativeValue::ofObject(&label), TNativeValue::ofText("two")};
    setEntry->function(std::span<const TNativeValue>(setArgs, 2));
    EXPECT_EQ(label.sets, 2);
    EXPECT_EQ(str(label.text), "two");

    const TNativeValue getArgs[] = {TNativeValue::ofObject(&label)};
    EXPECT_EQ(str(getEntry->function(std::span<const TNativeValue>(getArgs, 1)).asText()), "> two");

    // Missing arguments or another kind of object: nothing happens.
    GuiControl plain;
    const TNativeValue plainArgs[] = {TNativeValue::ofObject(&plain), TNativeValue::ofText("x")};
    setEntry->function(std::span<const TNativeValue>(plainArgs, 2));
    setEntry->function(std::span<const TNativeValue>(setArgs, 1));
    EXPECT_EQ(str(getEntry->function(std::span<const TNativeValue>(plainArgs, 1)).asText()), "");
    EXPECT_EQ(label.sets, 2);
}

TEST_F(TextCtrl, TheCreatorMakesALabelByClassName) {
    const std::unique_ptr<GuiTextCtrl> made = gui_test::madeByCreator<GuiTextCtrl>("GuiTextCtrl");
    ASSERT_NE(made, nullptr);
    GuiTextCtrl* label = made.get();
    EXPECT_EQ(label->classTable, GuiTextCtrl::table());
    EXPECT_EQ(label->getTextLength(), 0);
    EXPECT_EQ(label->maxLength, 255);
}

TEST_F(TextCtrl, TheEngineMadeButtonsLabelsAndEntriesTakeValueWrites) {
    // As the bitmap controls and plain controls do: a whole-value load from a script reaches the
    // control's variables. Each class's own table decides; the flag is not inherited.
    const char* const classes[] = {"GuiBitmapCtrl",         "GuiButtonCtrl",         "GuiCheckBoxCtrl",
                                   "GuiRadioCtrl",          "GuiTextCtrl",           "GuiTextEditCtrl",
                                   "GuiTextEditSliderCtrl", "GuiAccountPasswordCtrl"};
    for (const char* className : classes) {
        SCOPED_TRACE(className);
        const std::unique_ptr<GuiControl> made = gui_test::madeByCreator<GuiControl>(className);
        ASSERT_NE(made, nullptr);
        EXPECT_FALSE(made->isReadOnly());
        TKelnoVar lines(TString("lines"));
        lines.insertArrayCellString(-1, TString("mark=1"));
        made->loadVarsFromArray(&lines);
        TKelnoVar* mark = made->findVar(TString("mark"));
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(str(mark->readString()), "1");
    }
}

// --- fitting to the text --------------------------------------------------------------------

TEST_F(TextCtrl, AutoSizeFitsTheProfilesChoiceThroughResize) {
    ASSERT_GT(width("Caption"), 0) << "no font for Arial";
    const XY start{50, 40};
    ASSERT_NE(profile->getTextHeight() + 4, start.second);
    const struct {
        const char* name;
        bool autoWidth;
        bool autoHeight;
        const char* fontStyle;
        int extra;  // added to the text width
    } cases[] = {
        {"width", true, false, "", 0},
        {"width, italic leans 2 px", true, false, "italic", 2},
        {"width, bold is not italic", true, false, "bold", 0},
        {"width and height", true, true, "", 0},
        {"width and height, bold italic", true, true, "bolditalic", 2},
        {"height only", false, true, "i", 0},
        {"neither", false, false, "i", 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        profile->autoSizeWidth = k.autoWidth;
        profile->autoSizeHeight = k.autoHeight;
        profile->fontStyle = k.fontStyle;
        const XY expected{k.autoWidth ? width("Caption") + k.extra : start.first,
                          k.autoHeight ? profile->getTextHeight() + 4 : start.second};
        // Unattached: waking would fit it to its empty text first.
        GuiTextCtrl* label = addLabel(nullptr, "label", 5, 6, start.first, start.second);
        gui_test::eventLog().clear();
        label->setText("Caption");
        EXPECT_EQ(xy(label->getPosition()), XY(5, 6));
        EXPECT_EQ(xy(label->getExtent()), expected);
        const std::vector<std::string> resized = eventsMatching("onResize");
        if (expected == start) {
            EXPECT_TRUE(resized.empty());
        } else {
            ASSERT_EQ(resized.size(), 1u);
            EXPECT_EQ(resized[0], "label:onResize(" + std::to_string(expected.first) + "," +
                                      std::to_string(expected.second) + ")");
        }
        // Fitting again to the same text changes nothing and raises nothing.
        gui_test::eventLog().clear();
        label->autoSize();
        EXPECT_EQ(xy(label->getExtent()), expected);
        EXPECT_TRUE(eventsMatching("onResize").empty());
        delete label;
    }
}

TEST_F(TextCtrl, WakingFitsTheLabelAndWithoutProfileNothingIsFitted) {
    ASSERT_GT(width("Wake"), 0) << "no font for Arial";
    profile->autoSizeWidth = true;
    profile->autoSizeHeight = true;
    GuiTextCtrl* label = addLabel(nullptr, "label", 0, 0, 50, 30);
    label->text = "Wake";  // stored directly: nothing fitted yet
    EXPECT_EQ(xy(label->getExtent()), XY(50, 30));
    ASSERT_TRUE(canvas->awake);
    canvas->addObject(label);
    EXPECT_TRUE(label->awake);
    EXPECT_EQ(xy(label->getExtent()), XY(width("Wake"), profile->getTextHeight() + 4));
    // Already awake: onWake answers false and fits nothing.
    label->text = "Wake up, wake up";
    EXPECT_FALSE(label->onWake());
    EXPECT_EQ(label->getExtent().x, width("Wake"));

    GuiTextCtrl bare;
    bare.bounds = {0, 0, 40, 40};
    bare.autoSize();
    bare.setText("no profile");
    EXPECT_EQ(xy(bare.getExtent()), XY(40, 40));
}

TEST_F(TextCtrl, ALabelFollowingTheParentsWidthAsksNoParentExtent) {
    const Point2I parentClient{200, 100};
    for (int sizing = 0; sizing < 5; ++sizing) {
        SCOPED_TRACE(sizing);
        GuiTextCtrl label;
        GuiControl plain;
        for (GuiControl* c : {static_cast<GuiControl*>(&label), &plain}) {
            c->bounds = {30, 40, 60, 20};
            c->horizSizing = sizing;
            c->vertSizing = 2;
        }
        if (sizing == 1) {
            // As scripts set it.
            label.horizSizing = 0;
            label.classTable->findProperty("horizSizing")->writeString(&label, "width");
            ASSERT_EQ(label.horizSizing, 1);
            EXPECT_EQ(xy(label.getRequiredParentExtent(parentClient)), XY(0, 0));
            EXPECT_NE(xy(plain.getRequiredParentExtent(parentClient)), XY(0, 0));
        } else {
            EXPECT_EQ(xy(label.getRequiredParentExtent(parentClient)),
                      xy(plain.getRequiredParentExtent(parentClient)));
        }
    }
}

// --- drawing --------------------------------------------------------------------------------

// Counts its drawings; stands for any child of the label.
class Child : public gui_test::CountingControl {
public:
    Child() : CountingControl("child") {}
};

TEST_F(TextCtrl, TheSkinLookAndTheProfileLookColours) {
    ASSERT_GT(width("&Ok"), 0) << "no font for Arial";
    testing_support::LogCapture log;
    auto* skin = new TGUIStyle(TString("labeltest.uis"));
    skin->info.windowTextColor = {1, 2, 3, 255};
    skin->info.grayTextColor = {90, 91, 92, 255};
    const ColorI fontColour = profile->fontColors[0];

    const struct {
        const char* name;
        bool skinned;
        bool active;
        ColorI colour;
    } cases[] = {
        {"skin, active: WindowText", true, true, skin->info.windowTextColor},
        {"skin, inactive: GrayText", true, false, skin->info.grayTextColor},
        {"profile, active: fontColor", false, true, fontColour},
        {"profile, inactive: fontColor still", false, false, fontColour},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        GuiTextCtrl* label = addLabel(canvas, "label", 10, 20, 120, 30);
        label->setText("&Ok");
        label->setStyle(k.skinned ? skin : nullptr);
        label->setActive(k.active);
        profile->justify = 2;
        panel.clear();
        label->onRender({10, 20});
        const std::vector<PanelCall> drawn = texts();
        ASSERT_EQ(drawn.size(), 1u);
        // The ampersand is a character like any other: no marker, no underline.
        EXPECT_EQ(str(drawn[0].text), "&Ok");
        EXPECT_TRUE(panel.callsOf("drawLine").empty());
        // Right-justified in the rectangle.
        EXPECT_EQ(drawn[0].values[1], 10 + 120 - width("&Ok"));
        EXPECT_FLOAT_EQ(float(drawn[0].values[4]), k.colour.r / 255.0f);
        EXPECT_FLOAT_EQ(float(drawn[0].values[5]), k.colour.g / 255.0f);
        EXPECT_FLOAT_EQ(float(drawn[0].values[6]), k.colour.b / 255.0f);
        label->setStyle(nullptr);
        label->removeFromParent();
        delete label;
    }
    delete skin;
}

TEST_F(TextCtrl, AnEmptyTextDrawsOnlyTheChildrenAndNoProfileNoText) {
    GuiTextCtrl* label = addLabel(canvas, "label", 0, 0, 120, 30);
    auto* child = new Child();
    child->bounds = {5, 5, 20, 10};
    child->clientBounds = {0, 0, 20, 10};
    label->addObject(child);
    ASSERT_TRUE(child->awake);

    panel.clear();
    label->onRender({0, 0});
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(child->renders, 1);

    // Without a profile (and no skin) there is no font to draw in; the children still draw.
    label->setText("text");
    label->setProfile(nullptr);
    ASSERT_EQ(label->getProfile(), nullptr);
    panel.clear();
    label->onRender({0, 0});
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(child->renders, 2);
}

// The three looks on the software panel, written as PNG for a look: a left-justified profile
// label, a centred skinned one and a right-justified inactive skinned one, each in its colour
// and inside its own rectangle only.
TEST_F(TextCtrl, TheLooksOnTheSoftwarePanel) {
    ASSERT_GT(width("Label"), 0) << "no font for Arial";
    testing_support::LogCapture log;
    TDrawingPanelPixelBuffer pixels(nullptr, 240, 90, 2, 0);
    setCurrentDrawingPanel(&pixels);
    Draw_Clip(0, 0, 240, 90);
    profile->fontSize = 16;
    profile->fontColors[0] = {255, 0, 0, 255};
    auto* skin = new TGUIStyle(TString("labellook.uis"));
    skin->info.windowTextColor = {0, 0, 255, 255};
    skin->info.grayTextColor = {0, 160, 0, 255};

    GuiControlProfile* left = addProfile("LeftLabelProfile");
    GuiControlProfile* centre = addProfile("CentreLabelProfile");
    GuiControlProfile* right = addProfile("RightLabelProfile");
    for (GuiControlProfile* p : {left, centre, right}) p->copySettings(profile);
    left->justify = 0;
    centre->justify = 1;
    right->justify = 2;

    const struct {
        const char* text;
        GuiControlProfile* profile;
        bool skinned;
        bool active;
        RectI rect;
        int channel;  // the one channel the text is drawn in: 0 red, 1 green, 2 blue
    } labels[] = {
        {"Profile", left, false, false, {0, 0, 240, 30}, 0},
        {"Window text", centre, true, true, {0, 30, 240, 30}, 2},
        {"Gray text", right, true, false, {0, 60, 240, 30}, 1},
    };
    std::vector<GuiTextCtrl*> made;
    for (const auto& l : labels) {
        GuiTextCtrl* label = addLabel(canvas, l.text, l.rect.x, l.rect.y, l.rect.width, l.rect.height);
        label->setProfile(l.profile);
        label->setText(l.text);
        label->setStyle(l.skinned ? skin : nullptr);
        label->setActive(l.active);
        label->onRender({l.rect.x, l.rect.y});
        made.push_back(label);
    }
    testing_support::writePng("gui_controls_text_labels", pixels.getPixels(), 240, 90, 4);

    // The channel a pixel is mostly drawn in; -1 for an undrawn or mixed one. Glyph edges are
    // blended, so colours are told apart by their strongest channel.
    auto channelAt = [&](int x, int y) {
        const uint8_t* p = pixels.getPixels() + y * pixels.getPitch() + x * pixels.bytesPerPixel;
        for (int c = 0; c < 3; ++c) {
            if (p[c] >= 96 && p[(c + 1) % 3] < 48 && p[(c + 2) % 3] < 48) return c;
        }
        return -1;
    };
    for (const auto& l : labels) {
        SCOPED_TRACE(l.text);
        int inside = 0, leftHalf = 0, rightHalf = 0;
        for (int y = 0; y < 90; ++y) {
            for (int x = 0; x < 240; ++x) {
                if (channelAt(x, y) != l.channel) continue;
                const bool in = y >= l.rect.y && y < l.rect.y + l.rect.height;
                EXPECT_TRUE(in) << x << "," << y;
                ++inside;
                (x < 120 ? leftHalf : rightHalf) += 1;
            }
        }
        EXPECT_GT(inside, 10);
        // Justified: the left label lies in the left half, the right one in the right half, the
        // centred one in both.
        if (l.profile == left) {
            EXPECT_EQ(rightHalf, 0);
        }
        if (l.profile == right) {
            EXPECT_EQ(leftHalf, 0);
        }
        if (l.profile == centre) {
            EXPECT_GT(leftHalf, 0);
            EXPECT_GT(rightHalf, 0);
        }
    }
    for (GuiTextCtrl* label : made) label->setStyle(nullptr);
    delete skin;
}

}  // namespace
}  // namespace text_ctrl_test
