#include "level/TTilesLayer.h"

#include <algorithm>

// Placeholder until the layers' script side lands: the tiles only.

TTilesLayer::TTilesLayer(TServerLevel* level, int32_t index) : level(level), layerindex(index) {
    objectKind = objectNative;
    valueKind = valueObject;
    std::fill(std::begin(tiles), std::end(tiles), static_cast<int16_t>(index == 0 ? 0 : -1));
}

TTilesLayer::~TTilesLayer() = default;

TProperties* TTilesLayer::table() {
    return nullptr;
}

TKelnoVar* newLevelTilesVar(TServerLevel*) {
    return nullptr;
}

void registerTilesLayers() {}
