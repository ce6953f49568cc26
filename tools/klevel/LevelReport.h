// What klevel prints for one level file.
#pragma once

#include <string>

namespace klevel {

// Loads the bytes of a level file offline through TServerLevel::loadFromStream into a fresh
// level and describes it, one item per line:
//   format <the file's first 8 bytes>
//   layers <count>
//   layer <index>, then 64 rows of 64 decimal tile codes separated by one blank (per layer)
//   link <the link's text form> (per link, in order)
//   npc <x> <y> <image, "-" for none> (per NPC line the reader hands to the NPC factory)
// The engine must be installed (installEngine). The NPC factory is replaced with a recorder for
// the call, so no NPC is made. The level is named fileName, the name the reader's log lines give
// a damaged file.
std::string levelReport(const std::string& bytes, const std::string& fileName = "klevel");

}  // namespace klevel
