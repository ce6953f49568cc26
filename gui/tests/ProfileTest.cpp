// Profiles: the template copy, the bitmap and justify text forms, the piece rectangles, and the
// profile a control finds when it wakes.
#include <gtest/gtest.h>

#include "gui/tests/GuiTestSupport.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"

namespace {

using gui_test::str;

// Values go through the class table's properties as text, so these tests cover the conversion in
// both directions as well as the stored field.
class Profiles : public gui_test::GuiFixture {
protected:
    static std::string read(TKelnoVar* object, const char* property) {
        TScriptProperty* entry = object->classTable->findProperty(property);
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value; a missing property is reported and reads as an empty text.
        EXPECT_NE(entry, nullptr) << property;
        return entry ? str(entry->readString(object)) : "";
    }
    static void write(TKelnoVar* object, const char* property, const char* value) {
        TScriptProperty* entry = object->classTable->findProperty(property);
        // ASSERT leaves this helper, not the calling test, which goes on with the value unwritten.
        ASSERT_NE(entry, nullptr) << property;
        entry->writeString(object, TString(value));
    }
};

// Order matters here: the first profile must exist before GuiDefaultProfile does, and the template
// must be filled in before the last one is made, since the copy happens at creation.
TEST_F(Profiles, ANewProfileCopiesTheTemplateButNotFontStyleOrMouseOverSelected) {
    // Made before any template: the fixed defaults, the rest zero.
    GuiControlProfile* early = addProfile("Early", false);
    EXPECT_TRUE(early->focusOnShow);
    EXPECT_EQ(early->borderThickness, 1);
    EXPECT_EQ(read(early, "backgroundinset"), "-1,-1,-1,-1");
    EXPECT_EQ(read(early, "shadowColor"), "0,0,0");
    EXPECT_EQ(read(early, "shadowOffset"), "1,1");
    EXPECT_EQ(early->lineSpacing, 2);
    EXPECT_EQ(read(early, "fillColor"), "0,0,0,0");
    EXPECT_EQ(early->fontSize, 0);
    EXPECT_FALSE(early->modal);

    GuiControlProfile* base = addProfile("GuiDefaultProfile", false);
    write(base, "fillColor", "10,20,30");
    write(base, "fontType", "verdana");
    write(base, "fontStyle", "b");
    write(base, "mouseOverSelected", "1");
    base->fontSize = 14;
    GuiControlProfile* made = addProfile("Made", false);
    EXPECT_EQ(read(made, "fillColor"), "10,20,30");
    EXPECT_EQ(str(made->fontType), "verdana");
    EXPECT_EQ(made->fontSize, 14);
    // Both were set on the template, to "b" and 1, so the empty and false values show that they
    // were left out of the copy.
    EXPECT_EQ(str(made->fontStyle), "");
    EXPECT_FALSE(made->mouseOverSelected);
}

// A bitmap name loses its folder, turns to lower case and gets .png when it has no extension:
// "Skins/Frame.PNG" reads "frame.png" and "Foo" reads "foo.png". An empty name stays empty,
// without an extension.
TEST_F(Profiles, BitmapJustifyAndInsetTexts) {
    GuiControlProfile* p = addProfile("P");
    const struct {
        const char* written;
        const char* read;
    } bitmaps[] = {{"Foo", "foo.png"}, {"X.JPG", "x.jpg"}, {"", ""}, {"Skins/Frame.PNG", "frame.png"}};
    for (const auto& c : bitmaps) {
        write(p, "bitmap", c.written);
        EXPECT_EQ(read(p, "bitmap"), c.read) << c.written;
    }
    // "align" and "justify" are one field; names match exactly.
    write(p, "align", "center");
    EXPECT_EQ(read(p, "justify"), "center");
    // The capitalised word is not a known name, so the field keeps the center written before.
    write(p, "justify", "Center");
    EXPECT_EQ(read(p, "align"), "center");
    write(p, "justify", "right");
    EXPECT_EQ(read(p, "align"), "right");
    // A missing width or height reads as -1.
    write(p, "backgroundinset", "5,6");
    EXPECT_EQ(read(p, "backgroundinset"), "5,6,-1,-1");
}

TEST_F(Profiles, BitmapArrayRectanglesOutsideTheCountAreEmpty) {
    GuiControlProfile* p = addProfile("P");
    write(p, "bitmap", "missing");
    EXPECT_EQ(p->getBitmapArrayCount(), 0);
    // The image is missing, so the count is 0 and the indexes tried are one below the range and
    // the first one past it.
    for (int index : {-1, 0, p->getBitmapArrayCount()}) {
        const RectI r = p->getBitmapArrayRect(index);
        // The OR of the four fields is 0 just when each of them is 0, negative values included.
        EXPECT_EQ(r.x | r.y | r.width | r.height, 0) << index;
    }
}

TEST_F(Profiles, AControlWakesWithItsClassProfileElseTheDefault) {
    GuiControlProfile* fallback = addProfile("GuiDefaultProfile");
    GuiControlProfile* buttons = addProfile("GuiButtonProfile");
    // A class of the button family: its name is the prefix plus "Ctrl".
    static TProperties* const buttonTable = [] {
        // Built once and kept for the whole run, because controls hold a plain pointer to their
        // table; resolveParent links it to GuiControl's properties.
        auto* t = new TProperties("GuiButtonCtrl", "GuiControl");
        t->resolveParent();
        return t;
    }();
    GuiControl* button = addControl(nullptr, "button", 0, 0, 10, 10);
    // The class must be set before the control joins the canvas, since waking is when the profile
    // is looked up. GuiButtonCtrl leads to GuiButtonProfile; the plain control has no profile of
    // its class and gets GuiDefaultProfile.
    button->classTable = buttonTable;
    GuiControl* plain = addControl(nullptr, "plain", 0, 0, 10, 10);
    canvas->addObject(button);
    canvas->addObject(plain);
    EXPECT_EQ(button->getProfile(), buttons);
    EXPECT_EQ(plain->getProfile(), fallback);
}

}  // namespace
