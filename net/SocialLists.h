// The lists the client keeps of other players: the buddy, muted and ignored accounts (each a file
// of lower-case account names, one a line, in the user folder), the staff guild tags and the
// player-list icons (the status icons a player chooses, drawn beside its name). The lists live
// for the whole process; the player objects consult the account lists when a player's account
// becomes known. Game thread only.
#pragma once

#include <cstdint>

#include "base/TString.h"

class TClient;
class TServerPlayer;
class TStringList;

// --- the six lists -----------------------------------------------------------------------------
TStringList& buddyAccounts();
TStringList& mutedAccounts();
TStringList& ignoredAccounts();
// Texts a guild name followed by ")" is compared with (isStaffGuild).
TStringList& staffTags();
// The icon names in order, and beside them their image names.
TStringList& playerListIconNames();
TStringList& playerListIconImages();

// Whether the account, lower-cased, is in the list.
bool isBuddyAccount(const TString& account);
bool isIgnoredAccount(const TString& account);
bool isMutedAccount(const TString& account);

// --- the account files -------------------------------------------------------------------------
// "buddyaccounts.txt", "mutedaccounts.txt", "ignoredaccounts.txt" in the user folder.
TString buddyAccountsPath();
TString mutedAccountsPath();
TString ignoredAccountsPath();
// Each empties its list, then adds every line of its file lower-cased, in file order (a missing
// file leaves the list empty).
void loadBuddyAccounts();
void loadMutedAccounts();
void loadIgnoredAccounts();
// The three loads, once when the game is made.
void loadAccountLists();
// Each replaces its file by the list, through a temporary file renamed over it, so that a failed
// write keeps the old file; false (the failure logged) when the file could not be written.
bool saveBuddyAccounts();
bool saveMutedAccounts();
bool saveIgnoredAccounts();

// The list server's buddy list (null: none) becomes the buddy list, lower-cased. Only when that
// changes the list's token text is the file written and every player's isbuddy set anew.
void setBuddyAccounts(const TStringList* list);
// Sends the buddy list to the list server; nothing without a client.
void sendBuddyList();
// The muted list's part of muting or unmuting a player: the account is added or removed and the
// file written, except when the list already says so. Whether the file was written (false for
// no change and for a failed write).
bool updateMutedAccount(const TString& account, bool muted);

// --- staff tags ----------------------------------------------------------------------------------
// The defaults: "Coder)", "RC)", "LAT)", "Admin)", "GP", "Senior GP", "FAQ".
void initStaffTags();
// Server packet 47: the tags are the token list of the data.
void setStaffTags(const TString& data);
// Whether guild + ")" begins with one of the tags: a tag ending in ")" names one guild, one
// without names every guild that begins with it.
bool isStaffGuild(const TString& guild);

// --- player-list icons ---------------------------------------------------------------------------
// The icon the local player chose (its playerlisticon, sent as its attribute 53).
int32_t chosenPlayerListIcon();
// The comma-separated names (quoted tokens allowed, each trimmed) become the icons, each drawn
// from "plisticon" + its lower-case file name + ".png". A chosen icon past the end moves to the
// last one (-1 without names) and the local player's attribute 53 is marked for sending.
void setPlayerListIcons(const TString& names);
// Empties both icon lists.
void clearPlayerListIcons();
// Stores the chosen icon as given; a change marks the local player's attribute 53.
void setPlayerListIcon(int32_t index);
// The marker of a waiting message (from the status image) when showMessages is set and one is
// waiting, else the player's icon, or its map icon: in a 16 x 16 box at (x, y), or scaled by 0.8
// and centred in that box when small. Nothing for a null player or an id of 0 or less.
void drawPlayerListIcon(int x, int y, TServerPlayer* player, bool small, bool showMessages);

// Packets 47 (staff tags) and 180 (icon names), for the dispatch table.
void onStaffTagsPacket(TClient& client, const TString& data);
void onPlayerListIconsPacket(TClient& client, const TString& data);

// The script function getPlayerListIcons.
void registerSocialListFunctions();
