// Transitions from a script: "createAnimation" hands the script the transition object, whose
// properties the script writes by name; "stopAnimations" ends them all.
#include <gtest/gtest.h>

#include <string>

#include "gui/TGUIAnimation.h"
#include "gui/tests/GuiTestSupport.h"
#include "script/TScriptUniverse.h"
#include "vm/tests/InterpTestSupport.h"

namespace transition_script_test {
namespace {

class TransitionScript : public vm_test::InterpFixture {
protected:
    TransitionScript() {
        // Making GUI objects needs rights.
        runner->setProtectedObject(1);
        canvas = new GuiCanvas(nullptr);
        canvas->pin();
    }
    ~TransitionScript() override {
        unload();
        canvas->unpin();
        delete canvas;
    }
    // Runs statements after making the control "c" by class name.
    void runScript(const std::string& statements) {
        const std::string program =
            "pushs \"c\"\npushs \"GuiControl\"\nnew\npop\n" + statements + "\npushn 0\nret";
        ASSERT_EQ(run(program), 3);
    }

    GuiCanvas* canvas = nullptr;
};

TEST_F(TransitionScript, TheScriptWritesTheTransitionItWasGiven) {
    runScript(
        "mark\nname \"c\"\nobj\ncallm \"hide\"\npop\n"
        "name \"a\"\nmark\nname \"c\"\nobj\ncallm \"createAnimation\"\nassign\n"
        "name \"a\"\nobj\npushs \"transition\"\nmember\npushs \"FlipInRight\"\nassign\n"
        "name \"a\"\nobj\npushs \"duration\"\nmember\npushn 2\nassign\n"
        "name \"a\"\nobj\npushs \"tabfirstonshow\"\nmember\npushn 0\nassign\n");
    auto* c = dynamic_cast<GuiControl*>(world.universe()->findVar("c"));
    ASSERT_NE(c, nullptr);
    TKelnoVar* held = world.universe()->findVar("a");
    ASSERT_NE(held, nullptr);
    auto* a = dynamic_cast<TGUIAnimation*>(held->readObject());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->target, c);
    EXPECT_EQ(a->transition, TGUIAnimation::kFlipInRight);
    EXPECT_TRUE(a->isShow);
    EXPECT_TRUE(a->is3D);
    EXPECT_EQ(a->duration, 2.0f);
    EXPECT_FALSE(a->tabFirstOnShow);
    // Making a transition shows the control it was made for.
    EXPECT_TRUE(c->visible);
    EXPECT_TRUE(c->isIn3DAnimation());

    // Stopped from the script: the script's variable no longer reaches it.
    ASSERT_EQ(run("mark\nname \"c\"\nobj\ncallm \"stopAnimations\"\npop\npushn 0\nret"), 3);
    EXPECT_EQ(world.universe()->findVar("c"), c);
    EXPECT_FALSE(c->isInAnimation());
    EXPECT_EQ(held->readObject(), nullptr);
}

}  // namespace
}  // namespace transition_script_test
