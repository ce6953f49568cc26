// The GUI core behind the client's GuiCore seam (client/hooks.h).
#pragma once

#include "client/hooks.h"

// The GUI core's answers to the client: the main canvas, its cursor and modal children, and the
// named controls of the current universe (gui/NamedControls.h). installGuiCore() puts it behind
// the GuiCore seam.
class CanvasGuiCore : public GuiCore {
public:
    GuiCanvas* mainCanvas() override;
    void setCursorVisible(GuiCanvas* canvas, bool on) override;
    void resizeModalChildren(GuiCanvas* canvas) override;
    bool setNamedControlText(const TString& name, const TString& className, const TString& text) override;
    bool pushNamedDialog(GuiCanvas* canvas, const TString& name, int layer) override;
    void setQuitAfterDialog(GuiCanvas* canvas) override;
    bool namedControlVisible(const TString& name) override;
    void hideNamedControl(const TString& name) override;
    void showNamedControlInWorldView(const TString& name) override;
};
