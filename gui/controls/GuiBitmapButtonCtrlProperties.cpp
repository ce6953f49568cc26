// The script class "GuiBitmapButtonCtrl": "normalbitmap", "mouseoverbitmap", "pressedbitmap", the
// method "setBitmap" (name, index), and the creator.
#include <span>

#include "gui/controls/GuiBitmapButtonCtrl.h"
#include "script/ScriptNative.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"

namespace {

GuiBitmapButtonCtrl* bitmapButtonOf(TKelnoVar* obj) {
    return dynamic_cast<GuiBitmapButtonCtrl*>(obj);
}

template <int Index>
TString getButtonBitmapProperty(TKelnoVar* o) {
    GuiBitmapButtonCtrl* c = bitmapButtonOf(o);
    return c ? c->getBitmap(Index) : TString();
}

template <int Index>
void setButtonBitmapProperty(TKelnoVar* o, const TString& v) {
    if (GuiBitmapButtonCtrl* c = bitmapButtonOf(o)) c->setBitmap(v, Index);
}

TNativeValue setButtonBitmapMethod(std::span<const TNativeValue> args) {
    GuiBitmapButtonCtrl* c = args.empty() ? nullptr : bitmapButtonOf(args[0].asObject());
    if (c && args.size() >= 3) c->setBitmap(args[1].asText(), args[2].asInt());
    return {};
}

TProperties* makeGuiBitmapButtonCtrlTable() {
    auto* t = new TProperties("GuiBitmapButtonCtrl", "GuiButtonBaseCtrl");
    // Scripts set the inherited control values on bitmap buttons the engine made, as on any
    // other control.
    t->writesAllowed = 1;
    using B = GuiBitmapButtonCtrl;
    t->addProperty("mouseoverbitmap", 's', getButtonBitmapProperty<B::MouseOver>,
                   setButtonBitmapProperty<B::MouseOver>);
    t->addProperty("normalbitmap", 's', getButtonBitmapProperty<B::Normal>,
                   setButtonBitmapProperty<B::Normal>);
    t->addProperty("pressedbitmap", 's', getButtonBitmapProperty<B::Pressed>,
                   setButtonBitmapProperty<B::Pressed>);
    t->addMethod("setBitmap", 'v', "si", setButtonBitmapMethod);
    return t;
}

}  // namespace

TProperties* GuiBitmapButtonCtrl::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = makeGuiBitmapButtonCtrlTable();
    return instance;
}

void registerGuiBitmapButtonCtrl() {
    // Merged parents first: the script start-up may have merged every table before this existed.
    GuiControl::table()->resolveParent();
    GuiButtonBaseCtrl::table()->resolveParent();
    GuiBitmapButtonCtrl::table()->resolveParent();
    new TObjectCreator("GuiBitmapButtonCtrl", createGuiBitmapButtonCtrl);
}
