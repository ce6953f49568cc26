// What board changes repaint: the levels write their layers (level/LevelBoard.h), the view paints
// again the tiles that changed where its buffers hold them.
#include <cstdint>
#include <vector>

#include "level/LevelBoard.h"
#include "level/TServerLevel.h"
#include "net/TClient.h"
#include "player/TPlayer.h"
#include "view/PlayerView.h"

namespace {

constexpr int kSize = TServerLevel::kSize;

// The level's cell in this player's 3 x 3 neighbourhood: level tiles of (x, y) relative to the
// current level are x + 64 x (column - 1). A level outside the neighbourhood gets -1, -1, which
// puts its rectangles beyond anything the buffers hold.
void gridCellOf(const TPlayer& player, const TServerLevel* level, int& column, int& row) {
    for (int i = 0; i < 9; ++i) {
        if (player.levelGrid[static_cast<size_t>(i)] == level) {
            column = i / 3;
            row = i % 3;
            return;
        }
    }
    if (level == player.level) {
        column = row = 1;
        return;
    }
    column = row = -1;
}

}  // namespace

void PlayerView::repaintBoardAreas(const TServerLevel& level, const std::vector<BoardArea>& areas) {
    if (areas.empty()) return;
    int column = 0;
    int row = 0;
    gridCellOf(player_, &level, column, row);
    for (const BoardArea& area : areas) {
        redrawTilesArea(area.layer, area.x + kSize * column - kSize, area.y + kSize * row - kSize, area.width,
                        area.height);
    }
}

void PlayerView::applyServerTiles(TServerLevel* target, int32_t layer, int32_t x, int32_t y, int32_t width,
                                  int32_t height, const int32_t* tiles) {
    bool redrawable = true;
    if (!target) {
        const TClient* client = currentClient();
        TServerLevel* packetLevel = client ? client->packetLevel : nullptr;
        if (!packetLevel || packetLevel == player_.level) {
            target = player_.level;
        } else {
            // A change for the level the packets speak of, which this player does not show.
            target = packetLevel;
            redrawable = false;
        }
    }
    if (!target || !setBoardTiles(*target, layer, x, y, width, height, tiles) || !redrawable) return;
    redrawTilesArea(layer, x + kSize * (target->mapX - player_.mapLevelX),
                    y + kSize * (target->mapY - player_.mapLevelY), width, height);
}
