/*
 * Runs the file dialog that a script builds: finds its controls by name, fills the folder box and
 * the file list, and turns a choice into an upload, a download or a call of the save callback.
 * Opening shows the window, then startIn sets the mode and fills both lists. The later script
 * calls pass fileSelectorAcceptsCaller before they switch folder, refill or choose. What must
 * outlast a call sits in the one FileSelectorState, whose folder both fills read, so it has to be
 * set before they run.
 */
#include "gui/shell/FileSelector.h"

#include <memory>
#include <utility>

#include "base/FileSystem.h"
#include "base/FolderEntries.h"
#include "base/Log.h"
#include "base/TStringList.h"
#include "base/Translations.h"
#include "display/TDrawingPanel.h"
#include "gui/GuiCanvas.h"
#include "gui/controls/GuiButtonCtrl.h"
#include "gui/controls/GuiTextEditCtrl.h"
#include "gui/shell/GuiPopUpMenuCtrl.h"
#include "gui/shell/GuiTextListCtrl.h"
#include "gui/shell/GuiWindowCtrl.h"
#include "net/TClient.h"
#include "script/TScriptMachine.h"
#include "script/TScriptUniverse.h"

namespace {

constexpr int kIconSide = 16;

// Looks the control up afresh and gives null when there is no universe, no such object, one
// already marked destroyed, or one of another class. Callers test for null and keep the pointer no
// longer than their own call.
template <class T>
T* namedControl(const char* name) {
    if (!currentUniverse) return nullptr;
    TKelnoVar* object = currentUniverse->findVar(TString(name));
    if (!object || object->destroyed) return nullptr;
    return dynamic_cast<T*>(object);
}

const TString& folderIcon() {
    // Allocated once and never freed, so the reference stays valid even while other statics are
    // torn down.
    static const TString& name = *new TString("fileicon_folder.png");
    return name;
}

const TString& fileIcon() {
    static const TString& name = *new TString("fileicon_txt.png");
    return name;
}

void drawRowIcon(GuiTextListEntry* row, const TString& image) {
    if (TDrawingPanel* icon = row ? row->getIcon() : nullptr) {
        icon->drawImageRectangle(0, 0, image, 0, 0, kIconSide, kIconSide);
    }
}

// A folder handed in by native code becomes the shown folder in its resolved form; one that does
// not exist is kept as given, ending with '/' (it lists nothing).
TString shownFolderOf(const TString& folder) {
    const TString resolved = getResolvedFolder(folder);
    if (!resolved.isEmpty()) return resolved;
    // The closing '/' is needed because a choice's path is made by plain joining of folder and
    // name: "new" becomes "new/", and "new/" stays as it is. An empty folder stays empty rather
    // than turning into "/".
    return folder.isEmpty() || folder.endsWith("/") ? folder : folder + "/";
}

// The documents folder in the form the dialog keeps folders in.
TString documentsFolder() {
    return shownFolderOf(getDocumentsFolder());
}

bool isProgramFile(const TString& name) {
    const TString extension = getFileExtension(name);
    return extension == ".dll" || extension == ".exe";
}

TString translated(const char* text) {
    return translateText(TString(text));
}

void fillBoth() {
    fillFileSelectorFolders();
    fillFileSelectorFiles();
}

}  // namespace

// --- state and connection ---------------------------------------------------------------------

FileSelectorState& fileSelectorState() {
    static FileSelectorState* const state = new FileSelectorState;
    return *state;
}

void resetFileSelectorState() {
    fileSelectorState() = FileSelectorState();
}

bool FileSelectorServices::hasConnection() {
    return currentClient() != nullptr;
}

void FileSelectorServices::requestFileDownloadTo(const TString& folder, const TString& serverFile,
                                                 const TString& localName) {
    if (TClient* client = currentClient()) client->requestFileDownloadTo(folder, serverFile, localName);
}

// --- paths ------------------------------------------------------------------------------------

TStringList* getFolderPrefixes(const TString& path) {
    auto* list = new TStringList();
    const char* chars = path.text();
    const int length = path.length();
    int cut = 0;
    // Only '/' separates: a name on this system may hold a '\'.
    for (int p = 0; p < length; ++p) {
        if (chars[p] != '/') continue;
        if (p == 0) {
            list->add(TString("/"));
        } else if (p > cut) {
            // A '/' directly after another adds no prefix, but the cut still moves on. "/a//b"
            // gives "/" at 0 and "/a/" at 2, nothing at 3, and the rest below adds "/a//b".
            list->add(path.subString(0, p + 1));
        }
        cut = p + 1;
    }
    // Only a path without a closing '/' has a rest here; a folder in the dialog's form has already
    // been added whole by its last '/'.
    if (cut < length) list->add(path);
    return list;
}

bool isUnusableSelectorName(const TString& name) {
    if (name.isEmpty() || name == "." || name == "..") return true;
    // Read as unsigned bytes: where char is signed, the bytes of a UTF-8 letter would be negative,
    // fall below 0x20 and make the name unusable.
    const auto* chars = reinterpret_cast<const uint8_t*>(name.text());
    for (int i = 0; i < name.length(); ++i) {
        if (chars[i] < 0x20 || chars[i] == 0x7F || chars[i] == '/') return true;
    }
    return false;
}

TString getSelectorChoiceName(const TString& argument, bool listed) {
    // The name is tested after the cut, so an unlisted "x/.." is refused for its name part "..",
    // while "x/a.txt" stands for "a.txt" in the folder shown.
    const TString name = listed ? argument : getFileName(argument);
    return isUnusableSelectorName(name) ? TString() : name;
}

// --- opening and filling ----------------------------------------------------------------------

void restrictFileSelectorLists() {
    if (auto* files = namedControl<GuiControl>("FileSelector_Files")) files->setScriptAccessRestricted(true);
    if (auto* box = namedControl<GuiControl>("FileSelector_SearchBox")) {
        box->setScriptAccessRestricted(true);
        if (auto* popUp = dynamic_cast<GuiPopUpMenuCtrl*>(box)) {
            // The box's drop list is a separate control and no child of the box, so it needs the
            // restriction set on itself.
            if (GuiTextListCtrl* list = popUp->getList()) list->setScriptAccessRestricted(true);
        }
    }
}

bool openFileSelector(const TString& title, const TString& buttonText, const TString& fileName) {
    // Repeated at every opening, since a rebuilt dialog comes with new controls that have not been
    // restricted yet.
    restrictFileSelectorLists();
    auto* window = namedControl<GuiWindowCtrl>("FileSelector_Window");
    auto* button = namedControl<GuiButtonCtrl>("FileSelector_SelectButton");
    auto* edit = namedControl<GuiTextEditCtrl>("FileSelector_FilenameEdit");
    // All three are checked before anything changes, so a failed opening leaves the window and the
    // `opened` flag as they were.
    if (!window || !button || !edit) return false;
    window->setText(title);
    button->setText(buttonText);
    button->repaint(false);
    // Without a file name the edit keeps the text it had, as in the upload mode, which passes an
    // empty one.
    if (!fileName.isEmpty()) edit->setText(fileName);
    // The start script leaves the window without a parent: it joins the main canvas's content,
    // beside the other windows, not as a dialog layer (that would stretch it as a modal one).
    if (!window->getRootCanvas()) {
        GuiCanvas* canvas = mainCanvas();
        GuiControl* content = canvas ? canvas->getContentControl() : nullptr;
        if (content) {
            window->removeFromParent();
            content->addObject(window);
        } else {
            logMessage("The file selection dialog cannot be shown: there is no canvas content to show it in.",
                       0.5, 0, 0, "gui");
        }
    }
    window->showTop();
    fileSelectorState().opened = true;
    return true;
}

void fillFileSelectorFiles() {
    auto* list = namedControl<GuiTextListCtrl>("FileSelector_Files");
    if (!list) return;
    FileSelectorState& state = fileSelectorState();
    ++state.fills;
    // Emptied before the folder is read, so an unreadable folder shows an empty list and not the
    // rows of the one before.
    list->clearRows();
    list->setIconSize(kIconSide, kIconSide);
    TStringList folders;
    TStringList files;
    if (!listFolderEntries(state.folder, folders, files)) {
        logMessage("The folder " + state.folder + " cannot be read.", 0.5, 0, 0, "files");
        return;
    }
    folders.sort();
    files.sort();
    for (int i = 0; i < folders.count(); ++i) {
        const TString& name = folders.get(i);
        if (!state.showHidden && name.startsWith(".")) continue;
        // Folders come first and share the id -1; only files are numbered.
        drawRowIcon(list->addEntry(-1, name), folderIcon());
    }
    // Both sides are in the form shownFolderOf gives, so comparing the text is enough to recognise
    // the folder.
    const bool inDocuments = state.folder == documentsFolder();
    int32_t n = 0;
    for (int i = 0; i < files.count(); ++i) {
        const TString& name = files.get(i);
        if (inDocuments && isProgramFile(name)) continue;
        if (!state.showHidden && name.startsWith(".")) continue;
        // The id counts the files shown, not those read, so skipped ones leave no gap: of "a.txt",
        // ".b" and "c.txt" with hidden files off, the rows get 0 and 1.
        drawRowIcon(list->addEntry(n, name), fileIcon());
        ++n;
    }
}

void fillFileSelectorFolders() {
    auto* box = namedControl<GuiPopUpMenuCtrl>("FileSelector_SearchBox");
    GuiTextListCtrl* list = box ? box->getList() : nullptr;
    if (!list) return;
    list->clearRows();
    list->setIconSize(kIconSide, kIconSide);
    const TString folder = fileSelectorState().folder;
    std::unique_ptr<TStringList> prefixes(getFolderPrefixes(folder));
    // A row's id is its index among the prefixes, the same index switchFolder looks up in a list
    // built from the same folder.
    for (int i = 0; i < prefixes->count(); ++i)
        drawRowIcon(list->addEntry(i, prefixes->get(i)), folderIcon());
    // The last prefix is the folder itself, so this selects the last row. Selecting raises the
    // box's event, and a script handling it can come back through the switching functions; see
    // `busy` in switchFolder.
    box->setSelectedByText(folder);
}

// --- opening functions --------------------------------------------------------------------------

namespace {

void startIn(const TString& folder, int32_t mode) {
    FileSelectorState& state = fileSelectorState();
    // The default folder counts only while none has been shown; later openings, in whichever mode,
    // start where the user left off.
    if (state.folder.isEmpty()) state.folder = folder;
    // The mode stays until the next opening and decides in fileSelectorSelect what a choice does.
    state.mode = mode;
    fillBoth();
}

}  // namespace

void selectFileForSave(const TString& defaultFolder, const TString& fileName,
                       std::function<void(const TString&)> done) {
    openFileSelector(translated("Save As"), translated("Save"), fileName);
    FileSelectorState& state = fileSelectorState();
    state.serverFile = fileName;
    // Replaces a callback left from a save dialog that ended without a choice; that one is dropped
    // uncalled.
    state.callback = std::move(done);
    startIn(shownFolderOf(defaultFolder), 2);
}

void fileSelectorOpenForUpload() {
    openFileSelector(translated("Select File"), translated("Select"), TString());
    startIn(documentsFolder(), 0);
}

void fileSelectorOpenForDownload(const TString& serverFile) {
    openFileSelector(translated("Save As"), translated("Save"), serverFile);
    fileSelectorState().serverFile = serverFile;
    startIn(documentsFolder(), 1);
}

// --- the start script's functions ---------------------------------------------------------------

// Only the built-in start script, and only while the dialog it shows is up: a game server's
// script could otherwise switch folders and upload a file the user never chose.
bool fileSelectorAcceptsCaller() {
    // The caller is the object whose script is running now. Without a universe, a machine or such
    // an object there is no caller to check, and the answer is no.
    TScriptMachine* machine = currentUniverse ? currentUniverse->machine : nullptr;
    TKelnoVar* caller = machine ? machine->currentObject : nullptr;
    if (!caller || caller->protectionLevel < 2 || !fileSelectorState().opened) return false;
    auto* window = namedControl<GuiWindowCtrl>("FileSelector_Window");
    return window && window->visible;
}

namespace {

// Switches to the prefix chosen, when it is one; the folder shown is not filled again.
void switchFolder(int index, const TString* text) {
    FileSelectorState& state = fileSelectorState();
    if (state.busy) return;
    // Set around the refill because fillBoth selects a row in the folder box, and the event of
    // that selection may lead back here before the file list is filled.
    state.busy = true;
    std::unique_ptr<TStringList> prefixes(getFolderPrefixes(state.folder));
    // With a text the index passed in is ignored. Only the folder shown and its ancestors can
    // match, so this way leads upwards only; going down is done by fileSelectorSelect.
    if (text) index = prefixes->indexOf(*text);
    if (index >= 0 && index < prefixes->count() && prefixes->get(index) != state.folder) {
        state.folder = prefixes->get(index);
        fillBoth();
    }
    state.busy = false;
}

}  // namespace

void fileSelectorSetFolder(int index) {
    if (fileSelectorAcceptsCaller()) switchFolder(index, nullptr);
}

void fileSelectorSetFolderByText(const TString& folder) {
    if (fileSelectorAcceptsCaller()) switchFolder(-1, &folder);
}

void fileSelectorShowHiddenFiles(bool show) {
    if (!fileSelectorAcceptsCaller()) return;
    fileSelectorState().showHidden = show;
    fillFileSelectorFiles();
}

void fileSelectorSelect(const TString& argument) {
    if (!fileSelectorAcceptsCaller()) return;
    FileSelectorState& state = fileSelectorState();
    auto* list = namedControl<GuiTextListCtrl>("FileSelector_Files");
    const TString name = getSelectorChoiceName(argument, list && list->findRowByText(argument) >= 0);
    if (name.isEmpty()) return;
    const TString path = state.folder + name;
    // Choosing a folder enters it in every mode and leaves the dialog open.
    if (folderExists(path)) {
        // Resolving lets a link lead to its real folder, so the box then lists the ancestors of
        // the target.
        const TString resolved = getResolvedFolder(path);
        if (!resolved.isEmpty() && resolved != state.folder) {
            state.folder = resolved;
            fillBoth();
        }
        return;
    }
    // An upload needs an existing file, and the dialog stays open without one. The other modes
    // name a target, which need not exist yet.
    if (state.mode == 0 && !isRegularFile(path)) return;
    auto* window = namedControl<GuiWindowCtrl>("FileSelector_Window");
    if (!window) return;
    // Hidden before the choice is carried out. From here fileSelectorAcceptsCaller refuses further
    // calls until the window is shown again, so one opening yields one choice.
    window->setVisible(false);
    switch (state.mode) {
        case 0:
            // The list leaves such files out in this folder, but their names can still be typed
            // into the edit.
            if (state.folder == documentsFolder() && isProgramFile(name)) return;
            if (!fileSelectorServices().hasConnection()) return;
            if (TClient* client = currentClient()) client->uploadFile(path);
            return;
        case 1:
            if (fileSelectorServices().hasConnection())
                fileSelectorServices().requestFileDownloadTo(state.folder, state.serverFile, name);
            return;
        default:
            if (state.callback) {
                // Moved out and cleared before the call, so `done` may itself call
                // selectFileForSave: the callback that stores is not wiped afterwards. The
                // explicit null is needed because a moved-from std::function has no specified
                // content.
                std::function<void(const TString&)> done = std::move(state.callback);
                state.callback = nullptr;
                done(path);
            }
            return;
    }
}
