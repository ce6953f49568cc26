// Class code announcements: packet 140 brings the compiled code of a script class for the class
// cache, packet 197 tells whether the cached copy is still current. The cache itself (the
// encoded file under the server's folder, its CRC, the request when a copy is missing) is the
// script machine's (script/ClassCodeReceipt.h, vm/ClassCache.h).
//
// The header both carry is a token list: kind, name, code length, key, and for 197 the
// checksum. The code length is read by nobody: the code runs to the end of the packet. Only the
// "class" kind is handled here; the player's handlers of both packets take the "weapon" kind and
// hand the rest down; NPC and kani code is never sent this way.
#include <cstdint>

#include "base/EncodedFile.h"
#include "base/TStringList.h"
#include "net/ScriptCodeHeader.h"
#include "net/TClient.h"
#include "net/Wire.h"
#include "script/ClassCodeReceipt.h"
#include "script/TScript.h"
#include "script/TScriptUniverse.h"

namespace {

enum HeaderEntry : int { kindEntry = 0, nameEntry = 1, lengthEntry = 2, keyEntry = 3, checksumEntry = 4 };
constexpr int codeHeaderEntries = 4;
constexpr int currentHeaderEntries = 5;
constexpr int numberCharacters = 5;

// A five-character number, 0 when the text is shorter. Five characters hold 35 bits; keys and
// checksums keep the low 32.
uint32_t fiveCharacterNumber(const TString& text, int offset) {
    if (text.length() < offset + numberCharacters) return 0;
    return static_cast<uint32_t>(wire::readNumber(text.text() + offset, numberCharacters));
}

void readHeaderTokens(const TStringList& tokens, ScriptCodeHeader& header) {
    header.kind = tokens.get(kindEntry);
    header.name = tokens.get(nameEntry);
    const TString keyText = tokens.get(keyEntry);
    const uint32_t parts[2] = {fiveCharacterNumber(keyText, 0),
                               fiveCharacterNumber(keyText, numberCharacters)};
    for (int part = 0; part < 2; ++part) {
        for (int i = 0; i < 4; ++i) header.key[part * 4 + i] = static_cast<uint8_t>(parts[part] >> (8 * i));
    }
}

bool isClassHeader(const ScriptCodeHeader& header) {
    // A class without a name would be cached under no name at all.
    return header.kind == "class" && !header.name.isEmpty();
}

}  // namespace

bool readScriptCodePacket(const TString& data, ScriptCodeHeader& header) {
    if (data.length() < 2) return false;
    const int headerLength = static_cast<int>(wire::readNumber(data.text(), 2));
    // A header that runs past the packet is a cut packet: taking it as a script without code
    // would delete the cached copy.
    if (headerLength < 0 || 2 + headerLength > data.length()) return false;
    TStringList tokens;
    tokens.loadTokens(data.subString(2, 2 + headerLength));
    if (tokens.count() < codeHeaderEntries) return false;
    readHeaderTokens(tokens, header);
    header.code = data.subString(2 + headerLength);
    return true;
}

bool readScriptCodeCurrentPacket(const TString& data, ScriptCodeHeader& header) {
    TStringList tokens;
    tokens.loadTokens(data);
    if (tokens.count() < currentHeaderEntries) return false;
    readHeaderTokens(tokens, header);
    header.checksum = fiveCharacterNumber(tokens.get(checksumEntry), 0);
    return true;
}

void TClient::onScriptCode(const TString& data) {
    if (loginStage < codeLoginStage) loginStage = codeLoginStage;
    if (clientMode == restrictedClientMode) return;
    ScriptCodeHeader header;
    if (!readScriptCodePacket(data, header) || !isClassHeader(header)) return;
    TScriptUniverse* universe = currentUniverse;
    if (!universe) return;
    receiveClassFile(universe, header.name, header.code, kEncodedFileModeDes,
                     TString(reinterpret_cast<const char*>(header.key), ScriptCodeHeader::keyBytes));
}

void TClient::onScriptCodeCurrent(const TString& data) {
    if (loginStage < codeLoginStage) loginStage = codeLoginStage;
    if (clientMode == restrictedClientMode) return;
    ScriptCodeHeader header;
    if (!readScriptCodeCurrentPacket(data, header) || !isClassHeader(header)) return;
    TScriptUniverse* universe = currentUniverse;
    if (!universe) return;
    TScript* script = universe->getClass(header.name, false);
    if (!script) return;
    script->receiveClass(kEncodedFileModeDes, header.key, header.checksum);
}
