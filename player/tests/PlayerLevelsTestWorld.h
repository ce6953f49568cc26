// An offline world for the level-entry and link tests: a temporary data folder whose level
// files are in the file index, a local player, and a recording client for the online road.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/FolderScan.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "level/TServerLevel.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "net/tests/RecordingClient.h"
#include "player/TPlayer.h"
#include "testing/LogCapture.h"
#include "testing/TempDir.h"

namespace player_levels_test {

inline TString str(const std::string& text) {
    return TString(text.c_str(), static_cast<int>(text.size()));
}
inline std::string bytes(const TString& text) {
    return std::string(text.text(), static_cast<size_t>(text.length()));
}

// A text level: the magic line, then the lines.
inline std::string textLevel(const std::vector<std::string>& lines, const std::string& magic = "KLEVNW01") {
    std::string out = magic + "\n";
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

// A temporary data folder for levels, for fixtures that are not an OfflineWorld: its "base/" and
// "user/" are the data folders and the file index starts empty; all put back at the end.
class LevelFolder {
public:
    LevelFolder() : savedBase_(getBaseFolder()), savedUser_(getUserFolder()) {
        setDataFolders(str(dir.file("base/")), str(dir.file("user/")));
        createFoldersForFile(str(dir.file("user/x")));
        clearFileIndex();
    }
    ~LevelFolder() {
        clearFileIndex();
        setDataFolders(savedBase_, savedUser_);
    }
    LevelFolder(const LevelFolder&) = delete;
    LevelFolder& operator=(const LevelFolder&) = delete;

    // Writes base/levels/<name> and enters it into the index.
    void addLevel(const std::string& name, const std::string& content) {
        dir.write("base/levels/" + name, content);
        registerFile(nullptr, str(dir.file("base/levels/")), str(name), static_cast<int32_t>(content.size()),
                     1000, true);
    }

    testing_support::TempDir dir;

private:
    TString savedBase_;
    TString savedUser_;
};

// A client without a connection that keeps what it would send.
using net_test::RecordingClient;

class OfflineWorld : public ::testing::Test {
protected:
    void SetUp() override {
        savedBase_ = getBaseFolder();
        savedUser_ = getUserFolder();
        savedHost_ = server_change::targetHost;
        setDataFolders(str(dir.file("base/")), str(dir.file("user/")));
        createFoldersForFile(str(dir.file("user/x")));
        clearFileIndex();
    }
    void TearDown() override {
        client.reset();
        player.setLevel(nullptr);
        clearLevelLists();
        clearFileIndex();
        server_change::targetHost = savedHost_;
        setDataFolders(savedBase_, savedUser_);
    }

    // Writes base/levels/<name> and enters it into the index; its full path.
    std::string addFile(const std::string& name, const std::string& content) {
        const std::string path = dir.write("base/levels/" + name, content);
        registerFile(nullptr, str(dir.file("base/levels/")), str(name), static_cast<int32_t>(content.size()),
                     1000, true);
        return path;
    }

    // A loaded level that is not the player's.
    static TServerLevel* loadedLevel(const std::string& name) {
        auto* level = new TServerLevel(str(name));
        levelList().add(level);
        return level;
    }

    // A world map of width x height levels named row by row.
    static TServerLevel* worldMap(const std::string& name, int width, int height,
                                  const std::vector<std::string>& names) {
        auto* map = new TServerLevel(str(name));
        map->isMap = true;
        map->mapWidth = width;
        map->mapHeight = height;
        map->levelNames->clear();
        for (const std::string& level : names) map->levelNames->add(str(level));
        mapList().add(map);
        return map;
    }

    // Puts the player into a level at a position, facing dir, without the entry steps.
    void place(TServerLevel* level, double x, double y, int dir) {
        player.moveIntoLevel(level);
        player.levelName = level ? level->levelName : TString();
        player.setlocalx(x);
        player.setlocaly(y);
        player.setdir(dir);
    }

    void goOnline() {
        server_change::targetHost = TString();
        client = std::make_unique<RecordingClient>(&player);
        client->packets.clear();
    }

    // The level-warp requests sent: level name and position (half tiles on the wire).
    struct WarpRequest {
        std::string level;
        double x, y;
    };
    std::vector<WarpRequest> warpRequests() const {
        std::vector<WarpRequest> requests;
        if (!client) return requests;
        for (const auto& [id, data] : client->packets) {
            if (id != 0 || data.size() < 2) continue;
            requests.push_back({data.substr(2), (static_cast<unsigned char>(data[0]) - 32) / 2.0,
                                (static_cast<unsigned char>(data[1]) - 32) / 2.0});
        }
        return requests;
    }

    std::string levelOfPlayer() const { return bytes(getLowerFileName(player.levelName)); }

    testing_support::TempDir dir;
    testing_support::LogCapture log;
    TPlayer player{1};
    std::unique_ptr<RecordingClient> client;

private:
    TString savedBase_;
    TString savedUser_;
    TString savedHost_;
};

}  // namespace player_levels_test
