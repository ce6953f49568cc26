// Kani objects: a new object's state, activation, show-image upkeep and event forwarding, the
// body image's colour switch, geometry and the place in the level's two trees, and the weak links
// to the animation, the owner and the actor records.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "anim/ColorNames.h"
#include "anim/KaniParams.h"
#include "anim/KaniRecords.h"
#include "anim/TBSPTree.h"
#include "anim/TKaniObject.h"
#include "anim/TKelnoAni.h"
#include "base/TList.h"
#include "client/hooks.h"
#include "client/tests/ForwardingPlayerWorld.h"
#include "script/TProperties.h"
#include "script/hooks.h"
#include "testing/PlayerTokens.h"
#include "testing/ScopedSeam.h"
#include "testing/client/ScopedLocalPlayers.h"
#include "vm/TVarHandle.h"

// Everything below is local to this file (the tests build in unity batches).
namespace kani_object_test {

namespace {

// Levels are opaque here: the fakes are addresses that the level hooks recognise.
struct FakeLevel {
    // The hooks below hand out these fields. Both trees stay null until withTrees(), so a plain
    // FakeLevel also stands for a level without trees.
    Point2I cell;
    std::unique_ptr<TBSPTree> visible;
    std::unique_ptr<TBSPTree> shape;
    bool takesFading = true;
    std::vector<TKelnoVar*> fading;
    // Images accepted for fading belong to the level, so those still listed are deleted here.
    // Whoever deletes one earlier must also take it off the list.
    ~FakeLevel() {
        for (TKelnoVar* image : fading) delete image;
    }
    void withTrees() {
        // Both trees cover the tiles 0 to 63 in each direction. Objects beyond that, such as one
        // at x 200, are not entered.
        visible = std::make_unique<TBSPTree>(nullptr, 0, 0, 64, 64, true);
        shape = std::make_unique<TBSPTree>(nullptr, 0, 0, 64, 64, true);
    }
};
TServerLevel* asLevel(FakeLevel& level) {
    // The result is an address to pass along, not a real TServerLevel: it may only reach code that
    // hands it back to the hooks, where fake() undoes the cast.
    return reinterpret_cast<TServerLevel*>(&level);
}
FakeLevel& fake(TServerLevel* level) {
    return *reinterpret_cast<FakeLevel*>(level);
}

// What the display and player fakes were asked to do.
struct Display {
    std::vector<std::pair<TKelnoVar*, bool>> visibility;
    std::vector<TKelnoVar*> particlesRunning;
    std::vector<TKelnoVar*> fadeStarted;
    std::vector<TKelnoVar*> moved;
    std::vector<std::pair<TPlayer*, TKelnoVar*>> removedFromLevel;
    // The session's local players (none at first), and the local player each stands for.
    testing_support::ScopedLocalPlayers locals;
    std::vector<std::pair<TKelnoVar*, TPlayer*>> players;

    // Both lists are needed: the session's list says which objects are local players, and the
    // pairs let asLocalPlayer() turn each one into its player token.
    void addLocalPlayer(TKelnoVar* object, TPlayer* player) {
        locals.add(object);
        players.emplace_back(object, player);
    }
};
// The fakes are nested classes without a pointer to the fixture, so they record through this one.
// It is set only between the fixture's constructor and destructor.
Display* display = nullptr;

bool contains(const std::vector<TKelnoVar*>& list, TKelnoVar* item) {
    for (TKelnoVar* entry : list) {
        if (entry == item) return true;
    }
    return false;
}

// Counts the activation calls and the events that reach it.
class CountingObject : public TKaniObject {
public:
    using TKaniObject::TKaniObject;
    int activations = 0;
    int deactivations = 0;
    std::vector<script_event> events;
    // The base version still runs, so a counted object passes the change on to its parts as an
    // ordinary one does.
    void onActivate() override {
        ++activations;
        TKaniObject::onActivate();
    }
    void onDeactivate() override {
        ++deactivations;
        TKaniObject::onDeactivate();
    }
};

// A script object that records the events handed to it.
class EventSink : public TKelnoVar {
public:
    std::vector<script_event> events;
    // Overriding one overload hides the others of that name in this class; the using line below
    // brings them back.
    void receiveEvent(const TString&, script_event event, TKelnoVar*) override { events.push_back(event); }
    using TKelnoVar::receiveEvent;
};

// An object whose visible rectangle the test chooses.
class SizedObject : public TKaniObject {
public:
    using TKaniObject::TKaniObject;
    RectF visible;
    // Replaces the rectangle worked out from position and animation, so that a test can give the
    // trees exact and even negative widths.
    RectF getVisibleRectangle() override { return visible; }
};

class KaniObjectTest : public ::testing::Test {
protected:
    KaniObjectTest() { display = &display_; }
    ~KaniObjectTest() override { display = nullptr; }

    // A show-image of the object; the handle tells whether it was released.
    TVarHandle addShowImg(TKaniObject& object) {
        // The object's list takes the image over, and the object deletes it. The handle does not
        // keep it alive: it reads null once the image is gone.
        auto* image = new TKelnoVar("showimg");
        object.showImgs.add(image);
        return TVarHandle(image);
    }

    Display display_;
    // The fake levels' cells, trees and fading show-images.
    class FakeLevels final : public ClientLevels {
    public:
        Point2I mapCell(TServerLevel* l) override { return l ? fake(l).cell : Point2I{}; }
        TBSPTree* visibleTree(TServerLevel* l) override { return l ? fake(l).visible.get() : nullptr; }
        TBSPTree* shapeTree(TServerLevel* l) override { return l ? fake(l).shape.get() : nullptr; }
        bool addFadingShowImg(TServerLevel* l, TKelnoVar* image) override {
            // True means that the level now owns the image. On false nothing was taken, and the
            // object still has to delete it itself.
            if (!l || !image || !fake(l).takesFading) return false;
            fake(l).fading.push_back(image);
            return true;
        }
    } levels_;
    // Declared after levels_, and so destroyed before it: the seam is removed while the fake it
    // points to still exists. The other two pairs keep the same order.
    ScopedSeam<ClientLevels> levelSeam_{levels_};
    struct LevelRemovals final : ForwardingPlayerWorld {
        TPlayer* asLocalPlayer(TKelnoVar* object) override {
            // Answers only for objects registered through addLocalPlayer(); any other, null
            // included, is no local player.
            for (const auto& [entry, player] : display->players) {
                if (entry == object) return player;
            }
            return nullptr;
        }
        void removeNPCFromLevel(TPlayer* p, TKelnoVar* npc) override {
            if (p && npc) display->removedFromLevel.emplace_back(p, npc);
        }
    } levelRemovals_;
    ScopedSeam<LocalPlayerWorld> player_{levelRemovals_};
    struct RecordingShowImages : ShowImages {
        void setShowImgVisible(TKelnoVar* image, bool on) override {
            display->visibility.emplace_back(image, on);
        }
        bool showImgParticlesRunning(TKelnoVar* image) override {
            // Particles count as running for just those images that a test has put on the list,
            // which decides between fading and deleting.
            return contains(display->particlesRunning, image);
        }
        void startShowImgFade(TKelnoVar* image) override { display->fadeStarted.push_back(image); }
        void moveShowImgWithOwner(TKelnoVar* image) override { display->moved.push_back(image); }
    } showImages_;
    ScopedSeam<ShowImages> shows_{showImages_};
};

TEST_F(KaniObjectTest, ANewObjectStartsInactiveWithTheDefaultLook) {
    TKaniObject object;
    EXPECT_EQ(object.dir, 2);
    EXPECT_EQ(object.getdir(), 2);
    EXPECT_EQ(object.anistep, 0);
    EXPECT_EQ(object.zoom, 1.0f);
    EXPECT_EQ(object.mode, 1);
    EXPECT_EQ(object.rotation, 0.0f);
    EXPECT_EQ(object.colorEffect.r, 1.0f);
    EXPECT_EQ(object.colorEffect.a, 1.0f);
    EXPECT_FALSE(object.isActive());
    // Set from the start, although the object has no animation yet.
    EXPECT_TRUE(object.aniPending);
    EXPECT_TRUE(object.bodyColorable);
    EXPECT_EQ(object.actorFrame, -1);
    EXPECT_EQ(object.getAni(), nullptr);
    EXPECT_EQ(object.owner, nullptr);
    EXPECT_EQ(object.getObjectType(), TString("TKaniObject"));
    EXPECT_FALSE(object.actorFont.isEmpty());

    // "attr": a place holder, then ATTR1..30.
    ASSERT_NE(object.attributes(), nullptr);
    EXPECT_EQ(object.attributes()->name, TString("attr"));
    ASSERT_EQ(object.attributes()->getArraySize(), TKaniObject::kAttributeCount + 1);
    // Cell 0 is no parameter object. It fills the place so that the script's attr[n] and ATTRn
    // share the same number, which is why the array has one cell more than there are attributes.
    EXPECT_EQ(dynamic_cast<TKaniParam*>(object.attributes()->getArrayCellObject(0)), nullptr);
    for (int n = 1; n <= TKaniObject::kAttributeCount; ++n) {
        auto* param = dynamic_cast<TKaniParam*>(object.attributes()->getArrayCellObject(n));
        ASSERT_NE(param, nullptr) << n;
        EXPECT_EQ(param->index, n);
        EXPECT_TRUE(param->isAttribute);
        EXPECT_EQ(param->owner, &object);
        EXPECT_EQ(param->getObjectType(), TString("TKaniParam"));
    }

    // "colors": five body parts, then the shadow.
    ASSERT_NE(object.colors, nullptr);
    EXPECT_EQ(object.colors->name, TString("colors"));
    ASSERT_EQ(object.colors->getArraySize(), TKaniObject::kColorCount);
    const char* const expected[] = {"orange", "darkred", "black", "darkred", "black", "black"};
    for (int n = 0; n < TKaniObject::kColorCount; ++n) {
        auto* color = dynamic_cast<TColorVar*>(object.colors->getArrayCellObject(n));
        ASSERT_NE(color, nullptr) << n;
        EXPECT_EQ(color->index, n);
        EXPECT_EQ(color->readString(), TString(expected[n])) << n;
        // The colour can be read as a name through the cell or as an index through
        // getColorValue(), and the two must agree for every part.
        EXPECT_EQ(object.getColorValue(n), getColorIndex(TString(expected[n]))) << n;
    }
}

TEST_F(KaniObjectTest, ActivationRunsOnlyOnAChange) {
    CountingObject object;
    // A new object is inactive already, so switching it off is no change and onDeactivate() does
    // not run.
    object.setActive(false);
    EXPECT_EQ(object.deactivations, 0);
    object.setActive(true);
    object.setActive(true);
    EXPECT_EQ(object.activations, 1);
    EXPECT_TRUE(object.isActive());
    object.setActive(false);
    object.setActive(false);
    EXPECT_EQ(object.deactivations, 1);
    object.setActive(true);
    // The count goes up again after a full off and on, so activation is tied to each change and
    // not just to the first.
    EXPECT_EQ(object.activations, 2);
}

TEST_F(KaniObjectTest, DeactivationHidesALevelNpcsShowImagesAndDeletesAnyOthers) {
    TKaniObject host;
    struct Row {
        const char* name;
        bool npc;
        bool owned;
        // True when the images stay in the list and are merely hidden; false when they are
        // deleted. Only an NPC without an owner keeps them.
        bool keeps;
    };
    const Row rows[] = {
        {"level NPC", true, false, true},
        {"NPC made for another object", true, true, false},
        {"projectile", false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        display_.visibility.clear();
        TKaniObject object;
        object.isNPC = row.npc;
        object.isProjectile = !row.npc;
        if (row.owned) object.owner = &host;
        // Switched on while the list is still empty, so that activation records no visibility
        // calls and those seen later come from the deactivation.
        object.setActive(true);
        TVarHandle first = addShowImg(object);
        TVarHandle second = addShowImg(object);
        object.setActive(false);
        if (row.keeps) {
            EXPECT_EQ(object.showImgs.count(), 2);
            ASSERT_NE(first.get(), nullptr);
            ASSERT_NE(second.get(), nullptr);
            // Last to first.
            const std::vector<std::pair<TKelnoVar*, bool>> hidden = {{second.get(), false},
                                                                     {first.get(), false}};
            EXPECT_EQ(display_.visibility, hidden);
            display_.visibility.clear();
            object.setActive(true);
            const std::vector<std::pair<TKelnoVar*, bool>> shown = {{first.get(), true},
                                                                    {second.get(), true}};
            // Shown again from first to last, the reverse of the order in which they were hidden.
            EXPECT_EQ(display_.visibility, shown);
        } else {
            EXPECT_EQ(object.showImgs.count(), 0);
            EXPECT_EQ(first.get(), nullptr);
            EXPECT_EQ(second.get(), nullptr);
            // Deleted images are not hidden first: the display hook hears nothing of them.
            EXPECT_TRUE(display_.visibility.empty());
        }
    }
}

TEST_F(KaniObjectTest, DeactivationStopsTheScriptObjectAndTakesItOutOfEveryLocalPlayersLevel) {
    TKelnoVar playerA("a");
    TKelnoVar playerB("b");
    display_.addLocalPlayer(&playerA, testing_support::playerToken(0));
    display_.addLocalPlayer(&playerB, testing_support::playerToken(1));
    CountingObject object;
    // On the heap because the object owns its scriptNPC and deletes it.
    auto* script = new CountingObject;
    object.scriptNPC = script;

    object.setActive(true);
    // Once before and once after the parts: the second call finds it active already.
    EXPECT_EQ(script->activations, 1);
    EXPECT_TRUE(script->isActive());
    object.setActive(false);
    EXPECT_FALSE(script->isActive());
    // One removal for each local player, in the order they were added, and it names the script
    // object, not the object that was deactivated.
    const std::vector<std::pair<TPlayer*, TKelnoVar*>> removed = {{testing_support::playerToken(0), script},
                                                                  {testing_support::playerToken(1), script}};
    EXPECT_EQ(display_.removedFromLevel, removed);
    // The object releases its script object when it dies (the sanitizers see a leak otherwise).
}

TEST_F(KaniObjectTest, ActivationSwitchesTheParameterObjectsAndTheirSubObjects) {
    TKaniObject object;
    TKaniObject sub;
    TKaniObject actor;
    // attributes() makes the cells, so the one changed here exists before the object is switched.
    auto* attr2 = dynamic_cast<TKaniParam*>(object.attributes()->getArrayCellObject(2));
    ASSERT_NE(attr2, nullptr);
    // Switched off by hand, so that the true expected after activation must have been set by it.
    attr2->paramActive = false;
    attr2->subObject = &sub;
    object.actorObjects.add(&actor);

    object.setActive(true);
    EXPECT_TRUE(attr2->paramActive);
    EXPECT_TRUE(sub.isActive());
    EXPECT_TRUE(actor.isActive());
    object.setActive(false);
    EXPECT_FALSE(attr2->paramActive);
    EXPECT_FALSE(sub.isActive());
    EXPECT_FALSE(actor.isActive());
    // Every cell is switched off, not just the one with a sub-object. The loop starts at 1 because
    // cell 0 is no TKaniParam and the static_cast would be wrong for it.
    for (int n = 1; n <= TKaniObject::kAttributeCount; ++n) {
        EXPECT_FALSE(static_cast<TKaniParam*>(object.attributes()->getArrayCellObject(n))->paramActive) << n;
    }

    // Neither is the object's to delete here.
    attr2->subObject = nullptr;
    object.actorObjects.clear();
}

TEST_F(KaniObjectTest, AttributesAreMadeOnFirstWriteAndReadAsFreshCellsUntilThen) {
    // The same object with its cells made at once: what every reader saw before they were lazy.
    TKaniObject lazy;
    TKaniObject eager;
    eager.attributes();
    EXPECT_FALSE(lazy.attributesMade());
    // The numbers cover the place holder 0, both ends and the middle of the valid range, and one
    // past the end. An object without cells must answer each of them as one with cells does.
    for (int n : {0, 1, 17, TKaniObject::kAttributeCount, TKaniObject::kAttributeCount + 1}) {
        EXPECT_EQ(lazy.getParamOrAttr(false, n), eager.getParamOrAttr(false, n)) << n;
        // Unlike attributes(), this getter makes nothing: it answers null, even for valid numbers,
        // until the cells exist.
        EXPECT_EQ(lazy.attributeIfMade(n), nullptr) << n;
    }
    const TString spriteName = "ATTR3";
    EXPECT_EQ(lazy.getSpriteByName(spriteName), eager.getSpriteByName(spriteName));
    // Reading, activating and writing outside 1..30 make nothing.
    lazy.setParamOrAttr(false, true, TKaniObject::kAttributeCount + 1, TString("hat.png"));
    lazy.setActive(true);
    lazy.setActive(false);
    EXPECT_FALSE(lazy.attributesMade());

    // The first write inside 1..30 makes the cells. Number 4 then holds the text, while its
    // neighbour 5 still reads empty.
    lazy.setParamOrAttr(false, true, 4, TString("7"));
    ASSERT_TRUE(lazy.attributesMade());
    ASSERT_NE(lazy.attributeIfMade(4), nullptr);
    EXPECT_EQ(lazy.getParamOrAttr(false, 4), TString("7"));
    EXPECT_EQ(lazy.getParamOrAttr(false, 5), TString());
    EXPECT_EQ(lazy.attributes()->getArraySize(), TKaniObject::kAttributeCount + 1);
}

TEST_F(KaniObjectTest, CellsMadeLateStartAsActiveAsCellsMadeWithTheObject) {
    struct Case {
        const char* name;
        // The calls made to setActive(), in order. The first and third cases both end inactive,
        // but only in the third has a deactivation run, so they are compared separately.
        std::vector<bool> switches;
    } cases[] = {
        {"never switched", {}},
        {"activated", {true}},
        {"activated and deactivated", {true, false}},
        {"back on", {true, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKaniObject lazy;
        TKaniObject eager;
        // These cells exist before the switching, so each change reaches them directly. The lazy
        // object's cells are made in the loop below, after the last switch, and must start in the
        // same state.
        eager.attributes();
        for (bool on : c.switches) {
            lazy.setActive(on);
            eager.setActive(on);
        }
        for (int n = 1; n <= TKaniObject::kAttributeCount; ++n) {
            // Through the script array, as a script's attr[n] reaches the cell.
            const bool madeLate =
                static_cast<TKaniParam*>(lazy.attributes()->getArrayCellObject(n))->paramActive;
            EXPECT_EQ(madeLate, eager.attributeIfMade(n)->paramActive) << n;
        }
    }
}

TEST_F(KaniObjectTest, ADeletedShowImageWithLiveParticlesFadesOutInTheLevel) {
    FakeLevel level;
    FakeLevel refusing;
    refusing.takesFading = false;
    struct Row {
        const char* name;
        // An image fades when its particles run and a level accepts it. The object's own level is
        // used; the owner's level stands in for an NPC alone, so the "no level" row deletes the
        // image although the owner has one.
        FakeLevel* objectLevel;
        FakeLevel* ownerLevel;
        bool npc;
        bool particles;
        bool fades;
    };
    const Row rows[] = {
        {"particles running in a level", &level, nullptr, false, true, true},
        {"no particles", &level, nullptr, false, false, false},
        {"no level", nullptr, &level, false, true, false},
        {"an NPC without level fades in its owner's", nullptr, &level, true, true, true},
        {"the level takes no fading images", &refusing, nullptr, false, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        level.fading.clear();
        display_.fadeStarted.clear();
        TKaniObject host(row.ownerLevel ? asLevel(*row.ownerLevel) : nullptr);
        TKaniObject object(row.objectLevel ? asLevel(*row.objectLevel) : nullptr);
        object.isNPC = row.npc;
        object.owner = &host;
        TVarHandle image = addShowImg(object);
        if (row.particles) display_.particlesRunning.push_back(image.get());
        // Kept apart from the handle, which reads null after a deletion, so that the checks can
        // tell that the very same image was handed on.
        TKelnoVar* const raw = image.get();

        object.deleteShowImg(0, true);
        EXPECT_EQ(object.showImgs.count(), 0);
        if (row.fades) {
            // The image has left the object's list but is still alive: the level owns it from now
            // on.
            EXPECT_EQ(image.get(), raw);
            EXPECT_EQ(level.fading, std::vector<TKelnoVar*>{raw});
            EXPECT_EQ(display_.fadeStarted, std::vector<TKelnoVar*>{raw});
        } else {
            EXPECT_EQ(image.get(), nullptr);
            EXPECT_TRUE(level.fading.empty());
        }
        // The level outlives the row, so its images are released here and the list is cleared, or
        // its destructor would delete them a second time.
        for (TKelnoVar* fading : level.fading) delete fading;
        level.fading.clear();
        // These are bare addresses. A later image could be given the same one and would then count
        // as having live particles.
        display_.particlesRunning.clear();
    }
}

TEST_F(KaniObjectTest, ShowImageIndexesOutsideTheListAreIgnored) {
    TKaniObject object;
    TVarHandle image = addShowImg(object);
    // The list holds one image, so 1 is the first index past its end.
    for (int index : {-1, 1, 1000}) object.deleteShowImg(index, true);
    EXPECT_EQ(object.showImgs.count(), 1);
    EXPECT_NE(image.get(), nullptr);

    // Without erasing, the entry is emptied rather than left pointing at a released object.
    object.deleteShowImg(0, false);
    EXPECT_EQ(image.get(), nullptr);
    ASSERT_EQ(object.showImgs.count(), 1);
    EXPECT_EQ(object.showImgs.get(0), nullptr);
    // Deleting an entry that is already empty is harmless, and deleteAllShowImgs() then removes
    // the empty entry along with the rest.
    object.deleteShowImg(0, false);
    object.deleteAllShowImgs();
    EXPECT_EQ(object.showImgs.count(), 0);
}

TEST_F(KaniObjectTest, EventsGoToTheScriptObjectsAndShowImagesNeverToTheObjectItself) {
    TKaniObject object;
    // Script objects and show-images are made on the heap because the object deletes them. The
    // sub-object and the actor are locals and are taken off the lists at the end instead.
    auto* script = new EventSink;
    object.scriptNPC = script;
    TKaniObject sub;
    auto* subScript = new EventSink;
    sub.scriptNPC = subScript;
    object.paramObjects.add(&sub);
    TKaniObject actor;
    auto* actorScript = new EventSink;
    actor.scriptNPC = actorScript;
    object.actorObjects.add(&actor);
    auto* image = new EventSink;
    object.showImgs.add(image);
    TKelnoAni movie("movie");
    object.setAniObject(&movie);

    // Both forms of the call must be passed on, so each listener is expected to have two events.
    object.receiveEvent(TString("f"), script_event{}, nullptr);
    object.receiveEvent(script_event{});
    EXPECT_EQ(script->events.size(), 2u);
    EXPECT_EQ(subScript->events.size(), 2u);
    EXPECT_EQ(image->events.size(), 2u);
    // Actors hear only while a movie plays.
    EXPECT_EQ(actorScript->events.size(), 0u);
    // The animation was set all along; only this flag makes it a movie. The actor's count of 1
    // shows that it gets the next event and none of the earlier ones.
    movie.movie = true;
    object.receiveEvent(script_event{});
    EXPECT_EQ(actorScript->events.size(), 1u);
    EXPECT_EQ(script->events.size(), 3u);

    // The sub-object and the actor are destroyed before the object, being declared after it, so
    // its lists must not name them any longer.
    object.paramObjects.clear();
    object.actorObjects.clear();
}

TEST_F(KaniObjectTest, ShowImagesFollowTheObjectAndItsScriptAndSubObjects) {
    TKaniObject object;
    auto* script = new TKaniObject;
    object.scriptNPC = script;
    TKaniObject sub;
    object.paramObjects.add(&sub);
    TVarHandle own = addShowImg(object);
    TVarHandle scripts = addShowImg(*script);
    TVarHandle subs = addShowImg(sub);

    // The object's own images move first, then those of its script object. The sub-object's wait
    // until an animation is set, and then come last.
    object.moveShowImgsWithObject();
    // The sub-objects' images only follow while an animation plays.
    EXPECT_EQ(display_.moved, (std::vector<TKelnoVar*>{own.get(), scripts.get()}));
    display_.moved.clear();
    TKelnoAni ani("idle");
    object.setAniObject(&ani);
    object.moveShowImgsWithObject();
    EXPECT_EQ(display_.moved, (std::vector<TKelnoVar*>{own.get(), scripts.get(), subs.get()}));
    object.paramObjects.clear();
}

TEST_F(KaniObjectTest, BodyImagesNumberedFrom100KeepTheirOwnColours) {
    // The flag goes off when "body" is followed by a number of 100 or more and then a dot. The
    // word may stand inside the name (mybody250.gif) but must be lower case, leading zeros do not
    // matter (0100 is 100), and without a dot (body100) the flag stays on.
    struct Row {
        const char* name;
        bool colorable;
    };
    const Row rows[] = {
        {"body100.png", false}, {"body99.png", true},     {"body.png", true},      {"body2.png", true},
        {"hat.png", true},      {"mybody250.gif", false}, {"body100", true},       {"", true},
        {"BODY100.png", true},  {"body100.x.png", false}, {"body0100.png", false},
    };
    TKaniObject object;
    for (const Row& row : rows) {
        // From the opposite state, so that each name sets the flag itself.
        object.bodyColorable = !row.colorable;
        object.setBodyImage(TString(row.name), false);
        EXPECT_EQ(object.bodyColorable, row.colorable) << row.name;
        // The name is stored as given, even when empty. Keeping the old image on an empty name is
        // the script property's rule, not this method's.
        EXPECT_EQ(object.bodyimg, TString(row.name));
    }
}

TEST_F(KaniObjectTest, PositionsAddTheLevelsMapCell) {
    FakeLevel level;
    // Map cells are 64 tiles wide: cell 1 adds 64 to x, and cell 0 adds nothing to y.
    level.cell = {1, 0};
    TKaniObject object(asLevel(level));
    object.setlocalx(10.5);
    object.setlocaly(7.25);
    const Point2F order = object.getOrderPoint();
    // The order point lies 1.5 tiles right of and 3 below the position: 64 + 10.5 + 1.5 = 76, and
    // 7.25 + 3 = 10.25.
    EXPECT_FLOAT_EQ(order.x, 76.0f);
    EXPECT_FLOAT_EQ(order.y, 10.25f);
    const RectF shape = object.getShapeRectangle();
    // The shape starts at the position itself: 64 + 10.5 = 74.5.
    EXPECT_FLOAT_EQ(shape.x, 74.5f);
    EXPECT_FLOAT_EQ(shape.y, 7.25f);
    EXPECT_FLOAT_EQ(shape.width, 3.0f);
    // Moving does not touch the trees. The flag stays set until updateBSPPosition() runs, which
    // clears it.
    EXPECT_TRUE(object.bspPending);
}

TEST_F(KaniObjectTest, TheVisibleRectangleTakesInTheAnimationsBounds) {
    TKaniObject object;
    object.setlocalx(10);
    object.setlocaly(20);
    RectF plain = object.getVisibleRectangle();
    // Without an animation the rectangle is the plain 3 by 3 tiles at the position.
    EXPECT_FLOAT_EQ(plain.x, 10);
    EXPECT_FLOAT_EQ(plain.y, 20);
    EXPECT_FLOAT_EQ(plain.width, 3);
    EXPECT_FLOAT_EQ(plain.height, 3);

    TKelnoAni ani("wide");
    ani.bounds = {-16, -32, 96, 40};  // pixels: one tile left, two up, six wide
    object.setAniObject(&ani);
    // At 16 pixels a tile the bounds cover x 9 to 15 and y 18 to 20.5. The base covers 10 to 13
    // and 20 to 23, so the union runs from 9 to 15 and from 18 to 23.
    const RectF united = object.getVisibleRectangle();
    EXPECT_FLOAT_EQ(united.x, 9);
    EXPECT_FLOAT_EQ(united.y, 18);
    EXPECT_FLOAT_EQ(united.width, 6);
    EXPECT_FLOAT_EQ(united.height, 5);  // the base rectangle reaches lower than the bounds
}

// The columns of row y that hold the object in a tree.
std::vector<int> columnsHolding(TBSPTree* tree, void* item, int y) {
    // Asks the tree for one tile at a time, so the list shows exactly which columns the object was
    // entered in. An object returned twice for a tile would put its column in twice.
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

TEST_F(KaniObjectTest, TreeRectanglesRoundUpOnlyBeyondATenThousandth) {
    FakeLevel level;
    level.withTrees();
    struct Row {
        float width;
        int tiles;
    };
    // 3.0002 passes 3 by more than a ten-thousandth and takes a fourth tile. Zero and negative
    // widths still take one, so an object is never entered with an empty rectangle.
    for (const Row& row : {Row{2.99995f, 3}, Row{3.0002f, 4}, Row{3.0f, 3}, Row{0.0f, 1}, Row{-5.0f, 1}}) {
        SCOPED_TRACE(row.width);
        SizedObject object(asLevel(level));
        object.visible = {10.0f, 20.0f, row.width, 2.0f};
        object.updateBSPPosition();
        EXPECT_EQ(object.visibleTree, level.visible.get());
        EXPECT_EQ(object.visibleTreeRect, (TileRect{10, 20, row.tiles, 2}));
        std::vector<int> expected;
        for (int x = 10; x < 10 + row.tiles; ++x) expected.push_back(x);
        // Items are compared as bare addresses, so the object must be cast to TKelnoVar first, the
        // type under which the tree knows it.
        EXPECT_EQ(columnsHolding(level.visible.get(), static_cast<TKelnoVar*>(&object), 20), expected);
        EXPECT_FALSE(object.bspPending);
    }
}

TEST_F(KaniObjectTest, AnObjectMovesWithinItsTreesAndLeavesThemWhenItGoes) {
    FakeLevel level;
    level.withTrees();
    // Has no trees, so both tree hooks answer null for it.
    FakeLevel bare;
    void* item = nullptr;
    {
        TKaniObject object(asLevel(level));
        item = static_cast<TKelnoVar*>(&object);
        object.setlocalx(5);
        object.setlocaly(6);
        object.updateBSPPosition();
        EXPECT_EQ(object.shapeTree, level.shape.get());
        EXPECT_EQ(object.shapeTreeRect, (TileRect{5, 6, 3, 3}));
        // The shape covers rows 6 to 8, so row 7 lies inside it for every position below, as only
        // x changes.
        EXPECT_EQ(columnsHolding(level.shape.get(), item, 7), (std::vector<int>{5, 6, 7}));

        object.setlocalx(40.5);
        object.updateBSPPosition();
        // From 40.5 to 43.5 the object touches four columns, although it is three tiles wide. The
        // old columns 5 to 7 are gone, so it was moved and not entered a second time.
        EXPECT_EQ(columnsHolding(level.shape.get(), item, 7), (std::vector<int>{40, 41, 42, 43}));
        EXPECT_EQ(columnsHolding(level.visible.get(), item, 7), (std::vector<int>{40, 41, 42, 43}));

        // Outside the tree's area: not entered, and out of the old place.
        object.setlocalx(200);
        object.updateBSPPosition();
        // The link is cleared as well, so the object does not claim a tree that no longer holds
        // it.
        EXPECT_EQ(object.shapeTree, nullptr);
        EXPECT_TRUE(columnsHolding(level.shape.get(), item, 7).empty());

        // Coming back from outside enters the object afresh, since it had left both trees.
        object.setlocalx(1);
        object.updateBSPPosition();
        EXPECT_EQ(columnsHolding(level.visible.get(), item, 7), (std::vector<int>{1, 2, 3}));

        // A level without trees.
        object.setLevel(asLevel(bare));
        object.updateBSPPosition();
        EXPECT_EQ(object.visibleTree, nullptr);
        // Going to a level without trees must still take the object out of the old level's, which
        // it finds by its own link and not through the new level.
        EXPECT_TRUE(columnsHolding(level.visible.get(), item, 7).empty());

        object.setLevel(asLevel(level));
        object.updateBSPPosition();
        EXPECT_EQ(columnsHolding(level.visible.get(), item, 7), (std::vector<int>{1, 2, 3}));
    }
    // Dead objects leave both trees.
    EXPECT_EQ(level.visible->itemsBelow, 0);
    EXPECT_EQ(level.shape->itemsBelow, 0);
}

TEST_F(KaniObjectTest, LinksToDeadObjectsReadNull) {
    auto ani = std::make_unique<TKelnoAni>("walk");
    auto owner = std::make_unique<TKaniObject>();
    TKaniObject actor;
    // The two link to each other without owning: the actor is a local and is still read after the
    // owner has died.
    actor.owner = owner.get();
    owner->playerLookActor = &actor;
    actor.setAniObject(ani.get());
    // The animation lists the objects that use it, so that it can reach them when it goes.
    EXPECT_EQ(ani->users.count(), 1);

    ani.reset();
    EXPECT_EQ(actor.getAni(), nullptr);
    owner.reset();
    EXPECT_EQ(actor.owner, nullptr);
    EXPECT_EQ(actor.owner.get(), nullptr);

    auto look = std::make_unique<TKaniObject>();
    TKaniObject watcher;
    watcher.playerLookActor = look.get();
    look.reset();
    EXPECT_EQ(watcher.playerLookActor, nullptr);
}

TEST_F(KaniObjectTest, ActorObjectsLeaveTheirActorsInstancesWithTheOwner) {
    TKelnoAni movie("movie");
    movie.movie = true;
    auto* record = new TKelnoAniActor(0);
    movie.addActor(record);
    {
        TKaniObject owner;
        owner.setAniObject(&movie);
        // On the heap because the owner deletes its actorObjects. The actor is also the owner's
        // playerLookActor, and that second link must not lead to a second deletion.
        auto* actor = new TKaniObject;
        actor->owner = &owner;
        actor->actorRecord = record;
        record->instances.add(actor);
        owner.actorObjects.add(actor);
        owner.playerLookActor = actor;
    }
    // The owner's death deleted the actor, which took itself off the record's list. The movie
    // lives on and would otherwise keep a pointer to it.
    EXPECT_EQ(record->instances.count(), 0);
    EXPECT_EQ(movie.users.count(), 0);

    // An actor that dies on its own leaves as well; one whose movie has gone touches nothing.
    auto owner = std::make_unique<TKaniObject>();
    owner->setAniObject(&movie);
    {
        // This actor is not in the owner's list and dies first, while the owner still plays the
        // movie and the record exists, so its own destructor has to leave the list.
        TKaniObject actor;
        actor.owner = owner.get();
        actor.actorRecord = record;
        record->instances.add(&actor);
    }
    EXPECT_EQ(record->instances.count(), 0);

    auto gone = std::make_unique<TKelnoAni>("gone");
    auto* goneRecord = new TKelnoAniActor(0);
    gone->addActor(goneRecord);
    // The owner changes from the first movie to this one, so the record set on the orphan belongs
    // to the animation the owner plays.
    owner->setAniObject(gone.get());
    auto* orphan = new TKaniObject;
    orphan->owner = owner.get();
    orphan->actorRecord = goneRecord;
    goneRecord->instances.add(orphan);
    owner->actorObjects.add(orphan);
    // The order matters: the animation goes first and takes the record with it, so the orphan's
    // actorRecord points to nothing valid when the owner then deletes the orphan.
    gone.reset();
    owner.reset();  // the sanitizers catch a touch of the deleted record
}

TEST_F(KaniObjectTest, WithoutTheLevelAndDisplayHooksNothingIsKeptOrEntered) {
    // Empty seams inside the fixture's own ones: for this test the code under test finds no hooks
    // at all.
    ScopedSeam<ClientLevels> noLevels;
    ScopedSeam<ShowImages> noShows;
    ScopedSeam<LocalPlayerWorld> noPlayer;
    FakeLevel level;
    // The trees do exist, so the null links below come from the absent hook and not from a level
    // without trees.
    level.withTrees();
    TKelnoVar player("player");
    display_.addLocalPlayer(&player, testing_support::playerToken(0));
    TKaniObject object(asLevel(level));
    object.scriptNPC = new TKaniObject;
    object.setActive(true);
    TVarHandle image = addShowImg(object);
    // With the hooks in place this image would fade in the level. Without them nobody reports its
    // particles or takes it over, so the deactivation deletes it.
    display_.particlesRunning.push_back(image.get());
    object.updateBSPPosition();
    EXPECT_EQ(object.visibleTree, nullptr);
    EXPECT_EQ(object.shapeTree, nullptr);
    EXPECT_EQ(level.visible->itemsBelow, 0);
    object.moveShowImgsWithObject();
    object.setActive(false);
    EXPECT_EQ(image.get(), nullptr);
    EXPECT_TRUE(level.fading.empty());
    // The fakes still exist but are out of reach, so the empty records show that no call got
    // through to them.
    EXPECT_TRUE(display_.visibility.empty());
    EXPECT_TRUE(display_.moved.empty());
    EXPECT_TRUE(display_.removedFromLevel.empty());
}

}  // namespace

}  // namespace kani_object_test
