// The script functions for file names and files, registered in the global table by
// installScript(). Names that are full paths go through the script access rule; other names are
// looked up in the file-name index. A refused name gives the neutral result (false, -1, 0, "",
// an empty array) without a message.

#include <memory>

#include "base/FileIndex.h"
#include "base/FileNameCache.h"
#include "base/FileSystem.h"
#include "base/FileUpdates.h"
#include "base/Log.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "script/ScriptFileAccess.h"
#include "script/ScriptFunctions.h"
#include "script/ScriptNative.h"
#include "script/TScriptProperty.h"
#include "script/hooks.h"

namespace {

// The reference points into the argument slot, or into the shared empty value when the call passed
// too few arguments, so it must not outlive the call. A slot that holds no text gives "" as well.
const TString& textArgument(std::span<const TNativeValue> args, size_t index) {
    return argument(args, index).asText();
}

// The letter stays 0, meaning nothing, which goes with the result letter 'v' in the registrations
// below.
TNativeValue noResult() {
    return TNativeValue();
}

// An array the running call frame frees, with one text element per list entry; the list is
// deleted.
TNativeValue arrayResult(TStringList* list) {
    // Ownership is taken before the array is made, so the list is still alive while its entries
    // are read and is deleted when this function returns. Callers must not use or delete it
    // afterwards.
    std::unique_ptr<TStringList> owned(list);
    // The true asks for a temporary array, so a script that drops the result leaves nothing behind
    // for this code to free.
    return TNativeValue::ofObject(machineServices().newArrayVarFromStringList(owned.get(), true));
}

TNativeValue getScriptAccessFileFunction(std::span<const TNativeValue> args) {
    return TNativeValue::ofText(getScriptAccessFile(textArgument(args, 0), argument(args, 1).asBool()));
}

TNativeValue fileexistsFunction(std::span<const TNativeValue> args) {
    const TString& name = textArgument(args, 0);
    if (isFullPath(name)) {
        const TString path = getScriptAccessFile(name, false);
        // The empty test comes first, so a refused path never reaches the disk check.
        return TNativeValue::ofBool(!path.isEmpty() && isRegularFile(path));
    }
    return TNativeValue::ofBool(isFileIndexed(name));
}

TNativeValue escapeFilenameFunction(std::span<const TNativeValue> args) {
    return TNativeValue::ofText(percentEscapeFileName(textArgument(args, 0)));
}

TNativeValue removeEscapesFromFilenameFunction(std::span<const TNativeValue> args) {
    return TNativeValue::ofText(percentUnescapeFileName(textArgument(args, 0)));
}

TNativeValue filesizeFunction(std::span<const TNativeValue> args) {
    const TString& name = textArgument(args, 0);
    if (isFullPath(name)) {
        const TString path = getScriptAccessFile(name, false);
        // A refused path gives -1, not 0, so a script can tell it from an empty file.
        return TNativeValue::ofInt(path.isEmpty() ? -1 : getFileSize(path));
    }
    TResourceObject* entry = findFileEntry(name, 1);
    if (!entry) return TNativeValue::ofInt(-1);
    // The refresh must come before the read below, which takes whatever size the entry holds at
    // that moment.
    entry->refreshSize();
    return TNativeValue::ofInt(entry->size);
}

TNativeValue fileupdateFunction(std::span<const TNativeValue> args) {
    const TString& name = textArgument(args, 0);
    // A miss asks the server for the file already.
    if (getFullFilePath(name, true).isEmpty()) return TNativeValue::ofBool(false);
    // Reached only when the name was found locally. The true returned next says that an update was
    // requested, not that a newer file has arrived.
    gameServer().requestFileUpdate(name);
    return TNativeValue::ofBool(true);
}

TNativeValue freeAllResourcesFunction(std::span<const TNativeValue>) {
    graphicsResources().freeAllResources();
    return noResult();
}

TNativeValue fileupdateignoreFunction(std::span<const TNativeValue> args) {
    gameServer().clearFileNotFound(textArgument(args, 0));
    return noResult();
}

TNativeValue findfilesFunction(std::span<const TNativeValue> args) {
    return arrayResult(findMatchingFiles(textArgument(args, 0), argument(args, 1).asInt()));
}

TNativeValue extractFileExtFunction(std::span<const TNativeValue> args) {
    return TNativeValue::ofText(getFileExtension(textArgument(args, 0)));
}

TNativeValue getFileModTimeFunction(std::span<const TNativeValue> args) {
    const TString& name = textArgument(args, 0);
    if (isFullPath(name)) {
        const TString path = getScriptAccessFile(name, false);
        if (path.isEmpty()) return TNativeValue::ofUInt(0);
        // The time is cut to 32 unsigned bits to fit the 'u' result; a value of -1, for example,
        // would reach the script as 4294967295.
        return TNativeValue::ofUInt(static_cast<uint32_t>(getFileModificationTime(path)));
    }
    TResourceObject* entry = findFileEntry(name, 1);
    // This is the time remembered in the index entry; the disk is not asked here.
    // setFileModTimeFunction therefore has to keep that field current.
    return TNativeValue::ofUInt(entry ? entry->modTime : 0);
}

TNativeValue setFileModTimeFunction(std::span<const TNativeValue> args) {
    const TString& name = textArgument(args, 0);
    const uint32_t time = argument(args, 1).asUInt();
    if (isFullPath(name)) {
        const TString path = getScriptAccessFile(name, false);
        // Both sides are compared as unsigned 32-bit values, the form in which scripts receive
        // times. An equal time ends the call before the file is touched or a cache save is
        // scheduled.
        if (path.isEmpty() || static_cast<uint32_t>(getFileModificationTime(path)) == time) return noResult();
        setFileModificationTime(path, static_cast<int>(time));
        scheduleFileNameCacheSave();
        return noResult();
    }
    TResourceObject* entry = findFileEntry(name, 1);
    if (!entry || entry->modTime == time) return noResult();
    // The two parts are joined as they are, so the folder must bring its own trailing separator.
    const TString path = entry->folder + entry->name;
    if (!path.isEmpty()) {
        setFileModificationTime(path, static_cast<int>(time));
        scheduleFileNameCacheSave();
    }
    // Keeps the entry in step with the new time: getFileModTime by name then answers it, and a
    // second call with the same time stops at the comparison above. An entry without a path still
    // gets its time changed.
    entry->modTime = time;
    return noResult();
}

// The three probes below answer for the data and user folders only: anything else reads as
// missing, so that a server cannot look around the device.
TNativeValue probeFileExistsFunction(std::span<const TNativeValue> args) {
    // A relative name is taken from the user folder here, whereas fileexists looks it up in the
    // file-name index, so the two can answer differently for the same name.
    const TString path = getConfinedProbePath(textArgument(args, 0));
    return TNativeValue::ofBool(!path.isEmpty() && isRegularFile(path));
}

TNativeValue probeFileSizeFunction(std::span<const TNativeValue> args) {
    const TString path = getConfinedProbePath(textArgument(args, 0));
    // Unlike filesize, a refused name gives 0 here, which a script cannot tell from an empty file.
    return TNativeValue::ofInt(path.isEmpty() ? 0 : getFileSize(path));
}

TNativeValue probeFolderFunction(std::span<const TNativeValue> args) {
    TString folder = getConfinedProbePath(textArgument(args, 0));
    // A new empty list still goes through arrayResult, so the script gets an array it can loop
    // over instead of no object.
    if (folder.isEmpty()) return arrayResult(new TStringList);
    // A path ending in "levels" becomes "levels/", and one that already ends in a slash stays as
    // it is, so listFolder sees one form for both.
    if (!folder.endsWith("/")) folder += '/';
    return arrayResult(
        listFolder(folder, textArgument(args, 1), argument(args, 2).asBool(), argument(args, 3).asBool()));
}

TNativeValue extractFileBaseFunction(std::span<const TNativeValue> args) {
    return TNativeValue::ofText(getFileTitle(textArgument(args, 0)));
}

TNativeValue extractFileNameFunction(std::span<const TNativeValue> args) {
    return TNativeValue::ofText(getFileName(textArgument(args, 0)));
}

TNativeValue extractFilePathFunction(std::span<const TNativeValue> args) {
    return TNativeValue::ofText(getFileFolder(textArgument(args, 0)));
}

TNativeValue deletefileFunction(std::span<const TNativeValue> args) {
    // The true selects the writing rule, so a script can delete only where it may write. Names
    // without a folder take this route too and are not looked up in the index.
    const TString path = getScriptAccessFile(textArgument(args, 0), true);
    // A refused name, a missing file and a folder all end here with false and no log entry; only a
    // removal that was tried and failed is logged.
    if (path.isEmpty() || !isRegularFile(path)) return TNativeValue::ofBool(false);
    if (removeFile(path) != 0) {
        logFailure("Couldn't delete " + path + "!", "files");
        return TNativeValue::ofBool(false);
    }
    // Sent only after the removal succeeded, so nobody is told of a change while the file is still
    // there.
    notifyFileUpdated(path, false);
    return TNativeValue::ofBool(true);
}

}  // namespace

// Each entry gives the script name, the result letter, the argument letters and the function. The
// letters must match what the function reads: with "sb" slot 0 carries text and slot 1 a bool. A
// wrong letter fills another field of the slot, and the function then sees a default value.
void registerScriptFileFunctions() {
    new TScriptProperty("getScriptAccessFile", 's', "sb", getScriptAccessFileFunction);
    new TScriptProperty("fileexists", 'b', "s", fileexistsFunction);
    new TScriptProperty("escapeFilename", 's', "s", escapeFilenameFunction);
    new TScriptProperty("removeEscapesFromFilename", 's', "s", removeEscapesFromFilenameFunction);
    new TScriptProperty("filesize", 'i', "s", filesizeFunction);
    new TScriptProperty("fileupdate", 'b', "s", fileupdateFunction);
    new TScriptProperty("freeAllResources", 'v', "", freeAllResourcesFunction);
    new TScriptProperty("fileupdateignore", 'v', "s", fileupdateignoreFunction);
    new TScriptProperty("findfiles", 'o', "si", findfilesFunction);
    new TScriptProperty("extractFileExt", 's', "s", extractFileExtFunction);
    // A second script name for the same function, so a change to extractFileExtFunction affects
    // both.
    new TScriptProperty("getextension", 's', "s", extractFileExtFunction);
    // The unsigned letter keeps times above 2147483647 from turning negative in the script.
    new TScriptProperty("getFileModTime", 'u', "s", getFileModTimeFunction);
    new TScriptProperty("Zerazuzev_setFileModTime", 'v', "su", setFileModTimeFunction);
    new TScriptProperty("Zerazuzev_fileExists", 'b', "s", probeFileExistsFunction);
    new TScriptProperty("Zerazuzev_fileSize", 'i', "s", probeFileSizeFunction);
    new TScriptProperty("Zerazuzev_getFolder", 'o', "ssbb", probeFolderFunction);
    new TScriptProperty("extractFileBase", 's', "s", extractFileBaseFunction);
    new TScriptProperty("extractFileName", 's', "s", extractFileNameFunction);
    new TScriptProperty("extractFilePath", 's', "s", extractFilePathFunction);
    new TScriptProperty("deletefile", 'b', "s", deletefileFunction);
}
