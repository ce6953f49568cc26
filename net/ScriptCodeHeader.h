// The header of the script-code packets 140 (code for a cache) and 197 (the cached copy is
// current): a token list of kind ("weapon", "class", "npc", "kani"), name, code length (read by
// nobody: the code runs to the end of the packet), key and, for 197, the checksum. The class
// branches are net/'s (ClassCode.cpp); the weapon branches belong to the player, which handles
// both packets and hands every other kind down.
#pragma once

#include <cstdint>

#include "base/TString.h"

struct ScriptCodeHeader {
    static constexpr int keyBytes = 8;
    TString kind;
    TString name;
    // Two five-character numbers A and B as the caches encode with: A then B, each least
    // significant byte first; a part shorter than 5 characters counts 0.
    uint8_t key[keyBytes] = {};
    // Packet 197 only: 0 when shorter than 5 characters.
    uint32_t checksum = 0;
    // Packet 140 only: everything after the header.
    TString code;
};

// While the client mode is this, the server sends no code the client may take.
inline constexpr int restrictedClientMode = 1;
// The login stage a code packet shows the login has reached.
inline constexpr int codeLoginStage = 3;

// Packet 140's data: header length (two characters), header, code. False for a header that runs
// past the packet (a cut packet) or has fewer than 4 entries.
bool readScriptCodePacket(const TString& data, ScriptCodeHeader& header);
// Packet 197's data: the header alone. False with fewer than 5 entries.
bool readScriptCodeCurrentPacket(const TString& data, ScriptCodeHeader& header);
