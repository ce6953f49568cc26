// The script class "GuiMLTextEditCtrl" on "GuiMLTextCtrl": the editor's three settings and the
// creator. The text, the selection and the rest are the view's.
#include <algorithm>

#include "richtext/GuiMLTextEditCtrl.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"

namespace {

GuiMLTextEditCtrl* editorOf(TKelnoVar* obj) {
    return dynamic_cast<GuiMLTextEditCtrl*>(obj);
}

TProperties* makeGuiMLTextEditCtrlTable() {
    auto* t = new TProperties("GuiMLTextEditCtrl", "GuiMLTextCtrl");
    t->writesAllowed = 1;
    t->addProperty(
        "autoindenting", 'b',
        [](TKelnoVar* o) -> bool {
            GuiMLTextEditCtrl* c = editorOf(o);
            return c && c->autoIndent;
        },
        [](TKelnoVar* o, bool v) {
            if (GuiMLTextEditCtrl* c = editorOf(o)) c->autoIndent = v;
        });
    t->addProperty(
        "showcursor", 'b',
        [](TKelnoVar* o) -> bool {
            GuiMLTextEditCtrl* c = editorOf(o);
            return c && c->showCursor;
        },
        [](TKelnoVar* o, bool v) {
            if (GuiMLTextEditCtrl* c = editorOf(o)) c->showCursor = v;
        });
    t->addProperty(
        "tabspaces", 'i',
        [](TKelnoVar* o) -> int {
            GuiMLTextEditCtrl* c = editorOf(o);
            return c ? c->tabSpaces : 0;
        },
        [](TKelnoVar* o, int v) {
            if (GuiMLTextEditCtrl* c = editorOf(o))
                c->tabSpaces = std::clamp(v, 0, GuiMLTextEditCtrl::kMaxTabSpaces);
        });
    return t;
}

}  // namespace

TProperties* GuiMLTextEditCtrl::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = makeGuiMLTextEditCtrlTable();
    return instance;
}

TKelnoVar* createGuiMLTextEditCtrl(const TString& name) {
    return new GuiMLTextEditCtrl(name);
}

void registerGuiMLTextEditCtrl() {
    // Merged parents first, down the chain: the script start-up may have merged every table
    // before these existed.
    GuiControl::table()->resolveParent();
    GuiMLTextCtrl::table()->resolveParent();
    GuiMLTextEditCtrl::table()->resolveParent();
    new TObjectCreator("GuiMLTextEditCtrl", createGuiMLTextEditCtrl);
}
