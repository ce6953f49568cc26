// NPC attribute records from the server applied to a fresh NPC, with a local player in a level
// (the sparring-zone script and the rider check reach it).
//
// Input: the record itself. The NPC records tests write their records as seeds
// (KELNO_NPC_RECORDS_CORPUS=<folder>).
//
// Nothing may crash or read past the record (the sanitizer); the record is always consumed, and
// the values the parser clamps stay in their ranges.
#include <cstddef>
#include <cstdint>

#include "actors/TServerNPC.h"
#include "base/Log.h"
#include "fuzz/FuzzSupport.h"
#include "level/TServerLevel.h"
#include "session/Session.h"
#include "startup/Startup.h"

namespace {

struct World {
    TServerPlayer* local = nullptr;
    TServerLevel* level = nullptr;
};

World& world() {
    static World w = [] {
        setLogToConsole(false);
        installEngine();
        World made;
        made.level = new TServerLevel("fuzzrecords.nw");
        made.local = new TServerPlayer(1);
        made.local->level = made.level;
        localPlayers().add(made.local);
        return made;
    }();
    return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& w = world();
    auto* npc = new TServerNPC(5);
    double cells[10] = {};
    const bool borrowed = !npc->saveValues;
    if (borrowed) npc->saveValues = cells;

    TString record = fuzz_support::toText(data, size);
    npc->applyAttributes(record);

    if (!record.isEmpty()) fuzz_support::fail("record", "the record was not consumed");
    if (!npc->attributesReceived) fuzz_support::fail("received", "attributesReceived not set");
    for (int i = 0; i < 2; ++i) {
        if (npc->imagePart[i] < 0 || npc->imagePart[i] > 16000)
            fuzz_support::fail("part", "image part position");
        if (npc->imagePart[i + 2] < 0 || npc->imagePart[i + 2] > 220)
            fuzz_support::fail("part", "image part size");
    }
    if (npc->getAlignment() < 0 || npc->getAlignment() > 100)
        fuzz_support::fail("alignment", "out of 0..100");
    if (npc->moveQueue && npc->moveQueue->count() != 0) fuzz_support::fail("moves", "a record queued moves");

    if (borrowed) npc->saveValues = nullptr;
    delete npc;
    w.level->isSparringZone = false;
    return 0;
}
