// The script classes of the frame set: "TFrameDetail" on "TKelnoVar" (no creator: details come
// from the set) and "GuiFrameSetCtrl" on "GuiControl" with its creator. The set's own detail is
// joined to it, so the set's table lists its own entries and then the detail's.
#include <span>

#include "base/TList.h"
#include "gui/shell/GuiFrameSetCtrl.h"
#include "script/ScriptNative.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"

namespace {

using Args = std::span<const TNativeValue>;

// Indexed by the FrameBorderMode values, for reading and for writing; the order here and in the
// enum must stay the same.
const char* const kBorderModeNames[] = {"alwaysOn", "alwaysOff", "dynamic"};

// A table that reports the detail's entries as the set's own, so a listing of the set's properties
// includes borderWidth and the rest.
class FrameSetTable : public TProperties {
public:
    using TProperties::TProperties;
    TList* getOwnProperties() override {
        TList* own = TProperties::getOwnProperties();
        // This list belongs to the caller and is deleted after copying. The entries it points to
        // are shared with the detail's table and stay alive.
        TList* detailEntries = TFrameDetail::table()->getOwnProperties();
        for (int i = 0; i < detailEntries->count(); ++i) own->add(detailEntries->get(i));
        delete detailEntries;
        return own;
    }
};

// Null for a null object or one of another type; the accessors below then read a default or ignore
// the write.
TFrameDetail* detailOf(TKelnoVar* o) {
    return dynamic_cast<TFrameDetail*>(o);
}

GuiFrameSetCtrl* setOf(TKelnoVar* o) {
    return dynamic_cast<GuiFrameSetCtrl*>(o);
}

// The first argument is the set itself and is included in the needed number: setColumnOffset takes
// two script arguments and asks for 3. Too few arguments or another kind of object gives null.
GuiFrameSetCtrl* setArg(Args args, size_t needed) {
    return args.size() >= needed ? setOf(args[0].asObject()) : nullptr;
}

// The range check protects the array index; a mode outside 0 to 2 reads as "".
TString modeName(int32_t mode) {
    return mode >= 0 && mode < 3 ? TString(kBorderModeNames[mode]) : TString();
}

// A mode by its name; "" is "dynamic"; anything else leaves the mode as it was.
void writeMode(int32_t& mode, const TString& text) {
    if (text.isEmpty()) {
        mode = kBorderDynamic;
        return;
    }
    for (int i = 0; i < 3; ++i) {
        if (text == kBorderModeNames[i]) mode = i;
    }
}

// Expands to two lambdas with a comma between them, the getter and the setter arguments of
// addProperty. A macro lets one text serve both mode members, while the lambdas capture nothing.
#define DETAIL_MODE(field)                                             \
    [](TKelnoVar* o) -> TString {                                      \
        TFrameDetail* d = detailOf(o);                                 \
        return d ? modeName(d->field) : TString();                     \
    },                                                                 \
        [](TKelnoVar* o, const TString& v) {                           \
            if (TFrameDetail* d = detailOf(o)) writeMode(d->field, v); \
        }

TNativeValue getColumnCountMethod(Args args) {
    GuiFrameSetCtrl* c = setArg(args, 1);
    return TNativeValue::ofInt(c ? c->columnCount() : 0);
}

TNativeValue setColumnCountMethod(Args args) {
    // The count goes on unchecked because setColumnCount clamps it.
    if (GuiFrameSetCtrl* c = setArg(args, 2)) c->setColumnCount(args[1].asInt());
    return {};
}

TNativeValue getColumnOffsetMethod(Args args) {
    GuiFrameSetCtrl* c = setArg(args, 2);
    return TNativeValue::ofInt(c ? c->getColumnOffset(args[1].asInt()) : 0);
}

TNativeValue setColumnOffsetMethod(Args args) {
    // A refused offset is not reported, as the method returns nothing; a script can tell by
    // reading the offset back.
    if (GuiFrameSetCtrl* c = setArg(args, 3)) c->setColumnOffset(args[1].asInt(), args[2].asInt());
    return {};
}

TNativeValue getRowCountMethod(Args args) {
    GuiFrameSetCtrl* c = setArg(args, 1);
    return TNativeValue::ofInt(c ? c->rowCount() : 0);
}

TNativeValue setRowCountMethod(Args args) {
    if (GuiFrameSetCtrl* c = setArg(args, 2)) c->setRowCount(args[1].asInt());
    return {};
}

TNativeValue getRowOffsetMethod(Args args) {
    GuiFrameSetCtrl* c = setArg(args, 2);
    return TNativeValue::ofInt(c ? c->getRowOffset(args[1].asInt()) : 0);
}

TNativeValue setRowOffsetMethod(Args args) {
    if (GuiFrameSetCtrl* c = setArg(args, 3)) c->setRowOffset(args[1].asInt(), args[2].asInt());
    return {};
}

}  // namespace

TProperties* TFrameDetail::table() {
    // Never destroyed: details may point at it while other statics are torn down.
    static TProperties* const instance = [] {
        // The second argument names the parent table; registerGuiFrameSetCtrl has it resolved.
        auto* t = new TProperties("TFrameDetail", "TKelnoVar");
        t->writesAllowed = 1;
        t->addProperty(
            "borderColor", 's',
            [](TKelnoVar* o) -> TString {
                TFrameDetail* d = detailOf(o);
                return d ? formatColorI(d->borderColor) : TString();
            },
            [](TKelnoVar* o, const TString& v) {
                if (TFrameDetail* d = detailOf(o)) parseColorI(v, d->borderColor);
            });
        t->addProperty("borderEnable", 's', DETAIL_MODE(borderEnable));
        t->addProperty("borderMovable", 's', DETAIL_MODE(borderMovable));
        t->addProperty(
            "borderWidth", 'i',
            [](TKelnoVar* o) -> int {
                TFrameDetail* d = detailOf(o);
                return d ? d->borderWidth : 0;
            },
            [](TKelnoVar* o, int v) {
                // A negative width is stored as 0, which leaves no strip to draw or grab. Storing
                // it places nothing by itself: the new width is read by the next layout, hit test
                // or drawing.
                if (TFrameDetail* d = detailOf(o)) d->borderWidth = v < 0 ? 0 : v;
            });
        t->addProperty(
            "minExtent", 's',
            [](TKelnoVar* o) -> TString {
                TFrameDetail* d = detailOf(o);
                return d ? formatPoint2I(d->minExtent) : TString();
            },
            [](TKelnoVar* o, const TString& v) {
                // Changes the detail's minimum and not the child's own. It is used by the next
                // drag step, layout or minimum query.
                if (TFrameDetail* d = detailOf(o)) parsePoint2I(v, d->minExtent);
            });
        return t;
    }();
    return instance;
}

TProperties* GuiFrameSetCtrl::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = [] {
        // Must be the derived table; a plain TProperties would list the set's own entries without
        // those of the joined detail.
        auto* t = new FrameSetTable("GuiFrameSetCtrl", "GuiControl");
        t->writesAllowed = 1;
        t->addProperty(
            "autoBalance", 'b',
            [](TKelnoVar* o) -> bool {
                GuiFrameSetCtrl* c = setOf(o);
                return c && c->autoBalance;
            },
            [](TKelnoVar* o, bool v) {
                // Only stores the switch. The columns and rows are spread at the next resize.
                if (GuiFrameSetCtrl* c = setOf(o)) c->autoBalance = v;
            });
        t->addProperty(
            "columncount", 'i',
            [](TKelnoVar* o) -> int {
                GuiFrameSetCtrl* c = setOf(o);
                return c ? c->columnCount() : 0;
            },
            [](TKelnoVar* o, int v) {
                // Takes the same path as the setColumnCount method: the count is clamped and both
                // axes are spread evenly again.
                if (GuiFrameSetCtrl* c = setOf(o)) c->setColumnCount(v);
            });
        t->addProperty(
            "fudgeFactor", 'i',
            [](TKelnoVar* o) -> int {
                GuiFrameSetCtrl* c = setOf(o);
                return c ? c->fudgeFactor : 0;
            },
            [](TKelnoVar* o, int v) {
                // Stored without limits; drawBorders calculates with it in 64 bits and skips bars
                // that end up empty.
                if (GuiFrameSetCtrl* c = setOf(o)) c->fudgeFactor = v;
            });
        t->addProperty(
            "rowcount", 'i',
            [](TKelnoVar* o) -> int {
                GuiFrameSetCtrl* c = setOf(o);
                return c ? c->rowCount() : 0;
            },
            [](TKelnoVar* o, int v) {
                if (GuiFrameSetCtrl* c = setOf(o)) c->setRowCount(v);
            });

        // The first letter is the result, 'i' for an integer and 'v' for none; the string has one
        // letter per script argument. The set is not in that string but still arrives as args[0],
        // so "ii" goes with setArg(args, 3).
        t->addMethod("getColumnCount", 'i', "", getColumnCountMethod);
        t->addMethod("getColumnOffset", 'i', "i", getColumnOffsetMethod);
        t->addMethod("getRowCount", 'i', "", getRowCountMethod);
        t->addMethod("getRowOffset", 'i', "i", getRowOffsetMethod);
        t->addMethod("setColumnCount", 'v', "i", setColumnCountMethod);
        t->addMethod("setColumnOffset", 'v', "ii", setColumnOffsetMethod);
        t->addMethod("setRowCount", 'v', "i", setRowCountMethod);
        t->addMethod("setRowOffset", 'v', "ii", setRowOffsetMethod);
        return t;
    }();
    return instance;
}

void registerGuiFrameSetCtrl() {
    // Merged parents first: the script start-up may have merged every table before these existed.
    GuiControl::table()->resolveParent();
    // Calling table() also builds the table if nothing has used it yet.
    TFrameDetail::table()->resolveParent();
    GuiFrameSetCtrl::table()->resolveParent();
    // TFrameDetail gets no creator, so its details come from the set's constructor and addObject.
    new TObjectCreator("GuiFrameSetCtrl", createGuiFrameSetCtrl);
}
