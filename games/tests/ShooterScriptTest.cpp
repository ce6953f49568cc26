// The demo's shooter script (data/demo/offline/Shooter.kasm), assembled from its source and run
// as the offline weapon "games/Shooter": opengame() builds the window with the game and its score
// label, the game's events reach the script's handlers, and the button shown after the lost game
// starts a new one.
#include <gtest/gtest.h>

#include <string>

#include "games/tests/ShooterSupport.h"
#include "gui/controls/GuiTextCtrl.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "testing/TempDir.h"
#include "tools/kasm/Kasm.h"

namespace shooter_script_test {
namespace {

using namespace shooter_test;

class ShooterScript : public ShooterFixture {
public:
    TKelnoVar* named(const char* name) const { return world.universe()->findVar(TString(name)); }
    std::string textOf(const char* name) const {
        auto* label = dynamic_cast<GuiControl*>(named(name));
        TKelnoVar* owner = nullptr;
        TScriptProperty* text = label ? label->findProperty(TString("text"), owner) : nullptr;
        return text ? str(text->readString(label)) : "<none>";
    }
    bool visible(const char* name) const {
        auto* control = dynamic_cast<GuiControl*>(named(name));
        return control && control->visible;
    }
    // Lets the universe deliver the queued events.
    void deliver() {
        for (int i = 0; i < 3; ++i) world.universe()->tick();
    }
};

TEST_F(ShooterScript, OpenGameShowsTheGameAndItsScoreAndAClickAfterTheLostGameStartsAgain) {
    const std::string source =
        testing_support::readFileBytes(std::string(KELNO_SOURCE_DIR) + "/data/demo/offline/Shooter.kasm");
    ASSERT_FALSE(source.empty());
    const kasm::AssembleResult program = kasm::assemble(source, "Shooter.kasm");
    ASSERT_TRUE(program.ok) << program.error;
    TKelnoVar* weapon = world.addWeapon("games/Shooter");
    weapon->loadCompiledScript(program.code());

    delete weapon->callFunction(TString("opengame"), nullptr);
    auto* game = dynamic_cast<GuiSpriteCtrl*>(named("ShooterGame"));
    ASSERT_NE(game, nullptr);
    auto* window = dynamic_cast<GuiControl*>(named("ShooterWindow"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(game->getParent(), window);
    // The field fills the window inside the skin's frame: its 20-pixel bar and 4-pixel sides.
    EXPECT_EQ(game->getPosition().x, 4) << "the field fits the window's frame";
    EXPECT_EQ(game->getPosition().y, 20) << "the field fits the window's frame";
    EXPECT_EQ(game->getExtent().x, 472);
    EXPECT_EQ(game->getExtent().y, 296);
    EXPECT_EQ(textOf("ShooterScore"), "Score: 0");
    EXPECT_FALSE(visible("ShooterAgain"));

    // A destroyed enemy: the label follows the score.
    game->onPreRender();
    for (int32_t i = 0; i < game->slotCount(); ++i)
        if (auto* enemy = dynamic_cast<GuiSpriteEnemy*>(game->slot(i))) enemy->hitPoints = 0;
    game->onPreRender();
    deliver();
    EXPECT_EQ(textOf("ShooterScore"), "Score: 10");

    // The lost game offers a new one; the click starts it.
    game->playerRecord().ship->hitPoints = 0;
    game->onPreRender();
    deliver();
    EXPECT_TRUE(visible("ShooterAgain"));
    named("ShooterAgain")->triggerEvent("onAction", "");
    deliver();
    EXPECT_EQ(game->playerRecord().ship->hitPoints, 400);
    EXPECT_EQ(game->score, 0);
    EXPECT_EQ(textOf("ShooterScore"), "Score: 0");
    EXPECT_FALSE(visible("ShooterAgain"));

    // Opened again: the same window, shown.
    window->setVisible(false);
    delete weapon->callFunction(TString("opengame"), nullptr);
    EXPECT_EQ(named("ShooterGame"), game);
    EXPECT_TRUE(window->visible);
}

}  // namespace
}  // namespace shooter_script_test
