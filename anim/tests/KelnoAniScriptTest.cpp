// An animation edited by a script through the VM: a script's variable that refers to a sprite
// must read null once the sprite is deleted (the sanitizers catch a dangling read).
#include <gtest/gtest.h>

#include "anim/KaniRecords.h"
#include "anim/TKelnoAni.h"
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

}  // namespace

}  // namespace kelno_ani_script_test
