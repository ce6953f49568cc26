// The world the tile-definition tests run in: a user folder of their own, the server "Test
// Server", in-memory images, a local player (a TLevelObject) whose 3 x 3 neighbourhood is a
// table, and recorders of the tile-buffer calls (full redraws and single-tile redraws) and of
// the files asked of the server. The rules, overlays, tileset and thresholds start empty and
// are put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "anim/TLevelObject.h"
#include "base/FileSystem.h"
#include "base/hooks.h"
#include "client/hooks.h"
#include "client/tests/ForwardingPlayerWorld.h"
#include "graphics/ImageCache.h"
#include "level/TServerLevel.h"
#include "level/TTilesLayer.h"
#include "level/TileDefinitions.h"
#include "level/TileTypes.h"
#include "level/hooks.h"
#include "net/hooks.h"
#include "script/hooks.h"
#include "testing/LogCapture.h"
#include "testing/PlayerTokens.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/TempDir.h"
#include "testing/client/ScopedLocalPlayers.h"
#include "testing/graphics/MemoryBitmaps.h"

namespace tile_tests {

inline TString str(const std::string& text) {
    return TString(text.data(), static_cast<int>(text.size()));
}

inline std::string bytes(const TString& text) {
    return std::string(text.text(), static_cast<size_t>(text.length()));
}

struct Redraw {
    TKelnoVar* player;
    int layer, x, y, width, height;
    bool operator==(const Redraw& other) const = default;
};

class TileDefinitionsWorld : public ::testing::Test {
protected:
    TileDefinitionsWorld()
        : network_(currentServerName()),
          savedRules_(tiledefs::tileDefinitions),
          savedOverlays_(tiledefs::tileOverlays),
          savedTileset_(tiledefs::mainTileset),
          savedKind_(tilesetType),
          savedChanged_(tiledefs::tileDefinitionsChanged),
          savedBase_(getBaseFolder()),
          savedUser_(getUserFolder()) {
        current() = this;
        for (int i = 0; i < tiledefs::kGroundHeightCount; ++i) savedHeights_[i] = tiledefs::groundHeights[i];
        tiledefs::tileDefinitions.clear();
        tiledefs::tileOverlays.clear();
        tiledefs::mainTileset = TString();
        tilesetType = 0;
        tiledefs::tileDefinitionsChanged = false;
        clearImageCache();
        setDataFolders(savedBase_, str(user_.path()));
        currentServerName() = "Test Server";
    }

    ~TileDefinitionsWorld() override {
        // While the recorders still answer: the levels and the player may ask for them.
        player.reset();
        levels_.clear();
        tiledefs::tileDefinitions = savedRules_;
        tiledefs::tileOverlays = savedOverlays_;
        tiledefs::mainTileset = savedTileset_;
        tilesetType = savedKind_;
        tiledefs::tileDefinitionsChanged = savedChanged_;
        for (int i = 0; i < tiledefs::kGroundHeightCount; ++i) tiledefs::groundHeights[i] = savedHeights_[i];
        clearImageCache();
        setDataFolders(savedBase_, savedUser_);
        current() = nullptr;
    }

    static TileDefinitionsWorld*& current() {
        static TileDefinitionsWorld* world = nullptr;
        return world;
    }

    // A level of the neighbourhood slot (column, row); the middle one is the player's.
    TServerLevel* addLevel(const std::string& name, int column = 1, int row = 1) {
        levels_.push_back(std::make_unique<TServerLevel>(str(name)));
        TServerLevel* level = levels_.back().get();
        slots[column][row] = level;
        return level;
    }

    // The local player stands in the middle level (made when missing).
    TLevelObject* placePlayer(const std::string& levelName) {
        TServerLevel* level = slots[1][1] ? slots[1][1] : addLevel(levelName);
        player = std::make_unique<TLevelObject>();
        player->level = level;
        locals_.set(player.get());
        return player.get();
    }
    // No local player from here on.
    void removePlayer() {
        locals_.set(nullptr);
        player.reset();
    }

    static void setTile(TServerLevel* level, int x, int y, int16_t tile) {
        level->layerAt(0)->tiles[x + 64 * y] = tile;
    }

    static std::string ruleText(const tiledefs::TTileDefinition& rule) {
        return bytes(rule.image) + "|" + bytes(rule.levelPrefix) + "|" + std::to_string(rule.kind) + "|" +
               std::to_string(rule.x) + "|" + std::to_string(rule.y);
    }

    static std::vector<std::string> rulesText() {
        std::vector<std::string> out;
        for (const auto& rule : tiledefs::tileDefinitions) out.push_back(ruleText(rule));
        return out;
    }

    static std::vector<std::string> overlaysText() {
        std::vector<std::string> out;
        for (const auto& o : tiledefs::tileOverlays) {
            out.push_back(bytes(o.image) + "@" + std::to_string(o.x) + "," + std::to_string(o.y) + " " +
                          std::to_string(o.width) + "x" + std::to_string(o.height));
        }
        return out;
    }

    // The image and relative position getTileDefImage gives for a tileset position.
    static std::string imageAt(int x, int y) {
        int32_t ix = x;
        int32_t iy = y;
        const TString& image = tiledefs::getTileDefImage(ix, iy);
        return bytes(image) + "@" + std::to_string(ix) + "," + std::to_string(iy);
    }

    testing_support::TempDir user_;
    testing_support::LogCapture log_;
    testing_support::MemoryBitmaps images_;
    std::vector<std::unique_ptr<TServerLevel>> levels_;
    TServerLevel* slots[3][3] = {};
    TServerLevel* currentMap = nullptr;
    std::unique_ptr<TLevelObject> player;
    // The session's local player: player while there is one.
    testing_support::ScopedLocalPlayers locals_;
    // What the player stands for at the local player's seam.
    TPlayer* const localToken = testing_support::playerToken(0);
    std::vector<TPlayer*> invalidations;
    std::vector<Redraw> redraws;
    std::vector<std::string> requested;

private:
    struct RecordingRedraws : NetLocalPlayer {
        void redrawTilesArea(TLevelObject* player, int layer, int x, int y, int width, int height) override {
            if (player) current()->redraws.push_back({player, layer, x, y, width, height});
        }
    } netLocal_;
    ScopedSeam<NetLocalPlayer> netLocalSeam_{netLocal_};
    // The neighbourhood, the map and the tile buffers' redraws.
    struct Neighbourhood final : ForwardingPlayerWorld {
        TPlayer* asLocalPlayer(TKelnoVar* object) override {
            return object && object == current()->player.get() ? current()->localToken : nullptr;
        }
        bool neighbourhoodLevel(TPlayer* player, int column, int row, TServerLevel*& level) override {
            level = player ? current()->slots[column][row] : nullptr;
            return true;
        }
        TServerLevel* currentMap(TPlayer* player) override {
            return player ? current()->currentMap : nullptr;
        }
    } neighbourhood_;
    ScopedSeam<LocalPlayerWorld> local_{neighbourhood_};
    // The own player's view, recorded by the player it is.
    struct Views final : LevelViews {
        void invalidateTileBuffers() override {
            if (TPlayer* player = ownLocalPlayer()) current()->invalidations.push_back(player);
        }
    } views_;
    ScopedSeam<LevelViews> viewSeam_{views_};
    ScopedValue<TString> network_;
    struct : GameServer {
        void requestFile(const TString& name) override { current()->requested.push_back(bytes(name)); }
    } server_;
    ScopedSeam<GameServer> serverSeam_{server_};
    std::vector<tiledefs::TTileDefinition> savedRules_;
    std::vector<tiledefs::TTileOverlay> savedOverlays_;
    TString savedTileset_;
    int32_t savedKind_;
    bool savedChanged_;
    double savedHeights_[tiledefs::kGroundHeightCount] = {};
    TString savedBase_;
    TString savedUser_;
};

}  // namespace tile_tests
