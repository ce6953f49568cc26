// Colour names reach every colour text of the script library once rich text is installed: a kasm
// program writes a control's "color" by name and reads the numbers back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vm/tests/InterpTestSupport.h"

namespace color_name_script_test {
namespace {

class ColorNameScript : public vm_test::InterpFixture {
protected:
    // Making GUI objects needs rights.
    ColorNameScript() { runner->setProtectedObject(1); }

    static std::string writeAndRead(const char* colour) {
        return std::string("name \"c\"\nobj\npushs \"color\"\nmember\npushs \"") + colour +
               "\"\nassign\nname \"c\"\nobj\npushs \"color\"\nmember\nstr\n";
    }
};

TEST_F(ColorNameScript, AControlsColourTakesNamesInAnyCase) {
    ASSERT_EQ(run("pushs \"c\"\npushs \"GuiControl\"\nnew\npop\n" + writeAndRead("Indigo") +
                  writeAndRead("DARKSLATEGREY") + writeAndRead("10,20,30") + writeAndRead("Indigo ") + "ret"),
              3);
    EXPECT_EQ(stack(), (std::vector<std::string>{"s:75,0,130", "s:47,79,79", "s:10,20,30",
                                                 "s:0,0,0"}));  // an unknown name reads as numbers
}

}  // namespace
}  // namespace color_name_script_test
