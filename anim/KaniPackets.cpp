// Kani packets: the server sends the compiled code of kani animations and the text of kani
// files. Both start with the animation's name as a short string; a length that runs past the
// data makes the packet do nothing, silently.
#include "anim/KaniPackets.h"

#include "anim/KaniLoader.h"
#include "anim/TKelnoAni.h"
#include "base/TStringList.h"
#include "net/Dispatch.h"
#include "net/Wire.h"
#include "script/ClassCodeReceipt.h"
#include "script/TScriptUniverse.h"

namespace {

const char* const kaniClassPrefix = "kani::";

// A packet that starts with a short string: the length of the name, or -1 when the data cannot
// hold the name (a length character below 32 names no text).
int leadingNameLength(const TString& data) {
    if (data.isEmpty()) return -1;
    const int length = static_cast<unsigned char>(data.charAt(0)) - wire::idOffset;
    return length >= 0 && length + 1 <= data.length() ? length : -1;
}

}  // namespace

void onKaniScriptCode(TClient&, const TString& data) {
    const int nameLength = leadingNameLength(data);
    if (nameLength < 0) return;
    TString name = data.subString(1, 1 + nameLength);
    const TString code = data.subString(1 + nameLength);
    const TString className = kaniClassPrefix + name;
    if (TScriptUniverse* universe = currentUniverse) onClassReceived(universe, className, code);
    TKelnoAni* animation = loadAnimation(name, false);
    if (!animation) return;
    saveKaniCodeCache(animation, code);
    animation->className = className;
    reloadAnimationUsers(animation);
}

void onKaniFile(TClient&, const TString& data) {
    const int nameLength = leadingNameLength(data);
    if (nameLength < 0) return;
    TStringList lines;
    lines.loadTokens(data.subString(1 + nameLength));
    TString name = data.subString(1, 1 + nameLength);
    TKelnoAni* animation = loadAnimation(name, false);
    if (!animation) return;
    // As a file read again: the packet's lines replace what the animation held, never add to it.
    animation->clear();
    animation->loadFromText(&lines);
    animation->computeBounds();
}

void installKaniPackets() {
    setPacketHandler(134, onKaniScriptCode);
    setPacketHandler(195, onKaniFile);
}
