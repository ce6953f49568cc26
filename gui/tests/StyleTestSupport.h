// Shared support of the skin tests: a data folder with a file-name index, small skins written as
// text below "skins/", zip archives, in-memory images, the log, the file index's requests to the
// server and the game-server connection the skin archives are checked through.
//
// Styles live in one process-wide registry and are never deleted, so every test names its skins
// itself (a name used by one test only); the skins step of the file refresh reads a registered
// skin again when its file is rewritten.
#pragma once

#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/FileNameCache.h"
#include "base/FileSystem.h"
#include "base/FileUpdates.h"
#include "base/FolderScan.h"
#include "base/hooks.h"
#include "graphics/ImageCache.h"
#include "gui/TGUIStyle.h"
#include "gui/tests/GuiTestSupport.h"
#include "net/tests/RecordingClient.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/StringHelpers.h"
#include "testing/TempDir.h"
#include "testing/graphics/MemoryBitmaps.h"

namespace style_testing {

using testing_support::bytes;
using testing_support::str;

// What the file index asked the fixture's server: "update:" or "file:" and the name.
inline std::vector<std::string>& serverRequests() {
    static std::vector<std::string> requests;
    return requests;
}

class StyleFixture : public gui_test::GuiFixture {
protected:
    StyleFixture() {
        setDataFolders(str(data.path()), str(user.path()));
        // After the folders: the connection makes its own below the user folder.
        client_ = std::make_unique<net_test::RecordingClient>();
        // Its connect fails at once, with a line the tests do not look for.
        log.clear();
        cacheFileNames() = false;
        clearFileIndex();
        serverRequests().clear();
    }
    ~StyleFixture() override {
        clearFileIndex();
        clearImageCache();
    }

    // Writes a file below the data folder and enters it into the index (the refresh reads a
    // registered skin of that name again).
    std::string addFile(const std::string& relative, const std::string& text) {
        std::string path = data.write(relative, text);
        notifyFileUpdated(str(path), false);
        return path;
    }
    // A skin below "skins/" and its style.
    TGUIStyle* skin(const std::string& name, const std::string& text) {
        addFile("skins/" + name, text);
        return TGUIStyle::getStyle(str(name));
    }
    // A zip archive below the data folder, entered into the index with its members.
    void addZip(const std::string& relative,
                const std::vector<std::pair<std::string, std::string>>& members) {
        const std::string path = data.file(relative);
        createFoldersForFile(str(path));
        zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
        ASSERT_NE(zip, nullptr);
        for (const auto& [name, content] : members) {
            zip_fileinfo info = {};
            ASSERT_EQ(zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                          Z_DEFLATED, Z_DEFAULT_COMPRESSION),
                      ZIP_OK);
            zipWriteInFileInZip(zip, content.data(), unsigned(content.size()));
            zipCloseFileInZip(zip);
        }
        zipClose(zip, nullptr);
        notifyFileUpdated(str(path), false);
    }

    // The names the connection was asked to check for a newer version (lower case), in order.
    std::vector<std::string> checkedFiles() const {
        std::vector<std::string> out;
        for (const auto& [id, data] : client_->packets) {
            // The five-character time comes before the name.
            if (id == kFileTimeCheckPacket && data.size() >= 5) out.push_back(data.substr(5));
        }
        return out;
    }

    ScopedValue<TString> network_{currentServerName()};
    struct RecordingServer : GameServer {
        void requestFileUpdate(const TString& name) override {
            serverRequests().push_back("update:" + bytes(name));
        }
        void requestFile(const TString& name) override { serverRequests().push_back("file:" + bytes(name)); }
    } server_;
    ScopedSeam<GameServer> serverSeam_{server_};
    ScopedValue<HostState> platform_{hostState()};
    testing_support::TempDir data;
    testing_support::TempDir user;
    testing_support::MemoryBitmaps images;
    testing_support::LogCapture log;
    std::unique_ptr<net_test::RecordingClient> client_;

private:
    static constexpr int kFileTimeCheckPacket = 34;
};

}  // namespace style_testing
