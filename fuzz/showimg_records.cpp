// The server's show-image records (packets 32 and 166, the nearby players' datagrams) applied to
// a player and an NPC that already own show-images, one of each with an emitter whose particles
// still fly, so that deleting it hands it to the level's fading list.
//
// Input: the first byte picks the object (bit 0: the NPC, else the player); the rest is the
// record. The show-image tests' records make the seeds (corpus/showimg_records/, written by hand
// from ShowImgRecordsTest's cases with a leading object byte).
//
// Nothing may crash or read past the record (the sanitizer); afterwards the object's list holds
// show-images in strictly ascending index order, every index within 0..213 (a record makes no
// other), each owned by the object and in its level.
#include <cstddef>
#include <cstdint>
#include <string>

#include "actors/TServerNPC.h"
#include "actors/TServerPlayer.h"
#include "base/Log.h"
#include "base/TString.h"
#include "display/ShowImgRecords.h"
#include "display/TParticle.h"
#include "display/TParticleEmitter.h"
#include "display/TShowImg.h"
#include "fuzz/FuzzSupport.h"
#include "level/TServerLevel.h"
#include "startup/Startup.h"

namespace {

struct World {
    TServerLevel* level = nullptr;
    TServerPlayer* player = nullptr;
    TServerNPC* npc = nullptr;
};

World& world() {
    static World w = [] {
        setLogToConsole(false);
        installEngine();
        World made;
        made.level = new TServerLevel("fuzzshowimgs.nw");
        made.player = new TServerPlayer(3);
        made.player->level = made.level;
        made.player->mapX = 1;
        made.npc = new TServerNPC(7);
        made.npc->level = made.level;
        return made;
    }();
    return w;
}

// Show-images 0, 7 (with flying particles that outlive it) and 40, made by the parser itself.
void giveShowImgs(TServerPlayer& object) {
    std::string record;
    for (int index : {0, 7, 40}) {
        const std::string name = "s" + std::to_string(index) + ".png";
        record += static_cast<char>(42 + index);
        record += static_cast<char>(32);
        record += static_cast<char>(32 + name.size());
        record += name;
    }
    applyShowImgAttributes(object, record.data(), static_cast<int>(record.size()));
    TShowImg* flying = TShowImgList(object.showImgs).find(7);
    if (!flying) return;
    TParticleEmitter* emitter = flying->getEmitter();
    if (!emitter || emitter->particleCount > 0) return;
    emitter->continueAfterDestroy = true;
    emitter->setMemberFloat(TString("nrofparticles"), 3);
    if (TParticleTemplate* particle = emitter->templateAt(0)) particle->values.lifetime = 2.0f;
    emitter->Particles_Emit(Point3F{1, 1, 0}, 0, false);
    if (emitter->particleCount <= 0) fuzz_support::fail("setup", "no particles fly");
}

void check(TServerPlayer& object, TServerLevel* level) {
    int previous = -1;
    for (int i = 0; i < object.showImgs.count(); ++i) {
        auto* showImg = dynamic_cast<TShowImg*>(object.showImgAt(i));
        if (!showImg) fuzz_support::fail("list", "an entry that is no show-image");
        if (showImg->index <= previous) fuzz_support::fail("order", "indices not strictly ascending");
        if (showImg->index > showimg_records::kMaxRecordIndex) fuzz_support::fail("index", "beyond 213");
        if (showImg->owner.get() != &object) fuzz_support::fail("owner", "not the object");
        if (showImg->level != level) fuzz_support::fail("level", "not the object's");
        previous = showImg->index;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& w = world();
    giveShowImgs(*w.player);
    giveShowImgs(*w.npc);
    TServerPlayer& object = size > 0 && (data[0] & 1) ? static_cast<TServerPlayer&>(*w.npc) : *w.player;
    const char* record = size > 0 ? reinterpret_cast<const char*>(data + 1) : nullptr;
    applyShowImgAttributes(object, record, size > 0 ? static_cast<int>(size - 1) : 0);
    check(*w.player, w.level);
    check(*w.npc, w.level);
    // What faded out goes now, so the level's list does not grow from input to input.
    w.level->deleteProjectilesAndEffects();
    return 0;
}
