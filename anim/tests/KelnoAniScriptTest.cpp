// An animation edited by a script through the VM: a script's variable that refers to a sprite
// must read null once the sprite is deleted (the sanitizers catch a dangling read), and a script
// reads and writes the placements of a read file through its records.
#include <gtest/gtest.h>

#include "anim/KaniRecords.h"
#include "anim/TKelnoAni.h"
#include "base/TStringList.h"
#include "script/TScriptUniverse.h"
#include "vm/tests/InterpTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace kelno_ani_script_test {

namespace {

class KelnoAniScript : public vm_test::InterpFixture {
protected:
    KelnoAniScript() {
        ani->addSprite(1);
        ani->addSprite(2);
        world.universe()->addObject(ani);
    }
    ~KelnoAniScript() override {
        unload();
        world.universe()->removeObject(ani);
        delete ani;
    }

    TKelnoAni* ani = new TKelnoAni("walk");
};

// kasm for: walk.<method>(<index>) with its value left on the stack.
std::string callOnAni(const char* method, int index) {
    return "mark\npushn " + std::to_string(index) + "\nname \"walk\"\nobj\ncallm \"" + method + "\"\n";
}

TEST_F(KelnoAniScript, AVariableHoldingADeletedSpriteReadsNull) {
    const std::string program =
        "name \"s\"\n" + callOnAni("getsprite", 1) + "assign\n" + callOnAni("deletesprite", 1) + "pop\n" +
        "name \"t\"\n" + callOnAni("getsprite", 2) + "assign\n" + "name \"s\"\nobj\nname \"t\"\nobj\nret";
    ASSERT_EQ(run(program), 3);
    for (const auto& m : world.debugMessages()) ADD_FAILURE() << m;
    ASSERT_EQ(machine.topIndex, 1);
    EXPECT_EQ(stack()[0], "o:null");
    EXPECT_EQ(stack()[1], "o:2");
    EXPECT_EQ(ani->getSprite(1), nullptr);
}

// kasm for: walk.steps[0].spritepos[dir][index].<field>, the member left on the stack.
std::string placementField(int dir, int index, const char* field) {
    return "name \"walk\"\nobj\nname \"steps\"\nmember\nobj\npushn 0\nelem\nname "
           "\"spritepos\"\nmember\nobj\npushn " +
           std::to_string(dir) + "\nelem\npushn " + std::to_string(index) + "\nelem\nname \"" + field +
           "\"\nmember\n";
}

TEST_F(KelnoAniScript, AScriptReadsAndWritesThePlacementsOfAReadFile) {
    TStringList lines;
    for (const char* line : {"ANI", "1 0 0, 2 8 -4", "1 1 0", "1 2 0", "2 3 5", "ANIEND"}) lines.add(line);
    ani->loadFromText(&lines);
    ASSERT_EQ(ani->stepCount(), 1);
    TKelnoAniStep* step = ani->stepAt(0);
    EXPECT_FALSE(step->recordsMade());
    const std::string program = placementField(0, 1, "dx") + "num\n" + placementField(3, 0, "dy") + "num\n" +
                                placementField(2, 0, "dx") + "pushn 9\nassign\n" +
                                placementField(0, 1, "sprite") + "obj\nret";
    ASSERT_EQ(run(program), 3);
    for (const auto& m : world.debugMessages()) ADD_FAILURE() << m;
    ASSERT_EQ(machine.topIndex, 2);
    EXPECT_EQ(stack()[0], "n:8.000000");
    EXPECT_EQ(stack()[1], "n:5.000000");
    EXPECT_EQ(stack()[2], "o:2");
    EXPECT_TRUE(step->recordsMade());
    EXPECT_EQ(step->placementAt(2, 0).dx, 9) << "the drawing reads the script's write";
}

}  // namespace

}  // namespace kelno_ani_script_test
