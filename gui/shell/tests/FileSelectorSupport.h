// The file selection dialog as the client makes it: the start scripts' profiles and dialog in the
// test world, a small tree in the user folder (the documents folder), the dialog's connection
// recorded at its forwarding seam, and the canvas input that reaches its controls.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/FolderEntries.h"
#include "client/StartScripts.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiEvents.h"
#include "gui/controls/GuiButtonCtrl.h"
#include "gui/controls/GuiCheckBoxCtrl.h"
#include "gui/controls/GuiTextEditCtrl.h"
#include "gui/shell/FileSelector.h"
#include "gui/shell/GuiPopUpMenuCtrl.h"
#include "gui/shell/GuiTextListCtrl.h"
#include "gui/shell/GuiWindowCtrl.h"
#include "gui/tests/GuiTestSupport.h"
#include "net/tests/RecordingClient.h"
#include "script/TScriptUniverse.h"
#include "testing/ScopedSeam.h"
#include "tools/kasm/Kasm.h"

namespace file_selector_test {

using gui_test::str;

// What reached the connection: the downloads through the services, the uploads as the current
// client queued them (collected by the fixture's requests()).
struct Sent {
    static inline bool connected = true;
    static inline std::vector<std::string> requests;
};

// The connection as the dialog sees it: Sent::connected, and every request recorded in Sent.
class RecordingServices : public FileSelectorServices {
public:
    bool hasConnection() override { return Sent::connected; }
    void requestFileDownloadTo(const TString& folder, const TString& serverFile,
                               const TString& localName) override {
        Sent::requests.push_back("download " + str(folder) + " " + str(serverFile) + " " + str(localName));
    }
};

template <class Base>
class SelectorFixture : public Base {
protected:
    SelectorFixture() {
        resetFileSelectorState();
        Sent::connected = true;
        Sent::requests.clear();
        // The tree: folders and files in mixed case, hidden names, program files, an archive and
        // a name holding a backslash.
        const std::string& home = this->user.path();
        for (const char* name :
             {"Beta/x.txt", "alpha/inner.txt", "alpha/deep/d.txt", ".hidden/h.txt", "b.txt", "A.txt",
              ".secret", "setup.exe", "lib.dll", "pack.zip", "back\\slash.txt"}) {
            this->user.write(name, "bytes");
        }
        documents = str(getResolvedFolder(TString(home.c_str())));
        // A client that records what it sends: the dialog queues uploads with the current one.
        // It makes its download folders in the user folder, which the tests list: they go again.
        client_ = std::make_unique<net_test::RecordingClient>();
        std::error_code ignored;
        std::filesystem::remove_all(home + "levels", ignored);
        std::filesystem::remove_all(home + "levels3d", ignored);
        this->canvas->resize({0, 0}, {640, 480});
        content =
            this->addControl(this->canvas, "content", 0, 0, 640, 480, this->addProfile("ContentProfile"));
        loadStartScriptProfiles();
        loadStartScriptSelectFileDialog();
        script = this->world.universe()->findVar("StartScript_SelectFileDialog");
    }
    ~SelectorFixture() override {
        // A control that a handler names waits in the active list to be deleted, and no tick
        // comes once the world closes: the window leaves its parent, goes, and one tick follows.
        TScriptUniverse* universe = this->world.universe();
        if (GuiControl* window = this->template named<GuiControl>("FileSelector_Window")) {
            window->removeFromParent();
            universe->removeObject(window);
            delete window;
        }
        universe->tick();
        resetFileSelectorState();
        client_.reset();
    }

    // Every request so far, the uploads the client queued moved out of its queue as "upload
    // <path>" after the downloads recorded before them.
    const std::vector<std::string>& requests() {
        for (const TUploadEntry& entry : client_->uploads)
            Sent::requests.push_back("upload " + str(entry.folder + entry.fileName));
        client_->uploads.clear();
        return Sent::requests;
    }
    net_test::RecordingClient& client() { return *client_; }

    template <class T>
    T* named(const char* name) {
        return dynamic_cast<T*>(this->world.universe()->findVar(TString(name)));
    }
    GuiWindowCtrl* window() { return named<GuiWindowCtrl>("FileSelector_Window"); }
    GuiTextListCtrl* files() { return named<GuiTextListCtrl>("FileSelector_Files"); }
    GuiPopUpMenuCtrl* folderBox() { return named<GuiPopUpMenuCtrl>("FileSelector_SearchBox"); }
    GuiTextEditCtrl* edit() { return named<GuiTextEditCtrl>("FileSelector_FilenameEdit"); }

    // The rows of the file list as "id:text".
    std::vector<std::string> fileRows() {
        std::vector<std::string> rows;
        GuiTextListCtrl* list = files();
        for (int i = 0; list && i < list->rowCount(); ++i) {
            rows.push_back(std::to_string(list->getRowId(i)) + ":" + str(list->getRow(i)->text));
        }
        return rows;
    }
    std::vector<std::string> folderRows() {
        std::vector<std::string> rows;
        GuiTextListCtrl* list = folderBox() ? folderBox()->getList() : nullptr;
        for (int i = 0; list && i < list->rowCount(); ++i) {
            rows.push_back(std::to_string(list->getRowId(i)) + ":" + str(list->getRow(i)->text));
        }
        return rows;
    }

    // The start script's queued handlers run, as the next tick runs them.
    void tick() { script->processEvents(); }

    // --- the canvas ------------------------------------------------------------------------------
    Point2I centreOf(GuiControl* control) {
        const Point2D at = control->localToGlobal(
            {double(control->bounds.width) / 2, double(control->bounds.height) / 2}, true, false);
        return {int(at.x), int(at.y)};
    }
    void clickAt(Point2I p) {
        gui_test::pointerTo(this->canvas, p.x, p.y);
        gui_test::pointerButton(this->canvas, kButtonLeft, kActionMake);
        gui_test::pointerButton(this->canvas, kButtonLeft, kActionBreak);
    }
    void click(const char* control) {
        GuiControl* c = named<GuiControl>(control);
        ASSERT_NE(c, nullptr) << control;
        clickAt(centreOf(c));
    }
    // The point in the middle of the file list's row.
    Point2I rowPoint(int row) {
        GuiTextListCtrl* list = files();
        const Point2I cell = list->getCellSize();
        const Point2D at =
            list->localToGlobal({double(cell.x) / 2, double(cell.y) * row + double(cell.y) / 2}, true, false);
        return {int(at.x), int(at.y)};
    }
    void clickRow(const char* text) {
        const int row = files()->findRowByText(TString(text));
        ASSERT_GE(row, 0) << text;
        clickAt(rowPoint(row));
    }
    void doubleClickRow(const char* text) {
        const int row = files()->findRowByText(TString(text));
        ASSERT_GE(row, 0) << text;
        clickAt(rowPoint(row));
        clickAt(rowPoint(row));
    }
    // Characters typed into the focused control, one key each: letters and digits on their keys,
    // anything else on the full stop's key (a key code of its own character could be an editing
    // key: '.' is Delete's).
    void type(const std::string& text) {
        for (char c : text) {
            const std::string one(1, c);
            const uint16_t code =
                std::isalnum(uint8_t(c)) ? uint16_t(std::toupper(uint8_t(c))) : uint16_t(190);
            gui_test::keyRecord(this->canvas, code, kActionMake, 0, TString(one.c_str()));
            gui_test::keyRecord(this->canvas, code, kActionBreak);
        }
    }
    // The edit emptied by a click into it and backspaces, then the text typed.
    void typeName(const std::string& text) {
        click("FileSelector_FilenameEdit");
        for (int i = 0; i < 40; ++i) {
            gui_test::keyRecord(this->canvas, kKeyBackspace, kActionMake);
            gui_test::keyRecord(this->canvas, kKeyBackspace, kActionBreak);
        }
        type(text);
    }

    // Code run as an object of the protection given, as a game server's script or the client's
    // own; `body` is assembler text run once.
    void runAs(int protection, const std::string& body) {
        const kasm::AssembleResult code =
            kasm::assemble(".events playerenters\n" + body + "\npushn 0\nret\n");
        ASSERT_TRUE(code.ok) << code.error;
        auto* caller = new TKelnoVar(TString("SelectorCaller"));
        caller->objectKind = TKelnoVar::objectNative;
        caller->setProtectedObject(protection);
        caller->loadCompiledScript(code.code());
        caller->receiveEvent(static_cast<script_event>(0));
        caller->processEvents();
        caller->destroy();
        delete caller;
    }
    // One call of a script function with one text argument.
    static std::string callText(const char* function, const std::string& argument) {
        std::string quoted;
        for (char c : argument) {
            if (c == '\\' || c == '"') {
                quoted += '\\';
                quoted += c;
            } else if (uint8_t(c) < 0x20) {
                static const char digits[] = "0123456789abcdef";
                quoted += "\\x";
                quoted += digits[uint8_t(c) >> 4];
                quoted += digits[uint8_t(c) & 15];
            } else {
                quoted += c;
            }
        }
        return "mark\npushs \"" + quoted + "\"\ncallf \"" + function + "\"\npop\n";
    }

    std::unique_ptr<net_test::RecordingClient> client_;
    RecordingServices recorder_;
    ScopedSeam<FileSelectorServices> services_{recorder_};
    std::string documents;
    GuiControl* content = nullptr;
    TKelnoVar* script = nullptr;
};

}  // namespace file_selector_test
