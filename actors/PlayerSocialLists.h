// The player objects' side of the social lists (net/SocialLists.h): the flags a player's account
// gives it, and the user's mute switch, which keeps "mutedaccounts.txt". Game thread only.
#pragma once

class TServerPlayer;

// Sets the player's isbuddy, isignored and ismuted from the account lists once its account is
// known: a buddy is never ignored; an ignored player's waiting messages go; the server hears of a
// changed mute of another player. Nothing for an empty account.
void applyAccountLists(TServerPlayer& player);
// Mutes or unmutes one of the world's players (nothing for a null player, without a script world
// or for a player not online in it), and keeps the muted accounts file.
void setPlayerMuted(TServerPlayer* player, bool muted);

// The script function Zerazuzev_updatePlayerMuted(player, muted).
void registerPlayerSocialFunctions();
