#include "level/TTilesLayer.h"

#include <algorithm>

#include "level/TilesArrays.h"

TTilesLayer::TTilesLayer(TServerLevel* level, int32_t index)
    : TKelnoVar(TString()), level(level), layerindex(index) {
    objectKind = objectNative;
    valueKind = valueObject;
    classTable = table();
    // The board starts as plain ground; a layer above it starts empty.
    std::fill(std::begin(tiles), std::end(tiles), static_cast<int16_t>(index == 0 ? 0 : -1));
    if (variables) ownVariables()->add(new TLayerTilesVar(this, "tiles"));
}

// The member "tiles" goes with the variables in the base's destructor; it never reads the layer
// on its way out.
TTilesLayer::~TTilesLayer() = default;

TKelnoVar* newLevelTilesVar(TServerLevel* level) {
    return new TTilesVar(level, "tiles");
}
