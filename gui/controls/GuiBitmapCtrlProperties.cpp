// The script class "GuiBitmapCtrl": "bitmap", "tile" with its other name "wrap", "setBitmap" and
// "setValue", and the creator.
#include <span>

#include "gui/controls/GuiBitmapCtrl.h"
#include "script/ScriptNative.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"

namespace {

GuiBitmapCtrl* bitmapOf(TKelnoVar* obj) {
    return dynamic_cast<GuiBitmapCtrl*>(obj);
}

GuiBitmapCtrl* bitmapArg(std::span<const TNativeValue> args) {
    return args.empty() ? nullptr : bitmapOf(args[0].asObject());
}

TString getBitmapProperty(TKelnoVar* o) {
    GuiBitmapCtrl* c = bitmapOf(o);
    return c ? c->getBitmap() : TString();
}

void setBitmapProperty(TKelnoVar* o, const TString& v) {
    if (GuiBitmapCtrl* c = bitmapOf(o)) c->setBitmap(v);
}

bool getTileProperty(TKelnoVar* o) {
    GuiBitmapCtrl* c = bitmapOf(o);
    return c && c->getTile();
}

void setTileProperty(TKelnoVar* o, bool v) {
    if (GuiBitmapCtrl* c = bitmapOf(o)) c->setTile(v);
}

TNativeValue setBitmapMethod(std::span<const TNativeValue> args) {
    GuiBitmapCtrl* c = bitmapArg(args);
    if (c && args.size() >= 2) c->setBitmap(args[1].asText());
    return {};
}

TNativeValue setValueMethod(std::span<const TNativeValue> args) {
    GuiBitmapCtrl* c = bitmapArg(args);
    if (c && args.size() >= 3) c->setValue(args[1].asInt(), args[2].asInt());
    return {};
}

TProperties* makeGuiBitmapCtrlTable() {
    auto* t = new TProperties("GuiBitmapCtrl", "GuiControl");
    // Scripts set the inherited control values on bitmap controls the engine made, as on any
    // other control.
    t->writesAllowed = 1;
    t->addProperty("bitmap", 's', getBitmapProperty, setBitmapProperty);
    t->addProperty("tile", 'b', getTileProperty, setTileProperty);
    t->addProperty("wrap", 'b', getTileProperty, setTileProperty);
    t->addMethod("setBitmap", 'v', "s", setBitmapMethod);
    t->addMethod("setValue", 'v', "ii", setValueMethod);
    return t;
}

}  // namespace

TProperties* GuiBitmapCtrl::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = makeGuiBitmapCtrlTable();
    return instance;
}

void registerGuiBitmapCtrl() {
    // Merged parent first: the script start-up may have merged every table before this existed.
    GuiControl::table()->resolveParent();
    GuiBitmapCtrl::table()->resolveParent();
    new TObjectCreator("GuiBitmapCtrl", createGuiBitmapCtrl);
}
