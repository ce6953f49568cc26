// The script class "TDrawingPanel" on "TKelnoVar": the size and part properties, "isclear",
// "profile" and "useownprofile", and the nine drawing methods. No creator: the engine makes
// panels.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <span>

#include "display/TDrawingPanel.h"
#include "gui/GuiControlProfile.h"
#include "script/ScriptNative.h"
#include "script/TKelnoVarProperties.h"
#include "script/TProperties.h"

namespace {

TDrawingPanel* panelOf(TKelnoVar* o) {
    return dynamic_cast<TDrawingPanel*>(o);
}

TDrawingPanel* panelArg(std::span<const TNativeValue> args, size_t count) {
    return args.size() > count ? panelOf(args[0].asObject()) : nullptr;
}

// Script widths are numbers, kept as floats: out-of-range values hold the float's limit (a NaN
// stays NaN and strokes the thinnest line, as width 0 does).
float widthOf(const TNativeValue& value) {
    const double v = value.asNumber();
    if (std::isnan(v)) return NAN;
    return static_cast<float>(std::clamp(v, double(-FLT_MAX), double(FLT_MAX)));
}

#define PANEL_INT(expression)                \
    [](TKelnoVar* o) -> int {                \
        const TDrawingPanel* p = panelOf(o); \
        return p ? p->expression : 0;        \
    },                                       \
        TPropertySetter {}

TNativeValue clearAllMethod(std::span<const TNativeValue> args) {
    if (TDrawingPanel* p = panelArg(args, 0)) p->clearAll();
    return {};
}

TNativeValue clearRectangleMethod(std::span<const TNativeValue> args) {
    if (TDrawingPanel* p = panelArg(args, 4))
        p->clearRectangle(args[1].asInt(), args[2].asInt(), args[3].asInt(), args[4].asInt());
    return {};
}

TNativeValue drawImageMethod(std::span<const TNativeValue> args) {
    if (TDrawingPanel* p = panelArg(args, 3))
        p->drawImage(args[1].asInt(), args[2].asInt(), args[3].asText());
    return {};
}

TNativeValue drawImageStretchedMethod(std::span<const TNativeValue> args) {
    if (TDrawingPanel* p = panelArg(args, 9)) {
        p->drawImageStretched(args[1].asInt(), args[2].asInt(), args[3].asInt(), args[4].asInt(),
                              args[5].asText(), args[6].asInt(), args[7].asInt(), args[8].asInt(),
                              args[9].asInt());
    }
    return {};
}

TNativeValue drawImageRectangleMethod(std::span<const TNativeValue> args) {
    if (TDrawingPanel* p = panelArg(args, 7)) {
        p->drawImageRectangle(args[1].asInt(), args[2].asInt(), args[3].asText(), args[4].asInt(),
                              args[5].asInt(), args[6].asInt(), args[7].asInt());
    }
    return {};
}

TNativeValue saveImageMethod(std::span<const TNativeValue> args) {
    if (TDrawingPanel* p = panelArg(args, 1)) p->saveImage(args[1].asText());
    return {};
}

TNativeValue drawCurveMethod(std::span<const TNativeValue> args) {
    if (TDrawingPanel* p = panelArg(args, 7)) {
        p->drawCurve(args[1].asInt(), args[2].asInt(), args[3].asInt(), args[4].asInt(), args[5].asInt(),
                     args[6].asInt(), widthOf(args[7]));
    }
    return {};
}

TNativeValue drawLineMethod(std::span<const TNativeValue> args) {
    if (TDrawingPanel* p = panelArg(args, 5)) {
        p->drawLine(args[1].asInt(), args[2].asInt(), args[3].asInt(), args[4].asInt(), widthOf(args[5]));
    }
    return {};
}

TNativeValue drawTextMethod(std::span<const TNativeValue> args) {
    if (TDrawingPanel* p = panelArg(args, 3)) p->drawText(args[1].asInt(), args[2].asInt(), args[3].asText());
    return {};
}

TProperties* makeTable() {
    auto* t = new TProperties("TDrawingPanel", "TKelnoVar");
    t->writesAllowed = 1;
    t->addProperty("height", 'i', PANEL_INT(height));
    t->addProperty(
        "isclear", 'b',
        [](TKelnoVar* o) -> bool {
            const TDrawingPanel* p = panelOf(o);
            return !p || p->isClear;
        },
        TPropertySetter{});
    t->addProperty("partx", 'i', PANEL_INT(partX));
    t->addProperty("party", 'i', PANEL_INT(partY));
    t->addProperty("partw", 'i', PANEL_INT(width));
    t->addProperty("parth", 'i', PANEL_INT(height));
    // Scripts may also name the profile: the object of that name is looked up.
    t->addAcceptStringProperty(
        "profile", 'o',
        [](TKelnoVar* o) -> TKelnoVar* {
            TDrawingPanel* p = panelOf(o);
            return p ? p->getProfile() : nullptr;
        },
        [](TKelnoVar* o, TKelnoVar* value) {
            TDrawingPanel* p = panelOf(o);
            if (!p || !value) return;
            auto* profile = dynamic_cast<GuiControlProfile*>(value);
            if (!profile) profile = dynamic_cast<GuiControlProfile*>(value->readObject());
            if (profile) p->setProfile(profile);
        });
    t->addProperty(
        "useownprofile", 'b',
        [](TKelnoVar* o) -> bool {
            const TDrawingPanel* p = panelOf(o);
            return p && p->ownProfile;
        },
        [](TKelnoVar* o, bool v) {
            if (TDrawingPanel* p = panelOf(o)) p->setUseOwnProfile(v);
        });
    t->addProperty("width", 'i', PANEL_INT(width));
    t->addMethod("clearall", 'v', "", clearAllMethod);
    t->addMethod("clearrectangle", 'v', "iiii", clearRectangleMethod);
    t->addMethod("drawimage", 'v', "iis", drawImageMethod);
    t->addMethod("drawimagestretched", 'v', "iiiisiiii", drawImageStretchedMethod);
    t->addMethod("drawimagerectangle", 'v', "iisiiii", drawImageRectangleMethod);
    t->addMethod("saveimage", 'v', "s", saveImageMethod);
    t->addMethod("drawcurve", 'v', "iiiiiif", drawCurveMethod);
    t->addMethod("drawline", 'v', "iiiif", drawLineMethod);
    t->addMethod("drawtext", 'v', "iis", drawTextMethod);
    return t;
}

}  // namespace

TProperties* TDrawingPanel::table() {
    // Never destroyed: panels may point at it while other statics are torn down.
    static TProperties* const instance = makeTable();
    return instance;
}

void registerTDrawingPanel() {
    // Merged parent first: the script start-up may have merged every table before this existed.
    TKelnoVarProperties::get();
    TDrawingPanel::table()->resolveParent();
}
