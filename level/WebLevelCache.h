// The web-level cache: a copy of every level a game server sent, so that the server can skip a
// level that has not changed since the client last received it. One file per server and level:
//
//   <user folder>weblevels/<host>/<level name>-<port>.code
//
// Host and level name come from the server; both are escaped with percentEscapeFileName, so the
// file always lies one folder below "weblevels/" whatever they hold. Files named without the
// port (<level name>.code) are still read, never written.
//
// The file is a scrambled file (base/ScrambledFile.h) whose block keys follow from the level
// name's seed, so it reads back only under the name it was written for. Its content:
//
//   "KWEBL001"
//   host length + 32 (low 8 bits), host
//   login number v (capped at 28671): (v >> 7) + 32, (v & 127) + 32
//   modification time: five 7-bit groups + 32, most significant first
//   level name length + 32, level name
//   "KL-V1.05" (two or more layers) then the layer count + 32, or "KL-V1.04" (a used height
//   record), or "KL-V1.03"
//   the boards (13-bit codes, empty tiles as empty runs): every layer for "KL-V1.05", else the
//   board alone
//   link lines, "#\n", 255 255 255 10, "#\n", "#\n", "\n"
//   with a used height record: "HEIGHTS", nine lines of nine numbers joined by ",", "HEIGHTSEND"
//
// A file is believed only for the server the client connected to last (host), the same login
// number (a file of 1 also under 73) and the same level name. Cache files fit this build only.
//
// Game thread only: the seed and the scrambled-file call are one sequence on the process-wide
// random generator.
#pragma once

#include <cstdint>

#include "base/TString.h"

// The highest login number a cache file can hold.
constexpr int kWebLevelMaxLoginNumber = 28671;

// The path of the level's existing cache file for the current server: the form with the port,
// else the older one without it; empty when neither exists.
TString getWebLevelCachePath(const TString& levelName);
// The path the cache writes for the level (always the form with the port).
TString webLevelCacheFilePath(const TString& levelName);
// The seed the block keys of a level's cache file start from.
uint32_t webLevelNameSeed(const TString& levelName);

// A modification time in the five-character form the server and the cache use.
TString encodeWebLevelTime(uint32_t time);
// The value of five such characters (modulo 2^32); 0 for another length.
uint32_t decodeWebLevelTime(const TString& time);
