// Class code announcements: packet 140 brings the compiled code of a script class for the class
// cache, packet 197 tells whether the cached copy is still current. The cache itself (the
// encoded file under the server's folder, its CRC, the request when a copy is missing) is the
// script machine's (script/ClassCodeReceipt.h, vm/ClassCache.h).
//
// The header both carry is a token list: kind, name, code length, key, and for 197 the
// checksum. The code length is read by nobody: the code runs to the end of the packet. Only the
// "class" kind is handled here; weapon code waits for the weapons, NPC and kani code is never
// sent this way.
#include <cstdint>

#include "base/EncodedFile.h"
#include "base/TStringList.h"
#include "net/TClient.h"
#include "net/Wire.h"
#include "script/ClassCodeReceipt.h"
#include "script/TScript.h"
#include "script/TScriptUniverse.h"

namespace {

enum HeaderEntry : int { kindEntry = 0, nameEntry = 1, lengthEntry = 2, keyEntry = 3, checksumEntry = 4 };
constexpr int codeHeaderEntries = 4;
constexpr int currentHeaderEntries = 5;
// While the client mode is this, the server sends no code the client may take.
constexpr int restrictedClientMode = 1;
// The login stage a code packet shows the login has reached.
constexpr int codeLoginStage = 3;
constexpr int numberCharacters = 5;
constexpr int keyBytes = 8;

// A five-character number, 0 when the text is shorter. Five characters hold 35 bits; keys and
// checksums keep the low 32.
uint32_t fiveCharacterNumber(const TString& text, int offset) {
    if (text.length() < offset + numberCharacters) return 0;
    return static_cast<uint32_t>(wire::readNumber(text.text() + offset, numberCharacters));
}

// The 10-character key as the 8 bytes the cache encodes with: A then B, each least significant
// byte first.
void decodeKey(const TString& text, uint8_t key[keyBytes]) {
    const uint32_t parts[2] = {fiveCharacterNumber(text, 0), fiveCharacterNumber(text, numberCharacters)};
    for (int part = 0; part < 2; ++part) {
        for (int i = 0; i < 4; ++i) key[part * 4 + i] = static_cast<uint8_t>(parts[part] >> (8 * i));
    }
}

bool isClassHeader(const TStringList& header) {
    // A class without a name would be cached under no name at all.
    return header.get(kindEntry) == "class" && !header.get(nameEntry).isEmpty();
}

}  // namespace

void TClient::onScriptCode(const TString& data) {
    if (loginStage < codeLoginStage) loginStage = codeLoginStage;
    if (clientMode == restrictedClientMode || data.length() < 2) return;
    const int headerLength = static_cast<int>(wire::readNumber(data.text(), 2));
    // A header that runs past the packet is a cut packet: taking it as a class without code
    // would delete the cached copy.
    if (2 + headerLength > data.length()) return;
    TStringList header;
    header.loadTokens(data.subString(2, 2 + headerLength));
    if (header.count() < codeHeaderEntries || !isClassHeader(header)) return;
    TScriptUniverse* universe = currentUniverse;
    if (!universe) return;
    uint8_t key[keyBytes];
    decodeKey(header.get(keyEntry), key);
    receiveClassFile(universe, header.get(nameEntry), data.subString(2 + headerLength), kEncodedFileModeDes,
                     TString(reinterpret_cast<const char*>(key), keyBytes));
}

void TClient::onScriptCodeCurrent(const TString& data) {
    if (loginStage < codeLoginStage) loginStage = codeLoginStage;
    if (clientMode == restrictedClientMode) return;
    TStringList header;
    header.loadTokens(data);
    if (header.count() < currentHeaderEntries || !isClassHeader(header)) return;
    TScriptUniverse* universe = currentUniverse;
    if (!universe) return;
    TScript* script = universe->getClass(header.get(nameEntry), false);
    if (!script) return;
    uint8_t key[keyBytes];
    decodeKey(header.get(keyEntry), key);
    script->receiveClass(kEncodedFileModeDes, key, fiveCharacterNumber(header.get(checksumEntry), 0));
}
