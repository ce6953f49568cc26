#include "gui/controls/Install.h"

#include "client/hooks.h"
#include "client/settings/hooks.h"
#include "gui/controls/GuiAccordionCtrl.h"
#include "gui/controls/GuiAccountPasswordCtrl.h"
#include "gui/controls/GuiArrayCtrl.h"
#include "gui/controls/GuiBitmapBorderCtrl.h"
#include "gui/controls/GuiBitmapButtonCtrl.h"
#include "gui/controls/GuiBitmapCtrl.h"
#include "gui/controls/GuiButtonBaseCtrl.h"
#include "gui/controls/GuiButtonCtrl.h"
#include "gui/controls/GuiCheckBoxCtrl.h"
#include "gui/controls/GuiContextMenuCtrl.h"
#include "gui/controls/GuiDrawingPanel.h"
#include "gui/controls/GuiKelnoCtrl.h"
#include "gui/controls/GuiProgressCtrl.h"
#include "gui/controls/GuiScrollCtrl.h"
#include "gui/controls/GuiShowImgCtrl.h"
#include "gui/controls/GuiSliderCtrl.h"

#include "gui/controls/GuiStretchCtrl.h"
#include "gui/controls/GuiTextCtrl.h"
#include "gui/controls/GuiTextEditCtrl.h"
#include "gui/controls/GuiTextEditSliderCtrl.h"

namespace {

class WorldViewControls final : public SettingsWorldView {
public:
    GuiControl* worldView2D() override { return currentWorldViewControl(); }
};

}  // namespace

void installGuiControls() {
    static bool installed = false;
    if (installed) return;
    installed = true;

    // the world-view control
    registerWorldViewControls();
    static WorldViewControls worldViews;
    Seam<SettingsWorldView>::install(&worldViews);

    // GuiBitmapBorderCtrl, the framed panel
    registerGuiBitmapBorderCtrl();

    // GuiButtonBaseCtrl, the behaviour of every button (no creator)
    registerGuiButtonBaseCtrl();

    // GuiButtonCtrl, the text button, after the button base it merges
    registerGuiButtonCtrl();

    // GuiCheckBoxCtrl and GuiRadioCtrl
    registerGuiCheckBoxCtrl();

    // GuiBitmapCtrl
    registerGuiBitmapCtrl();

    // GuiBitmapButtonCtrl, after the button base it merges
    registerGuiBitmapButtonCtrl();

    // GuiTextCtrl, the text label
    registerGuiTextCtrl();

    // GuiTextEditCtrl, the single-line text entry
    registerGuiTextEditCtrl();

    // GuiTextEditSliderCtrl, the numeric slider, after the entry it merges
    registerGuiTextEditSliderCtrl();

    // GuiAccountPasswordCtrl, the password field of the login screens
    registerGuiAccountPasswordCtrl();

    // GuiScrollCtrl, the scrolled container
    registerGuiScrollCtrl();

    // GuiArrayCtrl, the cell grid under the text list and the tree view
    registerGuiArrayCtrl();

    // GuiContextMenuCtrl, the pop-up menu (its list comes from gui/shell through the ContextLists seam)
    registerGuiContextMenuCtrl();

    // GuiProgressCtrl and GuiSliderCtrl, the progress bar and the slider
    registerGuiProgressCtrl();
    registerGuiSliderCtrl();

    // GuiAnimationCtrl (no creator), then GuiAccordionEntry (no creator) and GuiAccordionCtrl
    registerGuiAccordionCtrl();

    // GuiStretchCtrl, the container drawn scaled from a virtual size
    registerGuiStretchCtrl();

    // GuiDrawingPanel, the control showing a script drawing panel
    registerGuiDrawingPanel();

    // GuiShowImgCtrl, the control showing one show-image of display/
    registerGuiShowImgCtrl();
}
