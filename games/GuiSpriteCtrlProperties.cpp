// The script class "GuiSpriteCtrl" on "GuiControl": one method, "startGame", and its creator.
#include "games/GuiSpriteCtrl.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"
#include "scriptlib/GlobalFunctionArgs.h"

namespace {

TProperties* makeGuiSpriteCtrlTable() {
    auto* t = new TProperties("GuiSpriteCtrl", "GuiControl");
    t->addMethod("startGame", 'v', "", [](std::span<const TNativeValue> args) -> TNativeValue {
        if (auto* c = dynamic_cast<GuiSpriteCtrl*>(global_args::object(args, 0))) c->startGame();
        return {};
    });
    return t;
}

TKelnoVar* createGuiSpriteCtrl(const TString& name) {
    return new GuiSpriteCtrl(name);
}

}  // namespace

TProperties* GuiSpriteCtrl::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = makeGuiSpriteCtrlTable();
    return instance;
}

void registerSpriteShooter() {
    GuiControl::table()->resolveParent();
    GuiSpriteCtrl::table()->resolveParent();
    new TObjectCreator("GuiSpriteCtrl", createGuiSpriteCtrl);
}
