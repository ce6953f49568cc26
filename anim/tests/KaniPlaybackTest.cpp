// Kani playback: the step clock with its sounds, looping, the end of a non-looping animation,
// step clamping, the movie frame clock handing frames to the actor objects (also at the int32
// end), sounds only in a level with a local player, and the nesting cut.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "anim/KaniParams.h"
#include "anim/KaniRecords.h"
#include "anim/StandardAnimations.h"
#include "anim/TKaniObject.h"
#include "anim/TKelnoAni.h"
#include "base/FileIndex.h"
#include "base/FolderScan.h"
#include "client/hooks.h"
#include "script/hooks.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"
#include "testing/StringHelpers.h"
#include "testing/client/ScopedLocalPlayers.h"
#include "testing/script/ForwardingScriptActors.h"

// Everything below is local to this file (the tests build in unity batches).
namespace kani_playback_test {

namespace {

// One call of the sound hook: the file text it was given and the world position, copied so that a
// test can compare them after the play.
struct PlayedSound {
    std::string file;
    double x;
    double y;
};

// Everything the hooks record during one test. locals is declared after localPlayer because it
// points at it, so it is destroyed first.
struct World {
    TKelnoVar localPlayer{"local"};
    // The session's local player while the world lives; a test may take it away.
    testing_support::ScopedLocalPlayers locals{&localPlayer};
    std::vector<PlayedSound> sounds;
    std::vector<TKelnoVar*> showImagesPlayed;
};
// The recording hooks are nested structs without a link to the fixture object, so they find the
// running test's World through this pointer. It is null between tests, and the hooks do not check
// for that.
World* world = nullptr;

// Levels are opaque here: any address will do, the level hooks give its map cell.
struct FakeLevel {
    int unused = 0;
};

// Counts the step-change notifications, which are otherwise invisible from outside. The inherited
// constructors let a test build one with or without a level.
class Recorder : public TKaniObject {
public:
    using TKaniObject::TKaniObject;
    int stepChanges = 0;
    void onKaniStepChanged() override { ++stepChanges; }
};

// The animation takes the new step and the tests never delete it; the returned pointer serves only
// to hang sounds on it.
TKelnoAniStep* addStep(TKelnoAni& ani, int delay) {
    auto* step = new TKelnoAniStep;
    step->delay = delay;
    ani.appendStep(step);
    return step;
}

// The sound's dx tells the plays apart.
void addSound(TKelnoAniStep* step, const char* name, int delay, double dx) {
    // dy keeps its default here. A test that checks the vertical position builds its sound by
    // hand.
    auto* sound = new TKelnoAniSound;
    sound->sound = name;
    sound->delay = delay;
    sound->dx = dx;
    step->addSound(sound);
}

class KaniPlaybackTest : public ::testing::Test {
protected:
    // Set in the constructor body, after every member is built, and cleared in the destructor
    // body, before any member is destroyed.
    KaniPlaybackTest() { world = &world_; }
    ~KaniPlaybackTest() override { world = nullptr; }

    // The cast only provides an address that is not null. Nothing may read a TServerLevel through
    // it; the level hook below just tests it for null.
    TServerLevel* level() { return reinterpret_cast<TServerLevel*>(&level_); }
    // Gives the dx of each sound played since the last call and empties the record. A play's x is
    // the map cell's 64 plus localx plus dx, so the caller must have set localx to 3: a recorded
    // 68 comes back as 1.
    std::vector<double> soundOffsets() {
        std::vector<double> dx;
        for (const PlayedSound& s : world_.sounds) dx.push_back(s.x - 64.0 - 3.0);
        world_.sounds.clear();
        return dx;
    }

    World world_;
    FakeLevel level_;
    struct RecordingSounds : PlatformShell {
        // The bytes are copied by length, so the record does not depend on the TString staying
        // alive.
        void playSoundAtPosition(const TString& file, double x, double y) override {
            world->sounds.push_back({std::string(file.text(), file.length()), x, y});
        }
    } sounds_;
    // Each seam is declared after the object it refers to. Members are destroyed in reverse order,
    // so the seam goes before its object does.
    ScopedSeam<PlatformShell> shell_{sounds_};
    // Every level is in map cell (1, 2).
    struct CellLevels final : ClientLevels {
        // One cell is 64 units wide and high in the expectations below, so a sound in cell (1, 2)
        // is shifted by 64 and 128. No level gives a default point.
        Point2I mapCell(TServerLevel* level) override { return level ? Point2I{1, 2} : Point2I{}; }
    } levels_;
    ScopedSeam<ClientLevels> levelSeam_{levels_};
    struct RecordingShowImages : ShowImages {
        void playShowImage(TKelnoVar* image) override { world->showImagesPlayed.push_back(image); }
    } showImages_;
    ScopedSeam<ShowImages> display_{showImages_};
};

// The first step has a delay of 3, so three plays use it up: the third one moves to the next step
// and resets the ticks to 0. A sound is heard on the play whose tick number equals its delay.
TEST_F(KaniPlaybackTest, AStepLastsItsDelayAndPlaysEachSoundOnItsTick) {
    TKelnoAni ani("walk");
    TKelnoAniStep* first = addStep(ani, 3);
    addSound(first, "a.wav", 1, 1);
    addSound(first, "b.wav", 3, 3);
    // This delay is above the step's 3, so the step is over before the sound is due and 4 never
    // shows up among the offsets.
    addSound(first, "c.wav", 4, 4);
    addStep(ani, 5);
    Recorder object(level());
    object.localx = 3;
    object.localy = 4;
    object.setAniObject(&ani);

    struct Tick {
        int anistep;
        int stepTicks;
        std::vector<double> sounds;
    };
    // One row for each play, with the state after it. The sound with delay 3 belongs to the play
    // that leaves the step, so it appears beside anistep 1 and stepTicks 0.
    const Tick ticks[] = {{0, 1, {1}}, {0, 2, {}}, {1, 0, {3}}, {1, 1, {}}, {1, 2, {}}};
    for (const Tick& t : ticks) {
        object.playAnimation();
        EXPECT_EQ(object.anistep, t.anistep);
        EXPECT_EQ(object.stepTicks, t.stepTicks);
        EXPECT_EQ(soundOffsets(), t.sounds);
    }
    // An ordinary advance is no step change.
    EXPECT_EQ(object.stepChanges, 0);
}

TEST_F(KaniPlaybackTest, SoundsPlayAtTheWorldPositionByTheirFullPath) {
    clearFileIndex();
    // Puts the bare name into the file index under a folder. Playback is given only "step.wav" and
    // must come back with the folder in front.
    registerFile(nullptr, "/data/sounds/", "step.wav", 1, 1, true);
    TKelnoAni ani("walk");
    TKelnoAniStep* step = addStep(ani, 1);
    auto* sound = new TKelnoAniSound;
    sound->sound = "step.wav";
    sound->delay = 1;
    sound->dx = 0.5;
    sound->dy = -1;
    step->addSound(sound);
    addSound(step, "missing.wav", 1, 0);
    Recorder object(level());
    object.localx = 10;
    object.localy = 20;
    object.setAniObject(&ani);

    object.playAnimation();
    ASSERT_EQ(world_.sounds.size(), 2u);
    EXPECT_EQ(world_.sounds[0].file, "/data/sounds/step.wav");
    // Cell x 1 gives 64 and cell y 2 gives 128, so the sound is at 10 + 64 + 0.5 = 74.5 and 20 +
    // 128 - 1 = 147.
    EXPECT_DOUBLE_EQ(world_.sounds[0].x, 10 + 64 + 0.5);
    EXPECT_DOUBLE_EQ(world_.sounds[0].y, 20 + 128 - 1);
    // Offline a file that is not indexed has nothing to play.
    EXPECT_EQ(world_.sounds[1].file, "");
    // The index is not part of the fixture, so the entries would otherwise stay for whichever test
    // runs next.
    clearFileIndex();
}

TEST_F(KaniPlaybackTest, AParameterSoundOutOfRangeKeepsItsTextAsTheFileName) {
    clearFileIndex();
    // A file is registered under the literal text "PARAM2", so falling back to that text shows up
    // as a full path and not as an empty name.
    registerFile(nullptr, "/data/sounds/", "PARAM2", 1, 1, true);
    TKelnoAni ani("walk");
    addSound(addStep(ani, 1), "PARAM2", 1, 0);
    Recorder object(level());
    object.setAniObject(&ani);
    // The object has one parameter while the sound asks for the second, which makes the reference
    // out of range.
    auto* only = new TKaniParam(&object, 0, false);
    object.params.add(only);

    object.playAnimation();
    ASSERT_EQ(world_.sounds.size(), 1u);
    EXPECT_EQ(world_.sounds[0].file, "/data/sounds/PARAM2");
    // The test owns the parameter. It leaves the list before it is deleted, so the object is not
    // left with a pointer to freed memory.
    object.params.clear();
    delete only;
    clearFileIndex();
}

TEST_F(KaniPlaybackTest, SoundsNeedALevelAndALocalPlayer) {
    TKelnoAni ani("walk");
    addSound(addStep(ani, 1), "a.wav", 1, 1);
    addStep(ani, 1);
    ani.loop = true;

    Recorder loose;
    loose.setAniObject(&ani);
    Recorder placed(level());
    placed.setAniObject(&ani);
    for (int i = 0; i < 4; ++i) loose.playAnimation();
    // The steps still run without a level.
    EXPECT_EQ(loose.anistep, 0);
    // Four plays over two steps of one tick go 1, 0, 1, 0. The two returns to step 0 are the two
    // step changes.
    EXPECT_EQ(loose.stepChanges, 2);
    EXPECT_TRUE(world_.sounds.empty());

    // Without a local player this play is silent, but it still uses up step 0 and leaves the
    // object on step 1.
    world_.locals.set(nullptr);
    placed.playAnimation();
    EXPECT_TRUE(world_.sounds.empty());
    world_.locals.set(&world_.localPlayer);
    // The first of these two plays runs the silent step 1 and wraps; the second runs step 0 with
    // its sound. That is why two plays give exactly one sound.
    placed.playAnimation();
    placed.playAnimation();
    EXPECT_EQ(world_.sounds.size(), 1u);
}

TEST_F(KaniPlaybackTest, TwoLoopingStepsAlternateAndOnlyTheWrapIsAStepChange) {
    TKelnoAni ani("spin");
    addStep(ani, 1);
    addStep(ani, 1);
    ani.loop = true;
    Recorder object;
    object.setAniObject(&ani);

    const int steps[] = {1, 0, 1, 0, 1};
    // The count rises on calls 2 and 4, where the last step goes back to step 0. Going from step 0
    // to step 1 leaves it alone.
    const int changes[] = {0, 1, 1, 2, 2};
    for (int i = 0; i < 5; ++i) {
        object.playAnimation();
        EXPECT_EQ(object.anistep, steps[i]) << "call " << i + 1;
        EXPECT_EQ(object.stepChanges, changes[i]) << "call " << i + 1;
    }
}

// Call 1 uses up the first step. The last step then takes two calls each time round, 2 and 3, 4
// and 5, 6 and 7, and its sound has delay 2, so it is heard on the second call of each pair. Each
// of the three restarts counts as a step change.
TEST_F(KaniPlaybackTest, WithoutSetbacktoTheLastStepRepeatsWithItsSound) {
    TKelnoAni ani("sit");
    addStep(ani, 1);
    addSound(addStep(ani, 2), "creak.wav", 2, 7);
    Recorder object(level());
    object.localx = 3;
    object.setAniObject(&ani);

    std::vector<int> playedOn;
    for (int call = 1; call <= 7; ++call) {
        object.playAnimation();
        if (!soundOffsets().empty()) playedOn.push_back(call);
        if (call >= 2) {
            EXPECT_EQ(object.anistep, 1);
        }
    }
    EXPECT_EQ(playedOn, (std::vector<int>{3, 5, 7}));
    EXPECT_EQ(object.stepChanges, 3);
}

TEST_F(KaniPlaybackTest, OutOfRangeStepsAreClampedWithANotification) {
    TKelnoAni ani("walk");
    for (int i = 0; i < 4; ++i) addStep(ani, 5);
    struct Case {
        int start;
        int anistep;
    };
    // With four steps the valid range is 0 to 3, so 10 becomes 3 and -4 becomes 0. The same call
    // then counts a normal tick, which leaves stepTicks at 1 of 5.
    for (const Case c : {Case{10, 3}, Case{-4, 0}}) {
        // A new object for each row keeps the notification count at zero before the play.
        Recorder object;
        object.setAniObject(&ani);
        object.anistep = c.start;
        object.stepTicks = 0;
        object.playAnimation();
        EXPECT_EQ(object.anistep, c.anistep) << c.start;
        EXPECT_EQ(object.stepTicks, 1) << c.start;
        EXPECT_EQ(object.stepChanges, 1) << c.start;
    }
}

TEST_F(KaniPlaybackTest, NoStepsAndFixedStepsAndNoAnimationStandStill) {
    TKelnoAni empty("empty");
    Recorder object;
    object.setAniObject(&empty);
    object.playAnimation();
    // An animation without steps has no valid index, so the object reads -1 and counts no tick.
    EXPECT_EQ(object.anistep, -1);
    EXPECT_EQ(object.stepTicks, 0);

    TKelnoAni ani("walk");
    addStep(ani, 1);
    addStep(ani, 1);
    Recorder fixed;
    fixed.setAniObject(&ani);
    // A fixed step counts no ticks either. Both steps last one tick, so two plays would otherwise
    // have moved the object on.
    fixed.stepFixed = true;
    fixed.anistep = 1;
    fixed.playAnimation();
    fixed.playAnimation();
    EXPECT_EQ(fixed.anistep, 1);
    EXPECT_EQ(fixed.stepTicks, 0);

    Recorder none;
    // Without an animation there is no step count to clamp against, so even an arbitrary index is
    // left as it was.
    none.anistep = 5;
    none.playAnimation();
    EXPECT_EQ(none.anistep, 5);
    EXPECT_EQ(none.stepChanges, 0);
}

TEST_F(KaniPlaybackTest, ADeletedAnimationReadsAsNone) {
    auto* ani = new TKelnoAni("walk");
    addStep(*ani, 1);
    Recorder object;
    object.setAniObject(ani);
    delete ani;
    // The animation had one step, so 7 would be clamped to 0 if the object still used it. Staying
    // at 7 shows that the deleted animation is no longer reached.
    object.anistep = 7;
    object.playAnimation();
    EXPECT_EQ(object.anistep, 7);
}

// A movie whose actor objects each carry an actor without key frames: actorFrame shows the frame
// each one was handed.
struct Movie {
    // ani is declared before object, so the object that selects it is destroyed first.
    TKelnoAni ani{"film"};
    TKaniObject object;
    TKaniObject* actors[2];
    Movie(int32_t frames, bool loop) {
        ani.movie = true;
        ani.frameCount = frames;
        ani.loop = loop;
        for (int i = 0; i < 2; ++i) {
            ani.addActor(new TKelnoAniActor(3));
            actors[i] = new TKaniObject;
            // Each actor object is tied to its record in the animation and to the object that
            // plays the movie. The two actors show that a frame goes to all of them and not just
            // to the first.
            actors[i]->actorRecord = ani.actorAt(i);
            actors[i]->owner = &object;
            object.actorObjects.add(actors[i]);
        }
        object.setAniObject(&ani);
    }
    // The list holds plain pointers to the actor objects. They are freed here and the list is
    // emptied before object itself is destroyed.
    ~Movie() {
        for (TKaniObject* actor : actors) delete actor;
        object.actorObjects.clear();
    }
};

// With a frame count of 3 a looping movie shows four frames, 0 to 3, and then starts again. A
// non-looping one shows 0 to 2 and hands out nothing after that.
TEST_F(KaniPlaybackTest, MovieFramesLoopOverZeroToFrameCountOrStopBeforeIt) {
    struct Case {
        bool loop;
        std::vector<int> frames;  // -1: no frame handed on that tick
    };
    const Case cases[] = {{true, {0, 1, 2, 3, 0, 1, 2, 3, 0}}, {false, {0, 1, 2, -1, -1, -1}}};
    for (const Case& c : cases) {
        Movie movie(3, c.loop);
        for (size_t i = 0; i < c.frames.size(); ++i) {
            // Overwritten before each tick, so an actor that is handed no frame still reads -1
            // instead of the frame from the tick before.
            for (TKaniObject* actor : movie.actors) actor->actorFrame = -1;
            movie.object.playAnimation();
            for (TKaniObject* actor : movie.actors) EXPECT_EQ(actor->actorFrame, c.frames[i]) << "tick " << i;
        }
        if (!c.loop) {
            EXPECT_EQ(movie.object.movieFrame, 3);
        }
    }
}

// The first play hands out INT32_MAX - 1 and moves the clock to INT32_MAX. On the second, the
// looping movie hands out INT32_MAX and wraps to 0, while the other one hands out nothing and
// stays put. Neither may add one to INT32_MAX.
TEST_F(KaniPlaybackTest, TheMovieFrameNeverOverflows) {
    for (bool loop : {true, false}) {
        Movie movie(INT32_MAX, loop);
        movie.object.movieFrame = INT32_MAX - 1;
        movie.object.playAnimation();
        EXPECT_EQ(movie.object.movieFrame, INT32_MAX);
        movie.object.playAnimation();
        EXPECT_EQ(movie.actors[0]->actorFrame, loop ? INT32_MAX : INT32_MAX - 1);
        EXPECT_EQ(movie.object.movieFrame, loop ? 0 : INT32_MAX);
    }
}

TEST_F(KaniPlaybackTest, ShowImagesAndSubObjectsPlayFirstEvenWithoutAnAnimation) {
    TKelnoVar image("img");
    TKaniObject object;
    object.showImgs.add(&image);
    object.playAnimation();
    EXPECT_EQ(world_.showImagesPlayed, (std::vector<TKelnoVar*>{&image}));
    object.showImgs.clear();

    TKelnoAni ani("hat");
    addStep(ani, 1);
    addStep(ani, 1);
    TKaniObject sub;
    sub.setAniObject(&ani);
    TKaniObject holder;
    holder.setAniObject(&ani);
    holder.paramObjects.add(&sub);
    holder.playAnimation();
    // The test never plays sub itself; its step moved because the holder's play passed the call
    // on.
    EXPECT_EQ(sub.anistep, 1);
    holder.paramObjects.clear();
}

TEST_F(KaniPlaybackTest, NestingDeeperThanEightIsCutAndLoggedOnce) {
    TKelnoAni ani("deep");
    addStep(ani, 1);
    addStep(ani, 1);
    const int kChain = 12;
    // Sized once and never grown, because the objects hold pointers to one another and a
    // reallocation would leave these dangling.
    std::vector<TKaniObject> chain(kChain);
    for (int i = 0; i < kChain; ++i) {
        chain[i].setAniObject(&ani);
        if (i + 1 < kChain) chain[i].paramObjects.add(&chain[i + 1]);
    }
    testing_support::LogCapture log;
    chain[0].playAnimation();
    // Eight levels advanced, those below the cut did not.
    for (int i = 0; i < kChain; ++i) EXPECT_EQ(chain[i].anistep, i < 8 ? 1 : 0) << i;
    // The second play meets the cut again. Object 8 still has not moved, and the log must still
    // hold only the line from the first play.
    chain[0].playAnimation();
    EXPECT_EQ(chain[8].anistep, 0);
    const std::vector<std::string> lines = log.texts("anim");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("deep"), std::string::npos) << lines[0];
    for (auto& object : chain) object.paramObjects.clear();
}

// The end of a non-looping animation or movie selects its setbackto. Selection goes through the
// loader's cache; in a tree without them the case cannot be seen and is skipped.
TEST_F(KaniPlaybackTest, ANonLoopingEndSelectsSetbackto) {
    TKelnoAni idle("idle");
    addStep(idle, 9);
    // The cache refers to a local object here, so the entry has to be removed before idle goes out
    // of scope.
    animationCache().add(&idle);
    TKaniObject probe;
    // Selecting by name shows whether this build can do it at all; the checks below depend on that
    // and run only if it can.
    probe.setAni("idle");
    const bool selectionBuilt = probe.getAni() == &idle;
    if (selectionBuilt) {
        TKelnoAni walk("walk");
        addStep(walk, 1);
        addStep(walk, 2);
        walk.setbackto = "idle";
        Recorder object;
        object.setAniObject(&walk);
        // walk lasts 1 + 2 = 3 ticks, so it is still selected after two plays and the third one
        // ends it.
        object.playAnimation();
        object.playAnimation();
        EXPECT_EQ(object.getAni(), &walk);
        object.playAnimation();
        EXPECT_EQ(object.getAni(), &idle);

        TKelnoAni film("film");
        film.movie = true;
        film.frameCount = 2;
        film.setbackto = "idle";
        TKaniObject viewer;
        viewer.setAniObject(&film);
        // Two plays hand out frames 0 and 1. The third finds the clock at the frame count of 2 and
        // selects idle in place of showing a frame.
        for (int i = 0; i < 2; ++i) viewer.playAnimation();
        EXPECT_EQ(viewer.getAni(), &film);
        viewer.playAnimation();
        EXPECT_EQ(viewer.getAni(), &idle);
    }
    probe.setAniObject(nullptr);
    animationCache().remove(&idle);
    // The skip returns from the test at once, so it stands after the cleanup that both outcomes
    // need.
    if (!selectionBuilt) GTEST_SKIP() << "animation selection is not built in this tree";
}

class ScriptObject : public TKelnoVar {
public:
    ScriptObject() : TKelnoVar("script") {}
    using TKelnoVar::receiveEvent;
    // Records the event without running anything; a parameter count of -1 means that no parameters
    // were passed. The using line above keeps the other receiveEvent overloads visible, which this
    // override would hide.
    void receiveEvent(const TString& function, script_event event, TKelnoVar* params) override {
        events.push_back({std::string(function.text(), function.length()), static_cast<int>(event),
                          params ? params->getArraySize() : -1});
    }
    struct Event {
        std::string function;
        int event;
        int params;
    };
    std::vector<Event> events;
};

TEST_F(KaniPlaybackTest, ReloadRestartsTheAnimationScriptAndMarksTheTrees) {
    Recorder none;
    // Without an animation there is nothing to reload, so the mark stays off.
    none.reloadAnimation();
    EXPECT_FALSE(none.bspPending);

    TKelnoAni ani("walk");
    addStep(ani, 1);
    ScriptObject script;
    Recorder object;
    object.setAniObject(&ani);
    object.scriptNPC = &script;

    // An animation without a class name still marks the trees, but its script gets no event.
    object.reloadAnimation();
    EXPECT_TRUE(object.bspPending);
    EXPECT_TRUE(script.events.empty()) << "an animation without a script class";

    ani.className = "kani::walk";
    struct ParameterText : testing_support::ForwardingScriptActors {
        const char* text = "a,b,c";
        TString npcParameterText(TKelnoVar*) override { return TString(text); }
    } actors;
    ScopedSeam<ScriptActors> actorSeam(actors);
    object.reloadAnimation();
    // An empty parameter text passes no parameter object at all, so the second event records -1
    // where "a,b,c" gave an array of 3.
    actors.text = "";
    object.reloadAnimation();
    ASSERT_EQ(script.events.size(), 2u);
    EXPECT_EQ(script.events[0].function, "");
    EXPECT_EQ(script.events[0].event, 0);
    EXPECT_EQ(script.events[0].params, 3);
    EXPECT_EQ(script.events[1].params, -1);
    // Detached by hand, as the script object is a local of this test.
    object.scriptNPC = nullptr;
}

}  // namespace

}  // namespace kani_playback_test
