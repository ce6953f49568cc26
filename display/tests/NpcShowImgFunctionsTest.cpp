// The NPC show-image functions as scripts call them: the owner each takes, the layers, what a
// show function resets, the effects on missing indices, visibility layers and the removals; and
// the entries in the NPC's and the weapon's script tables.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "actors/TServerNPC.h"
#include "actors/TServerPlayer.h"
#include "actors/TServerWeapon.h"
#include "base/TList.h"
#include "base/TString.h"
#include "base/hooks.h"
#include "display/NpcShowImgFunctions.h"
#include "display/TShowImg.h"
#include "display/TShowImgValues.h"
#include "display/tests/ShowImgSupport.h"
#include "level/TServerLevel.h"
#include "player/TPlayer.h"
#include "script/ScriptNative.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/hooks.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/client/ScopedLocalPlayers.h"

// Everything below is local to this file (the tests build in unity batches).
namespace npc_showimg_functions_test {
namespace {

// Shorthands for the three kinds of argument, so that a call below reads like the script's own;
// their letters match those in the tables' signatures.
TNativeValue i(int32_t value) {
    return TNativeValue::ofInt(value);
}
TNativeValue d(double value) {
    return TNativeValue::ofNumber(value);
}
TNativeValue s(const char* value) {
    return TNativeValue::ofText(TString(value));
}

// Calls the function of the NPC's script table as the script machine does: the NPC, then the
// arguments.
TNativeValue call(TServerNPC& npc, const char* name, std::initializer_list<TNativeValue> args = {}) {
    // The lookup goes through the NPC's table even for an animation's script object, which is a
    // TServerNPC as well.
    TScriptProperty* method = TServerNPC::table()->findProperty(TString(name));
    EXPECT_NE(method, nullptr) << name;
    // The failure is already reported; an empty value is returned because a function with a result
    // can't use ASSERT.
    if (!method || !method->function) return {};
    // Slot 0 is the object the function is called on, so the script's first argument, mostly the
    // image's index, lands in slot 1.
    std::vector<TNativeValue> slots{TNativeValue::ofObject(&npc)};
    slots.insert(slots.end(), args.begin(), args.end());
    return method->function(slots);
}

// Null both for no object and for an object of another class, so a single ASSERT_NE in the test
// covers the two.
TShowImg* showImgOf(const TNativeValue& value) {
    return dynamic_cast<TShowImg*>(value.asObject());
}

std::string text(const TString& value) {
    return std::string(value.text(), static_cast<size_t>(value.length()));
}

// The numbers are chosen to tell owners apart: the NPC has layer 2 at (3, 4) in one level, the
// local player layer 5 in another. A wrong owner therefore shows in the layer or the level an
// image ends up with.
class NpcShowImgFunctions : public ::testing::Test {
protected:
    NpcShowImgFunctions() {
        npc.level = &level;
        npc.layer = 2;
        npc.localx = 3;
        npc.localy = 4;
        local.level = &otherLevel;
        local.layer = 5;
    }
    ~NpcShowImgFunctions() override {
        // Images refer to levels and owners that are members of this fixture, so they are deleted
        // here, while all of those still exist.
        for (TServerNPC* n : {&npc, &animationObject}) n->deleteAllShowImgs();
    }

    // Gives the indices in the list's own order, so a comparison checks both which images exist
    // and how they are sorted.
    std::vector<int> indices(TServerNPC& n) {
        std::vector<int> out;
        TShowImgList list(n.showImgs);
        for (int k = 0; k < list.count(); ++k) out.push_back(list.get(k)->index);
        return out;
    }
    // Only looks: null for a missing index, where the script function "findimg" would make an
    // image.
    TShowImg* find(TServerNPC& n, int index) { return TShowImgList(n.showImgs).find(index); }

    showimg_support::TestAnimations animations;
    TServerLevel level{TString("functions.kelno")};
    TServerLevel otherLevel{TString("other.kelno")};
    // The local player as the script layer names it.
    TPlayer local{1};
    // Lets a test choose the local player, or none, through set().
    testing_support::ScopedLocalPlayers locals_;
    // Guards the global host state, so a test may switch hostedMode on and leave it that way.
    ScopedValue<HostState> host_{hostState()};
    TServerPlayer aniOwner{30};
    // Declared after the levels and players it points to, so it is destroyed before them.
    TServerNPC npc{5};
    // An animation's script object: aniOwner set.
    TServerNPC animationObject{-1};
};

// Each row sets up one situation and names the owner and layer expected from it. An animation's
// owner wins over the local player, who in turn counts only for weapons; otherwise the NPC itself
// is the owner.
TEST_F(NpcShowImgFunctions, ShowAniTakesTheOwnersLayerAndPlaysTheDirectionModuloFour) {
    struct Row {
        const char* name;
        bool weapon, withAniOwner, withLocal, hosted;
        TKaniObject* owner;
        int layer;
    };
    // Layer 0 differs from both the NPC's 2 and the local player's 5, so the last row can only
    // pass with the animation's owner.
    aniOwner.level = &level;
    aniOwner.layer = 0;
    const Row rows[] = {
        {"plain NPC", false, false, true, false, &npc, 2},
        {"hosted", false, false, true, true, &npc, 10},
        {"weapon with a local player", true, false, true, false, &local, 5},
        {"weapon without one", true, false, false, false, &npc, 2},
        {"animation owner", true, true, true, false, &aniOwner, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        npc.isWeapon = row.weapon;
        npc.aniOwner = row.withAniOwner ? &aniOwner : nullptr;
        locals_.set(row.withLocal ? &local : nullptr);
        hostState().hostedMode = row.hosted;
        // Set on the expected owner, because the image's height is compared with that owner's
        // getz() below.
        row.owner->z = 1.5;
        TShowImg* shown = showImgOf(call(npc, "showani", {i(1), d(3), d(4), i(6), s("walk")}));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->owner.get(), row.owner);
        EXPECT_EQ(shown->level, row.owner->level);
        // An animation takes the owner's layer unchanged, 2 for the plain NPC, where "showimg"
        // goes one above it. Hosted mode lifts it to 10.
        EXPECT_EQ(shown->layer, row.layer);
        // The direction wraps at four: 6 modulo 4 is 2. The image's string form carries it between
        // "&" and the comma, before the animation's name.
        EXPECT_EQ(text(shown->readString()), "&2,walk");
        EXPECT_DOUBLE_EQ(shown->localx, 3);
        EXPECT_DOUBLE_EQ(shown->localy, 4);
        EXPECT_DOUBLE_EQ(shown->z, row.owner->getz());
        EXPECT_TRUE(shown->zGiven);
        EXPECT_TRUE(shown->zAbsolute);
        // The next row uses index 1 again and should start from a new image, not from this one
        // with its old owner and layer.
        npc.deleteAllShowImgs();
    }
    npc.aniOwner = nullptr;
}

TEST_F(NpcShowImgFunctions, ShowAniClearsThePartAndShowAni2TakesItsHeight) {
    TShowImg* shown = showImgOf(call(npc, "showimg", {i(1), s("a.png"), d(0), d(0)}));
    ASSERT_NE(shown, nullptr);
    // Index first, then the part's four numbers; this gives the image something that the animation
    // has to discard.
    call(npc, "changeimgpart", {i(1), i(1), i(2), i(3), i(4)});
    ASSERT_TRUE(shown->image().part.isSet());
    // The same object comes back, since index 1 is reused and only what it shows changes. The
    // height 7.5 follows the position and replaces the owner's, and direction 5 becomes 5 modulo 4
    // = 1.
    EXPECT_EQ(showImgOf(call(npc, "showani2", {i(1), d(1), d(2), d(7.5), i(5), s("walk")})), shown);
    EXPECT_DOUBLE_EQ(shown->z, 7.5);
    EXPECT_EQ(text(shown->readString()), "&1,walk");
    // Made an image again, it has no part left.
    call(npc, "showimg", {i(1), s("a.png"), d(0), d(0)});
    EXPECT_FALSE(shown->image().part.isSet());
}

TEST_F(NpcShowImgFunctions, ShowFunctionsReuseTheIndexAndResetIt) {
    npc.z = 2;
    TShowImg* first = showImgOf(call(npc, "showimg", {i(3), s("a.png"), d(10), d(11)}));
    ASSERT_NE(first, nullptr);
    // A part, another layer and the hidden state: three leftovers that the second "showimg" has to
    // undo.
    call(npc, "changeimgpart", {i(3), i(1), i(2), i(3), i(4)});
    call(npc, "changeimgvis", {i(3), i(4)});
    first->setVisible(false);
    TShowImg* second = showImgOf(call(npc, "showimg", {i(3), s("b.png"), d(12), d(13)}));
    // Images are kept per index: the second call returns the same object, and the list still holds
    // a single entry.
    EXPECT_EQ(second, first);
    EXPECT_EQ(indices(npc), (std::vector<int>{3}));
    EXPECT_FALSE(first->image().part.isSet());
    EXPECT_TRUE(first->visible);
    // The NPC's layer 2 gives 3, although "changeimgvis" had moved the image elsewhere before.
    EXPECT_EQ(first->layer, 3) << "the owner's layer + 1";
    EXPECT_EQ(text(first->getImageName()), "b.png");
    EXPECT_DOUBLE_EQ(first->localx, 12);
    EXPECT_DOUBLE_EQ(first->localy, 13);
    EXPECT_DOUBLE_EQ(first->z, npc.getz());

    // The variants ending in 2 take the height as an argument after the position, in place of the
    // owner's.
    call(npc, "showimg2", {i(3), s("b.png"), d(12), d(13), d(6)});
    EXPECT_DOUBLE_EQ(first->z, 6);

    hostState().hostedMode = true;
    call(npc, "showimg", {i(3), s("b.png"), d(12), d(13)});
    // Hosted mode sets a floor of 10: layer 2 + 1 = 3 is raised to it.
    EXPECT_EQ(first->layer, 10);
    // Above the floor the usual rule holds again: 12 + 1 = 13.
    npc.layer = 12;
    call(npc, "showimg", {i(3), s("b.png"), d(12), d(13)});
    EXPECT_EQ(first->layer, 13);
}

TEST_F(NpcShowImgFunctions, PolygonsAndTexts) {
    npc.z = 1;
    // A null list of points is accepted; the image is still made, with the owner's layer and
    // height.
    TShowImg* poly = showImgOf(call(npc, "showpoly", {i(0), TNativeValue::ofObject(nullptr)}));
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(poly->poly().polygonType, 2);
    EXPECT_EQ(poly->layer, 3);
    EXPECT_DOUBLE_EQ(poly->z, npc.getz());
    // Index 0 again, so the pointer from the first call stays good and now shows the other type.
    call(npc, "showpoly2", {i(0), TNativeValue::ofObject(nullptr)});
    EXPECT_EQ(poly->poly().polygonType, 3);

    TShowImg* label = showImgOf(call(npc, "showtext", {i(1), d(5), d(6), s("arial"), s("b"), s("hi")}));
    ASSERT_NE(label, nullptr);
    // Asks for the kind of values before text() is used on them, so a wrong kind stops the test
    // here.
    ASSERT_NE(label->valuesAs<TShowImg_Text>(), nullptr);
    EXPECT_EQ(text(label->text().font), "arial");
    EXPECT_EQ(text(label->text().style), "b");
    EXPECT_EQ(text(label->text().text), "hi");
    EXPECT_DOUBLE_EQ(label->localx, 5);
    EXPECT_DOUBLE_EQ(label->localy, 6);
    EXPECT_DOUBLE_EQ(label->z, npc.getz());
    call(npc, "showtext2", {i(1), d(5), d(6), d(9), s("arial"), s("b"), s("ho")});
    EXPECT_DOUBLE_EQ(label->z, 9);
    EXPECT_EQ(text(label->text().text), "ho");
    // Four calls but only two images, as each second call reused its index.
    EXPECT_EQ(indices(npc), (std::vector<int>{0, 1}));
}

TEST_F(NpcShowImgFunctions, FindImgMakesAMissingOneAtTheOwnerAndLeavesAnExistingOne) {
    // Puts the NPC on the second map part across, 64 tiles further on, so the new image's x must
    // be 1 * 64 + 3 = 67. The y stays at 4, as no map row was set.
    npc.mapX = 1;
    npc.z = 3;
    TShowImg* made = showImgOf(call(npc, "findimg", {i(2)}));
    ASSERT_NE(made, nullptr);
    EXPECT_DOUBLE_EQ(made->localx, 64 + 3);
    EXPECT_DOUBLE_EQ(made->localy, 4);
    EXPECT_DOUBLE_EQ(made->z, npc.getz());
    EXPECT_EQ(made->layer, 3);
    // Both values now differ from what a new image would get (67 and 3), so a reset by the second
    // call would show.
    made->localx = 40;
    made->layer = 0;
    // Unlike the show functions, "findimg" resets nothing on an image that exists.
    EXPECT_EQ(showImgOf(call(npc, "findimg", {i(2)})), made);
    EXPECT_DOUBLE_EQ(made->localx, 40);
    EXPECT_EQ(made->layer, 0);
}

TEST_F(NpcShowImgFunctions, EffectsOnMissingIndicesOnlyMakeOneForAnAnimationsOwner) {
    for (const char* name :
         {"changeimgcolors", "changeimgmode", "changeimgzoom", "changeimgpart", "changeimgvis"}) {
        SCOPED_TRACE(name);
        // One argument list serves all five functions. With no image at index 1 and no animation
        // owner, none of them may add one.
        call(npc, name, {i(1), d(0.5), d(0.5), d(0.5), d(0.5)});
        EXPECT_TRUE(indices(npc).empty());
    }
    // From here the object belongs to an animation, and its owner stands in another level, so the
    // new image's level tells whose it is.
    animationObject.aniOwner = &aniOwner;
    aniOwner.level = &otherLevel;
    call(animationObject, "changeimgcolors", {i(1), d(0.25), d(0.5), d(0.75), d(1)});
    TShowImg* made = find(animationObject, 1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->owner.get(), &aniOwner);
    EXPECT_EQ(made->level, &otherLevel);
    // The colours follow the index in the order red, green, blue, alpha; the first and last are
    // enough to catch a shifted list.
    EXPECT_FLOAT_EQ(made->values->red, 0.25f);
    EXPECT_FLOAT_EQ(made->values->alpha, 1.0f);
    call(animationObject, "changeimgmode", {i(2), i(7)});
    ASSERT_NE(find(animationObject, 2), nullptr);
    call(animationObject, "changeimgzoom", {i(3), d(1.5)});
    ASSERT_NE(find(animationObject, 3), nullptr);
    EXPECT_FLOAT_EQ(find(animationObject, 3)->values->zoom, 1.5f);
    // Part and layer never make one.
    call(animationObject, "changeimgpart", {i(4), i(1), i(1), i(1), i(1)});
    call(animationObject, "changeimgvis", {i(4), i(2)});
    // Index 4 is absent: of the five functions, only colours, mode and zoom made an image.
    EXPECT_EQ(indices(animationObject), (std::vector<int>{1, 2, 3}));
    animationObject.aniOwner = nullptr;
}

TEST_F(NpcShowImgFunctions, ModesOutsideZeroToThreeStoreZero) {
    TShowImg* shown = showImgOf(call(npc, "showimg", {i(0), s("a.png"), d(0), d(0)}));
    ASSERT_NE(shown, nullptr);
    // Out of range means 0, not the nearest limit: 7 doesn't become 3. The 3 is stored just before
    // the 7, so the 0 found after it can't be a leftover.
    for (const auto& [mode, stored] : {std::pair{2, 2}, std::pair{3, 3}, std::pair{7, 0}, std::pair{-1, 0}}) {
        call(npc, "changeimgmode", {i(0), i(mode)});
        EXPECT_EQ(shown->values->mode, stored) << mode;
    }
}

TEST_F(NpcShowImgFunctions, VisibilityLayersLieAboutTheNpcOrTheWeaponsPlayer) {
    TShowImg* shown = showImgOf(call(npc, "showimg", {i(0), s("a.png"), d(0), d(0)}));
    ASSERT_NE(shown, nullptr);
    call(npc, "changeimgvis", {i(0), i(2)});
    // A value of 2 lies one above the NPC's own layer: 2 + 1 = 3.
    EXPECT_EQ(shown->layer, 3);
    call(npc, "changeimgvis", {i(0), i(4)});
    // A value of 4 doesn't depend on the NPC's layer and gives 10.
    EXPECT_EQ(shown->layer, 10) << "absolute";
    // The image was made before the NPC became a weapon, so the base layer is chosen when the
    // function is called: now it is the local player's 5, and 5 + 1 = 6.
    npc.isWeapon = true;
    locals_.set(&local);
    call(npc, "changeimgvis", {i(0), i(2)});
    EXPECT_EQ(shown->layer, 6);
}

TEST_F(NpcShowImgFunctions, HideImgsRemovesARangeFromTheLastToTheFirst) {
    for (int index = 0; index <= 4; ++index) call(npc, "showimg", {i(index), s("a.png"), d(0), d(0)});
    // A range whose first index is above its last is empty; the two are not swapped.
    call(npc, "hideimgs", {i(3), i(1)});
    EXPECT_EQ(indices(npc), (std::vector<int>{0, 1, 2, 3, 4}));
    // Both ends belong to the range: 1, 2 and 3 go, 0 and 4 stay.
    call(npc, "hideimgs", {i(1), i(3)});
    EXPECT_EQ(indices(npc), (std::vector<int>{0, 4}));
    // Hiding an index that has no image is allowed and changes nothing.
    call(npc, "hideimg", {i(7)});
    call(npc, "hideimg", {i(4)});
    EXPECT_EQ(indices(npc), (std::vector<int>{0}));
}

// The weapon's table was merged before display/ added these: it shares the NPC table's entries.
TEST_F(NpcShowImgFunctions, TheNpcAndWeaponTablesOfferTheFunctions) {
    // Kept by hand: a function added to the table is checked here only once its name is in this
    // list.
    const char* const names[] = {"changeimgcolors", "changeimgmode", "changeimgpart", "changeimgvis",
                                 "changeimgzoom",   "findimg",       "hideimg",       "hideimgs",
                                 "showani",         "showani2",      "showimg",       "showimg2",
                                 "showpoly",        "showpoly2",     "showtext",      "showtext2"};
    for (TProperties* table : {TServerNPC::table(), TServerWeapon::table()}) {
        for (const char* name : names) {
            TScriptProperty* entry = table->findProperty(TString(name));
            ASSERT_NE(entry, nullptr) << name;
            EXPECT_NE(entry->function, nullptr) << name;
            // The owner is the NPC's table even for an entry found through the weapon's, which
            // shows that the weapon has the same entries and no copies of its own.
            EXPECT_EQ(entry->owner, TServerNPC::table()) << name;
        }
    }
    // One letter for each argument after the object: index, then x, y and height as numbers, then
    // font, style and text, as "showtext2" is called above.
    EXPECT_EQ(text(TServerNPC::table()->findProperty(TString("showtext2"))->signature), "idddsss");
    EXPECT_EQ(text(TServerNPC::table()->findProperty(TString("showani"))->signature), "iddis");
    EXPECT_EQ(TServerNPC::table()->findProperty(TString("findimg"))->resultLetter, 'o');
    EXPECT_EQ(TServerNPC::table()->findProperty(TString("hideimgs"))->resultLetter, 'v');
}

}  // namespace
}  // namespace npc_showimg_functions_test
