// The script class "TDrawingPanel" on "TKelnoVar": the size and part properties, "isclear",
// "profile" and "useownprofile", and the nine drawing methods. No creator: the engine makes
// panels.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <span>

#include "display/DrawingCommands.h"
#include "display/TDrawingPanel.h"
#include "gui/GuiControlProfile.h"
#include "script/ScriptNative.h"
#include "script/TKelnoVarProperties.h"
#include "script/TProperties.h"

namespace {

// A null object or one of another class gives null here, so every accessor below tests the result
// before it reads the panel.
TDrawingPanel* panelOf(TKelnoVar* o) {
    return dynamic_cast<TDrawingPanel*>(o);
}

// The panel is args[0] and count tells how many values must follow it: a count of 4 needs at least
// five entries. Too few values, or a first one that is no panel, give null.
TDrawingPanel* panelArg(std::span<const TNativeValue> args, size_t count) {
    return args.size() > count ? panelOf(args[0].asObject()) : nullptr;
}

// Expands to two arguments of addProperty, a getter and an empty setter. The expression is pasted
// after "p->", so it has to name a member of the panel; without a panel the value is 0.
#define PANEL_INT(expression)                \
    [](TKelnoVar* o) -> int {                \
        const TDrawingPanel* p = panelOf(o); \
        return p ? p->expression : 0;        \
    },                                       \
        TPropertySetter {}

TProperties* makeTDrawingPanelTable() {
    auto* t = new TProperties("TDrawingPanel", "TKelnoVar");
    t->writesAllowed = 1;
    t->addProperty("height", 'i', PANEL_INT(height));
    t->addProperty(
        "isclear", 'b',
        [](TKelnoVar* o) -> bool {
            const TDrawingPanel* p = panelOf(o);
            // An object that is no panel reads as clear, while the number properties fall back to
            // 0 and "useownprofile" to false.
            return !p || p->isClear;
        },
        TPropertySetter{});
    t->addProperty("partx", 'i', PANEL_INT(partX));
    t->addProperty("party", 'i', PANEL_INT(partY));
    // "partw" and "width" read the same field, as do "parth" and "height": the size is that of the
    // panel's area.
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
            // A null value is ignored, so assigning nothing keeps the current profile instead of
            // removing it.
            if (!p || !value) return;
            // The value may be the profile itself or a variable that holds one, hence the second
            // try through readObject. When neither cast succeeds the panel is left as it is.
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
    t->addMethod("clearall", 'v', "", drawing_commands::clearAll<TDrawingPanel, panelArg>);
    t->addMethod("clearrectangle", 'v', "iiii", drawing_commands::clearRectangle<TDrawingPanel, panelArg>);
    t->addMethod("drawimage", 'v', "iis", drawing_commands::drawImage<TDrawingPanel, panelArg>);
    // The image name comes fifth, after four target numbers, but third in "drawimagerectangle",
    // which takes no target size.
    t->addMethod("drawimagestretched", 'v', "iiiisiiii",
                 drawing_commands::drawImageStretched<TDrawingPanel, panelArg>);
    t->addMethod("drawimagerectangle", 'v', "iisiiii",
                 drawing_commands::drawImageRectangle<TDrawingPanel, panelArg>);
    t->addMethod("saveimage", 'v', "s", drawing_commands::saveImage<TDrawingPanel, panelArg>);
    t->addMethod("drawcurve", 'v', "iiiiiif", drawing_commands::drawCurve<TDrawingPanel, panelArg>);
    t->addMethod("drawline", 'v', "iiiif", drawing_commands::drawLine<TDrawingPanel, panelArg>);
    t->addMethod("drawtext", 'v', "iis", drawing_commands::drawText<TDrawingPanel, panelArg>);
    return t;
}

}  // namespace

// The table is built on the first call, and later calls return the same one.
TProperties* TDrawingPanel::table() {
    // Never destroyed: panels may point at it while other statics are torn down.
    static TProperties* const instance = makeTDrawingPanelTable();
    return instance;
}

void registerTDrawingPanel() {
    // Merged parent first: the script start-up may have merged every table before this existed.
    TKelnoVarProperties::get();
    TDrawingPanel::table()->resolveParent();
}
