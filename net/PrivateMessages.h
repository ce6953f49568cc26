// Private messages between players: the texts that mark them, the choice of the player whose
// waiting message opens first, and the calls that open the player list's message and history
// windows. Sending is TClient::sendPrivateMessage (net/TClient.h); receiving is the players'
// (actors/ChatPackets.h). Game thread only.
#pragma once

#include "base/TString.h"

class TList;
class TServerPlayer;

// The answer sent to a player the user ignores, with its double quotes.
const TString& ignoreAnswer();
// The quoted first field of a message to several players, with its comma; a waiting text
// begins with the field alone (kMassMessageMarker, actors/TServerPlayer.h).
const TString& massMessagePrefix();
const TString& massMessageField();
const TString& guildMessageField();
// The label of a sent message in the message history.
const TString& sentMessageLabel();
// Whoever sends more than this many players one message keeps no history of it.
inline constexpr int maxHistoryRecipients = 50;

// The priority of a player's waiting messages: 0 a staff player's, 1 a private message, 2 a
// guild message, 3 a mass message, 4 messages to everybody only, noPendingPM none.
inline constexpr int noPendingPM = 1000;
int pendingPMPriority(TServerPlayer* player);
// The player of the list (players) whose waiting message opens first: the lowest priority, the
// earlier one on a tie. Player null and priority noPendingPM when nobody has one; nothing at all
// without a list or outputs.
void findPlayerWithPendingPM(TList* players, TServerPlayer** player, int* priority);

// The script object "-Playerlist"'s functions "openPMWindow" (the players as an array, the flag
// as 1 or 0) and "openHistoryWindow" (the player). Nothing without a list or player, a universe
// or that object.
void openPlayerListPMWindow(TList* players, bool flag);
void openPlayerListHistoryWindow(TServerPlayer* player);
