// The script classes of the accordion: "GuiAccordionEntry" on "TKelnoVar" ("id", "image"; no
// creator: rows come from the accordion) and "GuiAccordionCtrl" on "GuiAnimationCtrl"
// ("backgroundimage"; "addRow", "insertRow", "clearRows", "removeRow", "removeRowById", each
// refused while the control's script access is restricted), with its creator.
#include <span>

#include "gui/controls/GuiAccordionCtrl.h"
#include "script/ScriptNative.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"

namespace {

GuiAccordionEntry* entryOf(TKelnoVar* o) {
    return dynamic_cast<GuiAccordionEntry*>(o);
}

GuiAccordionCtrl* accordionOf(TKelnoVar* o) {
    return dynamic_cast<GuiAccordionCtrl*>(o);
}

// The accordion a method was called on, null when it is none or its script access is restricted.
GuiAccordionCtrl* openAccordion(std::span<const TNativeValue> args, size_t needed) {
    if (args.size() < needed) return nullptr;
    GuiAccordionCtrl* c = accordionOf(args[0].asObject());
    return c && !c->scriptAccessRestricted ? c : nullptr;
}

TNativeValue addRowMethod(std::span<const TNativeValue> args) {
    GuiAccordionCtrl* c = openAccordion(args, 2);
    return TNativeValue::ofObject(c ? c->createRow(args[1].asInt(), -1) : nullptr);
}

TNativeValue insertRowMethod(std::span<const TNativeValue> args) {
    GuiAccordionCtrl* c = openAccordion(args, 3);
    return TNativeValue::ofObject(c ? c->createRow(args[2].asInt(), args[1].asInt()) : nullptr);
}

TNativeValue clearRowsMethod(std::span<const TNativeValue> args) {
    if (GuiAccordionCtrl* c = openAccordion(args, 1)) c->clearRows();
    return {};
}

TNativeValue removeRowMethod(std::span<const TNativeValue> args) {
    if (GuiAccordionCtrl* c = openAccordion(args, 2)) c->removeRow(args[1].asInt());
    return {};
}

TNativeValue removeRowByIdMethod(std::span<const TNativeValue> args) {
    if (GuiAccordionCtrl* c = openAccordion(args, 2)) c->removeRowById(args[1].asInt());
    return {};
}

}  // namespace

TProperties* GuiAccordionEntry::table() {
    // Never destroyed: rows may point at it while other statics are torn down.
    static TProperties* const instance = [] {
        auto* t = new TProperties("GuiAccordionEntry", "TKelnoVar");
        t->writesAllowed = 1;
        t->addProperty(
            "id", 'i',
            [](TKelnoVar* o) -> int {
                GuiAccordionEntry* e = entryOf(o);
                return e ? e->id : 0;
            },
            [](TKelnoVar* o, int v) {
                if (GuiAccordionEntry* e = entryOf(o)) e->id = v;
            });
        // Written without a redraw: the accordion's next drawing shows it.
        t->addProperty(
            "image", 's',
            [](TKelnoVar* o) -> TString {
                GuiAccordionEntry* e = entryOf(o);
                return e ? e->image : TString();
            },
            [](TKelnoVar* o, const TString& v) {
                if (GuiAccordionEntry* e = entryOf(o)) e->image = v;
            });
        return t;
    }();
    return instance;
}

TProperties* GuiAccordionCtrl::table() {
    static TProperties* const instance = [] {
        auto* t = new TProperties("GuiAccordionCtrl", "GuiAnimationCtrl");
        t->writesAllowed = 1;
        t->addProperty(
            "backgroundimage", 's',
            [](TKelnoVar* o) -> TString {
                GuiAccordionCtrl* c = accordionOf(o);
                return c ? c->backgroundImage : TString();
            },
            [](TKelnoVar* o, const TString& v) {
                if (GuiAccordionCtrl* c = accordionOf(o)) c->setBackgroundImage(v);
            });
        t->addMethod("addRow", 'o', "i", addRowMethod);
        t->addMethod("insertRow", 'o', "ii", insertRowMethod);
        t->addMethod("clearRows", 'v', "", clearRowsMethod);
        t->addMethod("removeRow", 'v', "i", removeRowMethod);
        t->addMethod("removeRowById", 'v', "i", removeRowByIdMethod);
        return t;
    }();
    return instance;
}

void registerGuiAccordionCtrl() {
    // Merged parents first: the script start-up may have merged every table before these existed.
    registerGuiAnimationCtrl();
    GuiAccordionEntry::table()->resolveParent();
    GuiAccordionCtrl::table()->resolveParent();
    new TObjectCreator("GuiAccordionCtrl", createGuiAccordionCtrl);
}
