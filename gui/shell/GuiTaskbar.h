// GuiTaskbar: the horizontal bar of a desktop-style screen. Under a skin it draws the bar's part
// (its first frame while active, its second while not), the tray at its right end (always 128
// pixels wide) and two rebar grips, then the children scripts put on it (start button, window
// buttons, clock). Without a skin it is a plain control in every respect. No members of its own.
// Game thread only.
#pragma once

#include "gui/GuiControl.h"

class TProperties;

class GuiTaskbar : public GuiControl {
public:
    explicit GuiTaskbar(const TString& name = TString());
    ~GuiTaskbar() override;

    void onRender(Point2I offset) override;

    // The script table ("GuiTaskbar" on "GuiControl", no entries of its own); made on first use,
    // never destroyed.
    static TProperties* table();

    // The tray's width at the bar's right end, and where the grips stand: one this far from the
    // left, one kGripFromRight from the right.
    static constexpr int32_t kTrayWidth = 128;
    static constexpr int32_t kGripLeft = 108;
    static constexpr int32_t kGripFromRight = 120;
};

// The creator of the type name "GuiTaskbar".
TKelnoVar* createGuiTaskbar(const TString& name);
// Registers the script class "GuiTaskbar" with its creator.
void registerGuiTaskbar();
