// The file selection dialog's native half: the script functions that open it and carry out its
// choice, the native save mode, and the filling of its folder box and file list.
//
// The dialog's controls come from the start script "StartScript_SelectFileDialog" and are found
// by name at every use ("FileSelector_Window", "FileSelector_SearchBox", "FileSelector_Files",
// "FileSelector_FilenameEdit", "FileSelector_SelectButton"), so a rebuild of the dialog (language
// or default skin changed) leaves nothing here pointing at the old controls. A missing control
// makes the operation that needs it do nothing.
//
// Folders are kept resolved (realpath) and end with '/'; the folder box lists every ancestor
// from "/". The functions a script uses to choose ("Zerazuzev_selectFile…") act only for the
// built-in start script (protection 2) while the dialog's window is visible after an opening:
// any other script could otherwise upload a file the user never picked.
//
// The connection is reached through the FileSelectorServices seam below, whose bodies are the
// real answers: tests put a recording subclass behind it. An upload goes to the current client's
// queue directly (TClient::uploadFile). Game thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "base/Seam.h"
#include "base/TString.h"

class TStringList;

// Process-wide dialog state, kept between openings.
struct FileSelectorState {
    TString folder;      // the folder shown, resolved, ending with '/'; "" before the first opening
    TString serverFile;  // the download's server name, or the save mode's file name
    int32_t mode = 0;    // 0 upload, 1 download, 2 native save
    std::function<void(const TString&)> callback;  // the save mode's completion; used once
    bool showHidden = false;
    bool busy = false;    // a folder switch is refilling the lists
    bool opened = false;  // an opening happened since the process started
    // Fills of the file list so far (tests count refills).
    int64_t fills = 0;
};

FileSelectorState& fileSelectorState();
// Back to the start state (tests).
void resetFileSelectorState();

// What the dialog sends through the connection: a seam (base/Seam.h) that tests replace
// (testing/ScopedSeam.h).
class FileSelectorServices {
public:
    virtual ~FileSelectorServices() = default;
    // Whether a connection exists. Default: a current TClient.
    virtual bool hasConnection();
    // Default: TClient::requestFileDownloadTo on the current client (nothing without one).
    virtual void requestFileDownloadTo(const TString& folder, const TString& serverFile,
                                       const TString& localName);
};
inline FileSelectorServices& fileSelectorServices() {
    return Seam<FileSelectorServices>::get();
}

// The native save mode: opens the dialog titled "Save As" with the file name in the edit; the
// chosen path goes to done once.
void selectFileForSave(const TString& defaultFolder, const TString& fileName,
                       std::function<void(const TString&)> done);

// Steps of the dialog, public for the tests and the benchmark.
// False when the window, the select button or the edit is missing.
bool openFileSelector(const TString& title, const TString& buttonText, const TString& fileName);
void restrictFileSelectorLists();
void fillFileSelectorFiles();
void fillFileSelectorFolders();
// The ancestors of a path split at '/' ("/a/b/c/": "/", "/a/", "/a/b/", "/a/b/c/"; "a/b": "a/",
// "a/b"). The caller deletes the list.
TStringList* getFolderPrefixes(const TString& path);

// A name typed or chosen in the dialog that cannot stand for an entry of the folder: "", ".",
// "..", and names holding a control byte or a '/'.
bool isUnusableSelectorName(const TString& name);
// The entry name a choice stands for: a name the file list shows is taken whole (it may hold a
// '\' or end in blanks), anything else is cut to its name part (getFileName), so no typed path
// leaves the folder shown; "" when the result is unusable.
TString getSelectorChoiceName(const TString& argument, bool listed);

// What the six script functions do (FileSelectorFunctions.cpp). The four that switch and choose
// do nothing unless fileSelectorAcceptsCaller().
void fileSelectorOpenForUpload();
void fileSelectorOpenForDownload(const TString& serverFile);
bool fileSelectorAcceptsCaller();
void fileSelectorSetFolder(int index);
void fileSelectorSetFolderByText(const TString& folder);
void fileSelectorShowHiddenFiles(bool show);
void fileSelectorSelect(const TString& argument);

// The six script functions, registered by installGuiShell().
void registerFileSelectorFunctions();
