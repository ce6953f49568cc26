// A ".kani" file of any contents, read into a fresh animation, then edited as a script could:
// bounds, both direction switches, every sprite deleted, a clear. Nothing may crash or leak, a
// placement or attachment names only a sprite of this animation (or none), no more placements
// are made than the reader's bound, every step holds the direction entries its mode asks for,
// and bounds are never negative in size.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "anim/KaniReader.h"
#include "anim/KaniRecords.h"
#include "anim/TKelnoAni.h"
#include "base/TStringList.h"
#include "fuzz/FuzzSupport.h"

namespace {

bool ownsSprite(const TKelnoAni& ani, const TKelnoAniSprite* sprite) {
    return !sprite || ani.sprites.indexOf(sprite) >= 0;
}

void checkRecords(TKelnoAni& ani) {
    for (int s = 0; s < ani.spriteCount(); ++s) {
        const TKelnoAniSprite* sprite = ani.spriteAt(s);
        for (int a = 0; a < sprite->attachmentCount(); ++a) {
            if (!ownsSprite(ani, sprite->attachmentAt(a)->getSprite()))
                fuzz_support::fail("an attachment names a foreign sprite", std::to_string(a));
        }
    }
    int placements = 0;
    for (int i = 0; i < ani.stepCount(); ++i) {
        const TKelnoAniStep* step = ani.stepAt(i);
        for (int d = 0; d < step->directionCount(); ++d) {
            const TKelnoAniDirection* entry = step->directionAt(d);
            placements += entry->partCount();
            for (int p = 0; p < entry->partCount(); ++p) {
                if (!ownsSprite(ani, entry->partAt(p)->getSprite()))
                    fuzz_support::fail("a placement names a foreign sprite", std::to_string(p));
            }
        }
    }
    if (placements > KaniReader::kMaxPlacements)
        fuzz_support::fail("placements past the bound", std::to_string(placements));
    ani.computeBounds();
    if (ani.bounds.width < 0 || ani.bounds.height < 0)
        fuzz_support::fail("negative bounds", std::to_string(ani.bounds.width));
}

void checkDirections(const TKelnoAni& ani, int wanted) {
    for (int i = 0; i < ani.stepCount(); ++i) {
        if (ani.stepAt(i)->directionCount() != wanted)
            fuzz_support::fail("a regrouped step has the wrong direction count", std::to_string(i));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = (registerKaniAnimations(), true);
    (void)registered;

    TStringList lines;
    lines.loadText(fuzz_support::toText(data, size));
    TKelnoAni ani("fuzz");
    ani.loadFromText(&lines);
    checkRecords(ani);

    // A file's steps may mix counts; after a switch each step has its mode's count.
    const bool single = ani.singledirection;
    ani.setSingleDirection(!single);
    if (!single) checkDirections(ani, 1);
    checkRecords(ani);
    ani.setSingleDirection(single);
    if (single) checkDirections(ani, 1);
    checkRecords(ani);

    std::vector<int32_t> indexes;
    for (int s = 0; s < ani.spriteCount(); ++s) indexes.push_back(ani.spriteAt(s)->spriteindex);
    for (int32_t index : indexes) ani.deleteSprite(index);
    if (ani.spriteCount() != 0) fuzz_support::fail("sprites left after deleting every index", "");
    checkRecords(ani);

    ani.clear();
    if (ani.stepCount() != 0 || ani.actorCount() != 0) fuzz_support::fail("clear left records", "");
    return 0;
}
