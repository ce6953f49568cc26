// A ".kani" file of any contents, read into a fresh animation and played: a few objects in a
// level take it with parameters and attributes (through the selection, and directly, so that the
// clocks run whatever the selection makes of the name), a movie gets one actor object per actor,
// and a chain of objects holding each other plays it deeper than the nesting limit. 200 ticks
// run with the local player present (so that step and actor sounds reach the sound hook); each
// tick a part of the objects is drawn for a viewer and hit-tested. Nothing may crash, overflow or
// leak; after each tick the clocks stay in their ranges.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "anim/DrawContext.h"
#include "anim/KaniRecords.h"
#include "anim/TKaniObject.h"
#include "anim/TKelnoAni.h"
#include "base/TStringList.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "fuzz/FuzzSupport.h"
#include "graphics/tests/RecordingPanel.h"
#include "level/TServerLevel.h"
#include "startup/Startup.h"

namespace {

// One level for the whole run (made after the install): the objects only ask it for its map cell.
TServerLevel* fakeLevel() {
    static TServerLevel* level = new TServerLevel("fuzzkani.nw");
    return level;
}

TKelnoVar* fuzzPlayer() {
    static TKelnoVar* player = new TKelnoVar("fuzzplayer");
    return player;
}

int soundsPlayed = 0;

class CountedSounds final : public PlatformShell {
public:
    void playSoundAtPosition(const TString&, double, double) override { ++soundsPlayed; }
};

void checkClocks(TKaniObject& object, const char* what) {
    TKelnoAni* ani = object.getAni();
    if (!ani) return;
    if (ani->movie) {
        const int32_t top = ani->frameCount > 0 ? ani->frameCount : 0;
        if (object.movieFrame < 0 || object.movieFrame > top)
            fuzz_support::fail("movie frame out of range",
                               std::string(what) + " " + std::to_string(object.movieFrame));
    } else if (!object.stepFixed) {
        // n when a setbackto the selection could not load left the object past its last step.
        if (object.anistep < -1 || object.anistep > ani->stepCount())
            fuzz_support::fail("step out of range", std::string(what) + " " + std::to_string(object.anistep));
        if (object.stepTicks < 0) fuzz_support::fail("negative step ticks", what);
    }
}

// One actor object per actor, as a selection of the movie would make them.
void addActors(TKaniObject& owner, TKelnoAni& ani, std::vector<TKaniObject*>& made) {
    for (int i = 0; i < ani.actorCount() && i < 64; ++i) {
        auto* actor = new TKaniObject(owner.level);
        actor->actorRecord = ani.actorAt(i);
        actor->owner = &owner;
        owner.actorObjects.add(actor);
        made.push_back(actor);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool installed = [] {
        installEngine();
        // The viewer below is a view that answers with the defaults, none of a player's own; the
        // local player's entries give their defaults as well.
        Seam<LocalPlayerWorld>::install(nullptr);
        // The fuzz player is the local player.
        localPlayers().add(fuzzPlayer());
        static CountedSounds sounds;
        Seam<PlatformShell>::install(&sounds);
        fakeLevel();
        return true;
    }();
    (void)installed;

    TStringList lines;
    lines.loadText(fuzz_support::toText(data, size));
    TKelnoAni ani("fuzzkani");
    ani.loadFromText(&lines);
    const uint8_t last = size > 0 ? data[size - 1] : 0;

    std::vector<TKaniObject*> made;
    {
        TKaniObject plain(fakeLevel());
        TKaniObject withParams(fakeLevel());
        TKaniObject fixedStep;
        plain.setAni("fuzzkani");
        withParams.setAni("fuzzkani", "PARAM1,hat.png,,fuzzkani.kani,3");
        withParams.setParamOrAttr(false, true, 1, "fuzzkani.kani");
        withParams.setParamOrAttr(false, true, 2, "7");
        withParams.setParamOrAttr(true, true, 2, "sprites.png");
        for (TKaniObject* object : {&plain, &withParams, &fixedStep}) {
            object->setAniObject(&ani);
            object->localx = last % 64;
            object->localy = (last / 4) % 64;
            addActors(*object, ani, made);
        }
        fixedStep.stepFixed = (last & 1) != 0;
        fixedStep.anistep = last - 128;
        // Near the movie's end, so that a movie of 2^31 - 1 frames reaches the int32 limit.
        withParams.movieFrame = (last & 2) && ani.frameCount > 3 ? ani.frameCount - 3 : 0;

        // A chain deeper than the nesting limit, each holding the next as a sub-object.
        std::vector<TKaniObject> chain(12);
        for (size_t i = 0; i < chain.size(); ++i) {
            chain[i].setAniObject(&ani);
            if (i + 1 < chain.size()) chain[i].paramObjects.add(&chain[i + 1]);
        }

        DrawContext view;
        DrawContext* const viewer = &view;
        // What the viewer's drawing reaches ends in a panel that only records.
        RecordingPanel panel;
        TPanelInterface* savedPanel = currentDrawingPanel();
        setCurrentDrawingPanel(&panel);
        TKaniObject* drawn[] = {&plain, &withParams, &fixedStep};
        for (int tick = 0; tick < 200; ++tick) {
            plain.playAnimation();
            withParams.playAnimation();
            fixedStep.playAnimation();
            chain[0].playAnimation();
            checkClocks(plain, "plain");
            checkClocks(withParams, "withParams");
            checkClocks(fixedStep, "fixedStep");
            checkClocks(chain[0], "chain");
            if (tick % 25 == 0) {
                panel.calls.clear();
                for (TKaniObject* object : drawn) {
                    object->draw(viewer);
                    object->isTransparentAt(tick % 48, last % 48);
                    object->isRectTransparent(-4, -4, 60, 60);
                    object->isRectTransparent(0, 0, 0, 0);
                    object->getPixelAt(8, 8);
                    for (int i = 0; i < object->actorObjects.count(); ++i) {
                        auto* actor = static_cast<TKaniObject*>(object->actorObjects.get(i));
                        actor->draw(viewer);
                        actor->isTransparentAt(0, 0);
                    }
                }
            }
        }
        setCurrentDrawingPanel(savedPanel);
        for (auto& object : chain) object.paramObjects.clear();
        for (TKaniObject* object : drawn) object->actorObjects.clear();
    }
    for (TKaniObject* actor : made) delete actor;
    return 0;
}
