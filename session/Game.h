// TGame: the running game behind the world-view controls, with its per-frame timer, its network
// step and its drawing entry, and the per-second statistics they keep. One instance exists
// while a world-view control exists (currentGame). Game thread only, except the byte counts the
// network client's sockets add on its thread (exchangeBytesReceived, exchangeBytesSent).
#pragma once

#include "base/TString.h"
#include "client/GameState.h"

class TGame {
public:
    // Rebuilds the players' views first when a game already exists; builds the tile buffers,
    // sets the player-list icons, respawns the local players where they stand and
    // applies the game defaults.
    TGame();
    // Frees the players' views (while a game exists), shuts the sound down and deletes the
    // game universe's "MissionGroup" object.
    ~TGame();
    TGame(const TGame&) = delete;
    TGame& operator=(const TGame&) = delete;

    // Opens the account web page: at once without a local player or a connection; otherwise
    // the server first gets a fresh cookie for the account and the page opens once that is due
    // (openPendingWebPageNow).
    void openKelnoURL(const TString& page);

    bool mapTooltipShown = false;
    // Absolute time of the pending web request; 0 when none is pending.
    double webRequestTime = 0;
    TString webPage;
    TString webCookie;
};

// Makes the game unless one exists; the existing or new one.
TGame* createGame();
// Deletes the game; nothing when none exists.
void deleteGame();

// 32 lower-case hexadecimal digits of the kernel's random generator.
TString newWebCookie();

// --- per frame ---------------------------------------------------------------------------

// The running game's frame: network, server connect request, sound, the local players'
// timers, sending, log records to scripts, tile definitions, the web page, the CPU top list,
// the file caches, the login buffers and the per-second statistics.
void Game_Timer(TGame* game);
// Reconnect, packets, UDP, the connect time-out, disconnects, idle players and players that
// left. Nothing without a connection or a game universe.
void networkStep(TGame* game);
// Counts the frame and draws every local player's view, then the statistics line when on.
void Game_Draw(TGame* game);

// The server connect request text: entries 1, 2 and 3 are server name, host and port. False
// (nothing to connect) with fewer than four entries or a port outside 1..65535.
bool parseServerConnect(const TString& text, TString& name, TString& host, int& port);
