/*
 * Settles where a script class gets its code: from the local encoded file when that proves valid,
 * otherwise from the game server. The compiled script's methods only forward to two free
 * functions, and an announcement with a nonzero CRC joins the cache path. Wherever a class becomes
 * ready, its waiting flag is cleared before the event fires, and the offline store is updated
 * last.
 */
#include "vm/ClassCache.h"

#include "base/EncodedFile.h"
#include "base/FileSystem.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "script/ClassCodeReceipt.h"
#include "script/TScript.h"
#include "script/TScriptUniverse.h"
#include "vm/OfflineScripts.h"
#include "vm/TCompiledScript.h"

namespace {

const TString& classKind() {
    // Allocated once and not deleted, so the reference stays usable even while the program shuts
    // down.
    static const TString& kind = *new TString("class");
    return kind;
}

void announceClassLoaded(const TString& name) {
    if (currentUniverse) currentUniverse->triggerEvent("onClassLoaded", "s", name.text());
}

}  // namespace

void loadClassFromCache(TScript* script, int mode, const uint8_t* key, uint32_t crc) {
    if (!script || !gameServer().hasClient()) return;
    // The name is copied: announcing may let scripts touch the class.
    const TString name = script->name;
    const TString path = getClassCodeFilename(name);
    bool valid = false;
    const TString code = loadEncodedScriptFile(path, mode, key, crc, valid);
    if (valid) {
        if (script->rightsLevel <= isOfflineOrLoginServer()) script->loadCode(code);
        script->pending = 0;
        announceClassLoaded(name);
        // Uses the local name and code, not the script, so the copy is offered even when the
        // rights check skipped loading.
        storeOfflineScriptIfNewer(classKind(), name, code, path);
        return;
    }
    TStringList& requested = requestedClasses();
    // A repeated request returns before pending is touched, so the class keeps whatever waiting
    // state it had.
    if (requested.indexOf(name) >= 0) return;
    requested.add(name);
    script->pending = 1;
    gameServer().requestClass(name, getEncodedFileCrc(path));
}

void receiveClassAnnouncement(TScript* script, int mode, const uint8_t* key, uint32_t crc) {
    if (!script) return;
    // CRC 0 must not reach the cache path, which would find no valid copy and request the class.
    if (crc != 0) {
        loadClassFromCache(script, mode, key, crc);
        return;
    }
    const TString name = script->name;
    const TString path = getClassCodeFilename(name);
    if (isRegularFile(path)) removeFile(path);
    if (script->rightsLevel <= isOfflineOrLoginServer()) script->loadCode(TString());
    script->pending = 0;
    announceClassLoaded(name);
    removeOfflineScript(classKind(), name);
}

// --- the compiled script's entries ---------------------------------------------------------------

void TCompiledScript::loadClassFile() {
    // Mode -1 without key never validates.
    loadClassFromCache(this, -1, nullptr, 0);
}

void TCompiledScript::loadClassFile(int mode, const uint8_t* key, uint32_t crc) {
    loadClassFromCache(this, mode, key, crc);
}

void TCompiledScript::receiveClass(int mode, const uint8_t* key, uint32_t crc) {
    receiveClassAnnouncement(this, mode, key, crc);
}
