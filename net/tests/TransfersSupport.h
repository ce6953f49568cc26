// What the file-transfer tests share: a client that could not connect (current, no thread) and
// records what it sends, over the recording world's temporary user and data folders, a clock
// the test moves, a log capture, and the packets of the server's answers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/FolderScan.h"
#include "base/THashList.h"
#include "base/THashStrings.h"
#include "base/hooks.h"
#include "net/CachedStreams.h"
#include "net/FileTransfers.h"
#include "net/Requests.h"
#include "net/ServerChange.h"
#include "net/Wire.h"
#include "net/tests/RecordingClient.h"
#include "net/tests/RecordingWorld.h"
#include "testing/ControllableClock.h"
#include "testing/LogCapture.h"
#include "testing/StringHelpers.h"

namespace transfers_test {

// Packet 102: time, name length + 32, name, bytes.
inline std::string chunk(const std::string& name, const std::string& bytes, int64_t time = 0) {
    TString data;
    wire::appendNumber(data, time, 5);
    data += static_cast<char>(32 + name.size());
    return testing_support::bytes(data) + name + bytes;
}

inline std::string number5(int64_t value) {
    TString data;
    wire::appendNumber(data, value, 5);
    return testing_support::bytes(data);
}

// Enters a file on disk into the index as a full entry; null when it cannot be read.
inline TResourceObject* indexPath(const std::string& path) {
    int size = 0;
    int time = 0;
    const TString full = testing_support::str(path);
    if (!getFileSizeAndTime(full, size, time)) return nullptr;
    return registerFile(nullptr, getFileFolder(full), getFileName(full), size, static_cast<uint32_t>(time),
                        true);
}

// The process-wide transfer state back to its start.
inline void resetTransferState() {
    downloadList().clear(true);
    handledURLs().clear();
    largeFileName = "";
    droppedLargeFileName = "";
    lastDownloadFile = "";
    mainExecutableReplaced = false;
    server_change::largeFileSize = 0;
    server_change::server3D = false;
    downloadTargets().clear();
}

class TransfersFixture : public ::testing::Test {
protected:
    TransfersFixture() {
        resetTransferState();
        clearFileIndex();
        net_test::recordUniverseEvents(true);
        net_test::worldCalls().clear();
        client = new net_test::RecordingClient;  // the world deletes the current client
    }
    ~TransfersFixture() override {
        resetTransferState();
        clearFileIndex();
        currentServerName() = "Offline";
    }

    void give(int id, const std::string& data) { client->dispatch(id, testing_support::str(data)); }
    std::string user() const { return world.userFolder(); }
    // The lines of the "files" category.
    std::vector<std::string> fileLines() const { return log.texts("files"); }
    std::vector<std::string> sent(int id) const { return client->sent(id); }
    std::vector<std::string> events() const {
        return net_test::worldCallsStartingWith({"event onFileChunkReceived", "event onFileDownloaded"});
    }

    net_test::RecordingWorld world;
    testing_support::ControllableClock clock{1000.0};
    testing_support::LogCapture log;
    net_test::RecordingClient* client = nullptr;
};

}  // namespace transfers_test
