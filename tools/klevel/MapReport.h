// What klevel prints for one kmap file.
#pragma once

#include <string>

namespace klevel {

// Reads the kmap at path into a fresh map, as the client does, and describes it:
//   size <width> x <height>
//   level <column> <row> <name>   (per member name the grid holds, in index order)
//   minimap <image, "-" for none>
//   heights <column> <row> <16 hex digits>  (with a HEIGHTMAP: per member, a checksum of the
//                                            member's generated 65 x 65 grid)
// The checksum is 64-bit FNV-1a over the grid's float bit patterns, so two runs, or two
// machines, print the same line only for the same terrain. False (out untouched) when the file
// is not read as a map. The engine must be installed (installEngine).
bool mapReport(const std::string& path, std::string& out);

}  // namespace klevel
