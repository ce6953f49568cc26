// Web-level cache content of any bytes, read into a fresh level as the cache reader does after
// its container. Nothing may crash or read past the data; the level keeps 1 to 100 layers. When
// the content is believed, the level written back must read again into a second level with the
// same time, layers, tiles, link count and heights.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/TByteBuffer.h"
#include "client/hooks.h"
#include "fuzz/FuzzSupport.h"
#include "level/TServerLevel.h"
#include "level/TTilesLayer.h"
#include "level/WebLevelCache.h"
#include "net/ServerChange.h"
#include "startup/Startup.h"

namespace {

bool setUp() {
    installEngine();
    server_change::targetHost = "fuzz.example";
    server_change::serverLoginNumber = 5;
    return true;
}

void checkSameLevel(TServerLevel& first, TServerLevel& second) {
    if (second.modTime != first.modTime)
        fuzz_support::fail("the time changed", std::to_string(second.modTime));
    if (second.getLayerCount() != first.getLayerCount())
        fuzz_support::fail("the layer count changed", std::to_string(second.getLayerCount()));
    for (int i = 0; i < first.getLayerCount(); ++i) {
        if (std::memcmp(first.layerAt(i)->tiles, second.layerAt(i)->tiles, sizeof(first.layerAt(i)->tiles)) !=
            0)
            fuzz_support::fail("the tiles of a layer changed", std::to_string(i));
    }
    if (second.links.count() != first.links.count())
        fuzz_support::fail("the link count changed", std::to_string(second.links.count()));
    const bool firstHeights = first.heightRecord && first.heightRecord->used;
    const bool secondHeights = second.heightRecord && second.heightRecord->used;
    if (firstHeights != secondHeights) fuzz_support::fail("the heights came and went", "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = setUp();
    (void)ready;

    TByteBuffer content;
    content.data = fuzz_support::toText(data, size);
    content.size = content.data.length();
    TServerLevel level("fuzz.lvl");
    const bool believed = level.readWebLevelCache(&content);
    if (content.position < 0 || content.position > content.size)
        fuzz_support::fail("the position left the data", std::to_string(content.position));
    if (level.getLayerCount() < 1 || level.getLayerCount() > TServerLevel::kMaxLayers)
        fuzz_support::fail("layer count out of range", std::to_string(level.getLayerCount()));
    if (!believed) return 0;

    TByteBuffer written;
    level.writeWebLevelCache(&written);
    written.position = 0;
    TServerLevel again("fuzz.lvl");
    const char* reason = nullptr;
    if (!again.readWebLevelCache(&written, &reason))
        fuzz_support::fail("a written level was not believed", reason ? reason : "");
    checkSameLevel(level, again);
    return 0;
}
