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
#include "script/TScriptUniverse.h"
#include "script/hooks.h"

namespace {

// The standard type of the "def" animation and of the sleeping animations.
constexpr int32_t kDefAnimationType = standardTypeDef;
constexpr int32_t kSleepAnimationType = 20;
// Frames a dead player waits before its keys act again.
constexpr int32_t kDeadKeyDelay = 29;
// A chat counter above this stays until the key step lowers it.
constexpr int32_t kChatHoldCounter = 60;
// Sleeping frames that give half a heart.
constexpr int32_t kSleepFramesPerHeal = 100;

bool isOnline() {
    return hasClientConnection();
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
    if (playState != 0 && playState != 1) return true;
    const bool pauses =
        playState == 1 && (enabledFeatures & player_rules::kFeaturePause) != 0 && (!level || !level->noPause);
    return pauses;
}

void TPlayer::hostedFrame() {
    // H1: only the first local player reads the keyboard.
    TList& players = localPlayers();
    if (players.get(0) == static_cast<TKelnoVar*>(this)) {
        pollKeyStates();
        for (int action = 0; action < kGameActionCount; ++action)
            keys[static_cast<size_t>(action)] = isGameKeyDown(action, true);
    } else {
        keys.fill(false);
    }
    // H2, H3.
    if (isOnline()) sendChangedAttributes();
    deliverClientSideActions();
    // H4: the animation follows real time; a stalled host is caught up by at most 20 steps.
    runFixedSteps(this);
}

void TPlayer::updateEmoticon() {
    if (emoticonFrames > 0) {
        if (emoticon) {
            static const TString kX("x");
            static const TString kY("y");
            static const TString kZ("z");
            static const TString kImage("image");
            static const TString kStay("stay");
            static const TString kZEmoticon("emoticon_z");
            TLevelObject* anchor = getAttachedTo();
            double ex = anchor ? anchor->getlocalx() : getlocalx();
            double ey = anchor ? anchor->getlocaly() : getlocaly();
            if (emoticon->getMemberString(kImage).indexOf(kZEmoticon) >= 0) {
                ex += 2;
                ey -= 5;
            }
            emoticon->setMemberFloat(kX, ex + mapLevelX * TServerLevel::kSize);
            emoticon->setMemberFloat(kY, ey + mapLevelY * TServerLevel::kSize);
            emoticon->setMemberFloat(kZ, getz());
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

    const bool serverControlled = serverControlsMovement();

    // 1, 2, 3.
    if (getHP() <= 0) playState = 2;
    const bool blocked = isBlockedThisFrame();
    const int rememberedDir = getdir();
    movedFlag = false;

    // 4, 5: a counter above 60 is a chat held until the player moves (the key step lowers it).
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
        static const TString kNoChat;
        setChat(kNoChat, true);
    }

    // 6.
    updateEmoticon();

    if (animationLost) {
        animationLost = false;
        if (!getAni()) setAni(standardAniName(0));
    }

    // 7: nothing moves or is sent while the level is on its way.
    if (levelLoading) return;

    // 8.
    if (!blocked) {
        if (freezetime >= 0) {
            --freezetime;
            if (freezetime < 0) {
                frozenByServer = false;
                if (currentAnimationType(this) == kDefAnimationType) {
                    anistep = 0;
                    onKaniStepChanged();
                }
            }
        }
        if (flashFrames >= 0) --flashFrames;
        if (blinkFrames >= 0) --blinkFrames;
    }

    // 9.
    TServerPlayer::onFrame();

    if (playState == 2) {
        // 10: a dead player's keys act only after 30 frames, so a held key does not respawn it at
        // once; its level is not animated.
        if (serverControlled) {
            processKeys();
        } else {
            if (actionCounter <= kDeadKeyDelay) ++actionCounter;
            if (actionCounter > kDeadKeyDelay) processKeys();
        }
        if (movedFlag) testSeats();
    } else {
        // 11, 12.
        processKeys();
        if (movedFlag) testSeats();
        if (!blocked) updateActionState();

        // 13.
        if (levelFailedFrames > 0) --levelFailedFrames;
        if (levelFailedFrames <= 0) levelFailed = false;

        // 14.
        animateLevels();

        // 15.
        if (!serverControlled) {
            if (currentAnimationType(this) == kSleepAnimationType) {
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

    // 16.
    deliverClientSideActions();
    runFrameScripts();

    // 17, 18.
    bool edgesOnly = false;
    if (!serverControlled) {
        if (defaultMovement) {
            testMapEdges();
            edgesOnly = true;
        } else {
            if (movedFlag || getdir() != rememberedDir) {
                if (actionState != 0) {
                    setActionState(0);
                    markChanged(17);
                }
            }
            testTouchedNPCs();
        }
    }
    if (!edgesOnly && level) testLinks();

    // 19.
    if (isOnline() && player_rules::connectionClientType() == player_rules::kGhostClient) {
        static const TString kGhostAnimation("ghostani");
        setAni(kGhostAnimation);
    }

    // 20 to 24.
    playShowImages();
    if (isOnline()) sendChangedAttributes();
    updateMapPosition(false);
    if (minimapVisible) updateMapPosition(true);
    centerView();
    if (redrawPending) redrawTileBuffers();
    scrollTileBuffers();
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

void TPlayer::installTimerHooks() {
    LocalPlayerHooks& hooks = localPlayerHooks();
    hooks.removeNPCFromLevel = [](TKelnoVar* player, TKelnoVar* npc) {
        if (auto* local = dynamic_cast<TPlayer*>(player)) local->removeNPCFromLevel(npc);
    };
}
