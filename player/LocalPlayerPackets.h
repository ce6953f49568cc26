// The packets and datagrams that change the local player: its own attributes, the server's
// freeze, the hurt direction and ghosts near, and the combat events (hits, the sword test of
// another player's sword, shots and trigger actions) that the server and nearby players send.
// installLocalPlayerPackets() registers them with the network client's dispatch tables; the
// handlers keep the table's names so that tests may call them directly.
#pragma once

class TClient;
class TServerPlayer;
class TString;

// Registers the packet and datagram handlers below; once.
void installLocalPlayerPackets();

// Packet 9: the login stage rises to 1, the attributes go to the local player and the first
// attributes are no longer awaited.
void onOwnAttributes(TClient& client, const TString& data);
// Packet 15: the level could not be provided; the local player shows the failure for 40 frames.
void onLevelFailed(TClient& client, const TString& data);
// Packet 170: the client mode (its first character); the local player's status bar shows every
// element again unless the old or the new mode is 1.
void onClientMode(TClient& client, const TString& data);
// Packet 38: hurtdx and hurtdy, while the local player's level is the current one.
void onHurtDirection(TClient& client, const TString& data);
// Packet 174: the ghostsnear flag.
void onGhostsNear(TClient& client, const TString& data);
// Packets 154 and 155: 30 seconds of freeze (the look goes out once when it starts) and its end;
// neither while the server controls the movement (packet 176).
void onFreeze(TClient& client, const TString& data);
void onUnfreeze(TClient& client, const TString& data);
// Kind 0 for packet 40 (a push), 1 for 46 (a point the hit comes from). The packets lead with
// the sender's two-character id; 0 (or an id nobody on the level has) is no player.
void onPlayerHit(TClient& client, const TString& data, int kind);
void onShot(TClient& client, const TString& data);
void onPreciseShot(TClient& client, const TString& data);
void onTriggerAction(TClient& client, const TString& data);

// The workers that the packets and the datagrams share; a null sender means the server sent it.
void applyHit(TClient& client, TServerPlayer* sender, const TString& data, int kind);
void applyShot(TClient& client, TServerPlayer* sender, const TString& data);
void applyPreciseShot(TClient& client, TServerPlayer* sender, const TString& data);
void applyTriggerAction(TClient& client, TServerPlayer* sender, const TString& data);
// Another player's swung sword against the local player; a death it causes names that player
// (packet 14).
void testSwordHitByPlayer(TClient& client, TServerPlayer* player);

// Datagram kinds 0 and 27 (a look; its sword is tested), 21 and 25 (hits), 26 (a trigger
// action), 28 and 30 (shots): only from a player of the local player's level or map.
void onPeerLook(TClient& client, TServerPlayer* sender, const TString& payload);
void onPeerMapLook(TClient& client, TServerPlayer* sender, const TString& payload);
void onPeerHit(TClient& client, TServerPlayer* sender, const TString& payload);
void onPeerHitObjects(TClient& client, TServerPlayer* sender, const TString& payload);
void onPeerTriggerAction(TClient& client, TServerPlayer* sender, const TString& payload);
void onPeerOldShot(TClient& client, TServerPlayer* sender, const TString& payload);
void onPeerShot(TClient& client, TServerPlayer* sender, const TString& payload);
