// A data folder and a user folder in temporary folders, the server "a.b" (private folder
// "scriptfiles/a%046b/") and an empty file-name index, for tests of the script file functions and
// of loading and saving objects. Also a running object with a chosen protection level.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/FileNameCache.h"
#include "base/FileSystem.h"
#include "base/FileUpdates.h"
#include "base/FolderScan.h"
#include "base/hooks.h"
#include "script/TKelnoVar.h"
#include "script/TScriptMachine.h"
#include "script/TScriptUniverse.h"
#include "testing/ScopedValue.h"
#include "testing/StringHelpers.h"
#include "testing/TempDir.h"

namespace script_testing {

class ScriptFolderFixture : public ::testing::Test {
protected:
    ScopedValue<TString> network_{currentServerName()};
    ScopedValue<HostState> platform_{hostState()};

    void SetUp() override {
        setDataFolders(testing_support::str(data.path()), testing_support::str(user.path()));
        cacheFileNames() = false;
        clearFileIndex();
        currentServerName() = "a.b";
    }
    void TearDown() override { clearFileIndex(); }

    // Paths in the data folder, the user folder and the server's private folder.
    std::string dataPath(const std::string& relative) const { return data.file(relative); }
    std::string userPath(const std::string& relative) const { return user.file(relative); }
    std::string privatePath(const std::string& relative) const {
        return user.file("scriptfiles/a%046b/" + relative);
    }
    // Writes a file below the user folder and enters it into the file-name index.
    std::string addUserFile(const std::string& relative, const std::string& bytes) {
        std::string path = user.write(relative, bytes);
        notifyFileUpdated(testing_support::str(path), false);
        return path;
    }

    testing_support::TempDir data;
    testing_support::TempDir user;
};

// While it lives, `object` is the object whose script runs, with the given protection level; a
// universe and a machine are made when there is none.
class RunningObject {
public:
    explicit RunningObject(int protectionLevel) {
        if (!currentUniverse) madeUniverse_ = new TScriptUniverse;
        if (!currentUniverse->machine) {
            madeMachine_ = true;
            currentUniverse->machine = new TScriptMachine;
        }
        object.protectionLevel = static_cast<uint8_t>(protectionLevel);
        currentUniverse->machine->currentObject = &object;
    }
    ~RunningObject() {
        currentUniverse->machine->currentObject = nullptr;
        if (madeMachine_) {
            delete currentUniverse->machine;
            currentUniverse->machine = nullptr;
        }
        delete madeUniverse_;
    }
    RunningObject(const RunningObject&) = delete;
    RunningObject& operator=(const RunningObject&) = delete;

    TKelnoVar object;

private:
    TScriptUniverse* madeUniverse_ = nullptr;
    bool madeMachine_ = false;
};

}  // namespace script_testing
