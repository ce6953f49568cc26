#include "level/TServerLevel.h"

// Placeholder until the searches land.

TKelnoVar* TServerLevel::findNPCInArea(double, double, double, double, bool) {
    return nullptr;
}

void TServerLevel::findNPCsInArea(TList*, double, double, double, double, bool) {}

void TServerLevel::setMapSize(int32_t width, int32_t height) {
    mapWidth = width;
    mapHeight = height;
}
