// World maps from kmap files. (Placeholder: the reader and the names land with the maps.)
#include "level/KmapFiles.h"

#include "level/TServerLevel.h"

void TServerLevel::loadKmapFile(const TString&) {}

void TServerLevel::prepareMapParts() {}

TString getGeneratedLevelName(const TServerLevel&, const TString&, const TString&, int32_t, int32_t) {
    return TString();
}

TString getMapPartFileName(const TServerLevel&, int32_t, int32_t) {
    return TString();
}
