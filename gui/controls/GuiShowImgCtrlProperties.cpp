// The script class "GuiShowImgCtrl" on "GuiControl": "ani", "dir", "layer", "offsetx" and
// "offsety", the inherited colour, mode and style taken out so they reach the show-image, and the
// creator. The show-image is joined to the control, so the table's own entries are followed by
// those of the show-image's table.
#include "base/TList.h"
#include "display/TShowImg.h"
#include "gui/controls/GuiShowImgCtrl.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"

namespace {

// The control's table: its own entries, then the own entries of the show-image's table.
class ShowImgCtrlTable : public TProperties {
public:
    using TProperties::TProperties;
    TList* getOwnProperties() override {
        TList* own = TProperties::getOwnProperties();
        TList* showImgEntries = TShowImg::table()->getOwnProperties();
        for (int i = 0; i < showImgEntries->count(); ++i) own->add(showImgEntries->get(i));
        delete showImgEntries;
        return own;
    }
};

GuiShowImgCtrl* showImgCtrlOf(TKelnoVar* o) {
    return dynamic_cast<GuiShowImgCtrl*>(o);
}

TShowImg* showImgOf(TKelnoVar* o) {
    GuiShowImgCtrl* c = showImgCtrlOf(o);
    return c ? c->getShowImg() : nullptr;
}

// The default layer code of a control's show-image, answered when it is gone.
constexpr int kScreenLayerCode = 4;
// What "dir" reads without a kani actor.
constexpr int kDefaultDir = 2;

TProperties* makeGuiShowImgCtrlTable() {
    auto* t = new ShowImgCtrlTable("GuiShowImgCtrl", "GuiControl");
    // Scripts set the inherited control values on the engine's own controls of this class too.
    t->writesAllowed = 1;
    t->addProperty(
        "ani", 's',
        [](TKelnoVar* o) -> TString {
            TShowImg* s = showImgOf(o);
            return s ? s->getKaniAni() : TString();
        },
        [](TKelnoVar* o, const TString& value) {
            if (GuiShowImgCtrl* c = showImgCtrlOf(o)) c->setAni(value);
        });
    t->addProperty(
        "dir", 'i',
        [](TKelnoVar* o) -> int {
            TShowImg* s = showImgOf(o);
            return s ? s->getKaniDir() : kDefaultDir;
        },
        [](TKelnoVar* o, int value) {
            if (GuiShowImgCtrl* c = showImgCtrlOf(o)) c->setDir(value);
        });
    t->addProperty(
        "layer", 'i',
        [](TKelnoVar* o) -> int {
            TShowImg* s = showImgOf(o);
            return s ? s->getLayerCode() : kScreenLayerCode;
        },
        [](TKelnoVar* o, int value) {
            if (TShowImg* s = showImgOf(o)) s->setLayer(value);
        });
    t->addProperty(
        "offsetx", 'i',
        [](TKelnoVar* o) -> int {
            GuiShowImgCtrl* c = showImgCtrlOf(o);
            return c ? c->offsetx : 0;
        },
        [](TKelnoVar* o, int value) {
            if (GuiShowImgCtrl* c = showImgCtrlOf(o)) c->setOffset(value, c->offsety);
        });
    t->addProperty(
        "offsety", 'i',
        [](TKelnoVar* o) -> int {
            GuiShowImgCtrl* c = showImgCtrlOf(o);
            return c ? c->offsety : 0;
        },
        [](TKelnoVar* o, int value) {
            if (GuiShowImgCtrl* c = showImgCtrlOf(o)) c->setOffset(c->offsetx, value);
        });
    // On this control these names are the show-image's: its colour, alpha and colour-effect mode,
    // and a text's style.
    for (const char* name : {"red", "green", "blue", "alpha", "mode", "style"}) t->hideProperty(name);
    return t;
}

}  // namespace

TProperties* GuiShowImgCtrl::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = makeGuiShowImgCtrlTable();
    return instance;
}

TKelnoVar* createGuiShowImgCtrl(const TString& name) {
    return new GuiShowImgCtrl(name);
}

void registerGuiShowImgCtrl() {
    // Merged parent first (the script start-up may have merged every table before this existed),
    // so the removed entries are found in the joined table.
    GuiControl::table()->resolveParent();
    GuiShowImgCtrl::table()->resolveParent();
    new TObjectCreator("GuiShowImgCtrl", createGuiShowImgCtrl);
}
