// GuiStartMenuCtrl: the desktop-style start menu. A context menu that, instead of covering the
// canvas as a dialog, lives as an ordinary hidden child of another control and opens inside it
// at a point, shrunk or moved to fit its parent's client area (above or left of the point when it
// would not fit below or right of it). Under a skin it draws the start panel: the user pane
// across the top, the program list on the left holding the rows, the places list on the right,
// the more-programs bar and the bottom bar; without one only its children.
//
// Scripts fill the rows through the joined list, add their own children, open it with "open" or
// "openAtMouse" and learn of the outcome when it closes: "onSelect" (id, text, row) for a row
// chosen by a press on it or by Enter, "onCancel" otherwise. While open, pointer 0 is locked to
// the list, so a press anywhere closes the menu. "text" is the scripts' own, reported as
// "onTextChanged" when it changes and not drawn. Game thread only.
#pragma once

#include <cstdint>

#include "base/TString.h"
#include "gui/controls/GuiContextMenuCtrl.h"

class GuiTextListCtrl;
class TProperties;

class GuiStartMenuCtrl : public GuiContextMenuCtrl {
public:
    explicit GuiStartMenuCtrl(const TString& name = TString());
    ~GuiStartMenuCtrl() override;

    // --- GuiControl and GuiContextMenuCtrl overrides, in their order --------------------------
    // Under a skin the program-list area inside its content margins; otherwise the whole extent.
    void updateClientBounds() override;
    // The start panel from the skin's parts, then the children.
    void onRender(Point2I offset) override;
    // Opens inside the parent at `position` (parent coordinates); the canvas is not used.
    // Nothing without a parent.
    void openAt(GuiCanvas* canvas, Point2I position, bool addFrame) override;
    // Hides the menu (it is never on the canvas's dialog layers) and raises "onSelect" for the
    // list's row when it was chosen by a press on a row or by Enter, else "onCancel". Nothing
    // unless open.
    void close() override;

    // --- added virtual operation ------------------------------------------------------------
    // Stores a different text, raises "onTextChanged" with it and marks the menu dirty; an equal
    // text (case-sensitive) does nothing.
    virtual void setText(const TString& value);

    // The rows' list; null without the lists' provider.
    GuiTextListCtrl* getList() const;
    // The height of the skin's parts above and below the program list (0 without a skin).
    int32_t nonClientHeight();

    // The script table ("GuiStartMenuCtrl" on "GuiContextMenuCtrl"); made on first use, never
    // destroyed.
    static TProperties* table();

    TString text;
};

// The creator of the type name "GuiStartMenuCtrl".
TKelnoVar* createGuiStartMenuCtrl(const TString& name);
// Registers the script class "GuiStartMenuCtrl" with its creator.
void registerGuiStartMenuCtrl();
