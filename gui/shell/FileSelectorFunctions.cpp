// The file selection dialog's script functions, in the global table.
#include <span>

#include "gui/shell/FileSelector.h"
#include "script/ScriptNative.h"
#include "script/TScriptProperty.h"

namespace {

// The first argument, or a default-made value when the script passed none, so the functions below
// need no count check. The shared value is never freed, which keeps the returned reference valid.
// Further arguments are ignored.
const TNativeValue& argument(std::span<const TNativeValue> args) {
    static const TNativeValue* const none = new TNativeValue;
    return args.empty() ? *none : args[0];
}

TNativeValue uploadFunction(std::span<const TNativeValue>) {
    fileSelectorOpenForUpload();
    return {};
}

TNativeValue downloadFunction(std::span<const TNativeValue> args) {
    fileSelectorOpenForDownload(argument(args).asText());
    return {};
}

TNativeValue setFolderFunction(std::span<const TNativeValue> args) {
    fileSelectorSetFolder(argument(args).asInt());
    return {};
}

TNativeValue setFolderByTextFunction(std::span<const TNativeValue> args) {
    fileSelectorSetFolderByText(argument(args).asText());
    return {};
}

TNativeValue selectFunction(std::span<const TNativeValue> args) {
    fileSelectorSelect(argument(args).asText());
    return {};
}

TNativeValue showHiddenFunction(std::span<const TNativeValue> args) {
    // The flag is kept in the dialog state, so it also holds for later openings until it is set
    // again.
    fileSelectorShowHiddenFiles(argument(args).asBool());
    return {};
}

}  // namespace

void registerFileSelectorFunctions() {
    // Each entry's argument letter has to fit the conversion its function uses: "s" goes with
    // asText, "i" with asInt and "b" with asBool. The objects are made with new and no pointer is
    // kept here.
    new TScriptProperty("selectFileForUpload", 'v', "", uploadFunction,
                        "opens the select-file-dialog for uploading of files (into scripted RC)");
    new TScriptProperty("selectFileForDownload", 'v', "s", downloadFunction,
                        "opens the select-file-dialog for the download location of files (from scripted RC)");
    // These four act on a dialog already open. A refused call returns the same empty value as one
    // that worked, so a script cannot tell the two apart by the result.
    new TScriptProperty("Zerazuzev_selectFileSetFolder", 'v', "i", setFolderFunction,
                        "switches the select-file-dialog to the specified folder index");
    new TScriptProperty("Zerazuzev_selectFileSetFolderByText", 'v', "s", setFolderByTextFunction,
                        "switches the select-file-dialog to the specified folder name");
    new TScriptProperty("Zerazuzev_selectFileSelect", 'v', "s", selectFunction,
                        "lets the select-file-dialog select the specified filename in the current folder");
    new TScriptProperty("Zerazuzev_selectFileShowHiddenFiles", 'v', "b", showHiddenFunction,
                        "enables or disables the display of hidden files in the select-file-dialog");
}
