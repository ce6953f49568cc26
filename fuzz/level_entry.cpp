// Level files of any contents entered offline by the local player: the bytes go through the
// loader's magic test into a new level (the level reader's work) and the entry steps, then the
// player tests the level's links, whose targets and coordinates came with the file. The index
// holds no files, so no link leads anywhere. Nothing may crash; a refused file leaves the player
// where it was with the notice up; an accepted one puts it into the new level at the warp
// position.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/Log.h"
#include "base/TByteBuffer.h"
#include "fuzz/FuzzSupport.h"
#include "level/TServerLevel.h"
#include "player/TPlayer.h"
#include "startup/Startup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TPlayer* player = [] {
        setLogToConsole(false);
        installEngine();
        return new TPlayer(1);
    }();

    TByteBuffer in;
    in.data = fuzz_support::toText(data, size);
    in.size = in.data.length();

    player->warpLevelName = TString("fuzz.kelno");
    player->warpX = 20.5;
    player->warpY = 10.0;
    player->setlocalx(30.5);
    player->setlocaly(30.0);
    player->levelFailed = false;
    const bool entered = player->loadLevelFromBuffer(&in, nullptr);

    if (entered) {
        if (!player->level || player->level != findLevel(TString("fuzz.kelno")))
            fuzz_support::fail("entered", "the player is not in the new level");
        if (player->getlocalx() != 20.5 || player->getlocaly() != 10.0)
            fuzz_support::fail("entered", "the player is not at the warp position");
        if (player->levelFailed) fuzz_support::fail("entered", "the notice is up");
        for (int dir = 0; dir < 4; ++dir) {
            player->setdir(dir);
            player->testLinks();
        }
        if (player->level != findLevel(TString("fuzz.kelno")))
            fuzz_support::fail("links", "a link led out of the level without a file");
    } else {
        if (player->level) fuzz_support::fail("refused", "the player entered a level");
        if (!player->levelFailed || player->levelFailedFrames != 40)
            fuzz_support::fail("refused", "no notice");
        if (player->getlocalx() != 30.5) fuzz_support::fail("refused", "the player moved");
    }

    player->setLevel(nullptr);
    player->levelName = TString();
    clearLevelLists();
    return 0;
}
