// The script class "GuiScrollCtrl" on "GuiControl": the margin, the bar modes, the scroll
// position and the wheel and key settings; "scrolldelta", "scrollRectVisible", "scrollto",
// "scrollToBottom" and "scrollToTop"; and the creator.
#include <span>

#include "gui/controls/GuiScrollCtrl.h"
#include "script/ScriptNative.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"

namespace {

// Exposes the scroll container to scripts through one shared table of named properties and
// methods. Each accessor casts the script object it is given to the control first, so an object of
// another type reads as an empty, false or zero value and ignores writes. Writes to the margin or
// a bar mode redo the layout, position changes go through scrollTo and its clamping, and the
// remaining settings are only stored. Registration resolves the parent tables before it makes the
// creator.
const char* const kBarModeNames[] = {"alwaysOn", "alwaysOff", "dynamic"};

// The cast gives null both for a null object and for one of another class, so callers need a
// single test.
GuiScrollCtrl* scrollOf(TKelnoVar* o) {
    return dynamic_cast<GuiScrollCtrl*>(o);
}

// The control is argument 0, so the script's own arguments start at index 1.
GuiScrollCtrl* scrollArg(std::span<const TNativeValue> args) {
    return args.empty() ? nullptr : scrollOf(args[0].asObject());
}

TNativeValue scrollDeltaMethod(std::span<const TNativeValue> args) {
    GuiScrollCtrl* c = scrollArg(args);
    // Three counts the control and the two numbers; a shorter call does nothing.
    if (c && args.size() >= 3) c->scrollDelta(args[1].asInt(), args[2].asInt());
    return {};
}

TNativeValue scrollRectVisibleMethod(std::span<const TNativeValue> args) {
    GuiScrollCtrl* c = scrollArg(args);
    if (c && args.size() >= 5) {
        RectI r{args[1].asInt(), args[2].asInt(), args[3].asInt(), args[4].asInt()};
        // The container limits the size in this local copy, so the script does not see the reduced
        // rectangle.
        c->scrollRectVisible(r);
    }
    return {};
}

TNativeValue scrollToMethod(std::span<const TNativeValue> args) {
    GuiScrollCtrl* c = scrollArg(args);
    if (c && args.size() >= 3) c->scrollTo(args[1].asInt(), args[2].asInt());
    return {};
}

TNativeValue scrollToBottomMethod(std::span<const TNativeValue> args) {
    // The largest position: scrollTo brings it back to the content's end.
    if (GuiScrollCtrl* c = scrollArg(args)) c->scrollTo(0, INT32_MAX);
    return {};
}

TNativeValue scrollToTopMethod(std::span<const TNativeValue> args) {
    if (GuiScrollCtrl* c = scrollArg(args)) c->scrollTo(0, 0);
    return {};
}

void setBarMode(TKelnoVar* o, const TString& v, bool vertical) {
    GuiScrollCtrl* c = scrollOf(o);
    const int32_t mode = GuiScrollCtrl::barModeOfName(v);
    // An unknown name leaves the mode as it was and triggers no layout.
    if (!c || mode < 0) return;
    (vertical ? c->vScrollBarMode : c->hScrollBarMode) = mode;
    // A new mode can show or hide a bar, which changes the view and may move the scroll position.
    c->computeSizes();
}

TProperties* makeGuiScrollCtrlTable() {
    auto* t = new TProperties("GuiScrollCtrl", "GuiControl");
    t->writesAllowed = 1;
    t->addProperty(
        "childMargin", 's',
        [](TKelnoVar* o) -> TString {
            GuiScrollCtrl* c = scrollOf(o);
            return c ? formatPoint2I(c->childMargin) : TString();
        },
        [](TKelnoVar* o, const TString& v) {
            GuiScrollCtrl* c = scrollOf(o);
            if (!c) return;
            parsePoint2I(v, c->childMargin);
            // The margin shifts the content origin and shrinks the view on both sides, so the
            // layout is redone at once.
            c->computeSizes();
        });
    // Stored only: the next thumb computation uses it.
    t->addProperty(
        "constantThumbHeight", 'b',
        [](TKelnoVar* o) -> bool {
            GuiScrollCtrl* c = scrollOf(o);
            return c && c->constantThumbHeight;
        },
        [](TKelnoVar* o, bool v) {
            if (GuiScrollCtrl* c = scrollOf(o)) c->constantThumbHeight = v;
        });
    t->addProperty(
        "hScrollBar", 's',
        [](TKelnoVar* o) -> TString {
            GuiScrollCtrl* c = scrollOf(o);
            return c ? TString(GuiScrollCtrl::barModeName(c->hScrollBarMode)) : TString();
        },
        [](TKelnoVar* o, const TString& v) { setBarMode(o, v, false); });
    t->addProperty(
        "scrollpos", 's',
        [](TKelnoVar* o) -> TString {
            GuiScrollCtrl* c = scrollOf(o);
            return c ? formatPoint2I(c->scrollPos) : TString();
        },
        [](TKelnoVar* o, const TString& v) {
            GuiScrollCtrl* c = scrollOf(o);
            if (!c) return;
            Point2I p;
            parsePoint2I(v, p);
            // Going through scrollTo instead of storing the point keeps it in range and raises
            // "onScrolled" on a change. Without children the write has no effect.
            c->scrollTo(p.x, p.y);
        });
    t->addProperty(
        "tile", 'b',
        [](TKelnoVar* o) -> bool {
            GuiScrollCtrl* c = scrollOf(o);
            return c && c->tile;
        },
        [](TKelnoVar* o, bool v) {
            if (GuiScrollCtrl* c = scrollOf(o)) c->tile = v;
        });
    t->addProperty(
        "vScrollBar", 's',
        [](TKelnoVar* o) -> TString {
            GuiScrollCtrl* c = scrollOf(o);
            return c ? TString(GuiScrollCtrl::barModeName(c->vScrollBarMode)) : TString();
        },
        [](TKelnoVar* o, const TString& v) { setBarMode(o, v, true); });
    t->addProperty(
        "wheelScrollLines", 'i',
        [](TKelnoVar* o) -> int {
            GuiScrollCtrl* c = scrollOf(o);
            return c ? c->wheelScrollLines : 0;
        },
        [](TKelnoVar* o, int v) {
            GuiScrollCtrl* c = scrollOf(o);
            // The wheel step is the line height times this number, so 0 would stop the wheel and a
            // negative value would reverse it.
            if (c && v > 0) c->wheelScrollLines = v;
        });
    t->addProperty(
        "willFirstRespond", 'b',
        [](TKelnoVar* o) -> bool {
            GuiScrollCtrl* c = scrollOf(o);
            return c && c->willFirstRespond;
        },
        [](TKelnoVar* o, bool v) {
            if (GuiScrollCtrl* c = scrollOf(o)) c->willFirstRespond = v;
        });
    // The signature letters leave out the control: "ii" goes with a handler that needs three
    // arguments, "iiii" with one that needs five.
    t->addMethod("scrolldelta", 'v', "ii", scrollDeltaMethod);
    t->addMethod("scrollRectVisible", 'v', "iiii", scrollRectVisibleMethod);
    t->addMethod("scrollto", 'v', "ii", scrollToMethod);
    t->addMethod("scrollToBottom", 'v', "", scrollToBottomMethod);
    t->addMethod("scrollToTop", 'v', "", scrollToTopMethod);
    return t;
}

}  // namespace

const char* GuiScrollCtrl::barModeName(int32_t mode) {
    // The mode is the index, so the names must stay in the order of the BarMode values: 1 gives
    // "alwaysOff". Anything outside 0 to 2 gives an empty text.
    return mode >= 0 && mode < 3 ? kBarModeNames[mode] : "";
}

int32_t GuiScrollCtrl::barModeOfName(const TString& name) {
    for (int32_t i = 0; i < 3; ++i) {
        // The index of the matching name is the mode itself; setBarMode relies on the -1 below to
        // reject other text.
        if (name == kBarModeNames[i]) return i;
    }
    return -1;
}

TProperties* GuiScrollCtrl::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = makeGuiScrollCtrlTable();
    // The table is built on the first call, and later calls return the same pointer.
    return instance;
}

TKelnoVar* createGuiScrollCtrl(const TString& name) {
    // Nothing here keeps the new control; the caller receives the bare pointer.
    return new GuiScrollCtrl(name);
}

void registerGuiScrollCtrl() {
    // Merged parent first: the script start-up may have merged every table before this existed.
    GuiControl::table()->resolveParent();
    GuiScrollCtrl::table()->resolveParent();
    // Made last, so the tables are already resolved when the creator for this type name comes into
    // being.
    new TObjectCreator("GuiScrollCtrl", createGuiScrollCtrl);
}
