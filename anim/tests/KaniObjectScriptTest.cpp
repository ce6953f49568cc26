// The script class "TKaniObject": what the writable properties store (directions wrapped, colour
// effects clamped, effect modes checked, images kept or cleared), the attachment readers, the
// unclamped colour effect method, and writes that reach no kani object. The first test runs a
// kasm program through the VM; the others write through the class table's entries.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "anim/KaniParams.h"
#include "anim/TKaniObject.h"
#include "anim/TKelnoAni.h"
#include "client/hooks.h"
#include "client/tests/ForwardingPlayerWorld.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "testing/PlayerTokens.h"
#include "testing/ScopedSeam.h"
#include "vm/tests/InterpTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace kani_object_script_test {

namespace {

// Looks an entry up by its script name. A missing one is recorded as a failure here, but the null
// still goes back to the caller, so the table test asserts on the result before it uses it.
TScriptProperty* entry(const char* name) {
    TScriptProperty* property = TKaniObject::table()->findProperty(TString(name));
    EXPECT_NE(property, nullptr) << name;
    return property;
}

// Puts one kani object into the script universe under the name "k", which is how the programs
// below reach it with name "k" and obj.
class KaniObjectScript : public vm_test::InterpFixture {
protected:
    KaniObjectScript() {
        object->name = TString("k");
        world.universe()->addObject(object);
    }
    ~KaniObjectScript() override {
        // Taken down in this order: the program first, then the universe's entry, then the object,
        // so that the universe does not list an object already deleted.
        unload();
        world.universe()->removeObject(object);
        delete object;
    }

    // Owned by the fixture. The initialiser runs before the constructor's body, which names the
    // object and registers it.
    TKaniObject* object = new TKaniObject;
};

TEST_F(KaniObjectScript, AScriptWritesTheDirectionAndTheColourEffect) {
    // Writes dir and red as properties, reads green, calls the method with (1.5, 0.25, 0, 1), then
    // reads red and dir. The three num reads stay on the stack, while pop drops the method's
    // result.
    const std::string program =
        "name \"k\"\nobj\nname \"dir\"\nmember\npushn -1\nassign\n"
        "name \"k\"\nobj\nname \"red\"\nmember\npushn 1.5\nassign\n"
        "name \"k\"\nobj\nname \"green\"\nmember\nnum\n"
        // Arguments go on the stack last first.
        "mark\npushn 1\npushn 0\npushn 0.25\npushn 1.5\nname \"k\"\nobj\ncallm \"setcoloreffect\"\npop\n"
        "name \"k\"\nobj\nname \"red\"\nmember\nnum\n"
        "name \"k\"\nobj\nname \"dir\"\nmember\nnum\nret";
    // The result is the value on top at ret: dir, written as -1 and wrapped to 3.
    ASSERT_EQ(run(program), 3);
    for (const auto& m : world.debugMessages()) ADD_FAILURE() << m;
    EXPECT_EQ(object->dir, 3);
    // The property write of 1.5 was clamped to 1 before the method ran, so a stored 1.5 can come
    // from the method alone.
    EXPECT_FLOAT_EQ(object->colorEffect.r, 1.5f);
    EXPECT_FLOAT_EQ(object->colorEffect.g, 0.25f);
    EXPECT_FLOAT_EQ(object->colorEffect.b, 0.0f);
    // topIndex is the index of the top entry, not a count: 2 means that the three values read are
    // there and nothing else is left over.
    ASSERT_EQ(machine.topIndex, 2);
    EXPECT_EQ(stack()[0], "n:1.000000");  // green as the object was made
    EXPECT_EQ(stack()[1], "n:1.500000");
    EXPECT_EQ(stack()[2], "n:3.000000");
}

TEST_F(KaniObjectScript, ScriptsWriteTheCellsOfAttrAndColorsButNeverReplaceTheArrays) {
    // Taken before the program runs, so that the check afterwards can tell whether the assignment
    // to attr put another array in its place.
    TKelnoVar* const attr = object->attributes();
    // Sets attr[1] to 5 and colors[0] to "red", then tries two things that must have no effect:
    // assigning 7 to attr itself and deleting its cell 2.
    const std::string program =
        "name \"k\"\nobj\nname \"attr\"\nmember\nobj\npushn 1\npushn 5\nsetelem\n"
        "name \"k\"\nobj\nname \"colors\"\nmember\nobj\npushn 0\npushs \"red\"\nsetelem\n"
        "name \"k\"\nobj\nname \"attr\"\nmember\npushn 7\nassign\n"
        "name \"k\"\nobj\nname \"attr\"\nmember\nobj\npushn 2\ndelat\n"
        "pushn 0\nret";
    run(program);
    // The refused assignment and the refused deletion are silent: neither leaves a debug message.
    for (const auto& m : world.debugMessages()) ADD_FAILURE() << m;
    EXPECT_EQ(object->attributes(), attr);
    // The full size shows that delat took no cell out. Had it done so, the cells behind it would
    // have moved down and no longer matched their numbers.
    ASSERT_EQ(attr->getArraySize(), TKaniObject::kAttributeCount + 1);
    EXPECT_EQ(attr->getArrayCellObject(1)->readFloat(), 5);
    EXPECT_EQ(attr->getArrayCellObject(2)->readString(), TString());
    // A new object's first colour is "orange", so any other text shows that the script's write
    // reached the cell.
    EXPECT_NE(object->colors->getArrayCellObject(0)->readString(), TString("orange"));
    EXPECT_EQ(object->colors->getArraySize(), TKaniObject::kColorCount);
}

TEST(KaniObjectTable, TheTableInheritsTheLevelObjectsEntries) {
    registerKaniObjects();
    TProperties* table = TKaniObject::table();
    EXPECT_EQ(table->name, TString("TKaniObject"));
    EXPECT_EQ(table->parentName, TString("TLevelObject"));
    // "x" and "layer" are looked up in the kani table but belong to the parent, so finding them
    // shows that the search goes on into the parent's table.
    EXPECT_NE(table->findProperty(TString("x")), nullptr);
    EXPECT_NE(table->findProperty(TString("layer")), nullptr);
    TProperties* params = TKaniParam::table();
    EXPECT_EQ(params->name, TString("TKaniParam"));
    EXPECT_EQ(params->parentName, TString("TKelnoVar"));
    EXPECT_TRUE(params->writesAllowed);
    // Read-only entries take no setter; the writable ones do.
    for (const char* name :
         {"aniparams", "anistep", "attachid", "attachtype", "attachedtoobject", "attr", "colors", "kmap"}) {
        // entry() does not stop the test on a missing name, so this has to, before the next line
        // goes through the pointer.
        ASSERT_NE(entry(name), nullptr);
        EXPECT_FALSE(entry(name)->setter) << name;
    }
    for (const char* name :
         {"body", "bodyimg", "dir", "head", "headimg", "sprite", "shield", "sword", "rotation", "stretchx",
          "stretchy", "zoom", "red", "green", "blue", "alpha", "mode"}) {
        ASSERT_NE(entry(name), nullptr);
        EXPECT_TRUE(entry(name)->setter) << name;
    }
    for (const char* name :
         {"getimageforsprite", "getsprite", "getspriteforspritepos", "setcoloreffect", "seteffectmode"}) {
        ASSERT_NE(entry(name), nullptr);
        EXPECT_TRUE(entry(name)->isMethod()) << name;
    }
}

TEST(KaniObjectTable, DirectionsWrapIntoZeroToThree) {
    TKaniObject object;
    const struct {
        // The result is the remainder by 4, made non-negative: 5 gives 1, -1 gives 3, -5 gives 3.
        // 1e12 lies outside int and is itself a multiple of 4, so a plain remainder would be 0;
        // the expected 3 is what the largest int, 2147483647, leaves.
        double written;
        int stored;
    } rows[] = {{5, 1}, {-1, 3}, {-4, 0}, {7, 3}, {0, 0}, {3, 3}, {-5, 3}, {-2147483648.0, 0}, {1e12, 3}};
    for (const auto& row : rows) {
        entry("dir")->writeFloat(&object, row.written);
        EXPECT_EQ(object.dir, row.stored) << row.written;
        EXPECT_EQ(entry("dir")->readFloat(&object), row.stored);
    }
}

TEST(KaniObjectTable, ColourEffectsAreClampedAndModesChecked) {
    TKaniObject object;
    // NaN fails every ordered comparison, so a clamp made of plain comparisons could let it
    // through. The alpha row expects 0 for it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        // The colour parts are held to 0..1, while zoom, the stretches and rotation keep what was
        // written, negative values included: red 1.5 is stored as 1, but zoom -1 stays -1.
        const char* name;
        double written;
        float stored;
    } rows[] = {
        {"red", 1.5, 1.0f},  {"red", -0.2, 0.0f},    {"red", 0.5, 0.5f},      {"green", 2, 1.0f},
        {"blue", -1, 0.0f},  {"alpha", 0.25, 0.25f}, {"alpha", nan, 0.0f},    {"zoom", 2.5, 2.5f},
        {"zoom", -1, -1.0f}, {"stretchx", 3, 3.0f},  {"stretchy", -2, -2.0f}, {"rotation", 7, 7.0f},
    };
    for (const auto& row : rows) {
        entry(row.name)->writeFloat(&object, row.written);
        EXPECT_FLOAT_EQ(static_cast<float>(entry(row.name)->readFloat(&object)), row.stored)
            << row.name << " " << row.written;
    }

    // Modes 0 to 3 are stored. Anything else becomes 0 and is not wrapped as directions are: -1
    // gives 0 here, where dir would give 3.
    const struct {
        double written;
        int stored;
    } modes[] = {{4, 0}, {-1, 0}, {2, 2}, {3, 3}, {0, 0}, {1, 1}, {256, 0}};
    for (const auto& row : modes) {
        // Each row starts from mode 1, so a refused value is seen to store 0 rather than leave the
        // old mode standing.
        object.mode = 1;
        entry("mode")->writeFloat(&object, row.written);
        EXPECT_EQ(object.mode, row.stored) << row.written;
    }

    // The method takes every value as it is, the mode method checks as the property does.
    auto call = [&](const char* name, std::initializer_list<TNativeValue> args) {
        // Slot 0 holds the object the method is called on, and the arguments follow in their
        // declared order, unlike in the kasm program, where they are pushed last first.
        std::vector<TNativeValue> slots{TNativeValue::ofObject(&object)};
        slots.insert(slots.end(), args);
        return entry(name)->function(slots);
    };
    call("setcoloreffect", {TNativeValue::ofNumber(1.5), TNativeValue::ofNumber(0), TNativeValue::ofNumber(0),
                            TNativeValue::ofNumber(1)});
    EXPECT_FLOAT_EQ(object.colorEffect.r, 1.5f);
    EXPECT_FLOAT_EQ(object.colorEffect.g, 0.0f);
    EXPECT_FLOAT_EQ(object.colorEffect.a, 1.0f);
    call("seteffectmode", {TNativeValue::ofInt(2)});
    EXPECT_EQ(object.mode, 2);
    // 9 is out of range, so the 2 set just before falls back to 0.
    call("seteffectmode", {TNativeValue::ofInt(9)});
    EXPECT_EQ(object.mode, 0);
}

TEST(KaniObjectTable, AnEmptyBodyOrHeadKeepsTheImageAnEmptyShieldClearsIt) {
    TKaniObject object;
    // Both names lead to the one field bodyimg. The empty write comes second, so the name still
    // found there is the one it failed to replace.
    for (const char* name : {"body", "bodyimg"}) {
        entry(name)->writeString(&object, TString("body3.png"));
        entry(name)->writeString(&object, TString());
        EXPECT_EQ(object.bodyimg, TString("body3.png")) << name;
        EXPECT_EQ(entry(name)->readString(&object), TString("body3.png"));
    }
    // Through setBodyImage: the colour switch follows the name.
    entry("body")->writeString(&object, TString("body120.png"));
    // A new object starts colourable and body3.png leaves it so. 120 is not below 100, so this
    // name switches the flag off.
    EXPECT_FALSE(object.bodyColorable);
    for (const char* name : {"head", "headimg"}) {
        entry(name)->writeString(&object, TString("head7.png"));
        entry(name)->writeString(&object, TString());
        EXPECT_EQ(object.headimg, TString("head7.png")) << name;
    }
    // Here the empty string is stored like any other value, which is how a script takes a shield
    // or sword away. The sword entry accepts "shield2.png" too: the name is not matched against
    // the entry.
    for (const char* name : {"shield", "sword"}) {
        entry(name)->writeString(&object, TString("shield2.png"));
        EXPECT_EQ(entry(name)->readString(&object), TString("shield2.png"));
        entry(name)->writeString(&object, TString());
        EXPECT_TRUE(entry(name)->readString(&object).isEmpty()) << name;
    }
}

TEST(KaniObjectTable, TheAttachmentTypeTellsPlayerHostsFromNpcHosts) {
    TKaniObject object;
    TKaniObject npc;
    npc.isNPC = true;
    TKaniObject player;
    player.isPlayer = true;
    // Type 0 is read both without a host and with an NPC host, so only attachedtoobject tells
    // those two cases apart. A player host gives 1.
    EXPECT_EQ(entry("attachtype")->readFloat(&object), 0);
    EXPECT_EQ(entry("attachid")->readFloat(&object), 0);
    EXPECT_EQ(entry("attachedtoobject")->readObject(&object), nullptr);
    object.setAttachedTo(&npc);
    EXPECT_EQ(entry("attachtype")->readFloat(&object), 0);
    EXPECT_EQ(entry("attachedtoobject")->readObject(&object), &npc);
    object.setAttachedTo(&player);
    EXPECT_EQ(entry("attachtype")->readFloat(&object), 1);
    EXPECT_EQ(entry("attachedtoobject")->readObject(&object), &player);
}

TEST(KaniObjectTable, TheReadOnlyEntriesShowTheObjectsState) {
    TKaniObject object;
    object.anistep = 4;
    object.aniparams = TString("a,b");
    TKelnoVar map("map");
    object.kmap = &map;
    EXPECT_EQ(entry("anistep")->readFloat(&object), 4);
    EXPECT_EQ(entry("aniparams")->readString(&object), TString("a,b"));
    // The entries hand out the object's own arrays, not copies, so a script that writes a cell
    // changes the object.
    EXPECT_EQ(entry("attr")->readObject(&object), object.attributes());
    EXPECT_EQ(entry("colors")->readObject(&object), object.colors);
    EXPECT_EQ(entry("kmap")->readObject(&object), &map);
    EXPECT_EQ(entry("ani")->readObject(&object), nullptr);
    {
        // Lives in this block alone, so that its destruction is what clears the link; nothing here
        // sets the animation back to null.
        TKelnoAni ani("walk");
        object.setAniObject(&ani);
        EXPECT_EQ(entry("ani")->readObject(&object), &ani);
    }
    // The animation died: the entry reads null.
    EXPECT_EQ(entry("ani")->readObject(&object), nullptr);
}

TEST(KaniObjectTable, WritesThatReachNoKaniObjectChangeNothing) {
    TKelnoVar plain("plain");
    // Entries take a plain TKelnoVar pointer, so each must cope with null and with an object of
    // another class. The cast gives the list a single element type.
    for (TKelnoVar* target : {static_cast<TKelnoVar*>(nullptr), &plain}) {
        for (const char* name : {"dir", "red", "mode", "zoom", "sprite"}) entry(name)->writeFloat(target, 2);
        for (const char* name : {"body", "head", "shield", "ani"})
            entry(name)->writeString(target, TString("x"));
        // Without a kani object the readers answer with the empty value of their type: 0, an empty
        // string or null.
        EXPECT_EQ(entry("dir")->readFloat(target), 0);
        EXPECT_TRUE(entry("body")->readString(target).isEmpty());
        EXPECT_EQ(entry("ani")->readObject(target), nullptr);
        entry("setcoloreffect")
            ->function(std::vector<TNativeValue>{TNativeValue::ofObject(target), TNativeValue::ofNumber(2),
                                                 TNativeValue::ofNumber(2), TNativeValue::ofNumber(2),
                                                 TNativeValue::ofNumber(2)});
    }
    // The text "x" written through the entries did not end up in the plain variable's own value
    // either.
    EXPECT_TRUE(plain.text.isEmpty());

    // A null object written to "ani" selects nothing.
    TKaniObject object;
    // Set beforehand, so that a null write which still went through a selection and reset the
    // parameters would show.
    object.aniparams = TString("kept");
    entry("ani")->writeObject(&object, nullptr);
    EXPECT_EQ(object.getAni(), nullptr);
    EXPECT_EQ(object.aniparams, TString("kept"));
}

TEST(KaniObjectTable, WritingAniMarksTheLocalPlayersNewAnimationUnlessItIsContinuous) {
    // The object of the row is the local player behind the token.
    static TKelnoVar* local = nullptr;
    // Static because a local class cannot use the automatic variables of the function around it.
    // It therefore outlives the test and is cleared before use.
    static std::vector<TPlayer*> marked;
    marked.clear();
    struct Marks final : ForwardingPlayerWorld {
        TPlayer* asLocalPlayer(TKelnoVar* object) override {
            // The null check comes first because local is itself null outside the rows, and null
            // must not count as the local player.
            return object && object == local ? testing_support::playerToken(0) : nullptr;
        }
        void markNewAnimation(TPlayer* p) override { marked.push_back(p); }
    } marks;
    ScopedSeam<LocalPlayerWorld> player(marks);
    TKelnoAni walk("walk");
    TKelnoAni swim("swim");
    swim.continuous = true;
    const struct {
        const char* name;
        bool localPlayer;
        TKelnoAni* playing;
        bool marks;
    } rows[] = {
        {"local player, plain animation", true, &walk, true},
        {"local player, continuous animation", true, &swim, false},
        {"local player without animation", true, nullptr, false},
        {"another object", false, &walk, false},
    };
    for (const auto& row : rows) {
        marked.clear();
        TKaniObject object;
        // The next line makes the seam recognise the object in every row, so in the "another
        // object" row it is this flag alone that must prevent the mark.
        object.isLocalPlayer = row.localPlayer;
        local = &object;
        object.setAniObject(row.playing);
        // Whatever the selection makes of the name, the mark follows the animation it leaves.
        entry("ani")->writeString(&object, TString("walk"));
        EXPECT_EQ(marked, std::vector<TPlayer*>(row.marks ? 1 : 0, testing_support::playerToken(0)))
            << row.name;
        // The second way to write "ani" is an object whose text is the name. The marks add up
        // within a row, so a marking row now expects two.
        TKelnoVar name("name");
        name.writeString(TString("walk"));
        entry("ani")->writeObject(&object, &name);
        EXPECT_EQ(marked, std::vector<TPlayer*>(row.marks ? 2 : 0, testing_support::playerToken(0)))
            << row.name;
    }
    // The last row's object is gone by now, and the static pointer must not keep its address.
    local = nullptr;
}

}  // namespace

}  // namespace kani_object_script_test
