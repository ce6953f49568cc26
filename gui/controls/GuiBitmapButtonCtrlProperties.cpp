// The script class "GuiBitmapButtonCtrl": "normalbitmap", "mouseoverbitmap", "pressedbitmap", the
// method "setBitmap" (name, index), and the creator.
#include <span>

#include "gui/controls/GuiBitmapButtonCtrl.h"
#include "script/ScriptNative.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"

namespace {

GuiBitmapButtonCtrl* buttonOf(TKelnoVar* obj) {
    return dynamic_cast<GuiBitmapButtonCtrl*>(obj);
}

template <int Index>
TString getBitmapProperty(TKelnoVar* o) {
    GuiBitmapButtonCtrl* c = buttonOf(o);
    return c ? c->getBitmap(Index) : TString();
}

template <int Index>
void setBitmapProperty(TKelnoVar* o, const TString& v) {
    if (GuiBitmapButtonCtrl* c = buttonOf(o)) c->setBitmap(v, Index);
}

TNativeValue setBitmapMethod(std::span<const TNativeValue> args) {
    GuiBitmapButtonCtrl* c = args.empty() ? nullptr : buttonOf(args[0].asObject());
    if (c && args.size() >= 3) c->setBitmap(args[1].asText(), args[2].asInt());
    return {};
}

TProperties* makeTable() {
    auto* t = new TProperties("GuiBitmapButtonCtrl", "GuiButtonBaseCtrl");
    // Scripts set the inherited control values on bitmap buttons the engine made, as on any
    // other control.
    t->writesAllowed = 1;
    using B = GuiBitmapButtonCtrl;
    t->addProperty("mouseoverbitmap", 's', getBitmapProperty<B::MouseOver>, setBitmapProperty<B::MouseOver>);
    t->addProperty("normalbitmap", 's', getBitmapProperty<B::Normal>, setBitmapProperty<B::Normal>);
    t->addProperty("pressedbitmap", 's', getBitmapProperty<B::Pressed>, setBitmapProperty<B::Pressed>);
    t->addMethod("setBitmap", 'v', "si", setBitmapMethod);
    return t;
}

}  // namespace

TProperties* GuiBitmapButtonCtrl::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = makeTable();
    return instance;
}

void registerGuiBitmapButtonCtrl() {
    // Merged parents first: the script start-up may have merged every table before this existed.
    GuiControl::table()->resolveParent();
    GuiButtonBaseCtrl::table()->resolveParent();
    GuiBitmapButtonCtrl::table()->resolveParent();
    new TObjectCreator("GuiBitmapButtonCtrl", createGuiBitmapButtonCtrl);
}
