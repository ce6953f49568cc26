// The script classes of the picture wheel: "GuiSlideShowEntry" on "TKelnoVar" (no creator: rows
// come from the wheel) and "GuiSlideShowCtrl" on "GuiAnimationCtrl" with its creator.
#include <span>

#include "gui/shell/GuiSlideShowCtrl.h"
#include "gui/shell/ShellScriptTables.h"
#include "script/ScriptNative.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"

namespace {

using Args = std::span<const TNativeValue>;

GuiSlideShowEntry* entryOf(TKelnoVar* o) {
    return dynamic_cast<GuiSlideShowEntry*>(o);
}

GuiSlideShowCtrl* wheelOf(TKelnoVar* o) {
    return dynamic_cast<GuiSlideShowCtrl*>(o);
}

// The wheel a method was called on when it has its arguments and scripts may change it; null
// otherwise.
GuiSlideShowCtrl* wheelArg(Args args, size_t needed) {
    GuiSlideShowCtrl* c = args.size() >= needed ? wheelOf(args[0].asObject()) : nullptr;
    return c && !c->scriptAccessRestricted ? c : nullptr;
}

TNativeValue addRowMethod(Args args) {
    GuiSlideShowCtrl* c = wheelArg(args, 2);
    return TNativeValue::ofObject(c ? c->insertSlide(args[1].asInt(), -1) : nullptr);
}

TNativeValue insertRowMethod(Args args) {
    GuiSlideShowCtrl* c = wheelArg(args, 3);
    return TNativeValue::ofObject(c ? c->insertSlide(args[2].asInt(), args[1].asInt()) : nullptr);
}

TNativeValue clearRowsMethod(Args args) {
    if (GuiSlideShowCtrl* c = wheelArg(args, 1)) c->clearSlides();
    return {};
}

TNativeValue removeRowMethod(Args args) {
    if (GuiSlideShowCtrl* c = wheelArg(args, 2)) c->removeSlide(args[1].asInt());
    return {};
}

TNativeValue removeRowByIdMethod(Args args) {
    GuiSlideShowCtrl* c = wheelArg(args, 2);
    if (c) c->removeSlide(c->findSlideById(args[1].asInt()));
    return {};
}

}  // namespace

TProperties* GuiSlideShowEntry::table() {
    // Never destroyed: rows may point at it while other statics are torn down.
    static TProperties* const instance = [] {
        auto* t = new TProperties("GuiSlideShowEntry", "TKelnoVar");
        t->writesAllowed = 1;
        t->addProperty(
            "id", 'i',
            [](TKelnoVar* o) -> int {
                GuiSlideShowEntry* e = entryOf(o);
                return e ? e->id : -1;
            },
            [](TKelnoVar* o, int v) {
                if (GuiSlideShowEntry* e = entryOf(o)) e->id = v;
            });
        // A new image drops the panels of the old one; the next frame pass builds them.
        t->addProperty(
            "image", 's',
            [](TKelnoVar* o) -> TString {
                GuiSlideShowEntry* e = entryOf(o);
                return e ? e->image : TString();
            },
            [](TKelnoVar* o, const TString& v) {
                GuiSlideShowEntry* e = entryOf(o);
                if (!e || e->image == v) return;
                e->image = v;
                e->releasePanels();
            });
        return t;
    }();
    return instance;
}

TProperties* GuiSlideShowCtrl::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = [] {
        auto* t = new TProperties("GuiSlideShowCtrl", "GuiAnimationCtrl");
        t->writesAllowed = 1;
        t->addProperty(
            "isendless", 'b',
            [](TKelnoVar* o) -> bool {
                GuiSlideShowCtrl* c = wheelOf(o);
                return c && c->isendless;
            },
            [](TKelnoVar* o, bool v) {
                GuiSlideShowCtrl* c = wheelOf(o);
                if (!c || c->isendless == v) return;
                c->isendless = v;
                c->repaint(false);
            });
        t->addProperty(
            "overlayimage", 's',
            [](TKelnoVar* o) -> TString {
                GuiSlideShowCtrl* c = wheelOf(o);
                return c ? c->overlayimage : TString();
            },
            [](TKelnoVar* o, const TString& v) {
                if (GuiSlideShowCtrl* c = wheelOf(o)) c->overlayimage = v;
            });
        t->addProperty("scrollonvisible", 'b', SHELL_CONTROL_BOOL(GuiSlideShowCtrl, scrollonvisible));

        t->addMethod("addRow", 'o', "i", addRowMethod);
        t->addMethod("clearRows", 'v', "", clearRowsMethod);
        t->addMethod("insertRow", 'o', "ii", insertRowMethod);
        t->addMethod("removeRow", 'v', "i", removeRowMethod);
        t->addMethod("removeRowById", 'v', "i", removeRowByIdMethod);
        return t;
    }();
    return instance;
}

void registerGuiSlideShowCtrl() {
    // Merged parents first: the script start-up may have merged every table before these existed.
    GuiControl::table()->resolveParent();
    GuiAnimationCtrl::table()->resolveParent();
    GuiSlideShowEntry::table()->resolveParent();
    GuiSlideShowCtrl::table()->resolveParent();
    new TObjectCreator("GuiSlideShowCtrl", createGuiSlideShowCtrl);
}
