// What the game session keeps that the world's folders read: the program path, the login
// servers, the standard images, the bomb images, the water level and gravity, the user's local
// players and the path conversions. The session (session/) sets them; the network client, the
// levels, the actors, the animations and the local player read them. Game thread only.
#pragma once

#include "base/TString.h"

class TKelnoVar;
class TList;

// The program path given at start; set by sessionInit only while empty.
extern TString programPath;
// The three login-server hosts, in the order they are tried, and their port. The platform sets
// them before clientStart through setLoginServers; sessionInit takes them over.
extern TString loginHosts[3];
extern int loginPort;
extern bool sessionInitialised;
// Standard sprites and player status icons (script variables spritesimage, statusimage).
extern TString spritesimage;
extern TString statusimage;
// Bomb images drawn for players; set by initGameDefaults outside hosted mode.
extern TString bombImage1;
extern TString bombImage2;
// The reserved file name received files and update packages are compared with (no case).
const TString& platformIdentifier();
// The script variables waterheight (tiles) and gravity.
extern double waterheight;
extern double gravity;
// Registers the script variables gravity, waterheight (a NaN written stores 0) and the read-only
// allrenderobjecttypes (63).
void registerWorldVariables();
// The character of the last emoticon key (the script variable emoticonchar); a space at start.
extern char emoticonchar;
// Every element of the status bar (the script constant allstats): eleven bits.
inline constexpr int allStatusElements = 0x7ff;
// Registers the script names of the values above that scripts dress the players with:
// spritesimage and statusimage with their setters, allstats and emoticonchar.
void registerLookGlobals();

// The start request of the URL that opened the program; empty at start. The network client
// makes them visible to scripts.
extern TString serverstartconnect;
extern TString serverstartparams;

// The user's local players (TKelnoVar*, owned here, in creation order); never loses its first
// entry once made.
TList& localPlayers();
// Entry 0 of localPlayers, or null before the local player exists.
TKelnoVar* localPlayer();

// What the platform passes for the login servers; sessionInit uses these. Defaults:
// "127.0.0.1", "", "", port 14900.
void setLoginServers(const TString& first, const TString& second, const TString& third, int port);
// What setLoginServers stored (or the defaults).
void platformLoginServers(TString (&hosts)[3], int& port);

// Asks the host to let the user choose a folder: true when the host has the hook (it gets the
// object name and the native path), false without.
bool host_selectPath(const TString& objectName, const TString& path);

// The path in the engine's form and in the host's form (both "/" here). The characters stay
// valid until the end of the frame (clearPathScratch).
const char* toInternalPath(const TString& path);
const char* toNativePath(const TString& path);
// Forgets every text the conversions handed out this frame (endFrame).
void clearPathScratch();

// Whether the program runs as its installer: its file name, lower-cased, holds "setup".
bool programIsSetup();
