#include "level/TServerLevel.h"

// Placeholder until the queries land.

int32_t TServerLevel::getTileAt(double, double) {
    return 0;
}

int32_t TServerLevel::getLayerTileAt(int32_t, double, double) {
    return -1;
}
