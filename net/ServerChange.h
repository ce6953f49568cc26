// The connection's part of a change of server: the current server's name and address, the old
// client's deletion and the new client's making, the values that outlive a client, the server
// warp, the login-server test, and the script names for them. The session's change of server
// (connectToServer, clearGameWorld) runs the world's steps around these. Game thread only.
#pragma once

#include <cstdint>

#include "base/TString.h"

namespace server_change {

// The host and port being connected to (stored before the client is made).
extern TString targetHost;
extern int targetPort;
// The name, without category prefix, given to the last connect; clearing the world keeps it.
extern TString lastServerName;
// Set while the current server was named with the prefix "3 "; its port is the given one + 1.
extern bool server3D;
extern int port3D;
// Asks the next frame to connect again to the last server; each new client clears it.
extern bool reconnectRequested;
// What a server said that outlives its client and the clearing of the world, so the next client
// reports it until its own server says otherwise: the first character - 32 of the last packet 25
// with data (0 before one; the web-level cache writes and believes by it) and the counter of
// packet 42.
extern int serverLoginNumber;
extern int32_t serverTime;
// The announced size of the file being transferred in chunks (packet 84); it outlives its client
// but not the clearing of the world, which forgets the file (net/FileTransfers.h).
extern int32_t largeFileSize;

// The current client goes and the named server becomes the target: the name without its
// category prefix (two characters, the second a space) is the current and the last server name,
// host and port are stored, and a name with the prefix "3 " selects the 3D mode (hosted mode, its
// port the given one + 1); any other name leaves it.
void aimAtServer(const TString& name, const TString& host, int port);
// On a 3D server the host's own connection first, then a new current client for the local
// player (made even when it cannot connect); the main window shows the server's name.
void openServerConnection();

}  // namespace server_change

// True when the current server name, lower-cased, begins with "login".
bool isLoginServer();
// Packet 41 with the name, unless the last warp asked for the same name; nothing offline or for
// an empty name.
void serverwarp(const TString& name);

// getServerName, servername, serverstartconnect, serverstartparams, serverwarp, isleader (the
// connection's leader flag; true offline), isOfflineMode (no client), Zerazuzev_reconnect (sets
// reconnectRequested while a client exists) and Zerazuzev_getWindowList (an array of
// getSystemWindowList's titles).
void registerServerFunctions();
