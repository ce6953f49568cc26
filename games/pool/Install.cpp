#include "games/pool/Install.h"

#include "games/pool/GuiBilliardCtrl.h"
#include "games/pool/TBilliardBall.h"
#include "games/pool/TBilliardCalculation.h"
#include "gui/GuiControl.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"
#include "script/TStaticVarProperties.h"

namespace {

// Made once; the tables, lists and creators live until the process ends.
void registerOnce() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    TBilliardBall::standardColours();
    TBilliardBall::alternateColours();
    // Parents merged first: the script start-up may have merged every table before these existed.
    TStaticVarProperties::get()->resolveParent();
    TBilliardBall::table()->resolveParent();
    TBilliardCalculation::table()->resolveParent();
    GuiControl::table()->resolveParent();
    GuiBilliardCtrl::table()->resolveParent();
    new TObjectCreator("TBilliardCalculation", createTBilliardCalculation);
    new TObjectCreator("GuiBilliardCtrl", createGuiBilliardCtrl);
}

}  // namespace

void installGamesPool() {
    registerOnce();
}
