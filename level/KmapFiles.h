// World maps as kmap files describe them: the names of generated member levels and the files
// of the map's part pictures. The reader itself is TServerLevel::loadKmapFile.
#pragma once

#include <cstdint>

#include "base/TString.h"

class TServerLevel;

// The name of the member level at (column, row) that "GENERATED prefix_...ext" makes: prefix,
// "_", the column's letters, "-", the row's number, the extension.
TString getGeneratedLevelName(const TServerLevel& map, const TString& prefix, const TString& extension,
                              int32_t column, int32_t row);
// The file of the part picture of the member level at (column, row), in the user folder's
// maps/parts/; "" outside the map.
TString getMapPartFileName(const TServerLevel& map, int32_t column, int32_t row);
