// The session behind the seams of the folders below it: the client's SessionSteps and
// ClientNetwork (client/hooks.h) and the GUI core's GuiClientServices (gui/ClientServices.h).
#pragma once

#include "client/hooks.h"
#include "gui/ClientServices.h"
#include "net/NetClientNetwork.h"

// The session's steps: shutting the game down and the script's chat line. installSession() puts
// them behind the SessionSteps seam.
class GameSessionSteps : public SessionSteps {
public:
    void shutdownBeforeQuit() override;
    void setChat(const TString& text) override;
};

// Connecting to a server and clearing the world (session/ServerChange.h), on top of the network
// client's answers. installSession() puts it behind the ClientNetwork seam.
class SessionClientNetwork : public NetClientNetwork {
public:
    bool connectToServer(const TString& name, const TString& host, int port) override;
    void clearGameWorld(bool keepProtected) override;
};

// The game's frame driver and its key handler for the GUI core. installSession() puts it behind
// the GuiClientServices seam.
class GameGuiServices : public GuiClientServices {
public:
    void gameTimer() override;
    bool gameKeyDown(const GuiEvent& event) override;
};
