// The animation selection: the one way an animated object changes its animation (scripts, the
// server's attributes, the local player's movement, attribute values, movie keys), the displayed
// name and the classic sprite number.
#include <cstdint>
#include <set>
#include <string>

#include "anim/KaniLoader.h"
#include "anim/KaniParams.h"
#include "anim/StandardAnimations.h"
#include "anim/TKaniObject.h"
#include "anim/TKelnoAni.h"
#include "base/Log.h"
#include "base/MathUtil.h"
#include "base/TList.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "net/TClient.h"
#include "script/ScriptEvent.h"
#include "script/TScriptState.h"
#include "script/hooks.h"

namespace {

constexpr int kActorKindChar = 0;
constexpr script_event kPlayerEntersEvent = static_cast<script_event>(0);

// Distributes a parameter text over PARAM1..n and returns n. The text is cut at commas and each
// piece trimmed; a piece counts when it is not empty or a comma follows it, so ",x" gives an empty
// PARAM1 while "a," gives only PARAM1.
int distributeParams(TKaniObject& object, const TString& text) {
    int counted = 0;
    int start = 0;
    const int length = text.length();
    // Traced: "a,,b" gives "a", an empty PARAM2 and "b", so 3. With "a, " the last piece trims to
    // nothing and no comma follows, so the loop breaks and 1 is returned.
    while (start < length) {
        const int comma = text.indexOf(',', start);
        const int end = comma < 0 ? length : comma;
        const TString piece = text.subString(start, end).trim();
        start = end + 1;
        if (piece.isEmpty() && comma < 0) break;
        ++counted;
        // The count rises by one per piece, so at most one entry is missing here; entries left
        // from an earlier text are reused and overwritten.
        if (object.params.count() < counted) object.params.add(new TKaniParam(&object, counted, false));
        object.setParamOrAttr(true, true, counted, piece);
    }
    return counted;
}

// Deletes the entries from index keep on, so 0 empties the list. Going backwards keeps the indexes
// still to be visited valid.
void deleteParamsFrom(TList& params, int keep) {
    for (int i = params.count() - 1; i >= keep; --i) {
        auto* param = static_cast<TKaniParam*>(params.get(i));
        params.removeAt(i);
        delete param;
    }
}

// Whether a movie actor's look follows the object that plays the movie.
bool followsPlayerLook(const TKelnoAniActor* actor) {
    // Only the first frame is asked, so an actor without frames never follows the look.
    if (!actor || actor->kind != kActorKindChar || actor->frameCount() == 0) return false;
    TString value;
    return actor->frameAt(0)->getParam("playerlook", value) && value == "true";
}

void takePlaceOf(TKaniObject& to, TKaniObject& from) {
    to.setlocalx(from.getlocalx());
    to.setlocaly(from.getlocaly());
    to.setdir(from.getdir());
}

void removeFromLocalPlayerLevels(TKelnoVar* npc) {
    TList* players = &localPlayers();
    for (int i = 0; i < players->count(); ++i)
        localPlayerWorld().removeNPCFromLevel(
            localPlayerWorld().asLocalPlayer(static_cast<TKelnoVar*>(players->get(i))), npc);
}

// The object that runs the animation's script, set up anew for the current animation: without a
// script class an existing one is stopped; otherwise it is made when missing, joins the class and
// hears "playerenters" with the parameters.
void setUpScriptNPC(TKaniObject& object) {
    // Read without a null check: the caller must have made sure that the object has an animation.
    TKelnoAni* const ani = object.getAni();
    // A reference, so an object made further down is stored in the animated object itself.
    TKelnoVar*& scriptNPC = object.scriptNPC;
    if (scriptNPC) {
        scriptNPC->clearScript();
        if (auto* npc = dynamic_cast<TKaniObject*>(scriptNPC)) npc->deleteAllShowImgs();
    }
    if (ani->className.isEmpty()) {
        if (!scriptNPC) return;
        // The script object is kept, only taken out of the levels and made inactive; a later
        // animation with a script class uses it again.
        removeFromLocalPlayerLevels(scriptNPC);
        clientActors().setAnimationScriptNPCAnimation(scriptNPC, nullptr);
        if (auto* npc = dynamic_cast<TKaniObject*>(scriptNPC)) npc->setActive(false);
        return;
    }
    if (!scriptNPC) scriptNPC = clientActors().newAnimationScriptNPC();
    if (!scriptNPC) return;
    clientActors().setAnimationScriptNPCAnimation(scriptNPC, ani);
    clientActors().setAnimationScriptNPCOwner(scriptNPC, &object, true);
    if (auto* npc = dynamic_cast<TKaniObject*>(scriptNPC)) npc->setActive(object.isActive());
    if (TScriptState* state = scriptNPC->createScriptState()) state->setJoinedClasses(ani->className);
    TKelnoVar* enterParams =
        object.aniparams.isEmpty() ? nullptr : machineServices().newArrayVarFromString(object.aniparams);
    scriptNPC->receiveEvent(TString(), kPlayerEntersEvent, enterParams);
    // The parameter array belongs to this function and may be null when there are no parameters.
    delete enterParams;
    // The script object of an inactive owner still hears the event above, and leaves the active
    // list only afterwards.
    if (!object.isActive()) scriptNPC->removeFromActiveList();
}

}  // namespace

// Handed out by reference, so assigning to the result replaces the loader for every animated
// object.
TKaniObject::AnimationLoader& TKaniObject::animationLoader() {
    static AnimationLoader loader = loadAnimation;
    return loader;
}

// Counts the owners above this object: 0 without one, 1 for an actor of such an object. The count
// stops just past the limit, so even a ring of owners ends.
int TKaniObject::nestingDepth() const {
    int depth = 0;
    for (const TKaniObject* above = owner; above && depth <= kMaxKaniNesting; above = above->owner) ++depth;
    return depth;
}

bool TKaniObject::mayNestObjectFor(const TString& animationName) const {
    if (nestingDepth() < kMaxKaniNesting) return true;
    // Animations that make each other's objects would otherwise nest without end; one line per
    // animation is enough to find the loop.
    static std::set<std::string> logged;
    // Trimmed and in lower case, so different spellings of one name share a single log line.
    const TString key = animationName.trim().toLower();
    if (logged.insert(std::string(key.text(), key.length())).second) {
        logError("Animation " + key + ": objects nest deeper than " + TString(kMaxKaniNesting) +
                     " levels; nothing more is made below",
                 "anim");
    }
    return false;
}

// Selects an animation in a fixed order: name and step are split off, the animation is loaded, the
// step is settled, new actors are made, the script object is set up, and only then the old actors
// go. When nothing could be loaded, the previous animation and its parameters stay.
void TKaniObject::setAni(const TString& name, const TString& params, bool forced) {
    repaint();
    TString aniName;
    TString aniParams;
    if (name.trim().isEmpty()) {
        aniName = standardAniReplacement(standard_ani::idle);
    } else {
        aniName = name;
        aniParams = params.trim();
    }

    TKelnoAni* const oldAni = getAni();
    // A pending animation counts as changed even under the same name, so its parameters and actors
    // are built again once its content may have arrived.
    bool changed = forced || !oldAni || aniPending || aniParams != aniparams;
    // Must be read before stepFixed and anistep change below, since the displayed name is made
    // from both.
    const TString oldDisplayedName = getAniName();

    stepFixed = aniName == "def";
    // "walk[3]" becomes the name "walk" with the step text "3]", which fixes step 3. Without the
    // closing bracket, "walk[3" still loads "walk" but fixes no step.
    const int bracket = aniName.indexOf('[');
    if (bracket >= 0) {
        const TString stepText = aniName.subString(bracket + 1);
        aniName = aniName.subString(0, bracket);
        const int close = stepText.indexOf(']');
        if (close >= 0) {
            stepFixed = true;
            anistep = stepText.subString(0, close).toInt();
            onKaniStepChanged();
        }
    }

    TString loadName = aniName;
    TKelnoAni* const loaded = animationLoader()(loadName, false);
    if (loaded) {
        aniparams = aniParams;
        if (loaded != oldAni) {
            changed = true;
            setAniObject(loaded);
        }
    }
    TKelnoAni* const ani = getAni();
    // A movie is pending while it has no actors, another animation while it has no steps.
    aniPending = !ani || (ani->movie ? ani->actorCount() == 0 : ani->stepCount() == 0);

    if (ani) {
        if (!stepFixed) {
            // A continuous animation selected again keeps its step and timing.
            if (!(oldAni && oldAni->name == ani->name && ani->continuous)) {
                anistep = 0;
                onKaniStepChanged();
                stepTicks = 0;
                movieFrame = 0;
            }
        } else {
            // With 4 steps, a fixed step of 3 stays and 7 falls back to 0. With no steps there is
            // nothing to check against, so the number is kept.
            if (ani->stepCount() > 0 && (anistep < 0 || anistep >= ani->stepCount())) {
                anistep = 0;
                onKaniStepChanged();
            }
            stepTicks = 0;
        }
    }

    // The new actors wait in their own list, because the old ones are still needed below for the
    // place of the look actor.
    TList newActors;
    int paramCount = 0;
    if (changed && ani) {
        paramCount = distributeParams(*this, aniparams);
        for (int i = 0; i < ani->actorCount(); ++i) {
            if (!mayNestObjectFor(ani->name)) break;
            TKelnoAniActor* actor = ani->actorAt(i);
            auto* actorObject = new TKaniObject(level);
            actorObject->owner = this;
            actorObject->actorRecord = actor;
            actorObject->setActive(true);
            newActors.add(actorObject);
            if (actor->instances.indexOf(actorObject) < 0) actor->instances.add(actorObject);
        }
    }

    // Selecting the same animation again while its script object runs it skips this, so the script
    // does not hear "playerenters" twice.
    if (ani && (ani != oldAni || !scriptNPC || clientActors().scriptNPCRunsOtherAnimation(scriptNPC, oldAni)))
        setUpScriptNPC(*this);

    if (changed) {
        // Going from "a,b,c" to "x" overwrites PARAM1 above and deletes the other two here.
        deleteParamsFrom(this->params, paramCount);
        // On leaving a movie the local player stays where the actor with its look ended up. This
        // has to happen before that actor is released below.
        if (playerLookActor && actorObjects.indexOf(playerLookActor) >= 0 && isLocalPlayer && ani != oldAni)
            takePlaceOf(*this, *playerLookActor);
        playerLookActor = nullptr;
        for (int i = actorObjects.count() - 1; i >= 0; --i) {
            auto* old = static_cast<TKaniObject*>(actorObjects.get(i));
            actorObjects.removeAt(i);
            machineServices().releaseVar(old);
        }
        actorObjects.assign(&newActors);
        for (int i = 0; i < actorObjects.count(); ++i) {
            auto* actorObject = static_cast<TKaniObject*>(actorObjects.get(i));
            actorObject->mapX = mapX;
            actorObject->mapY = mapY;
            // Only the first actor that follows the look is taken; it starts at the place and
            // direction of the playing object, the reverse of the step above.
            if (!playerLookActor && followsPlayerLook(actorObject->actorRecord)) {
                playerLookActor = actorObject;
                takePlaceOf(*actorObject, *this);
            }
        }
    }

    if (auto* npc = dynamic_cast<TKaniObject*>(scriptNPC)) npc->aniparams = aniparams;
    // Compares displayed names, so a change of parameters alone is not reported, while going from
    // "walk[1]" to "walk[2]" is.
    if (getAniName() != oldDisplayedName) onNewAnimation();
}

// The step is shown only when it is fixed: "def" at step 4 gives "def[4]", a running "walk" just
// its name.
TString TKaniObject::getAniName() {
    TKelnoAni* ani = getAni();
    if (!ani) return TString();
    if (!stepFixed) return ani->name;
    TString shown = ani->name;
    shown += '[';
    shown += anistep;
    shown += ']';
    return shown;
}

int TKaniObject::getSpriteNumber() {
    if (serverControlsMovement()) return 0;
    TKelnoAni* ani = getAni();
    if (!ani) return 0;
    // The step may come from a "[n]" selection on a movie, which has no steps to bound it.
    const int64_t s = anistep;
    // 64 bits wide, so adding 20 to a very large step cannot overflow; the result is brought into
    // the 32-bit range at the end.
    int64_t sprite = 0;
    switch (ani->standardType) {
        case standard_type::def:
            sprite = s;
            break;
        case standard_type::walk:
            // Eight steps map to sprites 1 to 8 and then repeat: step 10 gives 10 % 8 + 1 = 3.
            sprite = s % 8 + 1;
            break;
        case standard_type::kick:
            sprite = 9;
            break;
        case standard_type::sword:
        case standard_type::swordspin:
            // Five sprites from 9 on: step 7 gives 7 % 5 + 9 = 11. Step 0 shares sprite 9 with the
            // kick.
            sprite = s % 5 + 9;
            break;
        case standard_type::push:
            sprite = s % 5 + 14;
            break;
        case standard_type::grab:
            sprite = 19;
            break;
        case standard_type::pull:
            sprite = s + 20;
            break;
        case standard_type::lift:
            sprite = 23;
            break;
        case standard_type::carrystill:
        case standard_type::hiddenstill:
            sprite = 24;
            break;
        case standard_type::carry:
        case standard_type::hidden:
            sprite = s % 8 + 25;
            break;
        case standard_type::shoot:
            sprite = 33;
            break;
        case standard_type::ridestill:
            sprite = 34;
            break;
        case standard_type::ridefire:
            sprite = 35;
            break;
        case standard_type::rideeat:
            sprite = 36;
            break;
        case standard_type::ride:
            // Alternates between 35 and 36, the same numbers that ridefire and rideeat give.
            sprite = s % 2 + 35;
            break;
        case standard_type::sit:
            sprite = 37;
            break;
        case standard_type::sleep:
            sprite = 38;
            break;
        case standard_type::hurt:
            sprite = 39;
            break;
        case standard_type::dead:
            sprite = 40;
            break;
        default:
            sprite = 0;
            break;
    }
    return saturateToInt32(static_cast<double>(sprite));
}

// Selecting "def" fixes the step, so the number set here stays in place. A number outside the
// animation's steps is ignored, but "def" remains selected.
void TKaniObject::setSpriteNumber(int number) {
    if (serverControlsMovement()) return;
    setAni("def", TString(), false);
    TKelnoAni* ani = getAni();
    if (ani && number >= 0 && number < ani->stepCount()) {
        anistep = number;
        onKaniStepChanged();
    }
}
