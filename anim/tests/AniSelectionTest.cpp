// The animation selection: fixed and restarted steps, the parameter split, the replacement of
// an empty name, what an unloadable name keeps, the script NPC's set-up, the actors of a movie,
// the displayed name, the classic sprite number and the "ani" property.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "anim/AniProperty.h"
#include "anim/KaniParams.h"
#include "anim/KaniRecords.h"
#include "anim/StandardAnimations.h"
#include "anim/TKaniObject.h"
#include "anim/TKelnoAni.h"
#include "anim/tests/KaniTestWorld.h"
#include "base/TList.h"
#include "client/hooks.h"
#include "net/tests/ServerControlledNetwork.h"
#include "script/TKelnoVar.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/TScriptState.h"
#include "script/hooks.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"
#include "vm/Install.h"

// Everything below is local to this file (the tests build in unity batches).
namespace ani_selection_test {

namespace {

using kani_test::KaniWorld;
using kani_test::RecordingKani;

// Collects the parameters in order through getParamOrAttr, so a blank parameter comes out as an
// empty string and still holds its position.
std::vector<std::string> paramTexts(TKaniObject& object) {
    std::vector<std::string> texts;
    // Parameters are numbered from 1 here, hence the <= bound: with three of them n runs 1, 2, 3.
    // The list behind them counts from 0, as the direct params.get(0) calls further down show.
    for (int n = 1; n <= object.params.count(); ++n)
        texts.emplace_back(object.getParamOrAttr(true, n).text());
    return texts;
}

class AniSelectionTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so the animations, objects and
    // counters of one test's world are not carried over by this member into the next.
    KaniWorld world_;
};

// A script state that records the classes it is told to join.
class JoiningState : public TScriptState {
public:
    using TScriptState::TScriptState;
    // Only the text is kept and nothing is joined; a second call overwrites the first, so a test
    // sees the latest list.
    void setJoinedClasses(const TString& list) override { joined = list; }
    TString joined;
};

// The machine's services, whose script states record the classes they join.
class JoiningServices : public VmMachineServices {
public:
    // Every state made while these services are installed is a JoiningState, which is what makes
    // the static_cast from npc->scriptState in the script NPC test valid.
    TScriptState* newScriptState(TKelnoVar* owner) override { return new JoiningState(owner); }
};

TEST_F(AniSelectionTest, DefAndABracketedStepFixTheStep) {
    world_.animation("def", 3);
    world_.animation("walk", 5);
    RecordingKani& object = world_.object();

    // The plain name is enough for "def": no bracket is given, yet the step is fixed and the
    // displayed name gains "[0]".
    object.setAni("def");
    EXPECT_TRUE(object.stepFixed);
    EXPECT_EQ(object.getAniName(), "def[0]");

    object.setAni("walk[3]");
    EXPECT_EQ(object.getAni()->name, "walk");
    EXPECT_TRUE(object.stepFixed);
    EXPECT_EQ(object.anistep, 3);
    EXPECT_EQ(object.getAniName(), "walk[3]");

    // A step the animation does not have is brought back to 0; an unclosed bracket fixes nothing.
    object.setAni("walk[9]");
    // "walk" has five steps, 0 to 4, so 9 is out of range. The displayed name still carries a
    // bracket, which shows that the step falls back to 0 but stays fixed.
    EXPECT_EQ(object.anistep, 0);
    EXPECT_EQ(object.getAniName(), "walk[0]");
    object.setAni("walk[2");
    // The broken bracket is also dropped from the name: the object shows plain "walk", with no
    // trace of "[2".
    EXPECT_FALSE(object.stepFixed);
    EXPECT_EQ(object.getAniName(), "walk");
}

TEST_F(AniSelectionTest, AContinuousAnimationKeepsItsStepAndOthersRestart) {
    world_.animation("swim")->continuous = true;
    world_.animation("walk");
    RecordingKani& object = world_.object();

    object.setAni("swim", "a");
    // Planted by hand, so that a restart, which sets both values to 0, could not go unnoticed.
    object.anistep = 2;
    object.stepTicks = 5;
    // The parameters must differ from the first call; an identical selection is left alone and
    // would prove nothing about keeping the step.
    object.setAni("swim", "b");
    EXPECT_EQ(object.anistep, 2);
    EXPECT_EQ(object.stepTicks, 5);

    object.setAni("walk", "a");
    object.anistep = 2;
    object.stepTicks = 5;
    object.movieFrame = 7;
    // Taken as a baseline because the earlier selections may already have counted step changes;
    // only the difference made by the next call matters.
    const int stepChanges = object.stepChanges;
    object.setAni("walk", "b");
    EXPECT_EQ(object.anistep, 0);
    EXPECT_EQ(object.stepTicks, 0);
    EXPECT_EQ(object.movieFrame, 0);
    EXPECT_EQ(object.stepChanges, stepChanges + 1);
}

TEST_F(AniSelectionTest, TheParameterTextIsSplitAtCommas) {
    world_.animation("walk");
    RecordingKani& object = world_.object();
    struct Row {
        const char* text;
        std::vector<std::string> params;
    };
    // In order: each selection changes the parameters left by the row above.
    const Row rows[] = {
        {"a,,c", {"a", "", "c"}}, {"x", {"x"}}, {"a,", {"a"}}, {",x", {"", "x"}},
        {" a , b ,", {"a", "b"}}, {"", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        object.setAni("walk", row.text);
        // A leading or inner comma leaves an empty parameter, but a trailing one adds none: ",x"
        // gives two entries and "a," gives one. Blanks around each entry are cut.
        EXPECT_EQ(paramTexts(object), row.params);
        // The whole text is kept beside the split list and loses only its outer blanks: " a , b ,"
        // is kept as "a , b ," while the list holds "a" and "b".
        EXPECT_EQ(object.aniparams, TString(row.text).trim());
    }
}

TEST_F(AniSelectionTest, AnEmptyNameSelectsTheReplacementOfIdle) {
    world_.animation("rest");
    RecordingKani& object = world_.object();
    // Entry 0 is the one an empty name falls back to.
    setStandardAniReplacement(0, "rest");
    // A name of blanks counts as empty, and the parameters that came with it are thrown away
    // rather than handed to the replacement.
    object.setAni("  ", "1,2");
    ASSERT_NE(object.getAni(), nullptr);
    EXPECT_EQ(object.getAni()->name, "rest");
    EXPECT_EQ(object.aniparams, "");
    EXPECT_EQ(object.params.count(), 0);
}

TEST_F(AniSelectionTest, AnUnloadableNameKeepsTheAnimationAndItsParameters) {
    world_.animation("walk");
    RecordingKani& object = world_.object();
    object.setAni("walk", "a");
    object.setAni("missing", "b");
    // Name and parameters change together or not at all: the failed selection must not leave
    // "walk" running with the parameter "b".
    EXPECT_EQ(object.getAniName(), "walk");
    EXPECT_EQ(object.aniparams, "a");
    EXPECT_EQ(paramTexts(object), (std::vector<std::string>{"a"}));

    // Nothing ever loaded: no animation, still pending.
    RecordingKani& fresh = world_.object();
    fresh.setAni("missing", "b");
    EXPECT_EQ(fresh.getAni(), nullptr);
    EXPECT_TRUE(fresh.aniPending);
    EXPECT_EQ(fresh.getAniName(), "");
}

TEST_F(AniSelectionTest, AnAnimationWithoutStepsStaysPendingAndIsAppliedAgain) {
    // The pointer is kept so that a step can be added later to the very record the object has
    // already selected.
    TKelnoAni* empty = world_.animation("late", 0);
    RecordingKani& object = world_.object();
    object.setAni("late", "p");
    EXPECT_TRUE(object.aniPending);
    // The file arrived: the same selection applies it again, parameters and all.
    empty->insertStep(-1);
    // Overwriting the parameter is the probe: if the selection is applied again the list is
    // rebuilt and reads "p", otherwise "changed" survives.
    static_cast<TKaniParam*>(object.params.get(0))->writeString("changed");
    object.setAni("late", "p");
    EXPECT_FALSE(object.aniPending);
    EXPECT_EQ(paramTexts(object), (std::vector<std::string>{"p"}));
    // Not pending any more: the same selection leaves the parameters alone.
    static_cast<TKaniParam*>(object.params.get(0))->writeString("changed");
    object.setAni("late", "p");
    EXPECT_EQ(paramTexts(object), (std::vector<std::string>{"changed"}));
}

TEST_F(AniSelectionTest, ANewDisplayedNameIsReported) {
    world_.animation("walk");
    world_.animation("idle");
    RecordingKani& object = world_.object();
    object.setAni("walk");
    object.setAni("walk", "other");
    // Two selections but one report: new parameters do not alter the displayed name. The bracket
    // below does, although the animation remains "walk".
    EXPECT_EQ(object.newAnimations, 1);
    object.setAni("walk[1]");
    EXPECT_EQ(object.newAnimations, 2);
    object.setAni("idle");
    EXPECT_EQ(object.newAnimations, 3);
}

TEST_F(AniSelectionTest, TheScriptNPCJoinsTheClassAndHearsThePlayerEnter) {
    TKelnoAni* fire = world_.animation("fire");
    // Set before the selection, since setAni gives an object a script NPC only when the animation
    // names a class.
    fire->className = "kani::fire";
    world_.animation("plain");
    RecordingKani& object = world_.object();
    // The NPC takes its activity from the object, so this is what makes it active below; the last
    // part of the test repeats the selection with the object inactive.
    object.setActive(true);
    JoiningServices services;
    // Declared after the services, so it is destroyed before them and the seam is not left
    // pointing at a dead object.
    ScopedSeam<MachineServices> seam(services);

    object.setAni("fire", "1,2");
    ASSERT_NE(object.scriptNPC, nullptr);
    auto* npc = KaniWorld::fake(object.scriptNPC);
    EXPECT_EQ(world_.state().npcsMade, 1);
    EXPECT_EQ(npc->animation, fire);
    EXPECT_EQ(npc->scriptOwner, &object);
    EXPECT_TRUE(npc->isActive());
    ASSERT_NE(npc->scriptState, nullptr);
    EXPECT_EQ(static_cast<JoiningState*>(npc->scriptState)->joined, "kani::fire");
    // The NPC hears a single event, number 0, with the parameter text passed whole and not split
    // at the comma.
    EXPECT_EQ(npc->events, (std::vector<std::pair<int, std::string>>{{0, "1,2"}}));
    EXPECT_EQ(npc->aniparams, "1,2");

    // The same selection again finds the NPC up to date.
    object.setAni("fire", "1,2");
    EXPECT_EQ(npc->events.size(), 1u);

    // An animation without script stops it: out of the local players' levels, no animation,
    // inactive.
    TKelnoVar player("player");
    // Set only now, so that stopping the NPC has a local player whose level it must leave;
    // playerToken(0) below stands for that player.
    world_.state().setLocalPlayer(&player);
    object.setAni("plain", "3");
    // Stopping does not discard the NPC. The object keeps the same one for the next scripted
    // animation, which is why npcsMade is still 1 at the end.
    EXPECT_EQ(object.scriptNPC, npc);
    EXPECT_EQ(npc->removals, 1);
    EXPECT_EQ(world_.state().removedFrom, std::vector<TPlayer*>{testing_support::playerToken(0)});
    EXPECT_EQ(npc->animation, nullptr);
    EXPECT_FALSE(npc->isActive());
    // The new parameter text reaches the NPC even though its script has been stopped.
    EXPECT_EQ(npc->aniparams, "3");

    // Back to the scripted animation on an inactive object: the same NPC, inactive, no parameters.
    object.setActive(false);
    object.setAni("fire");
    EXPECT_EQ(world_.state().npcsMade, 1);
    EXPECT_EQ(npc->animation, fire);
    EXPECT_FALSE(npc->isActive());
    EXPECT_EQ(npc->events.back(), (std::pair<int, std::string>{0, "<none>"}));
}

TEST_F(AniSelectionTest, AnNPCWhoseAnimationNothingRecordsIsNotSetUpAgain) {
    world_.animation("fire")->className = "kani::fire";
    RecordingKani& object = world_.object();
    // With this off the NPC's own animation cannot tell whether it is up to date, so the object
    // has to know by itself that the set-up was done.
    world_.clientActors().recordsAnimation = false;
    object.setAni("fire", "1");
    object.setAni("fire", "1");
    object.setAni("fire", "2");
    ASSERT_NE(object.scriptNPC, nullptr);
    // Three selections lead to one event, while the changed parameters of the last one still reach
    // the NPC.
    EXPECT_EQ(KaniWorld::fake(object.scriptNPC)->events.size(), 1u);
    EXPECT_EQ(KaniWorld::fake(object.scriptNPC)->aniparams, "2");
}

TEST_F(AniSelectionTest, WithoutTheNPCFactoryNoScriptRuns) {
    world_.animation("fire")->className = "kani::fire";
    RecordingKani& object = world_.object();
    // Empties the seam for this test, so the provider's default answers apply and no NPC is made;
    // the animation itself is still selected.
    ScopedSeam<ClientActors> none;
    object.setAni("fire");
    EXPECT_EQ(object.getAniName(), "fire");
    EXPECT_EQ(object.scriptNPC, nullptr);
}

// A movie with a CHAR actor following the player's look and a SOUND actor.
TKelnoAni* movieWithActors(KaniWorld& world, const char* name) {
    // A movie needs no steps of its own; its content is in the actors added below.
    TKelnoAni* movie = world.animation(name, 0);
    movie->movie = true;
    auto* look = new TKelnoAniActor(0);
    auto* frame = new TKelnoAniActorFrame(0);
    // This parameter on the actor's frame is what makes the object made for it the
    // playerLookActor.
    frame->params.add("playerlook=true");
    look->addFrame(frame);
    movie->addActor(look);
    movie->addActor(new TKelnoAniActor(2));
    return movie;
}

TEST_F(AniSelectionTest, AMovieMakesOneActiveObjectPerActor) {
    TKelnoAni* movie = movieWithActors(world_, "scene");
    world_.animation("walk");
    RecordingKani& object = world_.object();
    // Place and direction are set before the selection because the actors take them over at the
    // moment they are made.
    object.mapX = 2;
    object.mapY = 1;
    object.localx = 10;
    object.localy = 20;
    object.setdir(3);

    object.setAni("scene");
    // Contrast with the animation without steps above, which stays pending: for a movie, having no
    // steps does not mean that it is still to load.
    EXPECT_FALSE(object.aniPending);
    ASSERT_EQ(object.actorObjects.count(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        auto* actor = static_cast<TKaniObject*>(object.actorObjects.get(i));
        EXPECT_EQ(actor->owner, &object);
        EXPECT_EQ(actor->actorRecord, movie->actorAt(i));
        EXPECT_TRUE(actor->isActive());
        EXPECT_EQ(actor->mapX, 2);
        EXPECT_EQ(actor->mapY, 1);
        // The record belongs to the animation, not to the object, so it lists the objects made
        // from it; here that is one per record.
        EXPECT_EQ(movie->actorAt(i)->instances.count(), 1);
        EXPECT_EQ(movie->actorAt(i)->instances.get(0), actor);
    }
    auto* look = static_cast<TKaniObject*>(object.actorObjects.get(0));
    EXPECT_EQ(object.playerLookActor, look);
    EXPECT_EQ(look->localx, 10);
    EXPECT_EQ(look->localy, 20);
    EXPECT_EQ(look->getdir(), 3);

    // The same selection keeps the actors.
    object.setAni("scene");
    EXPECT_EQ(object.actorObjects.get(0), look);

    // The local player leaving the movie takes the place where its look went.
    object.isLocalPlayer = true;
    // Values unlike the object's own 10, 20 and direction 3, so the check at the end can tell
    // where the place came from.
    look->localx = 30;
    look->localy = 40;
    look->setdir(1);
    for (int i = 0; i < object.actorObjects.count(); ++i) {
        auto* actor = static_cast<TKaniObject*>(object.actorObjects.get(i));
        KaniWorld::dismantle(*actor);
        // The record outlives the actor, so the actor must be taken off its list. The loop leaves
        // actorObjects and playerLookActor alone, because setAni still needs the look to copy its
        // place from before it clears both.
        actor->actorRecord->instances.remove(actor);
    }
    object.setAni("walk");
    EXPECT_EQ(object.actorObjects.count(), 0);
    EXPECT_EQ(object.playerLookActor, nullptr);
    EXPECT_EQ(object.localx, 30);
    EXPECT_EQ(object.localy, 40);
    EXPECT_EQ(object.getdir(), 1);
}

TEST_F(AniSelectionTest, ActorsStopAtTheNestingDepth) {
    movieWithActors(world_, "deepscene");
    std::vector<std::unique_ptr<RecordingKani>> chain;
    // The bound is inclusive, so kMaxKaniNesting + 1 objects are made and the last has exactly
    // kMaxKaniNesting owners above it.
    for (int i = 0; i <= TKaniObject::kMaxKaniNesting; ++i) {
        chain.push_back(std::make_unique<RecordingKani>());
        if (i > 0) chain[i]->owner = chain[i - 1].get();
    }
    testing_support::LogCapture log;
    chain.back()->setAni("deepscene");
    // Other parameters make this a new selection, so the limit is met a second time; the log must
    // still hold one message only.
    chain.back()->setAni("deepscene", "again");
    EXPECT_EQ(chain.back()->getAniName(), "deepscene");
    EXPECT_EQ(chain.back()->actorObjects.count(), 0);
    EXPECT_EQ(log.texts("anim").size(), 1u);
    // One level higher there is room again, which pins the limit to the exact depth.
    chain[chain.size() - 2]->setAni("deepscene");
    EXPECT_EQ(chain[chain.size() - 2]->actorObjects.count(), 2);
    // From the innermost object outwards, so that each one is taken apart while its owner is still
    // intact.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) KaniWorld::dismantle(**it);
}

TEST_F(AniSelectionTest, SpriteNumbersFollowTheStandardType) {
    TKelnoAni* ani = world_.animation("anything", 1);
    RecordingKani& object = world_.object();
    // Without an animation the answer is 0.
    EXPECT_EQ(object.getSpriteNumber(), 0);
    object.setAni("anything");
    struct Row {
        int type;
        int step;
        int sprite;
    };
    const Row rows[] = {
        {2, 9, 2},
        {18, 3, 36},
        {23, 0, 0},
        {0, 5, 0},
        {25, 1, 0},
        {1, 4, 4},
        {3, 7, 9},
        {4, 7, 11},
        {5, 5, 9},
        {6, 6, 15},
        {7, 2, 19},
        {8, 2, 22},
        {9, 0, 23},
        {11, 3, 24},
        {13, 9, 26},
        {14, 0, 33},
        {17, 0, 36},
        {18, 4, 35},
        {21, 0, 39},
        {22, 0, 40},
        // Remainders keep the sign of the step; a step at the top of the range saturates.
        {12, -3, 22},
        {8, INT_MAX, INT_MAX},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "type " << row.type << " step " << row.step);
        // Type and step are written straight into the animation and the object with no new
        // selection, so getSpriteNumber must read both afresh at each call.
        ani->standardType = row.type;
        object.anistep = row.step;
        // Type 18, for example, gives 36 for step 3 and 35 for step 4, while type 8 gives 22 for
        // step 2 and stays at INT_MAX for the largest step instead of wrapping round.
        EXPECT_EQ(object.getSpriteNumber(), row.sprite);
    }

    // Declared after the loop, so the rows run without it. Under such a network the classic number
    // is 0 even for a type that has one.
    net_test::ServerControlledNetwork network;
    ani->standardType = 2;
    EXPECT_EQ(object.getSpriteNumber(), 0);
}

TEST_F(AniSelectionTest, ASpriteNumberSelectsThatStepOfDef) {
    world_.animation("def", 3);
    RecordingKani& object = world_.object();
    object.setSpriteNumber(2);
    EXPECT_EQ(object.getAniName(), "def[2]");
    object.setSpriteNumber(7);
    // "def" has steps 0 to 2. A number past them is ignored and the selection stays, unlike a
    // bracketed step in setAni, which falls back to 0.
    EXPECT_EQ(object.getAniName(), "def[2]");

    net_test::ServerControlledNetwork network;
    // A fresh object, so that a null animation proves the call did nothing under this network.
    RecordingKani& frozen = world_.object();
    frozen.setSpriteNumber(1);
    EXPECT_EQ(frozen.getAni(), nullptr);
}

TEST_F(AniSelectionTest, TheAniPropertySelectsTheWholeText) {
    // The comma is part of this animation's name; "walk" exists as well, so splitting the text
    // would select the wrong one and leave "1" as a parameter.
    world_.animation("walk,1");
    world_.animation("walk");
    world_.animation("swim")->continuous = true;
    TProperties table("TAniPropertyTest", "");
    table.addProperty(
        "ani", 'o', [](TKelnoVar*) -> TKelnoVar* { return nullptr; }, nullptr);
    TScriptProperty* entry = addAniProperty(
        &table, [](TKelnoVar* o) -> TKelnoVar* { return static_cast<TKaniObject*>(o)->getAni(); });
    // The table already had an "ani" entry. The new one takes its place instead of joining it, so
    // the count stays at 1.
    ASSERT_EQ(table.findProperty("ani"), entry);
    EXPECT_EQ(table.count(), 1);

    RecordingKani& object = world_.object();
    entry->writeString(&object, "walk,1");
    EXPECT_EQ(object.getAniName(), "walk,1");
    EXPECT_EQ(object.aniparams, "");
    EXPECT_EQ(entry->readObject(&object), object.getAni());

    // Writing a null object changes nothing; writing a real one, as below, selects the animation
    // named by its string value.
    entry->writeObject(&object, nullptr);
    EXPECT_EQ(object.getAniName(), "walk,1");
    TKelnoVar name("name");
    name.writeString("walk");
    entry->writeObject(&object, &name);
    EXPECT_EQ(object.getAniName(), "walk");

    // Only the local player is marked, and only for an animation that is not continuous.
    world_.state().setLocalPlayer(&object);
    // The writes above were made while isLocalPlayer was still false, so none of them left a mark.
    EXPECT_TRUE(world_.state().marked.empty());
    object.isLocalPlayer = true;
    entry->writeString(&object, "swim");
    EXPECT_TRUE(world_.state().marked.empty());
    entry->writeString(&object, "walk");
    // Comparing the whole list also shows that "swim" added nothing: the one entry comes from
    // "walk".
    EXPECT_EQ(world_.state().marked, std::vector<TPlayer*>{testing_support::playerToken(0)});
}

}  // namespace

}  // namespace ani_selection_test
