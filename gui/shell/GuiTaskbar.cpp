// GuiTaskbar: its skinned drawing.
#include "gui/shell/GuiTaskbar.h"

#include "graphics/ImageCache.h"
#include "gui/StyleDrawing.h"
#include "gui/TGUIStyle.h"

GuiTaskbar::GuiTaskbar(const TString& name) : GuiControl(name) {
    classTable = table();
}

GuiTaskbar::~GuiTaskbar() = default;

void GuiTaskbar::onRender(Point2I offset) {
    TGUIStyle* skin = getStyle();
    if (!skin) {
        GuiControl::onRender(offset);
        return;
    }
    // The section names, made once: a text made per frame allocates.
    static const TString& kBar = *new TString("Taskbar.Horz");
    static const TString& kTray = *new TString("Taskbar.TrayHorz");
    static const TString& kRebar = *new TString("Taskbar.RebarHorz");
    const int64_t x = offset.x, y = offset.y, w = bounds.width, h = bounds.height;
    // The bar's image holds an active and an inactive frame unless the skin says otherwise.
    drawStylePart({offset.x, offset.y, bounds.width, bounds.height}, skin, kBar, 2, active ? 0 : 1, false);
    // Tray and grips: each section's whole image is one frame.
    drawStylePart({saturateInt32(x + w - kTrayWidth), offset.y, kTrayWidth, bounds.height}, skin, kTray, 0, 0,
                  false);
    const int32_t gripWidth = getImageSize(skin->info.rebarImage).x;
    const int32_t gripHeight = saturateInt32(h - 4);
    for (const int64_t gripX : {x + kGripLeft, x + w - kGripFromRight}) {
        drawStylePart({saturateInt32(gripX), saturateInt32(y + 2), gripWidth, gripHeight}, skin, kRebar, 0, 0,
                      false);
    }
    renderChildControls(offset);
}
