// Show-images as scripts and the server see them: kinds and their values, layers and owner
// following, the image strings, the attribute encoding, the owner's list, and what a script or a
// dying owner can do to them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "anim/TKaniObject.h"
#include "anim/TKelnoAni.h"
#include "base/TList.h"
#include "client/hooks.h"
#include "display/TShowImg.h"
#include "display/TShowImgValues.h"
#include "display/tests/ShowImgSupport.h"
#include "player/TPlayer.h"
#include "player/hooks.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"
#include "testing/LogCapture.h"

namespace showimg_test {
namespace {

// Builds from the length rather than up to a terminator, so a zero byte inside the string takes
// part in the comparison and a failed expectation prints as an ordinary std::string.
std::string str(const TString& value) {
    return std::string(value.text(), size_t(value.length()));
}

// The cast to uint8_t matters where char is signed: a value byte such as 160 would otherwise be
// collected as -96 and never match the expected lists.
std::vector<int> bytesOf(const TString& value) {
    std::vector<int> out;
    for (int i = 0; i < value.length(); ++i) out.push_back(static_cast<uint8_t>(value.text()[i]));
    return out;
}

// Goes through the script's property path by name, so setters, clamps and kind switches run as
// they would for a script; the tests set fields directly when they want to get round those.
void write(TKelnoVar& object, const char* property, const char* value) {
    object.setMemberString(TString(property), TString(value));
}

// An int argument such as 2 converts to double and lands here. A literal 0 could equally be a null
// const char*, so the call would be ambiguous; pass 0.0 instead.
void write(TKelnoVar& object, const char* property, double value) {
    object.setMemberFloat(TString(property), value);
}

std::string read(TKelnoVar& object, const char* property) {
    return str(object.getMemberString(TString(property)));
}

double number(TKelnoVar& object, const char* property) {
    return object.getMemberFloat(TString(property));
}

// Animations by name for kani actors: the loader the selection asks, for the test's life.
using Animations = showimg_support::TestAnimations;

// Members are destroyed in reverse order, so the show-images go first, while the test animations
// that their kani actors found by name still exist. Keep animations_ declared before made_.
class ShowImg : public ::testing::Test {
protected:
    // A show-image in no level; deleted with the test.
    TShowImg& make() {
        // Each show-image has its own allocation, so a reference returned earlier stays valid when
        // a later call makes the vector grow.
        made_.push_back(std::make_unique<TShowImg>());
        return *made_.back();
    }

    Animations animations_;
    std::vector<std::unique_ptr<TShowImg>> made_;
};

// --- kinds ---------------------------------------------------------------------------------------

TEST_F(ShowImg, AKindPropertySwitchesTheKindAndStartsItsValuesAfresh) {
    // A new show-image is an image. Zoom and red are changed on those values, then writing "font"
    // replaces them with text values, which is why both read 1 again further down.
    TShowImg& s = make();
    write(s, "zoom", 2);
    write(s, "red", 0.5);
    write(s, "font", "Arial");
    EXPECT_EQ(s.getKind(), TShowImg_Values::kText);
    EXPECT_EQ(read(s, "font"), "Arial");
    EXPECT_EQ(read(s, "text"), "");
    EXPECT_EQ(number(s, "zoom"), 1);
    EXPECT_EQ(number(s, "red"), 1);

    // A hidden show-image that changes kind is shown again.
    s.setVisible(false);
    write(s, "code", "hat.png");
    EXPECT_EQ(s.getKind(), TShowImg_Values::kImage);
    EXPECT_TRUE(s.visible);
}

// Each row starts from a text show-image holding "Hi", so even the image row is a real change of
// kind. The empty "text" at the end shows that the old values did not survive the change.
TEST_F(ShowImg, KindsAndTheirDefaults) {
    struct Case {
        const char* what;
        const char* property;  // written on a text show-image
        const char* value;
        int kind;
        // The mode a fresh set of values of that kind starts with: 3 for a polygon, 0 for the
        // other kinds listed.
        int mode;
    } cases[] = {
        {"dimension 4 keeps 2 points", "dimension", "4", TShowImg_Values::kPoly, 3},
        {"dimension 3", "dimension", "3", TShowImg_Values::kPoly, 3},
        {"an image", "image", "hat.png", TShowImg_Values::kImage, 0},
        {"a kani", "ani", "walk", TShowImg_Values::kKani, 0},
        {"a shape", "shape", "cube", TShowImg_Values::kShape, 0},
    };
    for (const Case& c : cases) {
        TShowImg& s = make();
        write(s, "text", "Hi");
        write(s, c.property, c.value);
        EXPECT_EQ(s.getKind(), c.kind) << c.what;
        EXPECT_EQ(number(s, "mode"), c.mode) << c.what;
        EXPECT_EQ(read(s, "text"), "") << c.what;
    }
    // A number is written here where the rows wrote strings. Dimension 4 is not taken and leaves
    // 2, while 3 is stored.
    TShowImg& polygon = make();
    write(polygon, "dimension", 4);
    EXPECT_EQ(number(polygon, "dimension"), 2);
    write(polygon, "dimension", 3);
    EXPECT_EQ(number(polygon, "dimension"), 3);
    // Choosing a dimension makes the polygon kind but no points, so there is no array yet and both
    // string forms are empty.
    EXPECT_EQ(polygon.valuesAs<TShowImg_Poly>()->pointArray(), nullptr);
    EXPECT_EQ(read(polygon, "code"), "");
    EXPECT_EQ(read(polygon, "polygon"), "");
}

TEST_F(ShowImg, ReadingTheShapeObjectMakesAShapeWithoutAnObjectHere) {
    TShowImg& s = make();
    write(s, "text", "Hi");
    TKelnoVar* owner = nullptr;
    // Looking the property up also reports which object owns it: the show-image itself, although
    // the value belongs to its shape values.
    TScriptProperty* entry = s.findProperty(TString("shapeobject"), owner);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(owner, &s);
    // A plain read is enough to turn the text show-image into a shape, so reading this property is
    // not free of side effects: the text is lost.
    EXPECT_EQ(s.getMemberString(TString("shapeobject")), TString());
    EXPECT_EQ(s.getKind(), TShowImg_Values::kShape);
    EXPECT_EQ(read(s, "text"), "");
    EXPECT_EQ(s.valuesAs<TShowImg_Shape>()->shapeObject, nullptr);
    // Without a host the shape keeps no name.
    write(s, "shape", "cube");
    EXPECT_EQ(read(s, "shape"), "");
    EXPECT_EQ(read(s, "code"), "");
}

TEST_F(ShowImg, ScriptClassesOfTheKinds) {
    const struct {
        int kind;
        const char* className;
    } cases[] = {
        {TShowImg_Values::kImage, "TShowImg_Image"},
        {TShowImg_Values::kSprite, "TShowImg_Values"},
        {TShowImg_Values::kText, "TShowImg_Text"},
        {TShowImg_Values::kPoly, "TShowImg_Poly"},
        {TShowImg_Values::kKani, "TShowImg_Kani"},
        {TShowImg_Values::kShape, "TShowImg_Shape"},
        {17, "TShowImg_Image"},
    };
    // Sprites use the base values class under its own name, and a kind number outside the named
    // ones, here 17, gets image values.
    for (const auto& c : cases) {
        TShowImg& s = make();
        s.setKind(c.kind);
        EXPECT_EQ(str(s.values->getObjectType()), c.className) << c.kind;
    }
    TShowImg& s = make();
    EXPECT_EQ(str(s.getObjectType()), "TShowImg");
    // The object creator knows neither name, so nothing can be made through it under them.
    EXPECT_EQ(TObjectCreator::find(TString("TShowImg")), nullptr);
    EXPECT_EQ(TObjectCreator::find(TString("TShowImg_Values")), nullptr);
    // Scripts listing the class's own properties see the values' ones too.
    std::unique_ptr<TList> own(s.classTable->getOwnProperties());
    bool hasZoom = false;
    for (int i = 0; i < own->count(); ++i) {
        // The flag is accumulated over the whole list, so the place of "zoom" among the properties
        // does not matter.
        hasZoom |= static_cast<THashListObject*>(own->get(i))->name == TString("zoom");
    }
    EXPECT_TRUE(hasZoom);
}

// --- values --------------------------------------------------------------------------------------

TEST_F(ShowImg, NumberValuesAreClamped) {
    // Stretch never becomes zero: 0 and NaN become -0.001, 0.0005 is raised to 0.001, and -100
    // stops at -32. Colours stay within 0 to 1, but alpha has only the lower bound, so 5 is kept.
    // A mode outside the range falls back to 0 instead of the nearest end.
    struct Case {
        const char* property;
        double written;
        double stored;
        const char* kindProperty;  // written first to pick the kind ("" keeps an image)
    } cases[] = {
        {"stretchx", 0, -0.001, ""}, {"stretchx", 0.0005, 0.001, ""},
        {"stretchx", -100, -32, ""}, {"stretchy", std::numeric_limits<double>::quiet_NaN(), -0.001, ""},
        {"alpha", 5, 5, ""},         {"alpha", -1, 0, ""},
        {"red", 2, 1, ""},           {"green", -3, 0, ""},
        {"blue", 0.25, 0.25, ""},    {"mode", 4, 0, ""},
        {"mode", -1, 0, ""},         {"mode", 2, 2, ""},
        {"width", 2.5, 2.5, ""},     {"partw", 20000, 16000, ""},
        {"party", -5, 0, "font"},    {"partx", 1e12, 16000, "dimension"},
    };
    for (const Case& c : cases) {
        TShowImg& s = make();
        // The "2" serves two purposes: as a font name it makes a text, as a dimension it makes a
        // polygon. Both kinds have a part rectangle with the same limits of 0 and 16000.
        if (*c.kindProperty) write(s, c.kindProperty, "2");
        write(s, c.property, c.written);
        // Compared in single precision, because a value held as a float, such as 0.001, does not
        // equal the double it was written from.
        EXPECT_FLOAT_EQ(number(s, c.property), c.stored) << c.property << " " << c.written;
    }
    TShowImg& picture = make();
    // Width and height are in tiles of 16 pixels and set the part rectangle: 2.5 tiles give 40
    // pixels, 3/16 of a tile gives 3, and a negative width gives 0.
    write(picture, "width", 2.5);
    EXPECT_EQ(number(picture, "partw"), 40);
    write(picture, "width", -1);
    EXPECT_EQ(number(picture, "partw"), 0);
    write(picture, "height", 1.0 / 16 * 3);
    EXPECT_EQ(number(picture, "parth"), 3);
}

TEST_F(ShowImg, TextAndShapeValuesInTheirTextForms) {
    TShowImg& s = make();
    write(s, "text", "Hi");
    auto& words = *s.valuesAs<TShowImg_Text>();
    // A new text starts with a shadow one pixel right and down in black, and defaultShadow stays
    // true until a script writes one of the shadow properties.
    EXPECT_EQ(read(s, "shadowoffset"), "1,1");
    EXPECT_EQ(read(s, "shadowcolor"), "0,0,0");
    EXPECT_TRUE(words.defaultShadow);

    write(s, "shadowcolor", "10,20,30");
    // Three components leave the alpha opaque, and the reading gives back only the three.
    EXPECT_EQ(words.shadowcolor.a, 255);
    EXPECT_EQ(read(s, "shadowcolor"), "10,20,30");
    EXPECT_FALSE(words.defaultShadow);

    write(s, "text", "Hi");
    // Set back by hand, so that the next write shows that the offset clears the flag on its own
    // and not only the colour.
    words.defaultShadow = true;
    // A single number is no offset: the result is 0,0, neither 4,0 nor the default 1,1.
    write(s, "shadowoffset", "4");
    EXPECT_EQ(read(s, "shadowoffset"), "0,0");
    EXPECT_FALSE(words.defaultShadow);

    TShowImg& shape = make();
    shape.setKind(TShowImg_Values::kShape);
    const TShowImg_Shape& values = *shape.valuesAs<TShowImg_Shape>();
    EXPECT_EQ(values.lightdirection.z, -0.57735f);
    EXPECT_EQ(values.shadowdirection.y, -0.7f);
    EXPECT_EQ(values.lightcolor.g, 0.58f);
    EXPECT_EQ(values.lightcolor.a, 1.0f);
    write(shape, "lightcolor", "1,0.5,0,0.25");
    EXPECT_EQ(read(shape, "lightcolor"), "1,0.5,0,0.25");
    // A direction needs all three numbers, separated by commas or spaces. With fewer it becomes
    // 0,0,0 and keeps nothing of what was given, nor of the direction before it.
    const struct {
        const char* written;
        const char* stored;
    } directions[] = {{"1,2", "0,0,0"}, {"1 2 3", "1,2,3"}, {"0.5,0,-1", "0.5,0,-1"}, {"", "0,0,0"}};
    for (const auto& d : directions) {
        write(shape, "lightdirection", d.written);
        EXPECT_EQ(read(shape, "lightdirection"), d.stored) << d.written;
    }
}

// --- layers and place -----------------------------------------------------------------------------

TEST_F(ShowImg, LayerCodesAndDrawLayers) {
    // A new show-image has script code 2, which is draw layer 1.
    EXPECT_EQ(number(make(), "layer"), 2);
    // Codes 0 to 2 are the draw layer plus one, 3 stands for layer 8, and from 4 on the draw layer
    // is the code plus 6, as 9 gives 15. No code here leads to draw layer 9. A negative code gives
    // the default layer 1, which reads back as 2.
    const struct {
        int code;
        int drawLayer;
        int readBack;
    } cases[] = {{0, -1, 0}, {1, 0, 1}, {2, 1, 2}, {3, 8, 3}, {4, 10, 4}, {9, 15, 9}, {-1, 1, 2}};
    for (const auto& c : cases) {
        TShowImg& s = make();
        write(s, "layer", c.code);
        EXPECT_EQ(s.layer, c.drawLayer) << c.code;
        EXPECT_EQ(number(s, "layer"), c.readBack) << c.code;
    }

    // Codes 0 to 2 are relative to an owner's draw layer, 3 and up absolute.
    TKaniObject npc;
    // With the owner on layer 2, code 0 gives 2 - 1 = 1 and code 2 gives 2 + 1 = 3. Code -1 still
    // gives the default layer 1, whatever the owner's layer is.
    npc.layer = 2;
    const struct {
        int code;
        int drawLayer;
    } owned[] = {{0, 1}, {2, 3}, {3, 8}, {4, 10}, {-1, 1}};
    for (const auto& c : owned) {
        TShowImg& s = make();
        s.setScriptLayer(c.code, &npc);
        EXPECT_EQ(s.layer, c.drawLayer) << c.code;
    }
}

TEST_F(ShowImg, ZOutsideTheScriptRangeIsRefused) {
    // The script range is -50 to 170, both ends included. NaN fails it as well.
    const struct {
        double z;
        double stored;
        bool own;
    } cases[] = {{171, 4, false},
                 {170, 170, true},
                 {-50, -50, true},
                 {-51, 4, false},
                 {std::numeric_limits<double>::quiet_NaN(), 4, false}};
    for (const auto& c : cases) {
        TShowImg& s = make();
        // An accepted value comes first, so a refused write can be told from one that stores 0:
        // the 4 stays. The refusal still leaves zGiven false.
        write(s, "z", 4);
        write(s, "z", c.z);
        EXPECT_EQ(s.getz(), c.stored) << c.z;
        EXPECT_EQ(s.zGiven, c.own) << c.z;
    }
    // x and y are the show-image's own, not world-map coordinates of its level's cell.
    TShowImg& s = make();
    // With a level column of 1, a world-map reading of x would differ from what was written by 64
    // tiles; 3 must come back as 3.
    s.mapX = 1;
    write(s, "x", 3);
    EXPECT_EQ(number(s, "x"), 3);
    // The parts of a position are judged separately: x and y are taken, the z of 200 is refused,
    // and the height stays at its initial 0.
    write(s, "position", "3,4,200");
    EXPECT_EQ(s.localx, 3);
    EXPECT_EQ(s.localy, 4);
    EXPECT_FALSE(s.zGiven);
    EXPECT_EQ(read(s, "position"), "3,4,0");
}

TEST_F(ShowImg, AttachingToTheOwnerKeepsTheDistanceOnlyFromAPlacedShowImage) {
    TKaniObject npc;
    // Column 1 adds 64 tiles, so the owner stands at 74, 20 on the world map. The expected values
    // below are built from these two numbers.
    npc.localx = 10;
    npc.localy = 20;
    npc.mapX = 1;
    // An x of 0 counts as not placed yet, so no distance is taken, whatever y is. Otherwise an
    // empty offset is filled with the distance to the owner: 5 - 74 = -69 and 7 - 20 = -13.
    struct Case {
        const char* what;
        double x, y;
        Point3F offset;
        Point3F expected;
    } cases[] = {
        {"at x 0 the earlier offset stays", 0, 7, {1, 2, 0}, {1, 2, 0}},
        {"placed with no offset: the distance", 5, 7, {0, 0, 0}, {5 - 74, 7 - 20, 0}},
        {"placed with an offset: it stays", 5, 7, {0.5f, 0, 0}, {0.5f, 0, 0}},
    };
    for (const Case& c : cases) {
        TShowImg& s = make();
        s.owner = &npc;
        s.localx = c.x;
        s.localy = c.y;
        s.attachOffset = c.offset;
        write(s, "attachtoowner", "true");
        EXPECT_TRUE(s.attachToOwner) << c.what;
        EXPECT_FLOAT_EQ(s.attachOffset.x, c.expected.x) << c.what;
        EXPECT_FLOAT_EQ(s.attachOffset.y, c.expected.y) << c.what;
        // Switching on does not move it; the owner's step does.
        EXPECT_EQ(s.localx, c.x) << c.what;
        // The step puts the show-image at the owner's place plus the offset. In the second row
        // that is 74 - 69 = 5, so a show-image attached where it stood does not jump.
        s.playAnimation();
        EXPECT_EQ(s.localx, 74 + c.expected.x) << c.what;
        EXPECT_EQ(s.localy, 20 + c.expected.y) << c.what;
    }

    // Screen layers do not follow.
    TShowImg& screen = make();
    screen.owner = &npc;
    screen.setLayer(4);
    // The flag is set directly and stays on; it is the layer, code 4 for draw layer 10, that makes
    // followOwner leave the place alone.
    screen.attachToOwner = true;
    screen.localx = 3;
    screen.followOwner();
    EXPECT_EQ(screen.localx, 3);
}

TEST_F(ShowImg, AKaniActorStandsInTheLevelCellOfItsPlace) {
    // On a world layer the place splits into a column and a remainder: 130.5 = 2 * 64 + 2.5. On a
    // screen layer it stays whole with column 0, and a negative place is not split either, so -10
    // stays in column 0.
    const struct {
        double x;
        int layerCode;
        double actorX;
        int column;
    } cases[] = {{130.5, 1, 2.5, 2}, {130.5, 4, 130.5, 0}, {-10, 1, -10, 0}, {1e300, 1, 0, 0}};
    for (const auto& c : cases) {
        TShowImg& s = make();
        s.setLayer(c.layerCode);
        s.localx = c.x;
        s.localy = 70;
        // Asking for the kani values also makes the show-image a kani, so no image string is
        // needed to get an actor.
        auto& animation = s.kani();
        animation.syncPosition();
        ASSERT_NE(animation.actor, nullptr);
        // For 1e300 the row only asks that the place can be synchronised and an actor exists;
        // which cell it ends in is not fixed here.
        if (std::isfinite(c.x) && std::fabs(c.x) < 1e9) {
            EXPECT_EQ(animation.actor->localx, c.actorX) << c.x;
            EXPECT_EQ(animation.actor->mapX, c.column) << c.x;
        }
        EXPECT_TRUE(animation.actor->zGiven);
    }
}

TEST_F(ShowImg, TheKaniActorTakesTheDefaultLookWhenThePlayerLookGoes) {
    TShowImg& s = make();
    // "dir" belongs to kani values, so writing it to a new show-image switches the kind and
    // creates the actor, whose playerlook starts as true.
    write(s, "dir", 1);
    EXPECT_EQ(s.getKind(), TShowImg_Values::kKani);
    EXPECT_EQ(number(s, "dir"), 1);
    EXPECT_EQ(read(s, "playerlook"), "true");
    TKaniObject* actor = s.valuesAs<TShowImg_Kani>()->actor;
    // The actor plays while the show-image is shown.
    EXPECT_TRUE(actor->isActive());
    showImages().setShowImgVisible(&s, false);
    EXPECT_FALSE(actor->isActive());
    showImages().setShowImgVisible(&s, true);
    EXPECT_TRUE(actor->isActive());
    // Turning the player look off dresses the same actor in the fixed default images and the six
    // colours below, so the pointer taken above stays good.
    write(s, "playerlook", "false");
    EXPECT_EQ(str(actor->sword), "sword1.png");
    EXPECT_EQ(str(actor->bodyimg), "body.png");
    EXPECT_EQ(str(actor->shield), "shield1.png");
    EXPECT_EQ(str(actor->headimg), "head26.png");
    const int colours[] = {2, 5, 18, 5, 18, 18};
    for (int n = 0; n < 6; ++n) EXPECT_EQ(actor->getColorValue(n), colours[n]) << n;
    // Other kinds answer the defaults.
    TShowImg& picture = make();
    EXPECT_EQ(number(picture, "dir"), 2);
    EXPECT_EQ(read(picture, "playerlook"), "false");
    EXPECT_EQ(read(picture, "ani"), "");
}

// --- the image string ---------------------------------------------------------------------------

TEST_F(ShowImg, TheDispatcherPicksTheKindByTheFirstCharacter) {
    // Digits, a minus sign and the capital words ATTR and PARAM make a sprite, "@" a text, "#" and
    // "%" a polygon, "&" a kani and the byte A3 a shape. Anything else is an image, including
    // "attr3", because the words are case-sensitive.
    struct Case {
        const char* code;
        int kind;
        // The reading is a normal form: image names lose their folder and capitals, "&walk" gains
        // the number 2, and -0.03125 comes back as -0.0625. A polygon of one point and an unknown
        // animation read as empty. A "%" form with five points comes back without its texture, as
        // "#".
        const char* readBack;
    } cases[] = {
        {"12", TShowImg_Values::kSprite, "12"},
        {"-2.5", TShowImg_Values::kSprite, "-2.5"},
        {"ATTR3", TShowImg_Values::kSprite, "ATTR3"},
        {"PARAM1", TShowImg_Values::kSprite, "PARAM1"},
        {"ATTRx", TShowImg_Values::kSprite, "ATTRx"},
        {"attr3", TShowImg_Values::kImage, "attr3"},
        {"hat.png", TShowImg_Values::kImage, "hat.png"},
        {"Images/Hat.PNG", TShowImg_Values::kImage, "hat.png"},
        {"@Arial@Hi", TShowImg_Values::kText, "@Arial@Hi"},
        {"@@b@Hi", TShowImg_Values::kText, "@@b@Hi"},
        {"@Hi", TShowImg_Values::kText, "@Hi"},
        {"@ Arial @ b @ Hi ", TShowImg_Values::kText, "@Arial@b@ Hi "},
        {"#2,0,0,1.5,0,1,-0.03125", TShowImg_Values::kPoly, "#2,0,0,1.5,0,1,-0.0625"},
        {"#3,0,0,1,4,0,1,4,4,1", TShowImg_Values::kPoly, "#3,0,0,1,4,0,1,4,4,1"},
        {"%2,Tex.png,0,0,4,0,4,4", TShowImg_Values::kPoly, "%2,Tex.png,0,0,4,0,4,4"},
        {"%2,tex.png,0,0,1,0,2,0,3,0,4,4", TShowImg_Values::kPoly, "#2,0,0,1,0,2,0,3,0,4,4"},
        {"#2,5,5", TShowImg_Values::kPoly, ""},
        {"&1,walk", TShowImg_Values::kKani, "&1,walk"},
        {"&walk", TShowImg_Values::kKani, "&2,walk"},
        {"&3,idle,a,b", TShowImg_Values::kKani, "&3,idle,a,b"},
        {"&1,nothere", TShowImg_Values::kKani, ""},
        {"\xA3"
         "cube",
         TShowImg_Values::kShape, ""},
    };
    for (const Case& c : cases) {
        TShowImg& s = make();
        write(s, "code", c.code);
        EXPECT_EQ(s.getKind(), c.kind) << c.code;
        EXPECT_EQ(read(s, "code"), c.readBack) << c.code;
        // Written back, the image string gives the same show-image.
        TShowImg& again = make();
        again.writeString(s.readString());
        EXPECT_EQ(str(again.readString()), c.readBack) << c.code;
    }
}

// Without an "@" everything is text, with one it is font and text, and with two it is font, style
// and text. Later ones belong to the text, so "a@b@c@d" leaves "c@d".
TEST_F(ShowImg, TextFormsSplitAtTheFirstTwoAts) {
    const struct {
        const char* form;
        const char* font;
        const char* style;
        const char* text;
    } cases[] = {
        {"@@x", "", "", "x"}, {"Arial@Hi", "Arial", "", "Hi"},
        {"Hi", "", "", "Hi"}, {"a@b@c@d", "a", "b", "c@d"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        TShowImg_Text words(nullptr);
        words.setTextForm(TString(c.form));
        EXPECT_EQ(str(words.font), c.font) << c.form;
        EXPECT_EQ(str(words.style), c.style) << c.form;
        EXPECT_EQ(str(words.text), c.text) << c.form;
    }
}

TEST_F(ShowImg, PolygonFormsThatChangeLittle) {
    TShowImg& s = make();
    write(s, "code", "#3,0,0,0,4,0,0,4,4,0");
    // A form with a type but no points is ignored as a whole: neither the type 2 nor an empty
    // point list replaces the triangle of type 3.
    write(s, "code", "%2");
    EXPECT_EQ(s.getKind(), TShowImg_Values::kPoly);
    EXPECT_EQ(s.valuesAs<TShowImg_Poly>()->polygonType, 3);
    EXPECT_EQ(s.valuesAs<TShowImg_Poly>()->pointCount(), 3);

    // An empty image string on a polygon clears only its texture.
    write(s, "code", "%2,tex.png,0,0,4,0,4,4");
    EXPECT_EQ(read(s, "image"), "tex.png");
    write(s, "code", "");
    EXPECT_EQ(s.getKind(), TShowImg_Values::kPoly);
    EXPECT_EQ(read(s, "image"), "");
    // Without its texture the same polygon reads in the "#" form, with its type and points
    // untouched.
    EXPECT_EQ(read(s, "code"), "#2,0,0,4,0,4,4");
    // A texture starting with "@" is no texture.
    write(s, "image", "@font");
    EXPECT_EQ(read(s, "image"), "");
}

TEST_F(ShowImg, TheAniReadingTrimsBlankParameters) {
    TShowImg& s = make();
    // A parameter made only of blanks goes together with its comma. In the second write only the
    // outer blanks go, and the one between a and b stays.
    write(s, "ani", "walk,   ");
    EXPECT_EQ(read(s, "ani"), "walk");
    write(s, "ani", "walk, a b ");
    EXPECT_EQ(read(s, "ani"), "walk,a b");
}

// --- the attribute encoding ----------------------------------------------------------------------

class Encoding : public ShowImg {
protected:
    // Encodes for sender_, whose level column is what x on a world layer is measured from.
    std::vector<int> encode(TShowImg& s, int attribute) {
        return bytesOf(TShowImg::encodeAttribute(&s, &sender_, attribute));
    }
    TPlayer sender_{1};
};

TEST_F(Encoding, AttributesAsValueBytes) {
    // A value is sent as a byte 32 above it. World places count half tiles, so 10.25 gives 20.5,
    // rounded to 21, and byte 53. They are held between 28 and 160, which is -2 to 64 tiles.
    // Screen places count two pixels a step: 100 gives 50 and byte 82, and 1000 stops at 252.
    struct Case {
        const char* what;
        // A plain function pointer is enough because the preparations capture nothing; one that
        // captures would need std::function.
        void (*prepare)(TShowImg&);
        int attribute;
        // Zoom goes in tenths up to 200, so 1.2 gives 44 and 25 gives 232. Colours go in steps of
        // 1/200, so 0.3 gives 60 + 32 = 92, and an alpha of 1.5 would be 300 but stops at byte
        // 255. Height is sent from -50 up: 3.4 becomes 53 and byte 85.
        std::vector<int> bytes;
    } cases[] = {
        {"x 70 on a world layer", [](TShowImg& s) { s.localx = 70; }, TShowImg::kAttrX, {160}},
        {"x -3", [](TShowImg& s) { s.localx = -3; }, TShowImg::kAttrX, {28}},
        {"x 10.25", [](TShowImg& s) { s.localx = 10.25; }, TShowImg::kAttrX, {53}},
        {"y on a screen layer",
         [](TShowImg& s) {
             s.setLayer(4);
             s.localy = 100;
         },
         TShowImg::kAttrY,
         {82}},
        {"x 1000 on a screen layer",
         [](TShowImg& s) {
             s.setLayer(4);
             s.localx = 1000;
         },
         TShowImg::kAttrX,
         {252}},
        {"layer 8", [](TShowImg& s) { s.setLayer(3); }, TShowImg::kAttrLayer, {42}},
        {"layer 10", [](TShowImg& s) { s.setLayer(4); }, TShowImg::kAttrLayer, {43}},
        {"layer 1", [](TShowImg&) {}, TShowImg::kAttrLayer, {34}},
        {"layer 9 shares the byte of 8", [](TShowImg& s) { s.layer = 9; }, TShowImg::kAttrLayer, {42}},
        {"layer -1", [](TShowImg& s) { s.setLayer(0); }, TShowImg::kAttrLayer, {32}},
        {"zoom 25", [](TShowImg& s) { s.values->zoom = 25; }, TShowImg::kAttrZoom, {232}},
        {"zoom 1.2", [](TShowImg& s) { s.values->zoom = 1.2f; }, TShowImg::kAttrZoom, {44}},
        {"colour with alpha 1.5",
         [](TShowImg& s) {
             s.values->red = 0.3f;
             s.values->alpha = 1.5f;
         },
         TShowImg::kAttrColor,
         {92, 232, 232, 255}},
        {"z 3.4", [](TShowImg& s) { s.z = 3.4; }, TShowImg::kAttrZ, {85}},
        {"mode 2", [](TShowImg& s) { s.values->mode = 2; }, TShowImg::kAttrMode, {34}},
        {"part rectangle",
         [](TShowImg& s) { s.setPartRect(300, 5, 40, 250); },
         TShowImg::kAttrPartRect,
         {33, 34, 76, 32, 37, 72, 252}},
        {"no part rectangle", [](TShowImg& s) { s.setPartRect(3, 3, 0, 9); }, TShowImg::kAttrPartRect, {32}},
        {"a kani has none",
         [](TShowImg& s) { s.setKind(TShowImg_Values::kKani); },
         TShowImg::kAttrPartRect,
         {32}},
        {"short image string",
         [](TShowImg& s) { s.writeString(TString("a.png")); },
         TShowImg::kAttrImage,
         {37, 'a', '.', 'p', 'n', 'g'}},
        {"id 9", [](TShowImg&) {}, 9, {}},
        {"id -1", [](TShowImg&) {}, -1, {}},
    };
    for (const Case& c : cases) {
        // The expected part rectangle is a leading 1, then x and y as two bytes in base 128, then
        // width and height as one byte each: 300 = 2 * 128 + 44 gives 34 and 76, and a height of
        // 250 stops at 220, byte 252. A rectangle without width is sent as a lone 0.
        TShowImg& s = make();
        c.prepare(s);
        EXPECT_EQ(encode(s, c.attribute), c.bytes) << c.what;
    }
    // x relative to the sender's level column.
    sender_.mapX = 1;
    TShowImg& s = make();
    s.localx = 70;
    EXPECT_EQ(encode(s, TShowImg::kAttrX), std::vector<int>{44});
    // Without a sender or without a show-image the answer is an empty string, the same as for an
    // unknown attribute id.
    EXPECT_EQ(TShowImg::encodeAttribute(&s, nullptr, TShowImg::kAttrX), TString());
    EXPECT_EQ(TShowImg::encodeAttribute(nullptr, &sender_, TShowImg::kAttrX), TString());
}

TEST_F(Encoding, ALongImageStringIsCut) {
    TShowImg& s = make();
    // 300 characters, more than one length byte can tell: 255 - 32 leaves 223. The message is that
    // byte and the first 223 characters, 224 in all, so the ending ".png" is lost.
    const std::string name = std::string(296, 'a') + ".png";
    s.writeString(TString(name.c_str()));
    const TString encoded = TShowImg::encodeAttribute(&s, &sender_, TShowImg::kAttrImage);
    ASSERT_EQ(encoded.length(), 224);
    EXPECT_EQ(static_cast<uint8_t>(encoded.text()[0]), 255);
    EXPECT_EQ(str(encoded.subString(1)), name.substr(0, 223));
}

// The lowest byte is 28, from a world place held at -2 tiles: 32 - 4. Staying above 10 matters,
// because the connection refuses a packet that holds a line feed.
TEST_F(Encoding, NoValueByteFallsBelow28WhateverWasStored) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double extremes[] = {nan, -1e300, 1e300, -1, -1000, 1e9, 0.5};
    for (const double v : extremes) {
        TShowImg& s = make();
        write(s, "zoom", v);
        write(s, "alpha", v);
        write(s, "red", v);
        // Fields are set directly from here on, so the encoder meets heights, places and layers
        // that the script properties would have refused or clamped.
        s.z = v;
        s.localx = v;
        s.localy = v;
        // NaN compares false, so that row takes the low layer too.
        s.layer = v > 0 ? 1000000 : -1000000;
        s.setPartRect(-5, 1 << 30, 1 << 30, 1 << 30);
        // The image string, attribute 0, is left out: its bytes are the text itself and not
        // encoded values.
        for (int attribute = 1; attribute <= 8; ++attribute) {
            for (const int byte : encode(s, attribute)) {
                EXPECT_GE(byte, 28) << "attribute " << attribute << " value " << v;
                EXPECT_NE(byte, '\n') << "attribute " << attribute << " value " << v;
            }
        }
    }
    // A negative zoom is zoom 0, and huge places sit at their range's ends.
    TShowImg& s = make();
    write(s, "zoom", -3);
    EXPECT_EQ(encode(s, TShowImg::kAttrZoom), std::vector<int>{32});
    s.z = -1000;
    EXPECT_EQ(encode(s, TShowImg::kAttrZ), std::vector<int>{32});
    s.localx = 1e300;
    // The byte for 64 tiles, the upper end for a world layer, as a new show-image is on one.
    EXPECT_EQ(encode(s, TShowImg::kAttrX), std::vector<int>{160});
}

// --- the owner's list -----------------------------------------------------------------------------

TEST_F(ShowImg, TheListKeepsIndicesInOrderOnceEach) {
    // The fixture keeps ownership of the show-images; this list only refers to them.
    TList entries;
    TShowImgList list(entries);
    auto withIndex = [&](int index) {
        TShowImg& s = make();
        s.index = index;
        return &s;
    };
    for (int index : {5, 1, 3}) list.add(withIndex(index));
    // A second show-image of index 3 and a null leave the count at three. Which of the two objects
    // holds the index is not checked.
    list.add(withIndex(3));
    list.add(nullptr);
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.get(0)->index, 1);
    EXPECT_EQ(list.get(1)->index, 3);
    EXPECT_EQ(list.get(2)->index, 5);
    EXPECT_EQ(list.get(3), nullptr);
    EXPECT_EQ(list.get(-1), nullptr);

    const struct {
        int index;
        bool found;
        int place;
    } finds[] = {{1, true, 0}, {3, true, 1}, {4, false, 2}, {0, false, 0}, {9, false, 3}};
    for (const auto& f : finds) {
        // When nothing is found, place is where the index would be inserted: 4 belongs before 5 at
        // place 2, and 9 goes to the end at place 3. It starts at -1 so that a call that leaves it
        // unset shows.
        int place = -1;
        TShowImg* found = list.find(f.index, &place);
        EXPECT_EQ(found != nullptr, f.found) << f.index;
        if (found) {
            EXPECT_EQ(found->index, f.index);
        }
        EXPECT_EQ(place, f.place) << f.index;
    }

    // An emptied slot is passed over.
    entries.set(1, nullptr);
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.get(1)->index, 5);
    EXPECT_EQ(list.find(3), nullptr);
    list.add(withIndex(4));
    EXPECT_EQ(list.get(1)->index, 4);
}

// --- what scripts and owners can do to a show-image ----------------------------------------------

TEST_F(ShowImg, APointArrayTakenAwayByAScriptLeavesNoPolygon) {
    // Outlives the rows, because the second one moves the array here. It still exists while the
    // polygon is checked, so the polygon must go by whether the array is among its variables, not
    // only by whether it is alive.
    std::unique_ptr<TKelnoVar> kept;
    struct Case {
        const char* what;
        std::function<void(TShowImg&)> act;
    } cases[] = {
        {"deleted",
         [](TShowImg& s) {
             TKelnoVar* array = s.findVar(TString("poly"));
             // Removed from the variables before it is deleted, so that the list is not left with
             // a dangling entry.
             s.ownVariablesIfMade()->remove(array);
             delete array;
         }},
        {"taken out of the variables and kept elsewhere",
         [&kept](TShowImg& s) {
             kept.reset(s.findVar(TString("poly")));
             s.ownVariablesIfMade()->remove(kept.get());
         }},
        {"all variables cleared", [](TShowImg& s) { s.clearVars(); }},
    };
    for (const Case& c : cases) {
        TShowImg& s = make();
        write(s, "code", "#2,0,0,4,0,4,4");
        c.act(s);
        auto& polygon = *s.valuesAs<TShowImg_Poly>();
        // Losing the points leaves the kind as it was: the values are still a polygon, which reads
        // as empty, fills no points and is not visible.
        EXPECT_EQ(polygon.pointArray(), nullptr) << c.what;
        EXPECT_EQ(read(s, "code"), "") << c.what;
        EXPECT_FALSE(polygon.fillScreenPoints(0, 0, true)) << c.what;
        EXPECT_FALSE(polygon.isVisible()) << c.what;
        // New points make a new array.
        write(s, "code", "#2,1,1,2,2");
        EXPECT_EQ(read(s, "code"), "#2,1,1,2,2") << c.what;
    }
    // A script variable of the same name beside it does not take its place.
    TShowImg& s = make();
    write(s, "code", "#2,0,0,4,0");
    // Two variables are now called "poly". The polygon must keep to the array it made and not look
    // it up by name, or it would read "mine" as its points.
    s.createVar(TString("poly"))->writeString(TString("mine"));
    EXPECT_EQ(read(s, "code"), "#2,0,0,4,0");
    // Changing kind takes the array away with the values.
    s.setKind(TShowImg_Values::kImage);
    // A lookup by name now finds the script's variable, which shows that the polygon's own array
    // went and the other one did not.
    EXPECT_EQ(str(s.findVar(TString("poly"))->readString()), "mine");
}

TEST_F(ShowImg, PolygonPointsAreBoundedAndSaturated) {
    testing_support::LogCapture log;
    TShowImg& s = make();
    TShowImg_Poly& polygon = s.poly();
    std::unique_ptr<TKelnoVar> points(TKelnoVar::create(TString()));
    // Two numbers make a point, so this is one point over the cap.
    for (int i = 0; i < 2 * (TShowImg_Poly::kMaxPoints + 1); ++i) points->insertNumber(-1, i);
    polygon.setPoints(points.get());
    EXPECT_FALSE(polygon.fillScreenPoints(0, 0, true));
    // Asked twice, as drawing would each frame: both calls refuse and leave no points, but the log
    // gets a single line.
    EXPECT_FALSE(polygon.fillScreenPoints(0, 0, true));
    EXPECT_TRUE(polygon.screenPoints.empty());
    EXPECT_EQ(log.texts("display").size(), 1u);

    // At the cap it draws.
    points.reset(TKelnoVar::create(TString()));
    for (int i = 0; i < 2 * TShowImg_Poly::kMaxPoints; ++i) points->insertNumber(-1, i);
    polygon.setPoints(points.get());
    EXPECT_TRUE(polygon.fillScreenPoints(0, 0, true));
    EXPECT_EQ(polygon.screenPoints.size(), size_t(TShowImg_Poly::kMaxPoints));

    // NaN reads as 0, huge numbers saturate; relative points move with the show-image and the
    // view origin; a type-2 point on a world layer is lifted by z.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    points.reset(TKelnoVar::create(TString()));
    // Makes the points (NaN, 1e300) and (-1e300, 2).
    for (double v : {nan, 1e300, -1e300, 2.0}) points->insertNumber(-1, v);
    polygon.setPoints(points.get());
    s.z = 1;
    s.localx = 3;
    s.localy = 4;
    s.pointsRelative = true;
    ASSERT_TRUE(polygon.fillScreenPoints(10, 20, true));
    ASSERT_EQ(polygon.screenPoints.size(), 2u);
    // The NaN counts as 0, so x is 0 + 3 + 10 = 13. The y of 1e300 is cut to 1e7, and the offsets
    // do not carry the result beyond that.
    EXPECT_EQ(polygon.screenPoints[0].x, 13);
    EXPECT_FLOAT_EQ(polygon.screenPoints[0].y, 1e7f);
    EXPECT_EQ(polygon.screenPoints[1].x, -1e7f + 13);
    // 2 + 4 + 20 gives 26, and the height of 1 lifts the point to 25.
    EXPECT_EQ(polygon.screenPoints[1].y, 25);
    EXPECT_TRUE(std::isfinite(polygon.getXRange().x));
}

TEST_F(ShowImg, OwnersAreHeldWeakly) {
    TShowImg& s = make();
    TShowImg& animated = make();
    {
        TKaniObject owner;
        owner.localx = 4;
        s.owner = &owner;
        s.attachToOwner = true;
        animated.owner = &owner;
        // An animation is chosen so that the kani has an actor, which takes the show-image's owner
        // as its own.
        animated.kani().setAni(TString("walk"));
        EXPECT_EQ(static_cast<TKaniObject*>(animated.valuesAs<TShowImg_Kani>()->actor->owner), &owner);
    }
    // The owner was destroyed with the block above. Both references must have become null by
    // themselves, since nothing here cleared them.
    EXPECT_EQ(static_cast<TKaniObject*>(s.owner), nullptr);
    EXPECT_EQ(static_cast<TKaniObject*>(animated.valuesAs<TShowImg_Kani>()->actor->owner), nullptr);
    // attachToOwner is still on, so the step has to cope with having no one to follow: the place
    // stays 0, and the owner's earlier x of 4 is not used.
    s.playAnimation();
    animated.playAnimation();
    EXPECT_EQ(s.localx, 0);
    EXPECT_EQ(read(animated, "code"), "&2,walk");
}

TEST_F(ShowImg, AFadingShowImgOutlivesItsOwner) {
    // Made with new and not through make(), because the test ends its life itself, after the
    // owner's.
    auto* fading = new TShowImg;
    auto* owner = new TKaniObject;
    fading->owner = owner;
    fading->attachToOwner = true;
    TShowImgList(owner->showImgs).add(fading);
    // What the owner's delete operation does with a show-image whose particles still fly.
    showImages().startShowImgFade(fading);
    EXPECT_TRUE(fading->detached);
    EXPECT_EQ(static_cast<TKaniObject*>(fading->owner), nullptr);
    // Emptied before the owner is deleted, so that its end cannot reach the fading show-image,
    // which is used again below.
    owner->showImgs.clear();
    delete owner;
    // Both calls act on a show-image without an owner, as happens on every step while it fades.
    showImages().playShowImage(fading);
    showImages().moveShowImgWithOwner(fading);
    delete fading;
}

// --- the seams --------------------------------------------------------------------------------------

TEST_F(ShowImg, WhatLowerFoldersAsk) {
    TShowImg& s = make();
    showImages().setShowImgVisible(&s, false);
    EXPECT_FALSE(s.visible);
    EXPECT_FALSE(showImages().showImgParticlesRunning(&s));
    EXPECT_EQ(showImages().showImgLiveParticles(&s), 0);
    write(s, "spin", 2);
    showImages().playShowImage(&s);
    // One call turns it by a twentieth of its spin: 2 gives 0.1.
    EXPECT_FLOAT_EQ(s.values->rotation, 0.1f);
    write(s, "width", 2);
    write(s, "height", 1);
    write(s, "code", "a.png");
    write(s, "zoom", 2);
    // The size is the part rectangle times the zoom: 2 tiles are 32 pixels and give 64, 1 tile
    // gives 32. The image string written in between keeps the size because the kind stays an
    // image.
    EXPECT_EQ(showImages().showImgPixelSize(&s).x, 64);
    EXPECT_EQ(showImages().showImgPixelSize(&s).y, 32);
    // An object that is no show-image is answered with size 0 instead of being taken for one.
    TKelnoVar plain;
    EXPECT_EQ(showImages().showImgPixelSize(&plain).x, 0);

    // A sprite takes the look of the image show-image of its index that has no image.
    TKaniObject script;
    auto* look = new TShowImg;
    // The sprite asks by number, so the index has to match: 3 finds this look and 4 finds none.
    look->index = 3;
    write(*look, "red", 0.5);
    write(*look, "mode", 2);
    TShowImgList(script.showImgs).add(look);
    ShowImages::SpriteLook sprite;
    EXPECT_TRUE(showImages().spriteLook(&script, 3, sprite));
    EXPECT_EQ(sprite.red, 0.5f);
    EXPECT_EQ(sprite.mode, 2);
    EXPECT_FALSE(showImages().spriteLook(&script, 4, sprite));
    // With an image of its own it is a picture to be drawn, and no longer serves as a look for the
    // sprite.
    write(*look, "image", "own.png");
    EXPECT_FALSE(showImages().spriteLook(&script, 3, sprite));

    // The local player's own show-images are in no list.
    TKaniObject me;
    // The caller owns what comes back, and it goes before its owner because me is declared first.
    std::unique_ptr<TLevelObject> own(playerDisplay().newShowImg(nullptr, &me, 7));
    auto* mine = dynamic_cast<TShowImg*>(own.get());
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->index, 7);
    EXPECT_EQ(static_cast<TKaniObject*>(mine->owner), &me);
    own->writeString(TString("@Hi"));
    // Negative numbers are cut to 0 one by one, so the -4 and the -1 do not affect the 2 and the
    // 30 beside them.
    playerDisplay().setShowImgPartRect(own.get(), -4, 2, 30, -1);
    const ShowImgPartRect& part = mine->valuesAs<TShowImg_Text>()->part;
    EXPECT_EQ(part.partx, 0);
    EXPECT_EQ(part.party, 2);
    EXPECT_EQ(part.partw, 30);
    EXPECT_EQ(part.parth, 0);
}

}  // namespace
}  // namespace showimg_test
