// Parameters, attributes and colours of kani objects: how a written text is classified, the
// sub-objects of attribute animations, the colour numbers, reading and setting by number, and
// the transform and colour effects pushed for drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "anim/KaniParams.h"
#include "anim/TKaniObject.h"
#include "anim/tests/KaniTestWorld.h"
#include "base/TList.h"
#include "client/hooks.h"
#include "client/tests/ForwardingPlayerWorld.h"
#include "scriptlib/TColorTransform.h"
#include "testing/LogCapture.h"
#include "testing/PlayerTokens.h"
#include "testing/ScopedSeam.h"

// Everything below is local to this file (the tests build in unity batches).
namespace kani_params_test {

namespace {

using kani_test::KaniWorld;
using kani_test::RecordingKani;

// The attribute number is the list index unshifted: attribute 1 is get(1). Parameters differ,
// since parameter 1 sits at index 0 of params. The cast is unchecked, so n must name an existing
// attribute entry.
TKaniParam* attribute(TKaniObject& object, int n) {
    return static_cast<TKaniParam*>(object.attributes()->elementList()->get(n));
}

// GoogleTest builds a new fixture for each test, so every test starts from its own KaniWorld and
// changes made to an object do not reach the next test.
class KaniParamsTest : public ::testing::Test {
protected:
    KaniWorld world_;
};

TEST_F(KaniParamsTest, AttributeTextsAreClassified) {
    RecordingKani& object = world_.object();
    TKaniParam* attr1 = attribute(object, 1);
    struct Row {
        const char* text;
        int kind;
        double number;
        const char* image;
    };
    // In order: each row starts from what the rows above left.
    const Row rows[] = {
        {"5", TKaniParam::kindNumber, 5, ""},
        {"hat.png", TKaniParam::kindImage, -1, "hat.png"},
        // A word fits no class: the image stays.
        {"plain word", TKaniParam::kindImage, -1, "hat.png"},
        {"7", TKaniParam::kindNumber, 7, ""},
        {"cap.GIF", TKaniParam::kindImage, -1, "cap.GIF"},
        {"", TKaniParam::kindNumber, -1, ""},
        {"0x10", TKaniParam::kindNumber, 16, ""},
        // Negative numbers are no number values either.
        {"-4", TKaniParam::kindNumber, -4, ""},
    };
    // All rows write to the same attribute, so the order of the rows matters. For example "plain
    // word" is still an image with "hat.png" only because the row before set that, while the empty
    // text after "cap.GIF" turns the kind back to number and clears the image. The first argument
    // false selects attributes, true selects parameters.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        object.setParamOrAttr(false, false, 1, row.text);
        EXPECT_EQ(attr1->paramKind, row.kind);
        // An image or a word reads as -1, and so does the empty text.
        EXPECT_EQ(attr1->readFloat(), row.number);
        EXPECT_EQ(attr1->imageName, row.image);
        EXPECT_EQ(object.getParamOrAttr(false, 1), row.text);
    }
}

TEST_F(KaniParamsTest, AttributeAnimationsPlayInASubObject) {
    world_.animation("fire");
    RecordingKani& object = world_.object();
    TKaniParam* attr2 = attribute(object, 2);

    // The text up to ".kani" becomes the animation name, "fire". With no comma after it the
    // sub-object gets empty aniparams.
    object.setParamOrAttr(false, false, 2, "fire.kani");
    ASSERT_NE(attr2->subObject, nullptr);
    TKaniObject* sub = attr2->subObject;
    EXPECT_EQ(attr2->paramKind, TKaniParam::kindAnimation);
    EXPECT_EQ(sub->getAniName(), "fire");
    EXPECT_EQ(sub->aniparams, "");
    EXPECT_TRUE(sub->embedded);
    // The sub-object is linked both ways: it points to its owner, and the owner lists it in
    // paramObjects. Both links have to agree for as long as the attribute holds it.
    EXPECT_EQ(sub->owner, &object);
    EXPECT_EQ(object.paramObjects.count(), 1);
    EXPECT_EQ(object.paramObjects.get(0), sub);
    // The sub-object's script NPC runs for the object that holds the attribute.
    ASSERT_NE(sub->scriptNPC, nullptr);
    EXPECT_EQ(KaniWorld::fake(sub->scriptNPC)->scriptOwner, &object);

    // The first comma splits name from parameters and the blanks around it are dropped, which
    // leaves "1,2"; that text is then split again into parameters 1 and 2. The same animation
    // keeps the same sub-object, so pointers to it stay valid over this write.
    object.setParamOrAttr(false, false, 2, "fire.kani , 1,2");
    EXPECT_EQ(attr2->subObject, sub);
    EXPECT_EQ(sub->aniparams, "1,2");
    EXPECT_EQ(sub->getParamOrAttr(true, 1), "1");
    EXPECT_EQ(sub->getParamOrAttr(true, 2), "2");

    // A word fits no class and keeps the sub-object; a number releases it.
    object.setParamOrAttr(false, false, 2, "smoke");
    EXPECT_EQ(attr2->subObject, sub);
    // The sub-object is dismantled while the attribute still holds it, because the number written
    // next releases it and sub must not be used after that.
    KaniWorld::dismantle(*sub);
    object.setParamOrAttr(false, false, 2, "3");
    EXPECT_EQ(attr2->subObject, nullptr);
    EXPECT_EQ(attr2->paramKind, TKaniParam::kindNumber);
    EXPECT_EQ(object.paramObjects.count(), 0);
}

TEST_F(KaniParamsTest, OnlyAttributesEndingInKaniOrACommaNameAnAnimation) {
    world_.animation("fire");
    RecordingKani& object = world_.object();
    // The text contains ".kani" but goes on with "2" instead of ending or continuing with a comma,
    // so no sub-object is made and the new attribute keeps its number kind.
    object.setParamOrAttr(false, false, 3, "fire.kani2");
    EXPECT_EQ(attribute(object, 3)->subObject, nullptr);
    EXPECT_EQ(attribute(object, 3)->paramKind, TKaniParam::kindNumber);

    // Parameters never hold an animation.
    object.params.add(new TKaniParam(&object, 1, false));
    object.setParamOrAttr(true, false, 1, "fire.kani");
    auto* param1 = static_cast<TKaniParam*>(object.params.get(0));
    EXPECT_EQ(param1->subObject, nullptr);
    EXPECT_EQ(param1->paramKind, TKaniParam::kindNumber);
    EXPECT_EQ(object.getParamOrAttr(true, 1), "fire.kani");
    EXPECT_EQ(object.paramObjects.count(), 0);
}

TEST_F(KaniParamsTest, OnlyAChangedAttributeTextIsReported) {
    RecordingKani& object = world_.object();
    object.setParamOrAttr(false, false, 4, "hat.png");
    // The second identical write must not reach the change hook, and neither must the parameter
    // write further down, so the recorded numbers are 4 and 5, once each.
    object.setParamOrAttr(false, false, 4, "hat.png");
    object.setParamOrAttr(false, false, 5, "1");
    object.params.add(new TKaniParam(&object, 1, false));
    object.setParamOrAttr(true, false, 1, "changed");
    EXPECT_EQ(object.attributeChanges, (std::vector<int>{4, 5}));
}

TEST_F(KaniParamsTest, NumbersOutsideTheRangesAreIgnored) {
    RecordingKani& object = world_.object();
    object.params.add(new TKaniParam(&object, 1, false));
    // Numbers on both sides of the attribute range: the write is dropped and reading the same
    // number gives an empty text instead of failing.
    for (int n : {0, -1, 31}) {
        object.setParamOrAttr(false, false, n, "9");
        EXPECT_EQ(object.getParamOrAttr(false, n), "") << n;
    }
    // Only parameter 1 exists, so writing number 2 neither adds an entry nor reports a change; the
    // count stays 1.
    object.setParamOrAttr(true, false, 2, "9");
    EXPECT_EQ(object.getParamOrAttr(true, 2), "");
    EXPECT_EQ(object.params.count(), 1);
    EXPECT_TRUE(object.attributeChanges.empty());
}

TEST_F(KaniParamsTest, AnEngineWriteIsMarkedAndTheActiveStateFollowsTheObject) {
    world_.animation("fire");
    RecordingKani& object = world_.object();
    object.setActive(true);
    // The flag is seen while the write runs and cleared after it.
    struct Watcher : RecordingKani {
        bool sawEngineWrite = false;
        // The hook is called from inside setParamOrAttr, the only moment at which engineWrite can
        // be observed as set. The value is copied here because the flag is already cleared when
        // the call returns.
        void onKaniAttributeChanged(int index) override {
            sawEngineWrite = attributeIfMade(index)->engineWrite;
        }
    };
    Watcher watcher;
    // The watcher is not made by world_.object(), so the test gives it its values itself and has
    // to dismantle it at the end.
    KaniWorld::giveValues(watcher);
    watcher.setActive(true);
    // The second argument marks the write as the engine's. The write also copies the object's
    // active state to the attribute and on to the sub-object it makes.
    watcher.setParamOrAttr(false, true, 6, "fire.kani");
    EXPECT_TRUE(watcher.sawEngineWrite);
    TKaniParam* attr6 = attribute(watcher, 6);
    EXPECT_FALSE(attr6->engineWrite);
    EXPECT_TRUE(attr6->paramActive);
    ASSERT_NE(attr6->subObject, nullptr);
    EXPECT_TRUE(attr6->subObject->isActive());

    watcher.setActive(false);
    // The inactive state is checked after a further write to the attribute, which hands it to both
    // the attribute and its existing sub-object.
    watcher.setParamOrAttr(false, false, 6, "fire.kani,2");
    EXPECT_FALSE(attr6->paramActive);
    EXPECT_FALSE(attr6->subObject->isActive());
    KaniWorld::dismantle(watcher);
}

TEST_F(KaniParamsTest, ADeletedAttributeTakesItsSubObjectOutOfTheList) {
    world_.animation("fire");
    RecordingKani& object = world_.object();
    // This attribute is not in the object's attribute list, but its owner is set, so a direct
    // writeString makes a sub-object and enters it in the owner's paramObjects.
    auto* loose = new TKaniParam(&object, 7, true);
    loose->writeString("fire.kani");
    ASSERT_NE(loose->subObject, nullptr);
    KaniWorld::dismantle(*loose->subObject);
    EXPECT_EQ(object.paramObjects.count(), 1);
    // The destructor has to take the sub-object out of the owner's list, or the list would keep a
    // dangling pointer.
    delete loose;
    EXPECT_EQ(object.paramObjects.count(), 0);
}

TEST_F(KaniParamsTest, ParametersTakeNumbersAndObjectsAsText) {
    RecordingKani& object = world_.object();
    TKaniParam* attr8 = attribute(object, 8);
    // Whole numbers become text without decimals, so 3 reads back as "3".
    attr8->writeFloat(3);
    EXPECT_EQ(attr8->readString(), "3");
    EXPECT_EQ(attr8->paramKind, TKaniParam::kindNumber);
    TKelnoVar image("image");
    image.writeString("shield.png");
    // Writing an object takes its text and classifies it like a written string, so "shield.png"
    // becomes the image. A null object acts as the empty text and clears both text and image.
    attr8->writeObject(&image);
    EXPECT_EQ(attr8->imageName, "shield.png");
    attr8->writeObject(nullptr);
    EXPECT_EQ(attr8->readString(), "");
    EXPECT_EQ(attr8->imageName, "");

    // Scripts may assign to parameter objects: their class lets value writes through.
    EXPECT_EQ(attr8->getObjectType(), "TKaniParam");
    EXPECT_FALSE(attr8->isReadOnly());

    // Without an owner the text is only stored.
    TKaniParam loose(nullptr, 1, true);
    EXPECT_EQ(loose.readFloat(), -1.0);
    loose.writeString("hat.png");
    EXPECT_EQ(loose.readString(), "hat.png");
    EXPECT_EQ(loose.paramKind, TKaniParam::kindNumber);
}

TEST_F(KaniParamsTest, ColourTextsAndNumbers) {
    RecordingKani& object = world_.object();
    struct Row {
        const char* text;
        int color;
    };
    // Colour numbers run from 0 to 19. Names are case-sensitive, so "RED" is unknown and gives 0,
    // while blanks around a name are ignored. Numbers are clamped: "25" becomes 19 and "-3"
    // becomes 0.
    const Row rows[] = {
        {"red", 4},      {"RED", 0},          {"25", 19}, {"-3", 0},
        {" black ", 18}, {"transparent", 19}, {"", 0},    {"7", 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // The text goes in through the script-side array cell and is read back through the
        // engine's getter, which shows that both work on the same colour.
        static_cast<TKelnoVar*>(object.colors->elementList()->get(2))->writeString(row.text);
        EXPECT_EQ(object.getColorValue(2), row.color);
    }
    object.setColorValue(1, 99);
    EXPECT_EQ(object.getColorValue(1), 19);
    object.setColorValue(1, -5);
    EXPECT_EQ(object.getColorValue(1), 0);
    auto* shadow = static_cast<TKelnoVar*>(object.colors->elementList()->get(5));
    // Converting NaN or a value too large for int is undefined in C++, so both must be caught
    // before the conversion: NaN gives 0 and 1e300 is clamped to 19. A value just below a whole
    // number, 6.99995, counts as 7.
    shadow->writeFloat(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(object.getColorValue(5), 0);
    shadow->writeFloat(1e300);
    EXPECT_EQ(object.getColorValue(5), 19);
    shadow->writeFloat(6.99995);
    EXPECT_EQ(object.getColorValue(5), 7);
    // Outside 0..5 nothing is set and black is read.
    object.setColorValue(6, 3);
    for (int n : {6, -1, 100}) EXPECT_EQ(object.getColorValue(n), 18) << n;
}

TEST_F(KaniParamsTest, OnlyAChangedColourIsReported) {
    RecordingKani& object = world_.object();
    // Updates are compared with this starting count, since making the object's own colours may
    // already have raised it.
    const int before = object.colorUpdates;
    // A new colour is black, which the owner hears of once.
    TColorVar color(&object, 0);
    EXPECT_EQ(color.readFloat(), 18);
    EXPECT_EQ(color.readString(), "black");
    EXPECT_EQ(object.colorUpdates, before + 1);
    color.writeString("red");
    EXPECT_EQ(object.colorUpdates, before + 2);
    color.writeString("red");
    // "red" is colour 4 and 4.2 also lands on 4, so neither of these writes changes the index and
    // the count stays.
    color.writeFloat(4.2);
    EXPECT_EQ(object.colorUpdates, before + 2);
    color.writeString("darkred");
    EXPECT_EQ(object.colorUpdates, before + 3);
    // The number reads back as its name.
    EXPECT_EQ(color.readFloat(), 5);
    EXPECT_EQ(color.readString(), "darkred");

    // The engine's whole-number writes (the attribute records' colours) behave the same: the
    // name follows, the array's text is made again, and the same index is not reported.
    auto* cell = static_cast<TKelnoVar*>(object.colors->elementList()->get(3));
    (void)object.colors->readString();
    const int beforeIndex = object.colorUpdates;
    object.setColorValue(3, 4);
    EXPECT_EQ(cell->readString(), "red");
    EXPECT_EQ(object.colors->textValid, 0);
    EXPECT_EQ(object.colorUpdates, beforeIndex + 1);
    object.setColorValue(3, 4);
    EXPECT_EQ(object.colorUpdates, beforeIndex + 1);
    // 1000 is clamped to 19, "transparent", which differs from 4 and therefore counts as one more
    // change.
    object.setColorValue(3, 1000);
    EXPECT_EQ(cell->readString(), "transparent");
    EXPECT_EQ(object.colorUpdates, beforeIndex + 2);
}

// The viewer's stacks, recorded.
struct Pushes {
    std::vector<std::vector<double>> transforms;
    std::vector<TColorTransform> colors;
    bool full = false;
};
// RecordingPushes is a nested struct without access to the fixture's members, so it reaches the
// record through this pointer. It is null outside a KaniEffectsTest and is not checked before use.
Pushes* pushes = nullptr;

class KaniEffectsTest : public KaniParamsTest {
protected:
    KaniEffectsTest() { pushes = &pushes_; }
    ~KaniEffectsTest() override { pushes = nullptr; }

    Pushes pushes_;
    // Stands in for the viewer. A false result means that nothing was put on the stack, so the
    // caller has nothing to pop; the full flag forces that answer.
    struct RecordingPushes final : DrawContext {
        bool pushObjectTransform(TDrawableObject*, double sx, double sy, double angle) override {
            if (pushes->full) return false;
            pushes->transforms.push_back({sx, sy, angle});
            return true;
        }
        bool pushObjectColorTransform(const TColorTransform& transform) override {
            if (pushes->full) return false;
            pushes->colors.push_back(transform);
            return true;
        }
    } recordingPushes_;
    DrawContext* const viewer_ = &recordingPushes_;
};

TEST_F(KaniEffectsTest, AColourEffectIsPushedForATintOrModesTwoAndThree) {
    RecordingKani& object = world_.object();
    struct Row {
        const char* name;
        ColorF color;
        int mode;
        bool pushed;
    };
    const Row rows[] = {
        {"white, mode 1", {1, 1, 1, 1}, 1, false}, {"white, mode 0", {1, 1, 1, 1}, 0, false},
        {"white, mode 2", {1, 1, 1, 1}, 2, true},  {"white, mode 3", {1, 1, 1, 1}, 3, true},
        {"half red", {0.5f, 1, 1, 1}, 1, true},    {"faded", {1, 1, 1, 0.25f}, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        pushes_.colors.clear();
        object.colorEffect = row.color;
        object.mode = static_cast<uint8_t>(row.mode);
        // White in modes 0 and 1 would change nothing and is skipped. Any component other than 1
        // is enough for a push, so "faded" is pushed in mode 0 for its alpha of 0.25 alone.
        EXPECT_EQ(object.applyColorEffect(viewer_), row.pushed);
        ASSERT_EQ(pushes_.colors.size(), row.pushed ? 1u : 0u);
        if (row.pushed) {
            TColorTransform expected;
            expected.setColorEffect(row.color, row.mode);
            EXPECT_EQ(pushes_.colors[0].redMultiplier, expected.redMultiplier);
            EXPECT_EQ(pushes_.colors[0].alphaMultiplier, expected.alphaMultiplier);
        }
    }
    // A viewer that takes nothing (a full stack, no viewer) leaves nothing to pop.
    pushes_.full = true;
    // The object still has the faded colour of the last row, which would be pushed, so the false
    // result comes from the viewer and not from the colour.
    EXPECT_FALSE(object.applyColorEffect(viewer_));
    pushes_.full = false;
    EXPECT_FALSE(object.applyColorEffect(nullptr));
}

TEST_F(KaniEffectsTest, ATransformIsPushedForZoomStretchOrRotation) {
    RecordingKani& object = world_.object();
    EXPECT_FALSE(object.applyTransformEffect(viewer_));
    EXPECT_TRUE(pushes_.transforms.empty());

    object.zoom = 2;
    object.stretchx = 1.5f;
    object.rotation = 0.5f;
    EXPECT_TRUE(object.applyTransformEffect(viewer_));
    ASSERT_EQ(pushes_.transforms.size(), 1u);
    // Zoom multiplies both stretches: x is 2 * 1.5 = 3 and y is 2 * 1 = 2, with the rotation
    // passed on unchanged.
    EXPECT_EQ(pushes_.transforms[0], (std::vector<double>{3, 2, 0.5}));

    // Everything else goes back to neutral so that stretchy alone has to cause the push. The
    // refused push after it is not recorded, which leaves two in all.
    object.zoom = 1;
    object.stretchx = 1;
    object.rotation = 0;
    object.stretchy = 0.5f;
    EXPECT_TRUE(object.applyTransformEffect(viewer_));
    pushes_.full = true;
    EXPECT_FALSE(object.applyTransformEffect(viewer_));
    EXPECT_EQ(pushes_.transforms.size(), 2u);
}

TEST_F(KaniParamsTest, AttributeAnimationsStopAtTheNestingDepth) {
    world_.animation("nestfire");
    // A chain of owners as deep as nesting allows.
    std::vector<std::unique_ptr<RecordingKani>> chain;
    // The bound is inclusive: object i has i owners above it, so the last one sits exactly at
    // kMaxKaniNesting.
    for (int i = 0; i <= TKaniObject::kMaxKaniNesting; ++i) {
        chain.push_back(std::make_unique<RecordingKani>());
        if (i > 0) chain[i]->owner = chain[i - 1].get();
        KaniWorld::giveValues(*chain[i]);
    }
    RecordingKani& deepest = *chain.back();
    RecordingKani& nextToDeepest = *chain[chain.size() - 2];
    EXPECT_EQ(deepest.nestingDepth(), TKaniObject::kMaxKaniNesting);

    testing_support::LogCapture log;
    // A sub-object lies one level below its holder. Here it lands exactly on the limit and is
    // made; under the deepest object it would pass the limit and is refused.
    nextToDeepest.setParamOrAttr(false, false, 1, "nestfire.kani");
    EXPECT_NE(attribute(nextToDeepest, 1)->subObject, nullptr);
    deepest.setParamOrAttr(false, false, 1, "nestfire.kani");
    deepest.setParamOrAttr(false, false, 2, "NestFire.kani,1");
    EXPECT_EQ(attribute(deepest, 1)->subObject, nullptr);
    EXPECT_EQ(attribute(deepest, 2)->subObject, nullptr);
    EXPECT_EQ(deepest.paramObjects.count(), 0);
    // Two attributes were refused, yet the log holds one message: the second text, with other
    // letter case and a parameter, adds none.
    EXPECT_EQ(log.texts("anim").size(), 1u);

    // Dismantled from the deepest up, because each object holds a plain pointer to the one before
    // it as its owner.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) KaniWorld::dismantle(**it);
}

}  // namespace

}  // namespace kani_params_test
