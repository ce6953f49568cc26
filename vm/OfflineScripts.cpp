#include "vm/OfflineScripts.h"

#include <cstring>
#include <memory>

#include "base/EncodedFile.h"
#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/Log.h"
#include "base/TList.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "script/ClassCodeReceipt.h"
#include "script/ScriptEvent.h"
#include "script/TKelnoVar.h"
#include "script/TScript.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "vm/hooks.h"

namespace {

// The offline files' key unless a build sets another.
constexpr uint8_t builtInKey[offlineCacheKeyLength] = {0x4B, 0x6C, 0x4F, 0x66, 0x66, 0x43, 0x61, 0x31};

struct KeySetting {
    KeySetting() { std::memcpy(bytes, builtInKey, offlineCacheKeyLength); }
    uint8_t bytes[offlineCacheKeyLength];
};

KeySetting& keySetting() {
    static KeySetting setting;
    return setting;
}

const TString& classKind() {
    static const TString& kind = *new TString("class");
    return kind;
}

const TString& weaponKind() {
    static const TString& kind = *new TString("weapon");
    return kind;
}

// The built-in event a weapon gets when it is given offline.
constexpr script_event playerEntersEvent = static_cast<script_event>(0);

// The offline files of a kind, full paths: the user's cache (fromUserCache set), else the
// shipped archive's members. Sorted, so that every start hands out weapons in the same order.
std::unique_ptr<TStringList> offlineFiles(const TString& kind, bool& fromUserCache) {
    const TString folder = getOfflineCacheFolder() + kind + "/";
    std::unique_ptr<TStringList> names(listFolder(folder, "*.code", true, false));
    auto paths = std::make_unique<TStringList>();
    fromUserCache = names && names->count() > 0;
    if (fromUserCache) {
        for (int i = 0; i < names->count(); ++i) paths->add(folder + names->at(i));
    } else {
        std::unique_ptr<TStringList> members(findMatchingFiles("offlinecache/" + kind + ".zip/*.code", 0));
        const TString& base = getBaseFolder();
        for (int i = 0; members && i < members->count(); ++i) paths->add(base + members->at(i));
    }
    paths->sort();
    return paths;
}

TString readOfflineFile(const TString& path) {
    bool crcOk = false;
    return loadEncodedScriptFile(path, kEncodedFileModeDes, offlineCacheKey(), 0, crcOk);
}

void loadOfflineClasses() {
    // Classes from the user's cache came from a game server; only the program's own archives
    // may keep the rights of a class made offline.
    bool fromUserCache = false;
    std::unique_ptr<TStringList> paths = offlineFiles(classKind(), fromUserCache);
    for (int i = 0; i < paths->count(); ++i) {
        if (!currentUniverse) return;
        const TString path = paths->at(i);
        const TString code = readOfflineFile(path);
        if (code.isEmpty()) continue;
        const TString name = percentUnescapeFileName(getLowerFileTitle(path));
        if (name.isEmpty()) continue;  // an empty name is an object's own script, not a class
        TScript* script = currentUniverse->getClass(name, true);
        if (!script) continue;
        if (fromUserCache) script->rightsLevel = 0;
        script->loadCode(code);
    }
}

void loadOfflineWeapons() {
    bool fromUserCache = false;
    std::unique_ptr<TStringList> paths = offlineFiles(weaponKind(), fromUserCache);
    for (int i = 0; i < paths->count(); ++i) {
        // The weapons go to the local player: without one there is nothing to give them to.
        if (!scriptLocalPlayers().localPlayer()) return;
        const TString path = paths->at(i);
        const TString name = percentUnescapeFileName(getFileTitle(path));
        if (name.isEmpty()) continue;
        TKelnoVar* weapon = localPlayerWeapons().addWeapon(name, TString());
        if (!weapon) continue;
        // An unreadable file still gives the weapon, without code.
        weapon->loadCompiledScript(readOfflineFile(path));
        weapon->receiveEvent(playerEntersEvent);
    }
}

const TString& offlineModeStartedEvent() {
    static const TString& name = *new TString("onOfflineModeStarted");
    return name;
}

// Whether the weapon catches the universe event that starts offline play.
bool catchesOfflineModeStarted(TKelnoVar* weapon) {
    return weapon && weapon->hasEventCatchers(offlineModeStartedEvent());
}

}  // namespace

const uint8_t* offlineCacheKey() {
    return keySetting().bytes;
}

const uint8_t* defaultOfflineCacheKey() {
    return builtInKey;
}

void setOfflineCacheKey(const uint8_t* key) {
    std::memcpy(keySetting().bytes, key ? key : builtInKey, offlineCacheKeyLength);
}

bool isOfflineCacheEnabled() {
    return ((gameServer().hasClient() ? gameServer().clientOptions() : 0) & 1) != 0;
}

TString getOfflineCacheFolder() {
    return getUserFolder() + "offlinecache/";
}

TString getOfflineScriptPath(const TString& kind, const TString& name) {
    return getOfflineCacheFolder() + kind + "/" + percentEscapeFileName(name) + ".code";
}

void writeOfflineScript(const TString& kind, const TString& name, const TString& code) {
    if (!isOfflineCacheEnabled()) return;
    saveEncodedScriptFile(getOfflineScriptPath(kind, name), code, kEncodedFileModeDes, offlineCacheKey());
}

void storeOfflineScriptIfNewer(const TString& kind, const TString& name, const TString& code,
                               const TString& sourcePath) {
    if (!isOfflineCacheEnabled()) return;
    const TString path = getOfflineScriptPath(kind, name);
    if (isRegularFile(path) && getFileModificationTime(path) >= getFileModificationTime(sourcePath)) return;
    saveEncodedScriptFile(path, code, kEncodedFileModeDes, offlineCacheKey());
}

void removeOfflineScript(const TString& kind, const TString& name) {
    if (!isOfflineCacheEnabled()) return;
    const TString path = getOfflineScriptPath(kind, name);
    if (isRegularFile(path)) removeFile(path);
}

bool startOfflineMode() {
    if (!currentUniverse || !scriptLocalPlayers().localPlayer() || currentServerName() != "Offline")
        return false;
    loadOfflineClasses();
    loadOfflineWeapons();
    TList* weapons = localPlayerWeapons().playerWeapons();
    for (int i = 0; currentUniverse && i < weapons->count(); ++i) {
        if (!catchesOfflineModeStarted(static_cast<TKelnoVar*>(weapons->get(i)))) continue;
        currentUniverse->triggerEvent(offlineModeStartedEvent(), "");
        return true;
    }
    logMessage("No offline scripts found.", 1, 0, 0, "scripts");
    return false;
}
