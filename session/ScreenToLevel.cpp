#include "session/ScreenToLevel.h"

#include <cmath>
#include <cstdint>

#include "base/MathUtil.h"
#include "client/ClampedInt.h"
#include "level/LevelQueries.h"
#include "player/TPlayer.h"

double Game_screenToWorldX(TPlayer* player, int x) {
    const double levelX = player ? player->mapLevelX * 64.0 : 0;
    const double scrollX = player ? player->viewOriginX : 0;
    return levelX + scrollX + x / 16.0;
}

double Game_screenToWorldY(TPlayer* player, int x, int y) {
    double lx = (player ? player->viewOriginX : 0) + x / 16.0;
    double ly = (player ? player->viewOriginY : 0) + y / 16.0;
    Game_liftForGroundHeights(player, lx, ly);
    const double levelY = player ? player->mapLevelY * 64.0 : 0;
    return levelY + ly;
}

void Game_liftForGroundHeights(TPlayer* player, double& x, double& y) {
    if (!player || !player->level) return;
    // A true floor with a small bias, also below 0; saturated, so NaN and huge x read a column.
    const int tx = saturateToInt32(std::floor(x + 0.0001));
    // Only the 3 x 3 levels around the current one have tiles.
    if (tx < -64 || tx > 127) return;
    const float fx = static_cast<float>(x - tx);
    double result = y;
    for (int ty = -64; ty <= 127; ++ty) {
        if (!player->getLevelAtTile(tx, ty)) continue;
        float h[4];
        // Worked in 64 bits: a grid place far out of range saturates instead of overflowing.
        getTileCornerHeights(clampedInt(tx + static_cast<int64_t>(player->mapX) * 64),
                             clampedInt(ty + static_cast<int64_t>(player->mapY) * 64), h);
        for (float& corner : h) corner = corner < 0 ? 0 : corner;
        const float top = h[0] + (h[1] - h[0]) * fx;
        const float bottom = h[2] + (h[3] - h[2]) * fx;
        const double upper = ty - top;
        const double lower = ty + 1 - bottom;
        if (upper < y && y <= lower) {
            // A tile drawn with no height on screen keeps its row.
            result = top == bottom - 1 ? ty : ty + (y - upper) / (lower - upper);
        }
    }
    y = result;
}
