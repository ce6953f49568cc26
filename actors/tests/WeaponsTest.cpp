// Weapons as script objects, and the two file-update steps of players and NPCs: heads drawn from an
// updated image tell the scripts, NPCs drawn with it take their new place in the level's trees.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "actors/TServerNPC.h"
#include "actors/TServerPlayer.h"
#include "actors/TServerWeapon.h"
#include "anim/TBSPTree.h"
#include "anim/TKaniObject.h"
#include "base/FileUpdates.h"
#include "base/TList.h"
#include "level/TServerLevel.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "testing/ScopedSeam.h"
#include "testing/client/ScopedLocalPlayers.h"
#include "testing/script/TestUniverse.h"

// Everything below is local to this file (the tests build in unity batches).
namespace weapons_test {

namespace {

TEST(ServerWeapon, IsAnNpcWithTheWeaponFlagAndItsOwnTable) {
    TServerWeapon weapon(TString("Bow/Fire"));
    EXPECT_EQ(weapon.name, TString("Bow/Fire"));
    EXPECT_TRUE(weapon.isWeapon);
    EXPECT_TRUE(weapon.isNPC);
    EXPECT_FALSE(weapon.listEntry);
    EXPECT_EQ(weapon.cellRect[0] | weapon.cellRect[1] | weapon.cellRect[2] | weapon.cellRect[3], 0);
    EXPECT_EQ(weapon.iconWidth, 0);
    EXPECT_EQ(weapon.iconHeight, 0);
    EXPECT_EQ(weapon.classTable, TServerWeapon::table());

    // The script layer tells weapons apart through the installed entries; a plain NPC is none.
    EXPECT_TRUE(scriptActors().isServerWeapon(&weapon));
    EXPECT_EQ(scriptActors().weaponClassTable(), TServerWeapon::table());
    TServerNPC npc(5);
    EXPECT_FALSE(scriptActors().isServerWeapon(&npc));
    TServerPlayer player(6);
    EXPECT_FALSE(scriptActors().isServerWeapon(&player));
}

TEST(ServerWeapon, TableSaysWeaponAndInheritsTheNpcEntries) {
    TProperties* table = TServerWeapon::table();
    EXPECT_EQ(table->name, TString("TServerWeapon"));
    TServerWeapon weapon(TString("Sword"));
    TScriptProperty* isWeapon = table->findProperty(TString("isweapon"));
    ASSERT_NE(isWeapon, nullptr);
    EXPECT_EQ(isWeapon->getter.kind(), 'b');
    EXPECT_TRUE(isWeapon->getter.callBool(&weapon));
    EXPECT_FALSE(isWeapon->setter);
    // A function every NPC has reaches the weapon through its parent.
    EXPECT_NE(table->findProperty(TString("setshape")), nullptr);
    EXPECT_EQ(TServerNPC::table()->findProperty(TString("isweapon")), nullptr);
    EXPECT_EQ(TServerPlayer::table()->findProperty(TString("isweapon")), nullptr);
}

TEST(ServerWeapon, TableDropsThePlacedLookAndIdentityButKeepsFunctionsAndTheListNames) {
    TProperties* table = TServerWeapon::table();
    const char* const gone[] = {
        "account",
        "alpha",
        "ani",
        "aniparams",
        "anistep",
        "ap",
        "attached",
        "attachid",
        "attachtype",
        "attachedtoobject",
        "attr",
        "blue",
        "body",
        "bodyimg",
        "bombs",
        "chat",
        "colors",
        "darts",
        "dir",
        "fullhearts",
        "glovepower",
        "kmap",
        "kelnats",
        "green",
        "guild",
        "head",
        "headimg",
        "headset",
        "hearts",
        "height",
        "hp",
        "hurtdx",
        "hurtdy",
        "id",
        "isadmin",
        "isblocking",
        "isblockingprojectiles",
        "isbuddy",
        "ischannel",
        "ischannelopen",
        "ischanneluser",
        "isexternal",
        "isfemale",
        "isignored",
        "isignoring",
        "isloggedin",
        "ismale",
        "ismuted",
        "ismuting",
        "language",
        "languagedomain",
        "layer",
        "level",
        "maxhp",
        "messagebubble",
        "mode",
        "mp",
        "nick",
        "npcsindex",
        "peltwithnpc",
        "peltwithbush",
        "peltwithsign",
        "peltwithvase",
        "peltwithstone",
        "peltwithblackstone",
        "platform",
        "playersindex",
        "rating",
        "ratingd",
        "red",
        "rotation",
        "rupees",
        "save",
        "shield",
        "shieldimg",
        "shieldpower",
        "stretchx",
        "stretchy",
        "sprite",
        "sword",
        "swordimg",
        "swordpower",
        "width",
        "x",
        "y",
        "z",
        "zoom",
    };
    EXPECT_EQ(std::size(gone), 87u);
    for (const char* name : gone) EXPECT_EQ(table->findProperty(TString(name)), nullptr) << name;
    // Each name was something weapons had inherited.
    for (const char* name : gone) {
        const bool inherited = TServerNPC::table()->findProperty(TString(name)) ||
                               TServerPlayer::table()->findProperty(TString(name));
        EXPECT_TRUE(inherited) << name;
    }

    const char* const kept[] = {"actionplayer", "image",          "visible",     "communityname",
                                "levelname",    "playerlisticon", "isweapon",    "hide",
                                "setshape",     "dontblock",      "drawaslight", "destroy"};
    for (const char* name : kept) EXPECT_NE(table->findProperty(TString(name)), nullptr) << name;
    // The image entry still reads the weapon's own NPC field.
    TServerWeapon weapon(TString("Bow"));
    weapon.setImage(TString("bow.png"));
    EXPECT_EQ(weapon.getImage(), TString("bow.png"));
}

TEST(ServerWeapon, AWeaponTakesWritesIntoItselfAnNpcRefusesThem) {
    TServerWeapon weapon(TString("Bow"));
    TServerNPC npc(5);
    struct Row {
        const char* name;
        TKelnoVar* object;
        bool takes;
    };
    const Row rows[] = {{"weapon", &weapon, true}, {"NPC", &npc, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const double before = r.object->readFloat();
        r.object->writeFloat(5);
        EXPECT_EQ(r.object->readFloat(), r.takes ? 5 : before);
        const int cells = r.object->getArraySize();
        r.object->insertArrayCellFloat(-1, 7);
        EXPECT_EQ(r.object->getArraySize(), r.takes ? cells + 1 : cells);
    }
}

// A universe catcher that keeps each "onPlayerChanges" with its object and id.
class ChangeCatcher : public TKelnoVar {
public:
    ChangeCatcher() : TKelnoVar(TString("catcher")) {}
    using TKelnoVar::receiveEvent;
    void receiveEvent(const TString& objectName, const TString& event, TKelnoVar* params) override {
        if (params && params->getArraySize() >= 2)
            caught.push_back({params->getArrayCellObject(0), static_cast<int>(params->getArrayCellFloat(1))});
        TKelnoVar::receiveEvent(objectName, event, params);
    }
    struct Change {
        TKelnoVar* player;
        int id;
        bool operator==(const Change&) const = default;
    };
    std::vector<Change> caught;
};

class HeadRefresh : public ::testing::Test {
protected:
    void SetUp() override {
        universe_.open();
        machineServices().initScripting();
        ASSERT_TRUE(catcher.createScriptState()->catchEvent(TString("universe"), TString("onPlayerChanges"),
                                                            TString("onCaught")));
    }
    void TearDown() override {
        for (TServerPlayer* p : {&plain, &other, &serverHead})
            currentUniverse->allPlayers->remove(static_cast<TKelnoVar*>(p));
        catcher.destroy();
        // A member, not the universe's to delete: it leaves the list a tick would empty.
        currentUniverse->activeList->remove(&catcher);
        catcher.inActiveList = 0;
    }

    TServerPlayer plain{11};
    TServerPlayer other{12};
    TServerPlayer serverHead{13};
    TServerPlayer me{14};
    ChangeCatcher catcher;

private:
    testing_support::TestUniverse universe_;

protected:
    testing_support::ScopedLocalPlayers locals;
};

TEST_F(HeadRefresh, PlayersWearingTheImageRaiseTheirChangeTheLocalPlayerLast) {
    plain.headimg = TString("head7.png");
    other.headimg = TString("head3.png");
    // A head made from a server image names its picture in attribute 1.
    serverHead.headimg = TString("khead_13.png");
    serverHead.setParamOrAttr(false, true, 1, TString("head7.png"));
    me.headimg = TString("Head7.PNG");
    locals.set(&me);
    for (TServerPlayer* p : {&me, &plain, &other, &serverHead}) {
        if (p != &me) currentUniverse->allPlayers->add(static_cast<TKelnoVar*>(p));
    }

    reloadFileDependants(TString("head7.png"));
    using C = ChangeCatcher::Change;
    EXPECT_EQ(catcher.caught, (std::vector<C>{{&plain, 11}, {&serverHead, 13}, {&me, 14}}));

    catcher.caught.clear();
    reloadFileDependants(TString("levels/head3.png"));
    EXPECT_EQ(catcher.caught, (std::vector<C>{{&other, 12}}));

    // Without a local player only the universe's players count; an unrelated file reaches none.
    catcher.caught.clear();
    locals.set(nullptr);
    reloadFileDependants(TString("head7.png"));
    EXPECT_EQ(catcher.caught, (std::vector<C>{{&plain, 11}, {&serverHead, 13}}));
    catcher.caught.clear();
    reloadFileDependants(TString("body7.png"));
    EXPECT_TRUE(catcher.caught.empty());
}

// An NPC whose visible rectangle the test chooses, as an image of a new size would give it.
class SizedNpc : public TServerNPC {
public:
    explicit SizedNpc(int32_t id) : TServerNPC(id) {}
    RectF getVisibleRectangle() override { return rect; }
    RectF rect{10, 10, 2, 2};
};

// The columns of row y that hold the item in the tree.
std::vector<int> columnsHolding(TBSPTree* tree, void* item, int y) {
    std::vector<int> columns;
    TBSPTreeIterator it;
    for (int x = 0; x < 64; ++x) {
        it.start(tree, x, y, 1, 1);
        while (it.hasMore()) {
            if (it.next() == item) columns.push_back(x);
        }
    }
    return columns;
}

TEST(NpcImageRefresh, EveryNpcDrawnWithTheImageIsPlacedAgainInItsTree) {
    auto* level = new TServerLevel("town.kelno");
    levelList().add(level);
    auto* map = new TServerLevel("world.kmap");
    mapList().add(map);
    ASSERT_NE(level->drawTree, nullptr);

    // In a level's list, in a map's list and in the global list; one drawn with another image.
    auto* inLevel = new SizedNpc(1);
    auto* other = new SizedNpc(2);
    auto* onMap = new SizedNpc(3);
    SizedNpc global(4);
    inLevel->image = TString("Sign.PNG");
    other->image = TString("signpost.png");
    onMap->image = TString("sign.png");
    global.image = TString("sign.png");
    // The lists hold the objects as script values.
    level->npcs.add(static_cast<TKelnoVar*>(inLevel));
    level->npcs.add(static_cast<TKelnoVar*>(other));
    map->npcs.add(static_cast<TKelnoVar*>(onMap));
    npcList().add(static_cast<TKelnoVar*>(&global));
    SizedNpc* all[] = {inLevel, other, onMap, &global};
    for (SizedNpc* npc : all) {
        npc->level = level;
        npc->updateBSPPosition();
        npc->rect = RectF{20, 30, 3, 1};
    }

    reloadFileDependants(TString("levels/sign.png"));
    for (SizedNpc* npc : all) {
        SCOPED_TRACE(npc->id);
        const bool drawnWithIt = npc != other;
        EXPECT_EQ(npc->visibleTreeRect, drawnWithIt ? (TileRect{20, 30, 3, 1}) : (TileRect{10, 10, 2, 2}));
        EXPECT_EQ(columnsHolding(level->drawTree, static_cast<TKelnoVar*>(npc), 30),
                  drawnWithIt ? (std::vector<int>{20, 21, 22}) : std::vector<int>{});
        EXPECT_EQ(columnsHolding(level->drawTree, static_cast<TKelnoVar*>(npc), 10).empty(), drawnWithIt);
    }

    // Out of the trees before the levels go.
    for (SizedNpc* npc : all) {
        npc->level = nullptr;
        npc->updateBSPPosition();
    }
    npcList().remove(static_cast<TKelnoVar*>(&global));
    clearLevelLists();
}

}  // namespace

}  // namespace weapons_test
