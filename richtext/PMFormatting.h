// The text side of private messages: a player's waiting messages as markup for the
// conversation view (message segments, message codes, smileys, links), the stored history as
// markup for the history view, the smiley table of "smiliesdef.txt", and what the input sends.
//
// Message text comes from other players and is not escaped: markup a sender typed is shown as
// markup. The views therefore never fetch an image whose source holds "://" (GuiPMCtrl.h).
// Game thread only.
#pragma once

#include <vector>

#include "base/TString.h"

class TServerPlayer;
class TList;
class TStringList;

namespace richtext {

struct TSmiley {
    TString code;
    TString image;
};
using SmileyTable = std::vector<TSmiley>;

// "smiliesdef.txt" is server data: at most this many entries are read.
inline constexpr int kMaxSmileys = 1000;

// Appends to `out` (given empty) the markup of the player's waiting messages; nothing for a
// null player. The waiting text is left as it is (the views clear it).
void formatWaitingPMs(TServerPlayer* player, TString& out);
// The line with its message segments ("<kelnomsg>" … "</kelnomsg>", any case) expanded with the
// local player's codes and their tags removed; an unclosed segment drops the rest of the line.
TString expandMsgSegments(const TString& line);
// The markup of the stored history with the player: a coloured header per record (the own
// account for "You", the player's nick for "Opposite") and the record's lines indented.
TString formatPMHistory(TServerPlayer* player);

// The lines of a "smiliesdef.txt": "code,image" each, split at the first comma and trimmed;
// lines without a comma are skipped, and so are entries past kMaxSmileys.
SmileyTable parseSmileys(const TStringList& lines);
// The process's table: read from "smiliesdef.txt" on the first call (asking the server for a
// missing file, whose later copy is not read), then kept.
const SmileyTable& loadSmileys();
// Forgets the process's table (tests: a new run).
void resetSmileyTable();

// The text with every smiley code replaced by its image tag: the earliest match first, the
// entry listed first on a tie; a replaced code is not scanned again. The second form takes a
// table of its own.
TString insertSmileys(const TString& text);
TString insertSmileys(const TString& text, const SmileyTable& table);
// 1-based position of the first occurrence of `searched` outside tags ("<" to the next ">");
// 0 when none, or when an unclosed "<" comes first.
int findOutsideTags(const TString& searched, const TString& text);
// The text with every "http://" and "www." address outside tags turned into a link that opens
// in a browser; an unclosed "<" stops linking there.
TString insertLinks(const TString& text);

// The message text the input's typed text makes: its lines joined as a token list.
TString pmMessageText(const char* typed, int length);
// Sends the typed text to the players (TServerPlayer*), or to every player of "allplayers"
// when the list is null; nothing for an empty text or without a connection.
void sendPMToPlayers(const char* typed, int length, TList* players);

}  // namespace richtext
