// The packets and datagrams that change the other players: players arriving, changing and
// leaving (the main universe's players array and the all-players list), their show-images and
// muting, and what nearby players send of themselves by datagram (look, show-images, chat,
// level name, moves). installRemotePlayerPackets() registers them with the network client's
// dispatch tables; the handlers keep the table's names so that tests may call them directly.
#pragma once

class TClient;
class TServerPlayer;
class TString;

// Registers the packet and datagram handlers below; once.
void installRemotePlayerPackets();

// Packet 8: finds or makes the player of the leading two-character id and applies its
// attributes; a player whose attributes say it left moves to the all-players list.
void onPlayerProperties(TClient& client, const TString& data);
// Packet 32: show-image changes of a player of the local player's level, while that level is
// the current one.
void onPlayerShowImgs(TClient& client, const TString& data);
// Packet 181: the ismuting flag of a player of the local player's level.
void onPlayerMuting(TClient& client, const TString& data);

// The look a player sends to the players near by (datagram kinds 0 and 27): the one-byte values
// of these attributes in order, then its animation name (attribute 10) in the short form of
// ani_names. The map form leads with the map cell and carries the height. TPlayer::sendLook
// writes it and applyPeerLook reads it.
namespace peer_look {
inline constexpr int kind = 0;
inline constexpr int mapKind = 27;
inline constexpr int attributes[] = {15, 16, 17, 18, 19};
inline constexpr int mapAttributes[] = {43, 44, 15, 16, 45, 17, 18, 19};
inline constexpr int aniNameAttribute = 10;
}  // namespace peer_look

// Datagram kinds 0 and 27: the look a nearby player sends (mapLook: the map form with its map
// cell), as an attribute run applied to the sender. False when the payload is too short.
bool applyPeerLook(TServerPlayer* sender, const TString& payload, bool mapLook);
// Datagram kinds 15, 22, 23 and 24: show-images, chat, level name and move of the sender.
void onPeerShowImg(TClient& client, TServerPlayer* sender, const TString& payload);
void onPeerChat(TClient& client, TServerPlayer* sender, const TString& payload);
void onPeerLevelName(TClient& client, TServerPlayer* sender, const TString& payload);
void onPeerMove(TClient& client, TServerPlayer* sender, const TString& payload);
