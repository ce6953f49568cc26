// What the level packets and the level warp share: the test of level names that come from
// outside, and the entry into the awaited level. Game thread only.
#pragma once

#include "base/TString.h"

class TClient;

namespace level_packets {

// Received level names end up in cache paths (the web-level cache is named after the level), so
// a name is plain only when it cannot leave the cache folder or cut a path short: no leading '/'
// or '\', no ".." between separators ('/', '\'), no control byte (below 32, and 127). With
// blanksSeparate (a link's text, where the name comes with numbers) blanks and commas separate as
// well, and no word may start with '/' or '\'.
bool isPlainLevelName(const char* bytes, int length, bool blanksSeparate);
// True for a plain name; otherwise one "net" line naming the source ("packet 6", "the level
// warp") and false.
bool acceptLevelName(const TString& name, const char* source, bool blanksSeparate = false);

// The local player enters its awaited level with this board data; then a packet 39 that came
// before the level was in memory is written for it, when the entered level is the one it named.
void enterAwaitedLevel(TClient& client, const TString& data, bool raw);

}  // namespace level_packets
