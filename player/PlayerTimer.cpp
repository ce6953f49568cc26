// The per-frame timer and the frame's script run.
//
// The timer is the one place that orders a local player's frame: counters, the key step, the
// action step, the level animation, scripts, edges and links, sending and the view. Every step it
// calls belongs to its own file; this one only decides which steps run in which state.
#include <array>

#include "anim/StandardAnimations.h"
#include "anim/TKelnoAni.h"
#include "base/hooks.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "client/settings/GameKeys.h"
#include "level/TServerLevel.h"
#include "net/TClient.h"
#include "player/PlayerRules.h"
#include "player/TPlayer.h"
#include "player/hooks.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"

namespace {

// Frames a dead player waits before its keys act again.
constexpr int32_t kDeadKeyDelay = 29;
// A chat counter above this stays until the key step lowers it.
constexpr int32_t kChatHoldCounter = 60;
// Sleeping frames that give half a heart.
constexpr int32_t kSleepFramesPerHeal = 100;

bool isOnline() {
    return currentClient() != nullptr;
}

int32_t currentAnimationType(TKaniObject* object) {
    TKelnoAni* animation = object->getAni();
    return animation ? animation->standardType : -1;
}

}  // namespace

void TPlayer::setFreezeTime(int32_t frames) {
    freezetime = frames;
    if (frames < 0) frozenByServer = false;
}

bool TPlayer::isBlockedThisFrame() {
    if (serverControlsMovement()) return false;
    if (playState != PlayState::playing && playState != PlayState::menuOpen) return true;
    const bool pauses = playState == PlayState::menuOpen &&
                        (enabledFeatures & player_rules::kFeaturePause) != 0 && (!level || !level->noPause);
    return pauses;
}

void TPlayer::hostedFrame() {
    // Keys: only the first local player reads the keyboard.
    TList& players = localPlayers();
    if (players.get(0) == static_cast<TKelnoVar*>(this)) {
        pollKeyStates();
        for (int action = 0; action < kGameActionCount; ++action)
            keys[static_cast<size_t>(action)] = isGameKeyDown(action, true);
    } else {
        keys.fill(false);
    }
    // Sending the changed attributes and handing on the client-side actions.
    if (isOnline()) sendChangedAttributes();
    deliverClientSideActions();
    // The animation follows real time; a stalled host is caught up by at most 20 steps.
    runFixedSteps(this);
}

void TPlayer::updateEmoticon() {
    if (emoticonFrames > 0) {
        if (emoticon) {
            static const TString& kStay = *new TString("stay");
            placeEmoticon();
            if (emoticon->readString().indexOf(kStay) < 0) --emoticonFrames;
        } else {
            --emoticonFrames;
        }
    }
    if (emoticonFrames <= 0 && emoticon) {
        TKelnoVar* old = emoticon;
        emoticon = nullptr;
        machineServices().releaseVar(old);
    }
}

void TPlayer::onFrame() {
    if (hostedMode()) {
        hostedFrame();
        return;
    }
    playFrame();
    // Last: any step of the frame (a key, a script, a packet, death) may have opened or closed
    // the map page, or changed the minimap.
    markMapPageRepaint();
    markMinimapRepaint();
    markNextFrameRepaints();
}

void TPlayer::playFrame() {
    const bool serverControlled = serverControlsMovement();

    // Death at no hearts, the blocked test, the direction and moved flag of this frame.
    if (getHP() <= 0) playState = PlayState::dead;
    const bool blocked = isBlockedThisFrame();
    const int rememberedDir = getdir();
    movedFlag = false;

    // The name and chat counters: a counter above 60 is a chat held until the player moves (the key step
    // lowers it).
    if (apFrames >= 0) {
        --apFrames;
        // The name below the feet goes: the view shows it gone, also where nothing else moves.
        if (apFrames < 0) labelsExpired = true;
    }
    if (labelsExpired) {
        labelsExpired = false;
        invalidateView();
    }
    if (chatCountdown >= 0 && chatCountdown <= kChatHoldCounter) --chatCountdown;
    if (chatCountdown <= 0) {
        static const TString& kNoChat = *new TString;
        setChat(kNoChat, true);
    }

    // The emoticon.
    updateEmoticon();

    if (animationLost) {
        animationLost = false;
        if (!getAni()) setAni(standardAniName(standard_ani::idle));
    }

    // Loading a level: nothing moves or is sent while the level is on its way.
    if (levelLoading) return;

    // The freeze, hidesword and hideplayer counters.
    if (!blocked) {
        if (freezetime >= 0) {
            --freezetime;
            if (freezetime < 0) {
                frozenByServer = false;
                if (currentAnimationType(this) == standard_type::def) {
                    anistep = 0;
                    onKaniStepChanged();
                }
            }
        }
        if (flashFrames >= 0) --flashFrames;
        if (blinkFrames >= 0) --blinkFrames;
    }

    // The base's frame: its counter and the animation.
    TServerPlayer::onFrame();

    if (playState == PlayState::dead) {
        // Dead: a dead player's keys act only after 30 frames, so a held key does not respawn it at
        // once; its level is not animated.
        if (serverControlled) {
            processKeys();
        } else {
            if (actionCounter <= kDeadKeyDelay) ++actionCounter;
            if (actionCounter > kDeadKeyDelay) processKeys();
        }
        if (movedFlag) testSeats();
    } else {
        // The key step, seats and the action step.
        processKeys();
        if (movedFlag) testSeats();
        if (!blocked) updateActionState();

        // The level failure notice.
        if (levelFailedFrames > 0) --levelFailedFrames;
        if (levelFailedFrames <= 0) levelFailed = false;

        // The level animation.
        animateLevels();

        // Healing in sleep and harmful ground.
        if (!serverControlled) {
            if (currentAnimationType(this) == standard_type::sleep) {
                if (++sleepFrames > kSleepFramesPerHeal) {
                    sleepFrames = 0;
                    changeHearts(0.5);
                }
            } else {
                sleepFrames = 0;
            }
            if (!blocked) testHarmfulGround();
        }
    }

    // Client-side actions and the frame's scripts.
    deliverClientSideActions();
    runFrameScripts();

    // Board edges, or the touch test and links.
    bool edgesOnly = false;
    if (!serverControlled) {
        if (defaultMovement) {
            testMapEdges();
            edgesOnly = true;
        } else {
            if (movedFlag || getdir() != rememberedDir) {
                if (actionState != ActionState::normal) {
                    setActionState(ActionState::normal);
                    markChanged(17);
                }
            }
            testTouchedNPCs();
        }
    }
    if (!edgesOnly && level) testLinks();

    // A ghost connection shows the ghost animation.
    if (isOnline() && player_rules::connectionClientType() == player_rules::kGhostClient) {
        static const TString& kGhostAnimation = *new TString("ghostani");
        setAni(kGhostAnimation);
    }

    // Show-images, sending, the map position, the view and the tile buffers.
    playShowImages();
    if (isOnline()) sendChangedAttributes();
    updateMapPosition(false);
    if (minimapVisible) updateMapPosition(true);
    centerView();
    playerViews().updateTileBuffers(*this);
}

void TPlayer::runFrameScripts() {
    refreshUniverseLists();
    TScriptUniverse::runAll();
    // Between frames no script sees this frame's players.
    if (TScriptUniverse* universe = currentUniverse; universe && universe->players) {
        TList& players = *universe->players;
        while (!players.isEmpty()) players.removeAt(players.count() - 1);
    }
    runPendingWarp();
    runNPCHitTest();
}
