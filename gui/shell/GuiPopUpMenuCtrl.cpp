// GuiPopUpMenuCtrl: opening and closing its drop list, presses and keys, and the two looks of the
// box.
#include "gui/shell/GuiPopUpMenuCtrl.h"

#include "base/TList.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControlProfile.h"
#include "gui/StyleDrawing.h"
#include "gui/TGUIStyle.h"
#include "gui/controls/GuiScrollCtrl.h"
#include "gui/shell/GuiTextListCtrl.h"
#include "script/hooks.h"

// --- the combo box: life -------------------------------------------------------------------------

GuiPopUpMenuCtrl::GuiPopUpMenuCtrl(const TString& name) : GuiDropListBox(name) {
    classTable = table();
    // Named with its class because a virtual call from a constructor never reaches a derived
    // override: a subclass's own createDropList does not run here.
    GuiPopUpMenuCtrl::createDropList();
}

TKelnoVar* createGuiPopUpMenuCtrl(const TString& name) {
    return new GuiPopUpMenuCtrl(name);
}

void GuiPopUpMenuCtrl::createDropList() {
    makeDropList(GuiDropList::OutsidePress::closeAndPassOn);
}

// --- opening and closing -------------------------------------------------------------------------

void GuiPopUpMenuCtrl::onAction() {
    openDropList(true);
}

void GuiPopUpMenuCtrl::closeDropList() {
    // Does nothing without a list or with a closed one, so callers need not check first.
    if (dropList && dropList->isOpen) dropList->close();
}

// --- input ---------------------------------------------------------------------------------------

void GuiPopUpMenuCtrl::onMouseDown(const GuiEvent& event) {
    // In edit mode the press belongs to the text control, and the list stays shut.
    if (editing) {
        GuiTextCtrl::onMouseDown(event);
        return;
    }
    openByPress(event);
}

void GuiPopUpMenuCtrl::onMouseEnter(const GuiEvent& event) {
    repaint(false);
    playOverSound(event);
    GuiTextCtrl::onMouseEnter(event);
}

bool GuiPopUpMenuCtrl::onKeyDown(const GuiEvent& event) {
    if (!visible || !active || !awake) return false;
    // Only a bare Enter toggles the list; with a modifier held it falls through to the list's own
    // key handling below.
    if (event.keyCode == kKeyEnter && event.modifiers == 0) {
        if (dropList && dropList->isOpen) {
            closeDropList();
        } else {
            onAction();
        }
        return true;
    }
    if (event.keyCode == kKeyTab || (event.keyCode >= kKeyF1 && event.keyCode <= kKeyF24)) {
        return GuiTextCtrl::onKeyDown(event);
    }
    GuiControl* list = dropList ? dropList->listCtrl : nullptr;
    // Without a list the key still counts as handled, so it is not offered to the text control.
    if (!list) return true;
    // A closed list is asleep off the canvas; it takes the key as if awake, so the arrows choose
    // rows without opening it.
    const bool wasAwake = list->awake;
    list->awake = true;
    // Choosing a row raises "onSelect" on this box, and its script may let go of the box. The pin
    // holds it until the flag is restored; after unpin only the local result is used.
    pin();
    const bool handled = list->onKeyDown(event);
    list->awake = wasAwake;
    unpin();
    return handled;
}

// --- drawing -------------------------------------------------------------------------------------

void GuiPopUpMenuCtrl::drawComboText(Point2I origin, int32_t leftMargin, int32_t rightMargin, ColorI colour) {
    // Places the text using the box's own bounds, relative to origin. Sums run in 64 bits and are
    // saturated at the end, so extreme sizes cannot wrap.
    GuiControlProfile* profile = getProfile();
    if (!profile) return;
    const TString shown = getText();
    const int64_t w = profile->getTextWidth(shown);
    const int64_t width = bounds.width;
    const int64_t y = (int64_t(bounds.height) - profile->getTextHeight()) / 2;
    int64_t x;
    if (profile->justify == 1) {
        // Centres in the width left of the right margin; leftMargin plays no part. Width 200, text
        // 60 and right margin 20 give 70 - 10 = 60, so the text spans 60 to 120, around the middle
        // of 0 to 180.
        x = (width - w) / 2 - int64_t(rightMargin) / 2;
    } else if (profile->justify == 2) {
        x = width - rightMargin - w;
    } else {
        x = leftMargin;
    }
    drawTextString(profile, {saturateInt32(origin.x + x), saturateInt32(origin.y + y)}, shown, colour);
}

void GuiPopUpMenuCtrl::renderSkinned(RectI r) {
    TGUIStyle* skin = getStyle();
    // The skin's part name, made once: a text made per frame allocates.
    static const TString& kSunkEdge = *new TString("SunkEdge");
    drawStylePart(r, skin, kSunkEdge, 4, 0, false);

    const int64_t x = r.x, y = r.y, w = r.width, h = r.height;
    if (GuiControlProfile* profile = getProfile()) {
        const ColorI& window = skin->info.windowColor;
        // Three opacities multiply: window alpha 255, fill alpha 128 and transparency 0.5 give
        // about 0.25.
        const float alpha = window.a / 255.0f * (profile->fillColor.a / 255.0f) * profile->transparency;
        // Draw_Rectangle takes no colour, so the pushed effect supplies it. It must be popped
        // before the text, or the text would be tinted too.
        pushColorEffect(ColorF{window.r / 255.0f, window.g / 255.0f, window.b / 255.0f, alpha}, 1);
        Draw_Rectangle(saturateInt32(x + 2), saturateInt32(y + 2), saturateInt32(w - 4),
                       saturateInt32(h - 4));
        popColorTransform();
    }
    drawComboText({r.x, r.y}, skin->info.sunkEdgeLeftWidth, skin->info.sunkEdgeRightWidth,
                  active ? skin->info.windowTextColor : skin->info.grayTextColor);

    combo_look::drawButton(r, skin, active);
}

void GuiPopUpMenuCtrl::renderBitmap(RectI r) {
    GuiControlProfile* profile = getProfile();
    if (!profile) return;
    drawBitmapBorder(r, combo_look::kFieldPiece, false, true, true);

    // Without the arrow piece the text runs from edge to edge.
    const bool hasArrow = profile->getBitmapArrayCount() > combo_look::kArrowPieceCount;
    const RectI arrow = hasArrow ? profile->getBitmapArrayRect(combo_look::kArrowPiece) : RectI{};
    const int32_t rightEdge = hasArrow ? profile->getBitmapArrayRect(combo_look::kRightEdgePiece).width : 0;
    const int32_t left = hasArrow ? profile->getBitmapArrayRect(combo_look::kLeftEdgePiece).width : 0;
    // A right edge 3 wide and an arrow 16 wide keep 19 pixels free of text.
    const int32_t right = hasArrow ? saturateInt32(int64_t(rightEdge) + arrow.width) : 0;
    drawComboText({r.x, r.y}, left, right, profile->fontColors[0]);
    // The frame comes after the text, so it covers text that runs into the edges.
    drawBitmapBorder(r, combo_look::kFieldPiece, true, false, true);

    // The box must be strictly taller than the arrow: at equal heights no arrow is drawn, though
    // its margin stays reserved.
    if (hasArrow && bounds.height > arrow.height) combo_look::drawArrow(profile, r, arrow, rightEdge);
}
