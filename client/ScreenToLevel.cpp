#include "client/ScreenToLevel.h"

#include <cmath>

#include "base/MathUtil.h"
#include "client/ClampedInt.h"
#include "client/hooks.h"

namespace {

PlayerViewPlace placeOf(TKelnoVar* player) {
    PlayerViewPlace place;
    playerViewPlace(player, place);
    return place;
}

}  // namespace

double Game_screenToWorldX(TKelnoVar* player, int x) {
    const PlayerViewPlace place = placeOf(player);
    return place.levelColumn * 64.0 + place.scrollX + x / 16.0;
}

double Game_screenToWorldY(TKelnoVar* player, int x, int y) {
    const PlayerViewPlace place = placeOf(player);
    double lx = place.scrollX + x / 16.0;
    double ly = place.scrollY + y / 16.0;
    Game_liftForGroundHeights(player, lx, ly);
    return place.levelRow * 64.0 + ly;
}

void Game_liftForGroundHeights(TKelnoVar* player, double& x, double& y) {
    if (!player) return;
    PlayerViewPlace place;
    if (!playerViewPlace(player, place) || !place.hasLevel) return;
    // A true floor with a small bias, also below 0; saturated, so NaN and huge x read a column.
    const int tx = saturateToInt32(std::floor(x + 0.0001));
    // Only the 3 x 3 levels around the current one have tiles.
    if (tx < -64 || tx > 127) return;
    const float fx = static_cast<float>(x - tx);
    double result = y;
    for (int ty = -64; ty <= 127; ++ty) {
        if (!playerLevelAtTile(player, tx, ty)) continue;
        float h[4] = {0, 0, 0, 0};
        tileCornerHeights(clampedInt(tx + static_cast<int64_t>(place.gridColumn) * 64), clampedInt(ty + static_cast<int64_t>(place.gridRow) * 64), h);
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
