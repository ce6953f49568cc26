// The global script functions and variables with which scripts dress and steer the players:
// look (PlayerLookFunctions.cpp), control, features and what is carried
// (PlayerControlFunctions.cpp), weapons (PlayerWeaponFunctions.cpp) and hits
// (PlayerCombatFunctions.cpp). They act on the script machine's current player and NPC and on
// the local player; without the object a function needs it does nothing and a variable reads
// empty. installPlayer registers them once. Game thread only.
#pragma once

class TString;

// setani, the five body colours, sethead, setgender, setletters, setplayerdir, setshield and
// setsword.
void registerLookFunctions();
// freezeplayer, hideplayer, hidesword, the default movement, the feature switches, weapons
// enabled, attaching to an NPC, what the player carries and the local player's flags.
void registerControlFunctions();
// weapons, selectedweapon, selectedsword, findweapon and callweapon.
void registerWeaponFunctions();
// hitplayer, hitnpc, hitobjects and noplayerkilling.
void registerCombatFunctions();
// triggeraction (TriggerActionFunction.cpp).
void registerTriggerActionFunction();

// The direction a script names: "up", "left", "down", "right" exactly, else the text as a number,
// where negative numbers count back from 4 (-1 is 3) and numbers from 4 on wrap (7 is 3); a text
// that is no number reads -1 and so is 3.
int directionOfText(const TString& text);
// Seconds of a script's freeze or hiding as frames of 20 a second, the seconds held to 0..30 (NaN
// is 0).
int framesOfSeconds(double seconds);
