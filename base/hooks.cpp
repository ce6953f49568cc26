#include "base/hooks.h"

namespace {

HostHooks hooks;
TString baseFolder;
TString userFolder;

TString asFolderPath(const TString& path) {
    if (path.isEmpty()) return TString();
    TString result = path;
    char* bytes = result.mutableBytes();
    if (!bytes) return TString();
    for (int i = 0; i < result.length(); ++i) {
        if (bytes[i] == '\\') bytes[i] = '/';
    }
    if (bytes[result.length() - 1] != '/') result += '/';
    return result;
}

}  // namespace

HostHooks& hostHooks() {
    return hooks;
}

void resetHostHooks() {
    hooks = HostHooks();
}

void host_setBusy(int flag) {
    if (hooks.setBusy) hooks.setBusy(flag);
}

void host_fileUpdated(const TString& name) {
    if (hooks.fileUpdated) hooks.fileUpdated(name);
}

void host_afterScriptTick() {
    if (hooks.afterScriptTick) hooks.afterScriptTick();
}

void host_resetInputDeltas() {
    if (hooks.resetInputDeltas) hooks.resetInputDeltas();
}

void reloadTranslationFile(const TString& lowerFileName) {
    if (hooks.reloadTranslationFile) hooks.reloadTranslationFile(lowerFileName);
}

void freeAllResources() {
    if (hooks.freeAllResources) hooks.freeAllResources();
}

bool isNotSetupProgram() {
    return !hooks.setupProgram;
}

bool hostedMode() {
    return hooks.hostedMode;
}

void setDataFolders(const TString& base, const TString& user) {
    baseFolder = asFolderPath(base);
    userFolder = asFolderPath(user);
}

const TString& getBaseFolder() {
    return baseFolder;
}

const TString& getUserFolder() {
    return userFolder;
}
