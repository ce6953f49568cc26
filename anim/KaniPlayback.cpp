// The per-tick advance of a kani object: its show-images, its script object and its attribute
// sub-objects first, then either the step clock of an ordinary animation (with the sounds of the
// current step) or the frame clock of a movie (whose actor objects take the frame, see
// MovieActors.cpp). One call is one tick of 0.05 s at the normal frame pace; slow frames slow the
// animation down and missed ticks are never made up.
//
// Nesting. Objects play the objects they hold (attribute sub-objects, movie actors), and an
// actor's "ani" key may select a movie that an object above it already plays, so the chain can
// be as long as a file makes it. Nested plays deeper than kaniMaxNesting are cut: the object
// plays nothing, and the first cut of each animation is logged.
#include <cstdint>
#include <vector>

#include "anim/KaniRecords.h"
#include "anim/TKaniObject.h"
#include "anim/TKelnoAni.h"
#include "base/FileIndex.h"
#include "base/Log.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "net/TClient.h"
#include "script/ScriptEvent.h"
#include "script/hooks.h"

namespace {

constexpr int kaniMaxNesting = TKaniObject::kMaxKaniNesting;

// How deep playback currently runs on the game thread.
int playDepth = 0;

void logNestingCut(TKelnoAni* animation) {
    // One line per animation name for the life of the process: a cut repeats every tick.
    static std::vector<TString> logged;
    TString name = animation ? animation->getLogName() : TString("(none)");
    for (const TString& seen : logged)
        if (seen == name) return;
    logged.push_back(name);
    TString line("Animation nesting deeper than ");
    line += kaniMaxNesting;
    line += " levels cut at \"";
    line += name;
    line += "\": the objects below it are not played";
    logError(line, "anim");
}

class PlayDepthGuard {
public:
    PlayDepthGuard() { ++playDepth; }
    ~PlayDepthGuard() { --playDepth; }
    PlayDepthGuard(const PlayDepthGuard&) = delete;
    PlayDepthGuard& operator=(const PlayDepthGuard&) = delete;
};

// The text of PARAMk or ATTRk when the sound names one in range; the name as is otherwise.
TString stepSoundName(TKaniObject& object, const TString& sound) {
    if (sound.startsWith("PARAM")) {
        int k = sound.subString(5).toInt();
        if (k >= 1 && k <= object.params.count()) return object.getParamOrAttr(true, k);
    } else if (sound.startsWith("ATTR")) {
        int k = sound.subString(4).toInt();
        if (k >= 1 && k <= TKaniObject::kAttributeCount) return object.getParamOrAttr(false, k);
    }
    return sound;
}

void playStepSound(TKaniObject& object, const TKelnoAniSound& sound) {
    TString name = stepSoundName(object, sound.sound);
    // An indexed file plays by its full path. A missing one is asked of the server; while a
    // client exists its bare name is tried for this play, offline there is nothing to play.
    TString full = getFullFilePath(name, true);
    if (!full.isEmpty() || currentClient() == nullptr) name = full;
    name = object.resolveSoundName(name);
    double x = object.getlocalx() + object.mapX * TLevelObject::kLevelSize + sound.dx;
    double y = object.getlocaly() + object.mapY * TLevelObject::kLevelSize + sound.dy;
    platformShell().playSoundAtPosition(name, x, y);
}

}  // namespace

void TKaniObject::playAnimation() {
    if (playDepth >= kaniMaxNesting) {
        logNestingCut(getAni());
        return;
    }
    PlayDepthGuard depth;

    for (int i = 0; i < showImgs.count(); ++i) {
        if (auto* image = static_cast<TKelnoVar*>(showImgs.get(i))) showImages().playShowImage(image);
    }
    if (scriptNPC)
        if (auto* npc = dynamic_cast<TLevelObject*>(scriptNPC)) npc->playAnimation();

    TKelnoAni* ani = getAni();
    if (!ani) return;

    for (int i = 0; i < paramObjects.count(); ++i)
        if (auto* sub = static_cast<TKaniObject*>(paramObjects.get(i))) sub->playAnimation();
    // The sub-objects may run scripts that select another animation.
    ani = getAni();
    if (!ani) return;

    if (ani->movie) {
        if (!ani->loop && movieFrame >= ani->frameCount) {
            // The movie has ended: its actors keep their last frame.
            if (!ani->setbackto.isEmpty()) setAni(TString(ani->setbackto));
            return;
        }
        for (int i = 0; i < actorObjects.count(); ++i)
            if (auto* actor = static_cast<TKaniObject*>(actorObjects.get(i)))
                actor->applyActorFrame(movieFrame);
        // Counted in 64 bits: a movie of INT32_MAX frames wraps (or stops) instead of overflowing.
        int64_t next = int64_t{movieFrame} + 1;
        if (next > ani->frameCount)
            movieFrame = ani->loop ? 0 : ani->frameCount;
        else
            movieFrame = static_cast<int32_t>(next);
        return;
    }

    if (stepFixed) return;

    int n = ani->stepCount();
    if (anistep < 0) {
        anistep = 0;
        onKaniStepChanged();
    }
    if (anistep >= n) {
        anistep = n - 1;
        onKaniStepChanged();
    }
    // A subclass told of the change may have selected something else.
    if (anistep < 0 || getAni() != ani || anistep >= ani->stepCount()) return;

    TKelnoAniStep* step = ani->stepAt(anistep);
    stepTicks = kaniAddTicks(stepTicks, 1);
    if (level && localPlayer()) {
        for (int i = 0; i < step->sounds.count(); ++i) {
            auto* sound = static_cast<TKelnoAniSound*>(step->sounds.get(i));
            if (sound && sound->delay == stepTicks) playStepSound(*this, *sound);
        }
    }
    if (stepTicks < step->delay) return;

    anistep += 1;
    stepTicks = 0;
    if (anistep < n) {
        repaint();
    } else if (ani->loop) {
        anistep = 0;
        onKaniStepChanged();
        repaint();
    } else if (!ani->setbackto.isEmpty()) {
        setAni(TString(ani->setbackto));
        repaint();
    } else {
        anistep = n - 1;
        onKaniStepChanged();
    }
}

void TKaniObject::reloadAnimation() {
    if (!getAni()) return;
    TString name = getAniName();
    TString parameters = aniparams;
    setAni(name, parameters, true);

    TKelnoAni* ani = getAni();
    if (scriptNPC && ani && !ani->className.isEmpty()) {
        // The animation's script starts again as if the object had just come in.
        TString text = scriptActors().npcParameterText(scriptNPC);
        TKelnoVar* array = text.isEmpty() ? nullptr : machineServices().newArrayVarFromString(text);
        scriptNPC->receiveEvent(TString(), static_cast<script_event>(0), array);
        machineServices().releaseVar(array);
    }
    bspPending = true;
}
