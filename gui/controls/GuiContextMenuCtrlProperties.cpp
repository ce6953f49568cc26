// The script class "GuiContextMenuCtrl" on "GuiControl": "maxPopupHeight", the profiles of the
// frame ("scrollprofile", and "profile" in place of the inherited one) and of the list
// ("textprofile"), the list's "rows" and "width"; the methods "close", "isOpen", "open",
// "openAtMouse"; and the creator. The list is joined to the menu, so the table's own entries are
// followed by those of the list's table.
#include <algorithm>

#include "base/TList.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControlProfile.h"
#include "gui/controls/GuiArrayCtrl.h"
#include "gui/controls/GuiContextMenuCtrl.h"
#include "gui/controls/GuiScrollCtrl.h"
#include "gui/controls/hooks.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"

namespace {

// The menu's table: its own entries, then the own entries of the joined list's table.
class ContextMenuTable : public TProperties {
public:
    using TProperties::TProperties;
    TList* getOwnProperties() override {
        TList* own = TProperties::getOwnProperties();
        if (TProperties* listTable = contextLists().listTable()) {
            TList* listEntries = listTable->getOwnProperties();
            for (int i = 0; i < listEntries->count(); ++i) own->add(listEntries->get(i));
            delete listEntries;
        }
        return own;
    }
};

GuiContextMenuCtrl* menuOf(TKelnoVar* obj) {
    return dynamic_cast<GuiContextMenuCtrl*>(obj);
}

GuiContextMenuCtrl* menuArg(std::span<const TNativeValue> args, size_t index) {
    return index < args.size() ? menuOf(args[index].asObject()) : nullptr;
}

// A profile object, or the profile a reference names; anything else gives null.
GuiControlProfile* profileOf(TKelnoVar* value) {
    if (!value) return nullptr;
    if (auto* profile = dynamic_cast<GuiControlProfile*>(value)) return profile;
    return dynamic_cast<GuiControlProfile*>(value->readObject());
}

TKelnoVar* frameProfile(TKelnoVar* o) {
    GuiContextMenuCtrl* c = menuOf(o);
    return c && c->scrollCtrl ? c->scrollCtrl->getProfile() : nullptr;
}

void setFrameProfile(TKelnoVar* o, TKelnoVar* value) {
    GuiContextMenuCtrl* c = menuOf(o);
    GuiControlProfile* profile = profileOf(value);
    if (c && c->scrollCtrl && profile) c->scrollCtrl->setProfile(profile);
}

TNativeValue closeMethod(std::span<const TNativeValue> args) {
    if (GuiContextMenuCtrl* c = menuArg(args, 0)) c->close();
    return {};
}

TNativeValue isOpenMethod(std::span<const TNativeValue> args) {
    GuiContextMenuCtrl* c = menuArg(args, 0);
    return TNativeValue::ofBool(c && c->isOpen);
}

TNativeValue openMethod(std::span<const TNativeValue> args) {
    GuiContextMenuCtrl* c = menuArg(args, 0);
    if (!c || args.size() < 3) return {};
    if (GuiCanvas* canvas = lastInputCanvas()) c->openAt(canvas, {args[1].asInt(), args[2].asInt()}, true);
    return {};
}

TNativeValue openAtMouseMethod(std::span<const TNativeValue> args) {
    GuiContextMenuCtrl* c = menuArg(args, 0);
    if (!c) return {};
    if (GuiCanvas* canvas = lastInputCanvas()) c->openAt(canvas, canvas->getPointerPosition(0), true);
    return {};
}

TProperties* makeGuiContextMenuCtrlTable() {
    auto* t = new ContextMenuTable("GuiContextMenuCtrl", "GuiControl");
    t->addProperty(
        "maxPopupHeight", 'i',
        [](TKelnoVar* o) -> int {
            GuiContextMenuCtrl* c = menuOf(o);
            return c ? c->maxPopupHeight : 0;
        },
        [](TKelnoVar* o, int v) {
            if (GuiContextMenuCtrl* c = menuOf(o)) c->maxPopupHeight = v;
        });
    t->addAcceptStringProperty("scrollprofile", 'o', frameProfile, setFrameProfile);
    t->addAcceptStringProperty(
        "textprofile", 'o',
        [](TKelnoVar* o) -> TKelnoVar* {
            GuiContextMenuCtrl* c = menuOf(o);
            return c && c->listCtrl ? c->listCtrl->getProfile() : nullptr;
        },
        [](TKelnoVar* o, TKelnoVar* value) {
            GuiContextMenuCtrl* c = menuOf(o);
            GuiControlProfile* profile = profileOf(value);
            if (c && c->listCtrl && profile) c->listCtrl->setProfile(profile);
        });
    // Scripts style a menu through its frame: "profile" is the frame's, as "scrollprofile".
    t->addAcceptStringProperty("profile", 'o', frameProfile, setFrameProfile);
    t->addProperty(
        "rows", 'o',
        [](TKelnoVar* o) -> TKelnoVar* {
            GuiContextMenuCtrl* c = menuOf(o);
            return c && c->listCtrl ? c->listCtrl->findVar(TString("rows")) : nullptr;
        },
        nullptr);
    t->addProperty(
        "width", 'i',
        [](TKelnoVar* o) -> int {
            GuiContextMenuCtrl* c = menuOf(o);
            return c && c->listCtrl ? c->listCtrl->getExtent().x : 0;
        },
        [](TKelnoVar* o, int v) {
            GuiContextMenuCtrl* c = menuOf(o);
            if (!c || !c->scrollCtrl) return;
            c->scrollCtrl->resize(c->scrollCtrl->getPosition(),
                                  {std::max(v, 1), c->scrollCtrl->getExtent().y});
        });
    t->addMethod("close", 'v', "", closeMethod);
    t->addMethod("isOpen", 'b', "", isOpenMethod);
    t->addMethod("open", 'v', "ii", openMethod);
    t->addMethod("openAtMouse", 'v', "", openAtMouseMethod);
    return t;
}

}  // namespace

TProperties* GuiContextMenuCtrl::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = makeGuiContextMenuCtrlTable();
    return instance;
}

void registerGuiContextMenuCtrl() {
    // Merged parent first: the script start-up may have merged every table before this existed.
    GuiControl::table()->resolveParent();
    GuiContextMenuCtrl::table()->resolveParent();
    new TObjectCreator("GuiContextMenuCtrl", createGuiContextMenuCtrl);
}
