// The script names of the session's look globals: the standard sprites and status images (read
// by the world renderer), the constant of all status-bar elements and the last emoticon key.
#include <cstdint>
#include <span>

#include "client/SessionState.h"
#include "script/ScriptNative.h"
#include "script/TScriptProperty.h"

namespace {

TNativeValue setSpritesImageFunction(std::span<const TNativeValue> args) {
    spritesimage = argument(args, 0).asText();
    return {};
}

TNativeValue setStatusImageFunction(std::span<const TNativeValue> args) {
    statusimage = argument(args, 0).asText();
    return {};
}

TString readSpritesImage(TKelnoVar*) {
    return spritesimage;
}

void writeSpritesImage(TKelnoVar*, const TString& value) {
    spritesimage = value;
}

TString readStatusImage(TKelnoVar*) {
    return statusimage;
}

void writeStatusImage(TKelnoVar*, const TString& value) {
    statusimage = value;
}

int readAllStats(TKelnoVar*) {
    return allStatusElements;
}

// The byte is signed: a key above 127 reads negative, as the emoticon handling stores it.
TString readEmoticonChar(TKelnoVar*) {
    return TString(static_cast<int>(static_cast<int8_t>(emoticonchar)));
}

}  // namespace

void registerLookGlobals() {
    new TScriptProperty("setspritesimage", 'v', "s", setSpritesImageFunction);
    new TScriptProperty("setstatusimage", 'v', "s", setStatusImageFunction);
    new TScriptProperty("spritesimage", 's', readSpritesImage, writeSpritesImage);
    new TScriptProperty("statusimage", 's', readStatusImage, writeStatusImage);
    new TScriptProperty("allstats", 'i', readAllStats, nullptr);
    new TScriptProperty("emoticonchar", 's', readEmoticonChar, nullptr);
}
