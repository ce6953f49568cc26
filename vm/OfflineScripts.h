// The offline script cache: compiled class and weapon scripts kept from online play, so that
// the game can start without a network from what earlier sessions received.
//
// While connected to a server whose option word has bit 0 set, received and cached scripts are
// copied to the user folder's "offlinecache/" as encoded script files, one per script:
// "offlinecache/<kind>/<escaped name>.code" with the kinds "class" and "weapon". When offline
// mode starts, the cached classes are loaded into the universe, the cached weapons are given to
// the local player, and a weapon that catches the universe event "onOfflineModeStarted" hears
// it. A set of offline scripts may also ship with the program's data in the archives
// "offlinecache/class.zip" and "offlinecache/weapon.zip"; they are read only when the user's
// cache holds no script of that kind.
//
// Every offline file is enciphered with one 8-byte key, a process-wide setting whose default
// is the key the shipped archives are written with. The copies carry no CRC.
//
// Classes from the user's cache get rights level 0, as a game server's classes have: they came
// from some server, whatever its rights. Only classes from the program's own archives keep the
// rights a class made offline gets.
//
// Storing a script in this cache goes through storeOfflineScript (script/hooks.h), which reaches
// writeOfflineScript once installVm() has run. Game thread only.
#pragma once

#include <cstdint>

#include "base/TString.h"

// The key's length in bytes.
constexpr int offlineCacheKeyLength = 8;

// The key the offline files are read and written with: the default until setOfflineCacheKey.
const uint8_t* offlineCacheKey();
// The default key, which the shipped archives use.
const uint8_t* defaultOfflineCacheKey();
// Replaces the key with offlineCacheKeyLength bytes; null puts back the default.
void setOfflineCacheKey(const uint8_t* key);

// True while a server connection exists and bit 0 of its option word is set.
bool isOfflineCacheEnabled();
// The user folder + "offlinecache/".
TString getOfflineCacheFolder();
// The cache folder + kind + "/" + the name escaped with percentEscapeFileName + ".code".
TString getOfflineScriptPath(const TString& kind, const TString& name);

// When enabled: writes code to the script's file (folders are made).
void writeOfflineScript(const TString& kind, const TString& name, const TString& code);
// When enabled: writes code like writeOfflineScript, but only when the script's file is missing
// or older than sourcePath (the cache file the code was read from).
void storeOfflineScriptIfNewer(const TString& kind, const TString& name, const TString& code,
                               const TString& sourcePath);
// When enabled: deletes the script's file when it exists.
void removeOfflineScript(const TString& kind, const TString& name);

// Starts offline play from the cached scripts. False, without doing anything, unless a current
// universe and the local player exist and the server name is exactly "Offline". Loads the
// offline classes (from the user's cache, else from the shipped class archive), then gives the
// local player every offline weapon (from the user's cache, else from the shipped weapon
// archive) with its code, each hearing playerenters. Then the first of the local player's
// weapons that catches "onOfflineModeStarted" makes the universe trigger it once, and the
// result is true; when none does, "No offline scripts found." is logged (category "scripts",
// red) and the result is false.
bool startOfflineMode();
