#include "script/ClassCodeReceipt.h"

#include <cstdint>

#include "base/EncodedFile.h"
#include "base/FileSystem.h"
#include "base/Log.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "script/TScript.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"

namespace {

constexpr int keyLength = 8;

}  // namespace

TString getClassCodeFilename(const TString& name) {
    return getUserFolder() + "weblevels/classes/" + percentEscapeFileName(currentServerName()) + "/" +
           percentEscapeFileName(name) + ".code";
}

void receiveClassFile(TScriptUniverse* universe, const TString& name, const TString& code, int encodeMode,
                      const TString& key) {
    const TString path = getClassCodeFilename(name);
    if (!code.isEmpty()) {
        // A key shorter than a cipher block cannot encode the file.
        const auto* keyBytes =
            key.length() >= keyLength ? reinterpret_cast<const uint8_t*>(key.text()) : nullptr;
        if (!saveEncodedScriptFile(path, code, encodeMode, keyBytes)) {
            logFailure("Couldn't cache the code of class " + name, "scripts");
        }
    } else if (isRegularFile(path)) {
        removeFile(path);
    }
    onClassReceived(universe, name, code);
}

void onClassReceived(TScriptUniverse* universe, const TString& name, const TString& code) {
    TStringList& requested = requestedClasses();
    if (requested.indexOf(name) < 0) requested.add(name);
    if (TScript* script = universe ? universe->getClass(name, true) : nullptr) {
        // A class sent without code keeps what it has; a class made with more rights than this
        // server has (offline) is not replaced by the server's code.
        if (!code.isEmpty() && script->rightsLevel <= isOfflineOrLoginServer()) script->loadCode(code);
        script->pending = 0;
    }
    if (currentUniverse) {
        const TString texts[] = {TString("onClassLoaded"), name};
        currentUniverse->triggerEventTexts(2, texts);
    }
    machineServices().storeOfflineScript("class", name, code);
}
