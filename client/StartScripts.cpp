/*
 * Uncompresses a compiled script and runs it at once on a script object of the given name. One
 * path finds or registers that object in currentUniverse; the other uses an object it deletes
 * after the run. Stored scripts are first looked up by name in startScriptBlobs, and a name not
 * found is passed on as null data of length 0, which fails like data that does not uncompress.
 */
#include "client/StartScripts.h"

#include <cstring>

#include "base/Compression.h"
#include "base/Log.h"
#include "client/StartScriptData.h"
#include "script/ScriptEvent.h"
#include "script/TKelnoVar.h"
#include "script/TScriptUniverse.h"

namespace {

// Protection 2: clearGameWorld(true) keeps the object and everything it made.
constexpr int startScriptProtection = 2;

bool runOn(TKelnoVar* object, const TString& code) {
    object->loadCompiledScript(code);
    object->receiveEvent(static_cast<script_event>(0));
    // Handles the event before returning, since runStartScriptOnce deletes the object right
    // afterwards.
    object->processEvents();
    return true;
}

// The uncompressed code, or empty with one log line.
TString uncompressed(const TString& name, const uint8_t* data, int length) {
    // Callers rely on this check: runStartScript uses currentUniverse without testing it once the
    // code is not empty.
    if (!currentUniverse) {
        logMessage("The start script " + name + " was not run: there is no script universe.", 1, 0, 0,
                   "scripts");
        return TString();
    }
    TString code = data && length > 0 ? zlibUncompress(data, length, nullptr, 0) : TString();
    if (code.isEmpty())
        logMessage("The start script " + name + " could not be uncompressed.", 1, 0, 0, "scripts");
    return code;
}

}  // namespace

bool runStartScript(const TString& name, const uint8_t* data, int length) {
    TString code = uncompressed(name, data, length);
    if (code.isEmpty()) return false;
    TKelnoVar* object = currentUniverse->findVar(name);
    // An object that already exists keeps its kind and protection and just gets the code loaded
    // and run again.
    if (!object) {
        object = new TKelnoVar(name);
        object->objectKind = TKelnoVar::objectNative;
        object->setProtectedObject(startScriptProtection);
        currentUniverse->addObject(object);
    }
    return runOn(object, code);
}

bool runStartScriptOnce(const TString& name, const uint8_t* data, int length) {
    TString code = uncompressed(name, data, length);
    if (code.isEmpty()) return false;
    auto* object = new TKelnoVar(name);
    object->objectKind = TKelnoVar::objectNative;
    object->setProtectedObject(startScriptProtection);
    runOn(object, code);
    object->destroy();
    delete object;
    return true;
}

// The name must not be null; the comparison is case-sensitive and the first match wins.
const StartScriptBlob* findStartScript(const char* name) {
    for (const StartScriptBlob* blob = startScriptBlobs; blob->name; ++blob) {
        if (std::strcmp(blob->name, name) == 0) return blob;
    }
    return nullptr;
}

void loadStartScriptProfiles() {
    const StartScriptBlob* blob = findStartScript("StartScript_Profiles");
    runStartScriptOnce("StartScript_Profiles", blob ? blob->data : nullptr, blob ? blob->length : 0);
}

void runStoredStartScript(const char* name) {
    const StartScriptBlob* blob = findStartScript(name);
    // The result is dropped, so a failure shows up in the log alone.
    runStartScript(name, blob ? blob->data : nullptr, blob ? blob->length : 0);
}

void loadStartScriptMessageBoxDialog() {
    runStoredStartScript("StartScript_MessageBoxDialog");
}

void loadStartScriptSelectFileDialog() {
    runStoredStartScript("StartScript_SelectFileDialog");
}

void loadStartScriptKelnoGui3D() {
    runStoredStartScript("StartScript_KelnoGui3D");
}
