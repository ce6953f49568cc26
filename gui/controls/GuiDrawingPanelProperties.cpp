// The script class "GuiDrawingPanel" on "GuiControl": the read-only part properties of its panel
// and the nine drawing methods, with its creator.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <span>

#include "display/TDrawingPanel.h"
#include "gui/controls/GuiDrawingPanel.h"
#include "script/ScriptNative.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"

namespace {

GuiDrawingPanel* controlOf(TKelnoVar* o) {
    return dynamic_cast<GuiDrawingPanel*>(o);
}

// The control a method was called on, null when it is none or too few arguments came.
GuiDrawingPanel* controlArg(std::span<const TNativeValue> args, size_t count) {
    return args.size() > count ? controlOf(args[0].asObject()) : nullptr;
}

// Script widths are numbers, kept as floats as the panel keeps them: out-of-range values hold the
// float's limit, a NaN stays NaN (strokes and invalidates nothing).
float widthOf(const TNativeValue& value) {
    const double v = value.asNumber();
    if (std::isnan(v)) return NAN;
    return static_cast<float>(std::clamp(v, double(-FLT_MAX), double(FLT_MAX)));
}

#define PANEL_INT(expression)                                 \
    [](TKelnoVar* o) -> int {                                 \
        const GuiDrawingPanel* c = controlOf(o);              \
        const TDrawingPanel* p = c ? c->getPanel() : nullptr; \
        return p ? p->expression : 0;                         \
    },                                                        \
        TPropertySetter {}

TNativeValue clearAllMethod(std::span<const TNativeValue> args) {
    if (GuiDrawingPanel* c = controlArg(args, 0)) c->clearAll();
    return {};
}

TNativeValue clearRectangleMethod(std::span<const TNativeValue> args) {
    if (GuiDrawingPanel* c = controlArg(args, 4))
        c->clearRectangle(args[1].asInt(), args[2].asInt(), args[3].asInt(), args[4].asInt());
    return {};
}

TNativeValue drawCurveMethod(std::span<const TNativeValue> args) {
    if (GuiDrawingPanel* c = controlArg(args, 7)) {
        c->drawCurve(args[1].asInt(), args[2].asInt(), args[3].asInt(), args[4].asInt(), args[5].asInt(),
                     args[6].asInt(), widthOf(args[7]));
    }
    return {};
}

TNativeValue drawImageMethod(std::span<const TNativeValue> args) {
    if (GuiDrawingPanel* c = controlArg(args, 3))
        c->drawImage(args[1].asInt(), args[2].asInt(), args[3].asText());
    return {};
}

TNativeValue drawImageStretchedMethod(std::span<const TNativeValue> args) {
    if (GuiDrawingPanel* c = controlArg(args, 9)) {
        c->drawImageStretched(args[1].asInt(), args[2].asInt(), args[3].asInt(), args[4].asInt(),
                              args[5].asText(), args[6].asInt(), args[7].asInt(), args[8].asInt(),
                              args[9].asInt());
    }
    return {};
}

TNativeValue drawImageRectangleMethod(std::span<const TNativeValue> args) {
    if (GuiDrawingPanel* c = controlArg(args, 7)) {
        c->drawImageRectangle(args[1].asInt(), args[2].asInt(), args[3].asText(), args[4].asInt(),
                              args[5].asInt(), args[6].asInt(), args[7].asInt());
    }
    return {};
}

TNativeValue drawLineMethod(std::span<const TNativeValue> args) {
    if (GuiDrawingPanel* c = controlArg(args, 5)) {
        c->drawLine(args[1].asInt(), args[2].asInt(), args[3].asInt(), args[4].asInt(), widthOf(args[5]));
    }
    return {};
}

TNativeValue drawTextMethod(std::span<const TNativeValue> args) {
    if (GuiDrawingPanel* c = controlArg(args, 3))
        c->drawText(args[1].asInt(), args[2].asInt(), args[3].asText());
    return {};
}

TNativeValue saveImageMethod(std::span<const TNativeValue> args) {
    if (GuiDrawingPanel* c = controlArg(args, 1)) c->saveImage(args[1].asText());
    return {};
}

}  // namespace

TProperties* GuiDrawingPanel::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = [] {
        auto* t = new TProperties("GuiDrawingPanel", "GuiControl");
        t->writesAllowed = 1;
        t->addProperty("partx", 'i', PANEL_INT(partX));
        t->addProperty("party", 'i', PANEL_INT(partY));
        t->addProperty("partw", 'i', PANEL_INT(width));
        t->addProperty("parth", 'i', PANEL_INT(height));
        t->addMethod("clearall", 'v', "", clearAllMethod);
        t->addMethod("clearrectangle", 'v', "iiii", clearRectangleMethod);
        t->addMethod("drawcurve", 'v', "iiiiiif", drawCurveMethod);
        t->addMethod("drawimage", 'v', "iis", drawImageMethod);
        t->addMethod("drawimagestretched", 'v', "iiiisiiii", drawImageStretchedMethod);
        t->addMethod("drawimagerectangle", 'v', "iisiiii", drawImageRectangleMethod);
        t->addMethod("drawline", 'v', "iiiif", drawLineMethod);
        t->addMethod("drawtext", 'v', "iis", drawTextMethod);
        t->addMethod("saveimage", 'v', "s", saveImageMethod);
        return t;
    }();
    return instance;
}

TKelnoVar* createGuiDrawingPanel(const TString& name) {
    return new GuiDrawingPanel(name);
}

void registerGuiDrawingPanel() {
    // Merged parent first: the script start-up may have merged every table before this existed.
    GuiControl::table()->resolveParent();
    GuiDrawingPanel::table()->resolveParent();
    new TObjectCreator("GuiDrawingPanel", createGuiDrawingPanel);
}
