// The animation class: its name, sprite lookups and edits, step edits, the regrouping of
// single-direction steps, bounds, and what a script still holding a deleted record sees.
#include <gtest/gtest.h>

#include <climits>

#include "anim/StandardAnimations.h"
#include "anim/TKelnoAni.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "testing/LogCapture.h"
#include "vm/TVarHandle.h"

// Everything below is local to this file (the tests build in unity batches).
namespace kelno_ani_test {

namespace {

// A step with `entries` direction entries, each holding one placement of sprite (or none).
TKelnoAniStep* stepWith(TKelnoAni& ani, int entries, int delay, TKelnoAniSprite* sprite = nullptr) {
    // A bare step starts with no direction entries, unlike one from insertStep, so each entry is
    // added before a placement goes into it.
    auto* step = new TKelnoAniStep;
    step->delay = delay;
    for (int i = 0; i < entries; ++i) {
        TKelnoAniPart* part = nullptr;
        step->addDirection();
        part = step->insertPos(i, -1);
        part->setSprite(sprite);
        // The offset marks the direction: entry 2 has dx 2, which lets the regrouping tests tell
        // where a placement ended up.
        part->dx = i;
    }
    // The step now belongs to the animation, which may delete it in later edits; the returned
    // pointer is good only as long as the step stays in the list.
    ani.appendStep(step);
    return step;
}

TEST(KelnoAni, ReadsAsItsNameAndLogsAsKani) {
    TKelnoAni ani("  Walk ");
    // The constructor trims and lower-cases the name, so "  Walk " and "walk" name the same
    // animation.
    EXPECT_EQ(ani.name, "walk");
    EXPECT_EQ(ani.readString(), "walk");
    EXPECT_EQ(ani.getLogName(), "Kani walk");
    EXPECT_EQ(ani.frameCount, 100);
    EXPECT_EQ(ani.getObjectType(), "TKelnoAni");
}

TEST(KelnoAni, SpritesFirstMatchWinsAndAddReuses) {
    TKelnoAni ani("a");
    TKelnoAniSprite* first = ani.addSprite(3);
    EXPECT_EQ(ani.addSprite(3), first);
    // appendSprite does not look for an existing index as addSprite does, which is how two sprites
    // come to share index 3.
    auto* duplicate = new TKelnoAniSprite(3);
    ani.appendSprite(duplicate);
    EXPECT_EQ(ani.getSprite(3), first);
    EXPECT_EQ(ani.getSprite(4), nullptr);
    // Renumbering by a script is seen by later lookups.
    first->setMemberFloat("spriteindex", 9);
    // The lookup compares the sprites' present indices: with the first sprite now at 9, the search
    // for 3 goes on to the duplicate.
    EXPECT_EQ(ani.getSprite(3), duplicate);
    EXPECT_EQ(ani.getSprite(9), first);
    ani.deleteSprite(3);
    EXPECT_EQ(ani.getSprite(3), nullptr);
    EXPECT_EQ(ani.spriteCount(), 1);
}

TEST(KelnoAni, StepEdits) {
    TKelnoAni ani("a");
    TKelnoAniStep* only = ani.insertStep(-1);
    EXPECT_EQ(only->directionCount(), 4);
    // The last remaining step cannot be deleted, so the count stays 1.
    ani.deleteStep(0);
    EXPECT_EQ(ani.stepCount(), 1);
    TKelnoAniStep* front = ani.insertStep(0);
    // An index past the end appends: 7 with two steps in the list makes the new step the third.
    TKelnoAniStep* back = ani.insertStep(7);
    ASSERT_EQ(ani.stepCount(), 3);
    EXPECT_EQ(ani.stepAt(0), front);
    EXPECT_EQ(ani.stepAt(2), back);
    // With three steps the valid indices are 0 to 2; 3 and -1 delete nothing.
    ani.deleteStep(3);
    ani.deleteStep(-1);
    EXPECT_EQ(ani.stepCount(), 3);
    // This deletes the step that "only" points to, so that pointer must not be used from here on.
    ani.deleteStep(1);
    EXPECT_EQ(ani.stepCount(), 2);
    EXPECT_EQ(ani.stepAt(1), back);
    // Setting the field directly skips the regrouping of setSingleDirection. The existing steps
    // keep their four directions, and only the step inserted next has one.
    ani.singledirection = true;
    EXPECT_EQ(ani.insertStep(-1)->directionCount(), 1);
}

TEST(KelnoAni, SingleDirectionOnAndOffRestoresTheSteps) {
    TKelnoAni ani("a");
    stepWith(ani, 4, 5);
    stepWith(ani, 4, 1);
    ani.setSingleDirection(true);
    // Two steps of four entries split into eight of one entry, in the order of step and then
    // direction, so i % 4 gives the original direction.
    ASSERT_EQ(ani.stepCount(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(ani.stepAt(i)->directionCount(), 1);
        EXPECT_EQ(ani.stepAt(i)->directionAt(0)->partAt(0)->dx, i % 4) << i;
    }
    // The split-off steps have delay 1; the original keeps its delay with its last entry.
    EXPECT_EQ(ani.stepAt(0)->delay, 1);
    EXPECT_EQ(ani.stepAt(3)->delay, 5);
    // Each run of four steps is merged back. The first delay counts in full and each further one
    // adds its delay minus 1: 1 + 0 + 0 + 4 gives 5, and four delays of 1 give 1.
    ani.setSingleDirection(false);
    ASSERT_EQ(ani.stepCount(), 2);
    EXPECT_EQ(ani.stepAt(0)->delay, 5);
    EXPECT_EQ(ani.stepAt(1)->delay, 1);
    for (int d = 0; d < 4; ++d) EXPECT_EQ(ani.stepAt(0)->directionAt(d)->partAt(0)->dx, d);
    // Writing the same value again changes nothing.
    ani.setSingleDirection(false);
    EXPECT_EQ(ani.stepCount(), 2);
}

TEST(KelnoAni, SingleDirectionOffDropsTheRemainder) {
    TKelnoAni ani("a");
    // The flag is set before any step exists, so the steps below count as single-direction ones
    // without being regrouped.
    ani.singledirection = true;
    TVarHandle absorbedSound;
    TVarHandle leftoverStep;
    // Of six steps, 0 to 3 become one step with four directions; 4 and 5 do not fill a group and
    // are deleted.
    for (int i = 0; i < 6; ++i) {
        TKelnoAniStep* step = stepWith(ani, 1, 2);
        auto* sound = new TKelnoAniSound;
        step->addSound(sound);
        // The handles are weak and read null once their object is deleted, so the test can ask
        // about objects that are gone without touching freed memory.
        if (i == 1) absorbedSound.set(sound);
        if (i == 5) leftoverStep.set(step);
    }
    // A script's write to the member regroups the steps just as setSingleDirection does.
    ani.setMemberFloat("singledirection", 0);
    ASSERT_EQ(ani.stepCount(), 1);
    EXPECT_EQ(ani.stepAt(0)->directionCount(), 4);
    EXPECT_EQ(ani.stepAt(0)->delay, 2 + 3 * (2 - 1));
    // Only the sound of the group's first step survives; those of the three absorbed steps are
    // deleted with them.
    EXPECT_EQ(ani.stepAt(0)->sounds.count(), 1);
    EXPECT_EQ(absorbedSound.get(), nullptr);
    EXPECT_EQ(leftoverStep.get(), nullptr);
    EXPECT_FALSE(ani.singledirection);
}

TEST(KelnoAni, DeleteSpriteRemovesEveryUse) {
    TKelnoAni ani("a");
    TKelnoAniSprite* used = ani.addSprite(1);
    TKelnoAniSprite* holder = ani.addSprite(2);
    holder->insertAttachment(-1)->setSprite(used);
    // The sprite attached to itself must outlive the deletion of sprite 1; it is the one
    // attachment counted below.
    holder->insertAttachment(-1)->setSprite(holder);
    TKelnoAniStep* step = stepWith(ani, 4, 1, holder);
    // Directions 0 and 2 now show the sprite to be deleted, while 1 and 3 still show the holder.
    // Deletion must remove the whole placement, not just clear its sprite.
    step->directionAt(0)->partAt(0)->setSprite(used);
    step->directionAt(2)->partAt(0)->setSprite(used);

    // What a script holds: a value referring to the sprite, and a weak cell.
    TKelnoVar scriptVariable("s");
    scriptVariable.setReference(used);
    TVarHandle cell(used);

    ani.deleteSprite(1);
    EXPECT_EQ(ani.getSprite(1), nullptr);
    EXPECT_EQ(holder->attachmentCount(), 1);
    EXPECT_EQ(step->directionAt(0)->partCount(), 0);
    EXPECT_EQ(step->directionAt(1)->partCount(), 1);
    EXPECT_EQ(step->directionAt(2)->partCount(), 0);
    EXPECT_EQ(cell.get(), nullptr);
    EXPECT_EQ(scriptVariable.readObject(), nullptr);
    ani.deleteSprite(1);  // unknown index: nothing
    EXPECT_EQ(ani.spriteCount(), 1);
}

TEST(KelnoAni, DeleteSpriteOfAMovieEditsItsSpriteActors) {
    TKelnoAni ani("m");
    // In a movie the uses of a sprite are found in the actors' frame parameters, so the flag must
    // be set before the deletion.
    ani.movie = true;
    ani.addSprite(7);
    auto* keeps = new TKelnoAniActor(1);
    auto* f0 = new TKelnoAniActorFrame(0);
    f0->params.add("sprite #=7");
    f0->params.add("dx=3");
    // This frame names sprite 2, so it stays and keeps its actor alive.
    auto* f5 = new TKelnoAniActorFrame(5);
    f5->params.add("sprite #=2");
    keeps->addFrame(f0);
    keeps->addFrame(f5);
    // This actor's only frame names sprite 7, so it loses every frame and is removed itself.
    auto* goes = new TKelnoAniActor(1);
    auto* g0 = new TKelnoAniActorFrame(0);
    g0->params.add("sprite #=7");
    goes->addFrame(g0);
    // An actor of type 0 without frames stays, so an empty frame list alone is no reason for
    // removal.
    auto* character = new TKelnoAniActor(0);
    ani.addActor(character);
    ani.addActor(keeps);
    ani.addActor(goes);
    ani.deleteSprite(7);
    ASSERT_EQ(ani.actorCount(), 2);
    EXPECT_EQ(ani.actorAt(0), character);
    EXPECT_EQ(ani.actorAt(1), keeps);
    // The first frame goes even though it still held dx.
    ASSERT_EQ(keeps->frameCount(), 1);
    EXPECT_EQ(keeps->frameAt(0)->frame, 5);
}

TEST(KelnoAni, Bounds) {
    struct Row {
        const char* name;
        int spriteWidth;  // -1: placement without sprite; 0: no placement at all
        float zoom;
        int dx, dy;
        KaniBounds expected;
    };
    // Zoom grows a sprite about its centre: 32 at zoom 2 is 64 wide and starts at (32 - 64) / 2 =
    // -16. A placement without a sprite counts as 32x32, an animation without placements as 48x48,
    // and results beyond the int range saturate.
    const Row rows[] = {
        {"placement without sprite", -1, 1.0f, -8, -16, {-8, -16, 32, 32}},
        {"32x32 sprite, zoom 2", 32, 2.0f, 0, 0, {-16, -16, 64, 64}},
        {"16x16 sprite", 16, 1.0f, 4, 5, {4, 5, 16, 16}},
        {"no placement", 0, 1.0f, 0, 0, {0, 0, 48, 48}},
        {"sizes at the int32 edge", INT_MAX, 1.0f, INT_MAX, INT_MIN, {INT_MAX, INT_MIN, INT_MAX, INT_MAX}},
        {"zoom 1e30", 32, 1e30f, 0, 0, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}},
        {"a negative size counts as 0", -16, 1.0f, 5, 6, {5, 6, 0, 0}},
    };
    for (const Row& row : rows) {
        TKelnoAni ani("b");
        if (row.spriteWidth != 0) {
            TKelnoAniSprite* sprite = nullptr;
            if (row.spriteWidth != -1) {
                sprite = ani.addSprite(1);
                sprite->width = sprite->height = row.spriteWidth;
                sprite->zoom = row.zoom;
            }
            TKelnoAniStep* step = ani.insertStep(-1);
            TKelnoAniPart* part = step->insertPos(0, -1);
            part->setSprite(sprite);
            part->dx = row.dx;
            part->dy = row.dy;
        }
        ani.computeBounds();
        EXPECT_EQ(ani.bounds.x, row.expected.x) << row.name;
        EXPECT_EQ(ani.bounds.y, row.expected.y) << row.name;
        EXPECT_EQ(ani.bounds.width, row.expected.width) << row.name;
        EXPECT_EQ(ani.bounds.height, row.expected.height) << row.name;
    }
}

TEST(KelnoAni, BoundsWalkAttachmentsOncePerChain) {
    TKelnoAni ani("c");
    TKelnoAniSprite* a = ani.addSprite(1);
    TKelnoAniSprite* b = ani.addSprite(2);
    a->width = a->height = b->width = b->height = 10;
    TKelnoSpriteAttachment* ab = a->insertAttachment(-1);
    ab->setSprite(b);
    // The attached sprite covers 100 to 110 and its host 0 to 10, so the box is 110 wide.
    ab->dx = 100;
    b->insertAttachment(-1)->setSprite(a);  // 1 -> 2 -> 1
    a->insertAttachment(-1)->setSprite(a);  // 1 -> 1
    TKelnoAniPart* part = ani.insertStep(-1)->insertPos(0, -1);
    part->setSprite(a);
    // The capture must exist before the bounds are computed. Both cycles are met in that one call,
    // yet a single line is logged.
    testing_support::LogCapture log;
    ani.computeBounds();
    EXPECT_EQ(ani.bounds.x, 0);
    EXPECT_EQ(ani.bounds.width, 110);
    EXPECT_EQ(log.texts("anim").size(), 1u);

    // A movie has a fixed box.
    ani.movie = true;
    ani.computeBounds();
    EXPECT_EQ(ani.bounds.width, 48);
}

TEST(KelnoAni, BoundsOfAFanOutStayBounded) {
    // Every sprite of a chain of 16 carries 8 attachments of the next: 8^15 paths, cut by the
    // box budget rather than walked.
    TKelnoAni ani("d");
    for (int i = 0; i < 16; ++i) ani.addSprite(i)->width = 1;
    // The last sprite gets no attachments, so the chain has no cycle and the cycle check alone
    // would not end the walk.
    for (int i = 0; i + 1 < 16; ++i) {
        for (int k = 0; k < 8; ++k) ani.getSprite(i)->insertAttachment(-1)->setSprite(ani.getSprite(i + 1));
    }
    ani.insertStep(-1)->insertPos(0, -1)->setSprite(ani.getSprite(0));
    testing_support::LogCapture log;
    ani.computeBounds();
    EXPECT_EQ(log.texts("anim").size(), 1u);
}

TEST(KelnoAni, ClearKeepsIdentityAndDropsContent) {
    TKelnoAni ani("e");
    ani.className = "kani::e";
    ani.frameCount = 7;
    ani.loop = ani.movie = ani.antialias = true;
    ani.defaultParams[7] = "x";
    ani.layerCode = 8;
    // Weak handles show that clear deletes the sprite and the step instead of only emptying the
    // lists.
    TVarHandle sprite(ani.addSprite(1));
    TVarHandle step(ani.insertStep(-1));
    ani.addActor(new TKelnoAniActor(2));
    ani.clear();
    EXPECT_EQ(sprite.get(), nullptr);
    EXPECT_EQ(step.get(), nullptr);
    EXPECT_EQ(ani.actorCount(), 0);
    EXPECT_FALSE(ani.loop || ani.movie || ani.antialias);
    EXPECT_TRUE(ani.defaultParams[7].isEmpty());
    EXPECT_EQ(ani.layerCode, 0);
    EXPECT_EQ(ani.className, "kani::e");
    EXPECT_EQ(ani.frameCount, 7);
    // The script's array is still found after clear and reads as empty.
    EXPECT_EQ(ani.findVar("sprites")->getArraySize(), 0);
}

TEST(KelnoAni, ScriptMethods) {
    TKelnoAni ani("f");
    TKelnoVar* owner = nullptr;
    TScriptProperty* add = ani.findProperty("addsprite", owner);
    ASSERT_NE(add, nullptr);
    // The first argument is the object the method is called on and the second the sprite index;
    // the same pair serves all three methods.
    const TNativeValue argValues[] = {TNativeValue::ofObject(&ani), TNativeValue::ofInt(5)};
    const std::span<const TNativeValue> args(argValues);
    TKelnoVar* made = add->function(args).asObject();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(ani.findProperty("getsprite", owner)->function(args).asObject(), made);
    EXPECT_EQ(ani.findVar("sprites")->getArrayCellObject(0), made);
    ani.findProperty("deletesprite", owner)->function(args);
    EXPECT_EQ(ani.spriteCount(), 0);
    // Type 0 is named by the standard names table.
    EXPECT_EQ(ani.getMemberString("kanitype"), "normal");
}

}  // namespace

namespace {

TEST(KelnoAni, InstallRegistersEveryKaniTable) {
    for (const char* name : {"TKelnoAni", "TKelnoAniSprite", "TKelnoSpriteAttachment", "TKelnoAniStep",
                             "TKelnoAniPart", "TKelnoAniSound"}) {
        TProperties* table = TProperties::find(name);
        // The assertion ends the test before a missing table is dereferenced.
        ASSERT_NE(table, nullptr) << name;
        EXPECT_EQ(table->merged, 1) << name;
    }
}

}  // namespace

namespace {

// Installed together, a replacement reclassifies a cached animation of the class, and the
// restore classifies it back.
TEST(KelnoAni, ANewAnimationTakesTheStandardTypeOfItsName) {
    struct Case {
        const char* name;
        int type;
    } cases[] = {{"Walk", 2}, {"walkslow", 2}, {"spin", 5}, {"idle", 0}, {"mywalk", 0}, {"", 0}};
    // Case does not matter and "walkslow" shares the type of walk, but "mywalk", which only ends
    // in the word, falls back to 0.
    for (const Case& c : cases) EXPECT_EQ(TKelnoAni(c.name).standardType, c.type) << c.name;
}

TEST(KelnoAni, ReplacementsReclassifyCachedAnimations) {
    TKelnoAni ani("mywalk");
    // The cache is given a pointer to a local object, so the test must take it out before
    // returning. The checks are EXPECTs, which carry on after a failure and let the removal run.
    animationCache().add(&ani);
    EXPECT_TRUE(setStandardAniReplacement(standardAniIndex("walk"), "mywalk"));
    EXPECT_EQ(ani.standardType, 2);
    EXPECT_EQ(ani.getMemberString("kanitype"), "walk");
    // Replacements outlast the animation that uses them, so the restore also keeps this one from
    // reaching later tests.
    restoreStandardAniNames();
    EXPECT_EQ(ani.standardType, 0);
    animationCache().remove(&ani);
}

}  // namespace

}  // namespace kelno_ani_test
