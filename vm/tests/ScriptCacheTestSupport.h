// Shared support for the tests of the class code cache and the offline script cache: a fake
// network client, a catcher table that records what is triggered, and a fixture with temporary
// data and user folders, a script world and a fresh list of requested classes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/EncodedFile.h"
#include "base/FileIndex.h"
#include "base/FolderScan.h"
#include "base/TStringList.h"
#include "base/ZipArchive.h"
#include "base/hooks.h"
#include "script/ClassCodeReceipt.h"
#include "script/TEventObject.h"
#include "script/TKelnoVar.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/StringHelpers.h"
#include "testing/TempDir.h"
#include "testing/vm/VmTestWorld.h"
#include "vm/OfflineScripts.h"

namespace cache_test {

// While it lives, the game server answers from it: a connection exists while `connected` is
// set, with `options` as the server's option word; class and file requests are recorded. Its
// destructor puts back the server before it and the server name.
class FakeNetworkClient : public GameServer {
public:
    explicit FakeNetworkClient(const char* serverName) { currentServerName() = serverName; }
    FakeNetworkClient(const FakeNetworkClient&) = delete;
    FakeNetworkClient& operator=(const FakeNetworkClient&) = delete;

    bool hasClient() override { return connected; }
    uint32_t clientOptions() override { return options; }
    void requestClass(const TString& name, uint32_t crc) override {
        classRequests.emplace_back(testing_support::bytes(name), crc);
    }
    void requestFile(const TString& name) override { fileRequests.push_back(testing_support::bytes(name)); }

    bool connected = true;
    uint32_t options = 0;
    std::vector<std::pair<std::string, uint32_t>> classRequests;
    std::vector<std::string> fileRequests;

private:
    // Saved before the constructor names the server; the server name comes back with it.
    ScopedValue<TString> network_{currentServerName()};
    ScopedSeam<GameServer> seam_{*this};
};

// A catcher table that delivers nothing and records every event triggered on its owner: the
// event name, then the text of each parameter.
class RecordingEventObject : public TEventObject {
public:
    void dispatchEvent(const TString& eventName, TKelnoVar* params) override {
        std::vector<std::string> event{testing_support::bytes(eventName)};
        for (int i = 0; params && i < params->getArraySize(); ++i)
            event.push_back(testing_support::bytes(params->getArrayCellString(i)));
        events.push_back(event);
    }
    std::vector<std::vector<std::string>> events;
};

// Gives the object a catcher table that records (owned by its script state).
inline RecordingEventObject* recordTriggers(TKelnoVar* object) {
    TScriptState* state = object->createScriptState();
    auto* recorder = new RecordingEventObject;
    delete state->eventObject;
    state->eventObject = recorder;
    return recorder;
}

// Temporary data and user folders, a script world whose universe records its triggered events,
// and an empty list of requested classes. Everything goes back afterwards.
class CacheFixture : public ::testing::Test {
protected:
    CacheFixture() : previousBase_(getBaseFolder()), previousUser_(getUserFolder()) {
        setDataFolders(testing_support::str(data.path()), testing_support::str(user.path()));
        requestedClasses().clear();
        universeEvents = recordTriggers(world.universe());
    }
    ~CacheFixture() override {
        requestedClasses().clear();
        setOfflineCacheKey(nullptr);
        ZipArchive::forgetOpenArchive();
        clearFileIndex();
        setDataFolders(previousBase_, previousUser_);
    }

    // The file (relative to the user folder) as an encoded script file under key.
    void writeEncoded(const std::string& relative, const std::string& code, const uint8_t* key) {
        ASSERT_TRUE(saveEncodedScriptFile(testing_support::str(user.file(relative)),
                                          testing_support::str(code), kEncodedFileModeDes, key));
    }
    // The code of an encoded file (relative to the user folder); "" when it cannot be read.
    std::string readEncoded(const std::string& relative, const uint8_t* key) {
        bool crcOk = false;
        return testing_support::bytes(loadEncodedScriptFile(testing_support::str(user.file(relative)),
                                                            kEncodedFileModeDes, key, 0, crcOk));
    }

    testing_support::TempDir data;
    testing_support::TempDir user;
    testing_support::VmTestWorld world;
    RecordingEventObject* universeEvents = nullptr;

private:
    TString previousBase_;
    TString previousUser_;
};

}  // namespace cache_test
