// The kani records as scripts see them: names and values, image kinds, the clamps of the property
// writes, delays in seconds, the sprite properties that take only sprites, the edit methods and
// the movie key-frame lookups.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "anim/KaniRecords.h"
#include "script/TScriptProperty.h"

// Everything below is local to this file (the tests build in unity batches).
namespace kani_records_test {

namespace {

// Writes an object through the property entry, the path a script assignment takes. findProperty
// also fills in owner, the object the write has to be made on. The fatal check needs a void
// function and only leaves this helper, so the calling test carries on after a missing property.
void writeObjectMember(TKelnoVar* obj, const char* name, TKelnoVar* value) {
    TKelnoVar* owner = nullptr;
    TScriptProperty* entry = obj->findProperty(name, owner);
    ASSERT_NE(entry, nullptr) << name;
    entry->writeObject(owner, value);
}

// Returns null both for a missing property and for one that holds nothing. The helper returns a
// value, so it cannot use a fatal check; callers compare the result with a known sprite, which
// fails in either case.
TKelnoVar* readObjectMember(TKelnoVar* obj, const char* name) {
    TKelnoVar* owner = nullptr;
    TScriptProperty* entry = obj->findProperty(name, owner);
    return entry ? entry->readObject(owner) : nullptr;
}

TEST(KaniRecords, SpriteReadsAsItsIndexAndKeepsItsNameAfterRenumbering) {
    TKelnoAniSprite sprite(12);
    EXPECT_EQ(sprite.name, "12");
    EXPECT_EQ(sprite.readString(), "12");
    EXPECT_EQ(sprite.readFloat(), 12.0);
    // Renumbering moves the numeric reading from 12 to 7, while the name and the string reading
    // stay at "12" from construction. Code that looks a sprite up by name after a renumbering
    // therefore still meets the old number.
    sprite.setMemberFloat("spriteindex", 7);
    EXPECT_EQ(sprite.spriteindex, 7);
    EXPECT_EQ(sprite.readFloat(), 7.0);
    EXPECT_EQ(sprite.name, "12");
    EXPECT_EQ(sprite.readString(), "12");
}

TEST(KaniRecords, ImageWordsGiveTheirKind) {
    struct Row {
        const char* image;
        const char* kind;
    };
    // Case matters: "BODY" has its own kind, "body" is an ordinary image. The parameter and
    // attribute words match by their beginning, so "PARAMETER.png" counts as "param" and "ATTR12"
    // as "attr", whereas "BODY2" is no longer "body". Anything else, the empty image included, is
    // "normal".
    const Row rows[] = {
        {"BODY", "body"},    {"body", "normal"},         {"HEAD", "head"},       {"SHIELD", "shield"},
        {"SWORD", "sword"},  {"HORSE", "horse"},         {"SPRITES", "sprites"}, {"PICS", "pics"},
        {"PARAM1", "param"}, {"PARAMETER.png", "param"}, {"ATTR12", "attr"},     {"BODY2", "normal"},
        {"", "normal"},      {"walk.png", "normal"},
    };
    for (const Row& row : rows) {
        TKelnoAniSprite sprite(1);
        sprite.setMemberString("image", row.image);
        EXPECT_EQ(sprite.getMemberString("image"), row.image);
        EXPECT_EQ(sprite.getMemberString("imagetype"), row.kind) << row.image;
        // The kind is derived, never written.
        sprite.setMemberString("imagetype", "body");
        EXPECT_EQ(sprite.getMemberString("imagetype"), row.kind) << row.image;
    }
}

TEST(KaniRecords, SpriteWritesAreClamped) {
    struct Row {
        const char* property;
        double written;
        double read;
    };
    // Colours are held within 0 to 1, and NaN reads as 0. Zoom has a floor of 0 and tops out at
    // the largest float. Mode does not go to the nearest bound: 4 gives 0, not 3. Sizes and
    // positions stop at 0 below, and 1e20 saturates at the largest int rather than overflowing in
    // the conversion. Rotation and stretch keep their sign.
    const Row rows[] = {
        {"red", 1.5, 1.0},
        {"alpha", -0.2, 0.0},
        {"green", 0.25, 0.25},
        {"blue", NAN, 0.0},
        {"zoom", -3, 0.0},
        {"zoom", 7, 7.0},
        {"zoom", 1e300, 3.4028234663852886e38},
        {"mode", 4, 0},
        {"mode", -1, 0},
        {"mode", 3, 3},
        {"mode", 1e20, 0},
        {"width", -5, 0},
        {"height", -1, 0},
        {"x", -2, 0},
        {"y", 9, 9},
        {"width", 1e20, 2147483647},
        {"rotation", -2.5, -2.5},
        {"stretchx", -1, -1},
        {"stretchy", 3, 3},
    };
    for (const Row& row : rows) {
        TKelnoAniSprite sprite(1);
        sprite.setMemberFloat(row.property, row.written);
        // Both sides are compared as floats, within a few units in the last place. 2147483647 is
        // not representable there and becomes 2147483648 on both sides.
        EXPECT_FLOAT_EQ(sprite.getMemberFloat(row.property), row.read) << row.property << " " << row.written;
    }
}

TEST(KaniRecords, DelaysAreSecondsOutsideAndTicksInside) {
    struct Row {
        double written;
        int ticks;
    };
    // There are 20 ticks to a second and a delay lasts at least one tick. 0.124 s is 2.48 ticks
    // and is stored as 2; 0, -3 and NaN all end up as 1, and 1e30 saturates at the largest int.
    const Row rows[] = {{0.05, 1}, {0.0, 1}, {0.124, 2}, {-3, 1}, {0.2, 4}, {NAN, 1}, {1e30, 2147483647}};
    for (const Row& row : rows) {
        TKelnoAniStep step;
        TKelnoAniSound sound;
        step.setMemberFloat("delay", row.written);
        sound.setMemberFloat("delay", row.written);
        EXPECT_EQ(step.delay, row.ticks) << row.written;
        EXPECT_EQ(sound.delay, row.ticks) << row.written;
        // Reading back gives the stored ticks, not the written number: 0.124 returns as 0.1 and
        // 0.0 as 0.05.
        EXPECT_DOUBLE_EQ(step.getMemberFloat("delay"), row.ticks / 20.0);
        EXPECT_DOUBLE_EQ(sound.getMemberFloat("delay"), row.ticks / 20.0);
    }
}

TEST(KaniRecords, PlacementFieldsAreWrittenOneByOne) {
    TKelnoAniPart part;
    // A new placement starts with -1 in both fields, so 0 remains distinguishable from a value
    // nobody has set.
    EXPECT_EQ(part.param, -1);
    EXPECT_EQ(part.attr, -1);
    // Setting dy first and dx second shows that neither write disturbs the other; offsets may be
    // negative.
    part.setMemberFloat("dy", -12);
    part.setMemberFloat("dx", 5);
    EXPECT_EQ(part.dx, 5);
    EXPECT_EQ(part.dy, -12);
    part.setMemberFloat("param", 2);
    part.setMemberFloat("attr", 3);
    EXPECT_EQ(part.getMemberFloat("param"), 2);
    EXPECT_EQ(part.getMemberFloat("attr"), 3);
}

TEST(KaniRecords, SpritePropertiesTakeOnlySprites) {
    TKelnoAniSprite sprite(4);
    TKelnoAniSprite other(5);
    TKelnoVar plain("plain");
    TKelnoSpriteAttachment attachment;
    TKelnoAniPart part;
    // The casts give both records one element type, which the braced list needs, and let the same
    // checks run on each.
    for (TKelnoVar* record : {static_cast<TKelnoVar*>(&attachment), static_cast<TKelnoVar*>(&part)}) {
        writeObjectMember(record, "sprite", &sprite);
        EXPECT_EQ(readObjectMember(record, "sprite"), &sprite);
        // A refused write leaves the earlier sprite in place. Null is refused as well, so a script
        // cannot clear the property this way.
        writeObjectMember(record, "sprite", &plain);
        EXPECT_EQ(readObjectMember(record, "sprite"), &sprite);
        writeObjectMember(record, "sprite", nullptr);
        EXPECT_EQ(readObjectMember(record, "sprite"), &sprite);
        writeObjectMember(record, "sprite", &other);
        EXPECT_EQ(readObjectMember(record, "sprite"), &other);
    }
}

TEST(KaniRecords, ASpriteThatDiesLeavesNoDanglingName) {
    TKelnoSpriteAttachment attachment;
    TKelnoAniPart part;
    // Allocated on the heap so that it can be destroyed while both holders are still alive.
    // Holding a sprite does not keep it alive; its death has to reset the holders to null.
    auto* sprite = new TKelnoAniSprite(3);
    attachment.setSprite(sprite);
    part.setSprite(sprite);
    delete sprite;
    EXPECT_EQ(attachment.getSprite(), nullptr);
    EXPECT_EQ(part.getSprite(), nullptr);
}

TEST(KaniRecords, AttachmentEditsInsertAppendAndDelete) {
    TKelnoAniSprite sprite(1);
    // -1 appends, 0 inserts at the front, and an index past the end, such as 99, appends too. The
    // resulting order is b, a, c.
    TKelnoSpriteAttachment* a = sprite.insertAttachment(-1);
    TKelnoSpriteAttachment* b = sprite.insertAttachment(0);
    TKelnoSpriteAttachment* c = sprite.insertAttachment(99);
    ASSERT_EQ(sprite.attachmentCount(), 3);
    EXPECT_EQ(sprite.attachmentAt(0), b);
    EXPECT_EQ(sprite.attachmentAt(1), a);
    EXPECT_EQ(sprite.attachmentAt(2), c);
    EXPECT_EQ(a->pinCount(), 1);
    EXPECT_FALSE(a->behind);
    EXPECT_EQ(a->getSprite(), nullptr);
    // With three attachments the valid indices are 0 to 2. Deleting at 3 or -1 changes nothing,
    // unlike inserting, where such indices append.
    sprite.deleteAttachment(3);
    sprite.deleteAttachment(-1);
    EXPECT_EQ(sprite.attachmentCount(), 3);
    sprite.deleteAttachment(1);
    EXPECT_EQ(sprite.attachmentCount(), 2);
    EXPECT_EQ(sprite.attachmentAt(1), c);
    // Scripts see the list itself.
    TKelnoVar* array = sprite.findVar("attachments");
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->getArraySize(), 2);
    EXPECT_EQ(array->getArrayCellObject(0), b);
}

TEST(KaniRecords, PlacementEditsAddressAClampedDirection) {
    struct Row {
        const char* name;
        int entries;
        int dir;
        int expectedEntry;  // -1: no placement made
    };
    // A direction outside the entries is clamped, not wrapped: with four entries, 9 addresses
    // entry 3 (wrapping would give 1) and -4 addresses entry 0. With no entries there is nothing
    // to clamp to, and the insert returns null.
    const Row rows[] = {
        {"four entries, dir 2", 4, 2, 2},
        {"four entries, dir 9", 4, 9, 3},
        {"four entries, dir -4", 4, -4, 0},
        {"one entry, dir 3", 1, 3, 0},
        {"no entry", 0, 1, -1},
    };
    for (const Row& row : rows) {
        TKelnoAniStep step;
        for (int i = 0; i < row.entries; ++i) step.addDirection();
        TKelnoAniPart* part = step.insertPos(row.dir, -1);
        if (row.expectedEntry < 0) {
            EXPECT_EQ(part, nullptr) << row.name;
            continue;
        }
        ASSERT_NE(part, nullptr) << row.name;
        EXPECT_EQ(step.directionAt(row.expectedEntry)->partAt(0), part) << row.name;
        EXPECT_EQ(part->param, -1);
        // Deleting has to clamp the direction the same way as inserting, otherwise the placement
        // made above would stay in its entry.
        step.deletePos(row.dir, 0);
        EXPECT_EQ(step.directionAt(row.expectedEntry)->partCount(), 0) << row.name;
    }
}

TEST(KaniRecords, StepShowsItsListsToScripts) {
    TKelnoAniStep step;
    TKelnoAniDirection* entry = step.addDirection();
    TKelnoAniPart* part = step.insertPos(0, 0);
    auto* sound = new TKelnoAniSound;
    step.addSound(sound);
    TKelnoVar* spritepos = step.findVar("spritepos");
    TKelnoVar* sounds = step.findVar("sounds");
    ASSERT_NE(spritepos, nullptr);
    ASSERT_NE(sounds, nullptr);
    // The lists nest: each cell of spritepos is a direction entry, which is itself an array whose
    // cells are the placements.
    EXPECT_EQ(spritepos->getArrayCellObject(0), entry);
    EXPECT_EQ(entry->getArrayCellObject(0), part);
    EXPECT_EQ(sounds->getArrayCellObject(0), sound);
    // Read-only arrays: a script cannot slip a foreign object into the lists.
    TKelnoVar plain("x");
    spritepos->insertArrayCellObject(-1, &plain);
    entry->insertArrayCellObject(-1, &plain);
    EXPECT_EQ(step.directionCount(), 1);
    EXPECT_EQ(entry->partCount(), 1);
}

TEST(KaniRecords, KeyFramesFindTheirParameters) {
    TKelnoAniActor actor(1);
    // Adds a key frame whose parameters are "key=value" strings and returns it, so that the
    // lookups below can be compared by pointer.
    auto add = [&](int number, std::initializer_list<const char*> params) {
        auto* frame = new TKelnoAniActorFrame(number);
        for (const char* p : params) frame->params.add(p);
        actor.addFrame(frame);
        return frame;
    };
    TKelnoAniActorFrame* f0 = add(0, {"dx=0", "dy=0", "sprite #=7"});
    TKelnoAniActorFrame* f5 = add(5, {"visible=1"});
    TKelnoAniActorFrame* f10 = add(10, {"dx=20", "dxx=1"});
    TString value;
    // A key may hold spaces and signs; the value is what follows the equals sign. Keys match
    // whole: "d" does not find "dx=20", and "dxx" gives 1 instead of stopping at the dx entry.
    EXPECT_TRUE(f0->getParam("sprite #", value));
    EXPECT_EQ(value, "7");
    EXPECT_FALSE(f10->getParam("d", value));
    EXPECT_TRUE(f10->getParam("dxx", value));
    EXPECT_EQ(value, "1");

    struct Row {
        int frame;
        const char* key;
        TKelnoAniActorFrame* previous;
        TKelnoAniActorFrame* next;
    };
    // The previous frame may be the asked frame itself, the next one lies strictly after it: frame
    // 10 gives f10 and null. Frames without the key are passed over, so at frame 9 "dx" skips f5
    // and yields f0 and f10. A side with no match is null.
    const Row rows[] = {
        {-1, "dx", nullptr, f0},       {0, "dx", f0, f10},          {9, "dx", f0, f10},
        {10, "dx", f10, nullptr},      {3, "visible", nullptr, f5}, {7, "visible", f5, nullptr},
        {3, "zoom", nullptr, nullptr},
    };
    for (const Row& row : rows) {
        TKelnoAniActorFrame* previous = nullptr;
        TKelnoAniActorFrame* next = nullptr;
        actor.findKeyFrames(row.frame, row.key, previous, next);
        EXPECT_EQ(previous, row.previous) << row.frame << " " << row.key;
        EXPECT_EQ(next, row.next) << row.frame << " " << row.key;
    }
    f0->removeParam("dx");
    EXPECT_FALSE(f0->hasParam("dx"));
    EXPECT_TRUE(f0->hasParam("dy"));
}

// The words are case-sensitive; an unknown or empty word gives -1, which stays clear of the valid
// kinds 0 to 3.
TEST(KaniRecords, ActorKindWords) {
    EXPECT_EQ(kaniActorKindOf("CHAR"), 0);
    EXPECT_EQ(kaniActorKindOf("SPRITE"), 1);
    EXPECT_EQ(kaniActorKindOf("SOUND"), 2);
    EXPECT_EQ(kaniActorKindOf("TEXT"), 3);
    EXPECT_EQ(kaniActorKindOf("text"), -1);
    EXPECT_EQ(kaniActorKindOf(""), -1);
}

}  // namespace

}  // namespace kani_records_test
