// The board packets. The handlers decide which level a board reaches and with which part of the
// data; the level writes its layers and the view repaints what changed. Data is checked here
// before any of it is handed on: a short or out-of-range packet is dropped silently, and a board
// chunk outside the board is refused with one "net" line.
#include "view/BoardPackets.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/Log.h"
#include "level/LevelBoard.h"
#include "level/TServerLevel.h"
#include "net/Dispatch.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "net/Wire.h"
#include "player/PlayerLevelPackets.h"
#include "player/TPlayer.h"
#include "view/PlayerView.h"

namespace {

// The board is 64 x 64 tiles.
constexpr int boardSize = 64;
constexpr int rawBoardBytes = boardSize * boardSize * 2;
// Bytes before the tiles of a packet 7 rectangle without and with its layer byte, and the first
// byte from which that layer byte is present (96 + layer).
constexpr int boardModifyHeader = 4;
constexpr int boardModifyLayerHeader = 5;
constexpr int layerByteOffset = 96;
// A board-layer chunk: layer, x, y, width, height, then 2 bytes a tile.
constexpr int layerChunkHeader = 5;
// The login stage that the board packets reach at least.
constexpr int boardLoginStage = 5;

inline int small(const char* data, int index) {
    return static_cast<unsigned char>(data[index]) - wire::idOffset;
}

inline int plainByte(const char* data, int index) {
    return static_cast<unsigned char>(data[index]);
}

void raiseLoginStageForBoard(TClient& client) {
    client.loginStage = std::max(client.loginStage, boardLoginStage);
}

// The packet 0 and 101 condition: the board completes the warp the player waits for.
bool boardEntersAwaitedLevel(const TClient& client, const TPlayer* player) {
    return player && player->levelLoading &&
           (player->level == client.currentLevel || client.currentLevelName == player->warpLevelName);
}

// The bytes of chunks that lie on the board; a chunk out of range ends the run with one "net"
// line, one whose tiles the data does not hold ends it silently.
int boardLayerChunksLength(const char* data, int length) {
    int at = 0;
    while (length - at >= layerChunkHeader) {
        const int layer = plainByte(data, at);
        const int x = plainByte(data, at + 1);
        const int y = plainByte(data, at + 2);
        const int width = plainByte(data, at + 3);
        const int height = plainByte(data, at + 4);
        if (width < 1 || height < 1 || x + width > boardSize || y + height > boardSize) {
            TString line = "Refused a board chunk beyond the board (packet 107): layer ";
            line += layer;
            line += ", ";
            line += width;
            line += " x ";
            line += height;
            line += " tiles at ";
            line += x;
            line += ",";
            line += y;
            logFailure(line, "net");
            break;
        }
        const int chunk = layerChunkHeader + 2 * width * height;
        if (length - at < chunk) break;
        at += chunk;
    }
    return at;
}

// Packets 7 and 186: a rectangle of two-character tiles, row by row, handed on column by column.
// A null level is the player's (or the packet level it does not show).
void modifyBoard(PlayerView& view, TServerLevel* level, const char* data, int length) {
    if (length < boardModifyHeader) return;
    int layer = 0;
    int header = boardModifyHeader;
    const char* fields = data;
    if (plainByte(data, 0) >= layerByteOffset) {
        if (length < boardModifyLayerHeader) return;
        layer = plainByte(data, 0) - layerByteOffset;
        header = boardModifyLayerHeader;
        fields = data + 1;
    }
    const int x = small(fields, 0);
    const int y = small(fields, 1);
    const int width = small(fields, 2);
    const int height = small(fields, 3);
    if (x < 0 || x >= boardSize || y < 0 || y >= boardSize || width < 1 || height < 1) return;
    // The board takes no rectangle beyond its edge; refusing it here keeps the tiles on the
    // stack, without allocation.
    if (x + width > boardSize || y + height > boardSize) return;
    if (length < header + 2 * width * height) return;

    int32_t tiles[boardSize * boardSize];
    const unsigned char* in = reinterpret_cast<const unsigned char*>(data + header);
    for (int j = 0; j < height; ++j) {
        int32_t* out = tiles + j;
        for (int i = 0; i < width; ++i, in += 2, out += height) {
            *out = (in[0] - wire::idOffset) * 128 + (in[1] - wire::idOffset);
        }
    }
    view.applyServerTiles(level, layer, x, y, width, height, tiles);
}

}  // namespace

void onBoardData(TClient& client, const TString& data) {
    if (server_change::server3D) return;
    raiseLoginStageForBoard(client);
    client.leader = false;
    TPlayer* player = client.localPlayer;
    if (boardEntersAwaitedLevel(client, player)) {
        player->levelLoading = false;
        enterAwaitedLevel(client, data, false);
        return;
    }
    TServerLevel* level = client.currentLevel;
    if (!player || !level) return;
    std::vector<BoardArea> changed;
    applyBoardChanges(*level, data, changed);
    PlayerView::of(*player).repaintBoardAreas(*level, changed);
}

void onRawBoard(TClient& client, const TString& data) {
    if (server_change::server3D) return;
    // A short board would be copied from past the data's end.
    if (data.length() < rawBoardBytes) return;
    raiseLoginStageForBoard(client);
    client.leader = false;
    if (TServerLevel* level = client.currentLevel) level->deleteLinks();
    TPlayer* player = client.localPlayer;
    if (boardEntersAwaitedLevel(client, player)) {
        player->levelLoading = false;
        enterAwaitedLevel(client, data, true);
        return;
    }
    TServerLevel* level = client.currentLevel;
    if (!player || !level || !applyFullBoard(*level, data)) return;
    PlayerView::of(*player).repaintBoardAreas(*level, {BoardArea{0, 0, 0, boardSize, boardSize}});
}

void onBoardLayers(TClient& client, const TString& data) {
    if (server_change::server3D) return;
    raiseLoginStageForBoard(client);
    client.leader = false;
    TServerLevel* level = client.currentLevel;
    TPlayer* player = client.localPlayer;
    if (!level || !player) return;
    const int length = boardLayerChunksLength(data.text(), data.length());
    if (length == 0) return;
    std::vector<BoardArea> changed;
    if (length == data.length()) {
        applyBoardLayerData(*level, data, changed);
    } else {
        applyBoardLayerData(*level, data.subString(0, length), changed);
    }
    PlayerView::of(*player).repaintBoardAreas(*level, changed);
}

void onBoardModify(TClient& client, const TString& data) {
    if (data.length() <= 3 || !client.currentLevel) return;
    if (TPlayer* player = client.localPlayer)
        modifyBoard(PlayerView::of(*player), nullptr, data.text(), data.length());
}

void onMapBoardModify(TClient& client, const TString& data) {
    if (data.length() <= 5) return;
    TPlayer* player = client.localPlayer;
    if (!player || !player->currentMap) return;
    const char* bytes = data.text();
    TServerLevel* level = loadedLevelAtMapCell(player->currentMap, small(bytes, 0), small(bytes, 1));
    if (level) modifyBoard(PlayerView::of(*player), level, bytes + 2, data.length() - 2);
}

void installBoardPackets() {
    setPacketHandler(ServerPacket::levelBoard, onBoardData);
    setPacketHandler(ServerPacket::rawBoard, onRawBoard);
    setPacketHandler(ServerPacket::boardLayers, onBoardLayers);
    setPacketHandler(ServerPacket::levelBoardModify, onBoardModify);
    setPacketHandler(ServerPacket::mapBoardModify, onMapBoardModify);
}
