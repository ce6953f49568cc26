// The change of server: the current server's name and address, connectToServer (which deletes
// the current client, clears the game world and makes a new client), clearGameWorld, the server
// warp, the login-server test, and the script names for them. Game thread only.
#pragma once

#include <cstdint>

#include "base/TString.h"

class TStringList;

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
// with data (0 before one; the web-level cache writes and believes by it), the counter of packet
// 42, and the announced size of the file being transferred in chunks (packet 84).
extern int serverLoginNumber;
extern int32_t serverTime;
extern int32_t largeFileSize;

// False (nothing touched) for an empty host; otherwise the world is cleared, the old client
// deleted and a new current client made: true.
bool connectToServer(const TString& name, const TString& host, int port);
// Resets everything that belongs to a server. disconnect: after a lost connection, when the
// universe keeps only objects of rights level 2 and up (1 and up on a change of server).
void clearGameWorld(bool disconnect);

}  // namespace server_change

// True when the current server name, lower-cased, begins with "login".
bool isLoginServer();
// Packet 41 with the name, unless the last warp asked for the same name; nothing offline or for
// an empty name.
void serverwarp(const TString& name);

// The buddy accounts the list server sent (packet 82 "lister" "buddylist").
TStringList& buddyAccounts();

// getServerName, servername, serverstartconnect, serverstartparams, serverwarp.
void registerServerFunctions();
