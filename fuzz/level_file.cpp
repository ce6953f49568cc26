// Level files of any contents: the bytes loaded into a fresh level as a whole file (binary or
// text by their start), then read again by the web-level cache's section readers from the
// start, as a cache file's sections. NPC lines go to a recording factory that makes nothing.
// Nothing may crash, the level keeps 1 to 100 layers and at most kMaxFileLinks links, and every
// reader leaves the position inside the data.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/Log.h"
#include "base/TByteBuffer.h"
#include "client/hooks.h"
#include "fuzz/FuzzSupport.h"
#include "level/TServerLevel.h"
#include "startup/Startup.h"

namespace {

int npcLines = 0;

// Counts the NPC lines and makes no NPC.
class NpcCounter final : public ClientActors {
public:
    TKaniObject* newLevelFileNpc(int32_t, double, double, const TString&) override {
        ++npcLines;
        return nullptr;
    }
};

void checkPosition(const TByteBuffer& in, const char* reader) {
    if (in.position < 0 || in.position > in.size) fuzz_support::fail("position outside the data", reader);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool installed = [] {
        setLogToConsole(false);
        installEngine();
        static NpcCounter counter;
        Seam<ClientActors>::install(&counter);
        return true;
    }();
    (void)installed;

    TByteBuffer in;
    in.data = fuzz_support::toText(data, size);
    in.size = in.data.length();

    TServerLevel level("fuzz.lvl");
    level.loadFromStream(&in);
    checkPosition(in, "loadFromStream");
    if (level.getLayerCount() < 1 || level.getLayerCount() > TServerLevel::kMaxLayers)
        fuzz_support::fail("layer count", std::to_string(level.getLayerCount()));
    if (level.links.count() > TServerLevel::kMaxFileLinks)
        fuzz_support::fail("links past the bound", std::to_string(level.links.count()));

    TServerLevel cached("cached.lvl");
    in.position = 0;
    cached.readLinkLines(&in);
    checkPosition(in, "readLinkLines");
    cached.skipBaddyRecords(&in);
    checkPosition(in, "skipBaddyRecords");
    cached.readNPCLines(&in, false);
    checkPosition(in, "readNPCLines");
    cached.readHeightsSection(&in);
    checkPosition(in, "readHeightsSection");
    if (cached.links.count() > TServerLevel::kMaxFileLinks)
        fuzz_support::fail("cached links past the bound", std::to_string(cached.links.count()));
    return 0;
}
