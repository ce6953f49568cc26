#include "base/Registry.h"

#include "base/FileSystem.h"
#include "base/Log.h"
#include "base/TByteBuffer.h"
#include "base/TStringList.h"
#include "base/hooks.h"

namespace {

const char* const kRegistryName = ".registry";

bool holdsLineBreak(const TString& text) {
    return text.indexOf('\n') >= 0 || text.indexOf('\r') >= 0;
}

bool isUsableKey(const TString& key) {
    return !key.isEmpty() && key.indexOf('=') < 0 && !holdsLineBreak(key);
}

// The entries of a registry file; false when the file exists but could not be read (the load
// has logged it). A missing file is an empty list.
bool loadEntries(const TString& path, TStringList& entries) {
    entries.clear();
    TByteBuffer buffer;
    if (!buffer.loadFromFile(path)) return false;
    entries.loadLines(&buffer);
    return true;
}

}  // namespace

TString getRegistryFilePath() {
    const TString& folder = getUserFolder();
    // Without a user folder the bare name would land in the working folder.
    if (folder.isEmpty()) return TString();
    TString path = folder + kRegistryName;
    createFoldersForFile(path);
    return path;
}

TString getFallbackRegistryFilePath() {
    const TString& base = getBaseFolder();
    if (base.isEmpty()) return TString();
    TString parent = base.subString(0, base.length() - 1);
    parent = parent.subString(0, lastDelimiter(pathSeparators(), parent));
    return parent + "tmp/" + kRegistryName;
}

bool setRegistryValue(const TString& key, const TString& value) {
    if (key.isEmpty()) return false;
    if (!isUsableKey(key) || holdsLineBreak(value)) {
        // Neither the key nor the value is logged: the value may be a password.
        logMessage(
            "Refused a registry entry: keys must not be empty or hold '=', and keys and values "
            "must not hold line breaks",
            0.5, 0, 0, "files");
        return false;
    }
    TString path = getRegistryFilePath();
    if (path.isEmpty()) {
        logMessage("Couldn't write the registry: no user folder is set", 0.5, 0, 0, "files");
        return false;
    }
    TStringList entries;
    if (!loadEntries(path, entries)) return false;
    entries.setValue(key, value);

    TString text;
    for (int i = 0; i < entries.count(); ++i) {
        text += entries.at(i);
        text += '\n';
    }
    return savePrivateFile(path, text.text(), text.length());
}

TString getRegistryValue(const TString& key) {
    if (!isUsableKey(key)) return TString();
    TStringList entries;
    TString path = getRegistryFilePath();
    if (!path.isEmpty()) {
        loadEntries(path, entries);
        TString value = entries.getValue(key);
        if (!value.isEmpty()) return value;
    }
    TString fallback = getFallbackRegistryFilePath();
    if (fallback.isEmpty()) return TString();
    loadEntries(fallback, entries);
    return entries.getValue(key);
}
