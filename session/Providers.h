// The session behind the seams of the folders below it: the client's SessionSteps (client/hooks.h)
// and the GUI core's GuiClientServices (gui/ClientServices.h).
#pragma once

#include "client/hooks.h"
#include "gui/ClientServices.h"

// The session's steps: shutting the game down and the script's chat line. installSession() puts
// them behind the SessionSteps seam.
class GameSessionSteps : public SessionSteps {
public:
    void shutdownBeforeQuit() override;
    void setChat(const TString& text) override;
};

// The game's frame driver and its key handler for the GUI core. installSession() puts it behind
// the GuiClientServices seam.
class GameGuiServices : public GuiClientServices {
public:
    void gameTimer() override;
    bool gameKeyDown(const GuiEvent& event) override;
};
