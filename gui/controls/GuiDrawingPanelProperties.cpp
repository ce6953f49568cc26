// The script class "GuiDrawingPanel" on "GuiControl": the read-only part properties of its panel
// and the nine drawing methods, with its creator.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <span>

#include "display/DrawingCommands.h"
#include "display/TDrawingPanel.h"
#include "gui/controls/GuiDrawingPanel.h"
#include "script/ScriptNative.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"

namespace {

GuiDrawingPanel* drawingPanelOf(TKelnoVar* o) {
    return dynamic_cast<GuiDrawingPanel*>(o);
}

// The control a method was called on, null when it is none or too few arguments came.
GuiDrawingPanel* controlArg(std::span<const TNativeValue> args, size_t count) {
    return args.size() > count ? drawingPanelOf(args[0].asObject()) : nullptr;
}

#define PANEL_INT(expression)                                 \
    [](TKelnoVar* o) -> int {                                 \
        const GuiDrawingPanel* c = drawingPanelOf(o);         \
        const TDrawingPanel* p = c ? c->getPanel() : nullptr; \
        return p ? p->expression : 0;                         \
    },                                                        \
        TPropertySetter {}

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
        t->addMethod("clearall", 'v', "", drawing_commands::clearAll<GuiDrawingPanel, controlArg>);
        t->addMethod("clearrectangle", 'v', "iiii",
                     drawing_commands::clearRectangle<GuiDrawingPanel, controlArg>);
        t->addMethod("drawcurve", 'v', "iiiiiif", drawing_commands::drawCurve<GuiDrawingPanel, controlArg>);
        t->addMethod("drawimage", 'v', "iis", drawing_commands::drawImage<GuiDrawingPanel, controlArg>);
        t->addMethod("drawimagestretched", 'v', "iiiisiiii",
                     drawing_commands::drawImageStretched<GuiDrawingPanel, controlArg>);
        t->addMethod("drawimagerectangle", 'v', "iisiiii",
                     drawing_commands::drawImageRectangle<GuiDrawingPanel, controlArg>);
        t->addMethod("drawline", 'v', "iiiif", drawing_commands::drawLine<GuiDrawingPanel, controlArg>);
        t->addMethod("drawtext", 'v', "iis", drawing_commands::drawText<GuiDrawingPanel, controlArg>);
        t->addMethod("saveimage", 'v', "s", drawing_commands::saveImage<GuiDrawingPanel, controlArg>);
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
