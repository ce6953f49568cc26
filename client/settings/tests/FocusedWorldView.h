// FocusedWorldView: while it lives a world view exists and holds the keyboard, so the game keys
// reach the local player. The view is a token the settings' seams hand around and never open.
#pragma once

#include "client/settings/hooks.h"
#include "testing/ScopedSeam.h"

class FocusedWorldView final : public SettingsWorldView, public SettingsGui {
public:
    FocusedWorldView() = default;
    FocusedWorldView(const FocusedWorldView&) = delete;
    FocusedWorldView& operator=(const FocusedWorldView&) = delete;

    GuiControl* worldView2D() override { return reinterpret_cast<GuiControl*>(&token_); }
    bool isFirstResponder(GuiControl*) override { return true; }

private:
    int token_ = 0;
    ScopedSeam<SettingsGui> gui_{*this};
    ScopedSeam<SettingsWorldView> view_{*this};
};
