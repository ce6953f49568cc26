// Walking, swimming and riding: the key step (processKeys), the game action handler
// (handleGameAction) and the walking step (walk), which moves the player, slides it along walls,
// makes it press against them, starts pushes, pulls and jumps and plays the footsteps.
//
// Positions are level tiles; the wall and water tests take map tiles (the level's map cell times
// 64 added). Every sound is played at the player's reference point through the kani objects'
// sound forwarder. Nothing here allocates in the steady state of a frame: the sound names and
// the standard animation names are kept texts.
#include <array>
#include <cmath>

#include "anim/StandardAnimations.h"
#include "anim/TKelnoAni.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "client/settings/GameKeys.h"
#include "level/TServerLevel.h"
#include "net/TClient.h"
#include "player/PlayerRules.h"
#include "player/TPlayer.h"
#include "script/ScriptEvent.h"
#include "script/hooks.h"

namespace {

using player_rules::connectionClientType;
using player_rules::kActionStateAttribute;
using player_rules::kDirection;
using player_rules::kFeatureItemList;
using player_rules::kFeatureMap;
using player_rules::kFeaturePause;
using player_rules::Offset;

// The script event raised when the player closes a sign.
constexpr auto kPlayerEndsReading = static_cast<script_event>(7);

// The map page draws each level of the map this many pixels wide and high.
constexpr int kMapPixelsPerLevel = 56;
// With 56 pixels to a level, seven steps scroll the page by one level. A held direction key
// scrolls one step per call of processKeys, since directions repeat while down.
constexpr int kMapScrollStep = 8;

// Added before every floor, because positions are sums of steps such as 0.1 that binary fractions
// can't hold exactly. Without it 4.99999 would floor to 4 and the player would be put a whole tile
// off.
constexpr double kNudge = 0.0001;
// One sixteenth of a tile, which is one view pixel at 16 pixels per tile. It must stay below 0.1,
// the hidden walking speed and the side step of a slide, or the snap at the end of walk would undo
// those moves.
constexpr double kSnap = 0.0625;

// The six probe points per direction on the edge of the body box facing the motion.
constexpr std::array<std::array<Offset, 6>, 4> kProbes{{
    {{{0.525, 1.0}, {1.475, 1.0}, {1.525, 1.0}, {2.475, 1.0}, {2.525, 1.0}, {0.475, 1.0}}},
    {{{0.5, 1.025}, {0.5, 1.975}, {0.5, 2.025}, {0.5, 2.975}, {0.5, 3.025}, {0.5, 0.975}}},
    {{{0.525, 3.0}, {1.475, 3.0}, {1.525, 3.0}, {2.475, 3.0}, {2.525, 3.0}, {0.475, 3.0}}},
    {{{2.5, 1.025}, {2.5, 1.975}, {2.5, 2.025}, {2.5, 2.975}, {2.5, 3.025}, {2.5, 0.975}}},
}};

// The sound files and texts walking compares with, made once.
struct KeptTexts {
    TString steps{"steps.wav"};
    TString steps2{"steps2.wav"};
    TString water{"water.wav"};
    TString horse{"horse.wav"};
    TString jump{"jump.wav"};
    TString lift{"lift.wav"};
    TString lift2{"lift2.wav"};
    TString stonemove{"stonemove.wav"};
    TString nextpage{"nextpage.wav"};
    // Not a sound: removeEmoticonOnKey looks for this word inside the emoticon's text.
    TString stay{"stay"};
    TString human2{"human2_"};
};

// Built on the first call and never deleted, so the references handed out stay valid even while
// other statics are being destroyed at exit.
const KeptTexts& texts() {
    static const KeptTexts* const kept = new KeptTexts;
    return *kept;
}

// The fraction of a position as the grid sees it: a value a hair below a whole number counts as
// that whole number (the fraction is then slightly negative).
double gridFraction(double v) {
    // 4.3 gives 0.3, while 4.99995 gives -0.00005 and not 0.99995. Callers that round up must
    // therefore test for a fraction above 0, not just for one that differs from 0.
    return v - std::floor(v + kNudge);
}

int animationKind(TPlayer& player) {
    TKelnoAni* ani = player.getAni();
    // A player without an animation counts as the normal kind, so callers need no null test of
    // their own.
    return ani ? ani->standardType : standard_type::normal;
}

// The current animation is one of the standard names as first defined; only those make sounds.
bool hasStandardAnimation(TPlayer& player) {
    TKelnoAni* ani = player.getAni();
    return ani && !player.stepFixed && standardAniIndex(ani->name) >= 0;
}

// Selects a standard animation by its current name. Walking selects its animation every frame;
// the same animation again is left running rather than reloaded.
void setStandardAnimation(TPlayer& player, int index) {
    const TString& replacement = standardAniReplacement(index);
    const TString& name = replacement.isEmpty() ? standardAniName(index) : replacement;
    TKelnoAni* ani = player.getAni();
    // The name alone is not enough: with an animation pending or the step fixed, what is running
    // may not be what the name promises, so setAni is called even for an equal name.
    if (ani && !player.aniPending && !player.stepFixed && ani->name == name) return;
    player.setAni(name);
}

void changeActionState(TPlayer& player, int32_t state) {
    // An unchanged state leaves the attribute unmarked, which matters because walk calls this on
    // every step. actionCounter is not touched here; a caller whose new state counts from a
    // certain value has to set it itself.
    if (player.actionState == state) return;
    player.actionState = state;
    player.markChanged(kActionStateAttribute);
}

// Offline play counts as a normal client, whereas ghostClient needs a connection. With a
// connection type other than 0 or 1 both are false.
bool normalClient() {
    return !currentClient() || connectionClientType() == 0;
}

bool ghostClient() {
    return currentClient() && connectionClientType() == 1;
}

// The player's position plus (1.5, 2) in map tiles: water tests and sounds use it.
double referenceX(TPlayer& player) {
    return player.getlocalx() + 1.5 + 64.0 * player.mapX;
}

double referenceY(TPlayer& player) {
    return player.getlocaly() + 2.0 + 64.0 * player.mapY;
}

void playSound(TPlayer& player, const TString& file) {
    platformShell().playSoundAtPosition(file, referenceX(player), referenceY(player));
}

// A walking, pushing or pulling animation ends: the pressing state goes, a pull waits again.
void endMovementAnimation(TPlayer& player) {
    // The kind is read once, before setStandAnimation replaces the animation it was read from. A
    // jump keeps its state, so releasing the key in mid-air does not end it.
    const int kind = animationKind(player);
    if ((kind == standard_type::walk || kind == standard_type::push) &&
        player.actionState != ActionState::jumping)
        changeActionState(player, ActionState::normal);
    // 1 is the value at which walk accepts a new pull, so the player keeps its grip and can pull
    // again with the next press.
    if (kind == standard_type::pull && player.actionCounter > 1) player.actionCounter = 1;
    player.setStandAnimation();
}

void closeSign(TPlayer& player) {
    // The page is closed and the text emptied before the event is raised, so the sign is already
    // gone by the time a script hears of it.
    player.playState = PlayState::playing;
    player.setSignText(TString(), false, nullptr);
    player.triggerEventWithObject(kPlayerEndsReading, nullptr);
}

// A scroll of the map page: inside 0 .. map size - view size, or centred when the map is the
// smaller one.
int32_t clampMapScroll(int64_t scroll, int64_t mapSize, int64_t viewSize) {
    // A map 168 pixels wide in a view of 640 gives -236, a negative scroll that leaves equal
    // margins on both sides. A map of 1120 in the same view allows 0 to 480, so 500 becomes 480.
    if (mapSize < viewSize) return static_cast<int32_t>((mapSize - viewSize) / 2);
    if (scroll < 0) return 0;
    if (scroll > mapSize - viewSize) return static_cast<int32_t>(mapSize - viewSize);
    return static_cast<int32_t>(scroll);
}

// openMapPage uses the map without a null test, so this has to hold before it is called.
bool candidateMapShowable(const TServerLevel* map) {
    return map && map->mapWidth >= 1 && map->mapHeight >= 1 && map->allowOverlay;
}

void openMapPage(TPlayer& player) {
    TServerLevel* map = player.candidateMap;
    const int64_t width = int64_t{map->mapWidth} * kMapPixelsPerLevel;
    const int64_t height = int64_t{map->mapHeight} * kMapPixelsPerLevel;
    // On the map the player stands on, the page opens centred on the player. In map column 2 at
    // local x 32 the pixel is (32 + 128) * 56 / 64 = 140, from which half the view width is taken
    // before clamping.
    if (player.currentMap == map) {
        const double mapX = player.getlocalx() + 64.0 * player.mapX;
        const double mapY = player.getlocaly() + 64.0 * player.mapY;
        const auto pixelX = static_cast<int64_t>(std::floor(mapX * kMapPixelsPerLevel / 64.0 + kNudge));
        const auto pixelY = static_cast<int64_t>(std::floor(mapY * kMapPixelsPerLevel / 64.0 + kNudge));
        player.mapScrollX = clampMapScroll(pixelX - player.viewWidth / 2, width, player.viewWidth);
        player.mapScrollY = clampMapScroll(pixelY - player.viewHeight / 2, height, player.viewHeight);
    } else {
        // The player has no place on this map, so its middle is shown. Half the difference is
        // within the scroll range for a larger map and is the centred value for a smaller one, so
        // no clamping is needed.
        player.mapScrollX = static_cast<int32_t>((width - player.viewWidth) / 2);
        player.mapScrollY = static_cast<int32_t>((height - player.viewHeight) / 2);
    }
    player.playState = PlayState::menuOpen;
    player.menuPage = MenuPage::map;
}

void scrollMapPage(TPlayer& player, int action) {
    TServerLevel* map = player.candidateMap;
    if (!map) return;
    const int64_t width = int64_t{map->mapWidth} * kMapPixelsPerLevel;
    const int64_t height = int64_t{map->mapHeight} * kMapPixelsPerLevel;
    // The step is added in 64 bits and clamped before it is stored back. On an axis where the map
    // is smaller than the view the clamp returns the centred value again, so keys have no effect
    // there.
    int64_t x = player.mapScrollX;
    int64_t y = player.mapScrollY;
    switch (action) {
        case kActionUp:
            y -= kMapScrollStep;
            break;
        case kActionLeft:
            x -= kMapScrollStep;
            break;
        case kActionDown:
            y += kMapScrollStep;
            break;
        case kActionRight:
            x += kMapScrollStep;
            break;
        default:
            return;
    }
    player.mapScrollX = clampMapScroll(x, width, player.viewWidth);
    player.mapScrollY = clampMapScroll(y, height, player.viewHeight);
}

// The reading rule of a sign page: keys page through its lines three at a time.
void readSign(TPlayer& player, int action) {
    // processKeys reports a held direction every frame. Requiring that no key was down in the
    // frame before turns one press into one page, and also ignores a second key pressed while the
    // first is held.
    if (player.anyKeyWasDown) return;
    if (action == kActionMap) {
        closeSign(player);
        return;
    }
    if (action == kActionUp) {
        // signLine is the index of the first line shown and moves in threes, so on the first page
        // the up key does nothing.
        if (player.signLine > 2) {
            player.signLine -= 3;
            playSound(player, texts().nextpage);
        }
        return;
    }
    int lines = 1;
    const char* text = player.signText.text();
    for (int i = 0; i < player.signText.length(); ++i) {
        if (text[i] == '\n') ++lines;
    }
    if (lines < player.signLine + 3) {
        closeSign(player);
    } else {
        player.signLine += 3;
        playSound(player, texts().nextpage);
    }
}

void removeEmoticonOnKey(TPlayer& player) {
    TKelnoVar* emoticon = player.emoticon;
    if (!emoticon) return;
    // The frames count down from the emoticon's lifetime: one shown in the last five frames stays.
    if (player.emoticonFrames >= TPlayer::kEmoticonFrames - 5 &&
        emoticon->readString().indexOf(texts().stay) < 0)
        return;
    // A text containing "stay" gets no grace period and goes with the first key. The field is
    // cleared before the release so that it never points at a released variable.
    player.emoticon = nullptr;
    player.emoticonFrames = 0;
    machineServices().releaseVar(emoticon);
}

}  // namespace

// The order is fixed: keep the old keys, poll, handle releases, then held directions, then the
// case of no direction, and last the presses of the other keys. The copy must come before polling,
// since wentUp and wentDown compare it with the new state.
void TPlayer::processKeys() {
    const std::array<bool, kGameActionCount> previous = keys;
    // This tells of the frame before, not of the current one. readSign uses it to take single
    // presses and walk to recognise the first step after standing still.
    anyKeyWasDown = false;
    for (bool down : previous) anyKeyWasDown = anyKeyWasDown || down;

    // Only the first local player has the keyboard; the others are driven by nothing here.
    if (localPlayer() == this) {
        pollKeyStates();
        for (int i = 0; i < kGameActionCount; ++i) keys[static_cast<size_t>(i)] = isGameKeyDown(i, true);
    } else {
        // Cleared rather than left alone, so a player that stops being the first one sees its held
        // keys as released and ends its walking animation.
        keys.fill(false);
    }

    const bool serverControlled = serverControlsMovement();
    const bool dead = playState == PlayState::dead;
    // Any freezetime from 0 up freezes the player; only a negative value means free.
    const bool frozen = freezetime >= 0;
    const auto wentUp = [&](int i) {
        return previous[static_cast<size_t>(i)] && !keys[static_cast<size_t>(i)];
    };
    const auto wentDown = [&](int i) {
        return !previous[static_cast<size_t>(i)] && keys[static_cast<size_t>(i)];
    };

    if (!serverControlled && !dead && !frozen && defaultMovement) {
        // The map page may have been closed while its animation still runs; maps3 then takes over
        // from it.
        if (!(playState == PlayState::menuOpen && menuPage == MenuPage::map) &&
            animationKind(*this) == standard_type::maps)
            setStandardAnimation(*this, standard_ani::maps3);
        for (int i = 0; i < kGameActionCount; ++i) {
            if (!wentUp(i)) continue;
            if (i <= kActionRight) {
                // This happens even if another direction is still down. The loop over held
                // directions below then calls walk, which selects the walking animation again in
                // the same frame.
                endMovementAnimation(*this);
                stepParity = 0;
                testSeats();
            } else if (i == kActionAction && actionState == ActionState::grabbing) {
                // Grabbing lasts only as long as the action key is held.
                changeActionState(*this, ActionState::normal);
                endMovementAnimation(*this);
            }
        }
    }

    const bool held = frozen || !defaultMovement;
    const bool itemListOpen = playState == PlayState::menuOpen && menuPage == MenuPage::itemList;
    const bool pauseApplies = playState == PlayState::menuOpen && (enabledFeatures & kFeaturePause) != 0;
    const bool mapOpen = playState == PlayState::menuOpen && menuPage == MenuPage::map;
    bool anyDirectionDown = false;
    // Each held direction is handled by itself, so up and left together make two steps in one
    // frame, which gives the diagonal. The later one in the loop decides which way the player
    // faces.
    for (int d = kActionUp; d <= kActionRight; ++d) {
        if (!keys[static_cast<size_t>(d)]) continue;
        anyDirectionDown = true;
        // The item list moves one entry per press, not one per frame.
        if (itemListOpen && previous[static_cast<size_t>(d)]) continue;
        if (!serverControlled) {
            // playState is read afresh because an earlier direction of this loop may have changed
            // it. A dead player is let through even when frozen, since handleGameAction is where a
            // key press leads to the respawn.
            if (pauseApplies || mapOpen || playState == PlayState::dead || !held) handleGameAction(d);
            if (!pauseApplies && !held) testLinks();
        } else {
            // With the server moving the player, directions still serve the menus, the map page, a
            // dead player and a ghost, which walks by its own branch in handleGameAction.
            if (pauseApplies || mapOpen || playState == PlayState::dead || ghostClient()) handleGameAction(d);
            if (!pauseApplies) testLinks();
        }
        if (chatCountdown == 61) chatCountdown = 60;
        removeEmoticonOnKey(*this);
    }

    const bool reading = playState == PlayState::menuOpen && menuPage == MenuPage::reading;
    // A mount that is moving goes on without a key: action -1 makes walk continue in the current
    // direction. An open sign has to be excluded, because readSign would take -1 for a key that
    // turns the page.
    if (!serverControlled && playState != PlayState::dead && !held && !reading && !anyDirectionDown) {
        if (rideState == RideState::standing && actionState != ActionState::swordSwing) {
            setStandardAnimation(*this, standard_ani::ridestill);
        } else if (rideState > RideState::standing) {
            handleGameAction(-1);
        }
    }

    // While frozen only the actions from kActionMap onwards are heard. These come once per press,
    // unlike the directions above.
    const int firstOther = frozen && !serverControlled ? kActionMap : kActionItem;
    for (int i = firstOther; i < kGameActionCount; ++i) {
        if (wentDown(i)) handleGameAction(i);
    }
}

// The tests run from the most to the least exclusive: sign, ghost, item list, death, pause, map,
// and only then the game itself. Each one that applies returns, so a key does one thing, and
// moving a block changes which screen gets the key.
void TPlayer::handleGameAction(int action) {
    if (!level || action == kActionSwitchToChat) return;

    if (playState == PlayState::menuOpen && menuPage == MenuPage::reading) {
        readSign(*this, action);
        return;
    }
    // A ghost has no menus: an open one is closed and the key goes to walk, which ignores all but
    // directions.
    if (ghostClient()) {
        if (playState == PlayState::menuOpen) playState = PlayState::playing;
        walk(action);
        return;
    }

    const bool serverControlled = serverControlsMovement();
    const bool dead = playState == PlayState::dead;
    const bool frozen = freezetime >= 0;
    if (!serverControlled) {
        const bool itemListOpen = playState == PlayState::menuOpen && menuPage == MenuPage::itemList;
        // The same key opens and closes the list. It also opens over another menu page, which is
        // replaced without returning to play first.
        if (action == kActionItemList) {
            if (itemListOpen) {
                playState = PlayState::playing;
            } else if ((playState == PlayState::playing || playState == PlayState::menuOpen) &&
                       (enabledFeatures & kFeatureItemList) != 0 && normalClient()) {
                playState = PlayState::menuOpen;
                menuPage = MenuPage::itemList;
            }
            return;
        }
        if (itemListOpen) {
            navigateWeaponList(action);
            return;
        }
        // Once the death counter has reached 28, any action that gets this far respawns the
        // player; before that the keys are dropped further down.
        if (dead && actionCounter > 27) {
            respawn(false);
            return;
        }
        if (action == kActionPause && actionState != ActionState::lockedNoPause) {
            if (playState == PlayState::playing && (enabledFeatures & kFeaturePause) != 0 &&
                !level->noPause && normalClient()) {
                playState = PlayState::menuOpen;
                menuPage = MenuPage::pause;
                if (actionState == ActionState::showingItem) changeActionState(*this, ActionState::normal);
            } else if (playState == PlayState::menuOpen) {
                playState = PlayState::playing;
                updateSwimming();
            }
            return;
        }
        if (dead) return;
    }

    const bool mapOpen = playState == PlayState::menuOpen && menuPage == MenuPage::map;
    if (action == kActionMap) {
        const bool mayAnimate = !serverControlled && defaultMovement && !frozen;
        if (mapOpen) {
            playState = PlayState::playing;
            if (mayAnimate && animationKind(*this) == standard_type::maps)
                setStandardAnimation(*this, standard_ani::maps3);
        } else if ((enabledFeatures & kFeatureMap) != 0 && candidateMapShowable(candidateMap)) {
            openMapPage(*this);
            if (mayAnimate) {
                TKelnoAni* ani = getAni();
                const int kind = animationKind(*this);
                // Only standing, walking and sitting give way to the map animation. Others, and
                // those whose name starts with human2_, keep running while the page is open.
                const bool human2 = ani && ani->name.startsWith(texts().human2);
                if (!human2 && (kind == standard_type::normal || kind == standard_type::walk ||
                                kind == standard_type::sit)) {
                    setStandardAnimation(*this, standard_ani::maps1);
                }
            }
        }
        return;
    }
    if (mapOpen && action >= kActionUp && action <= kActionRight) {
        scrollMapPage(*this, action);
        return;
    }

    // Menus and the map work under server control too; walking and actions from here on do not.
    if (serverControlled) return;
    if (actionState == ActionState::hurt && actionCounter >= 30) return;
    if (actionState == ActionState::jumping || actionState == ActionState::lifting ||
        actionState == ActionState::lockedNoPause || actionState == ActionState::locked)
        return;
    // Without the pause feature an open menu does not stop the game, so the player goes on acting
    // behind it. This matches pauseApplies in processKeys.
    if (!(playState == PlayState::playing ||
          (playState == PlayState::menuOpen && (enabledFeatures & kFeaturePause) == 0)))
        return;
    // Any action may be passed, since walk returns at once for those that are not directions.
    // During a sword swing or spin the feet stand still, but the action keys below still count.
    if (actionState != ActionState::swordSwing && actionState != ActionState::spinAttack) walk(action);
    if (action >= kActionItem && action <= kActionAction) doGameAction(action);
    updateSwimming();
}

// The step is first computed, then probed at its target, and becomes a free step, a slide or a
// block. The result is snapped to the grid and written before jumps, animations, footsteps,
// touched NPCs and links are handled, because those read the new position.
void TPlayer::walk(int action) {
    int direction;
    if (action >= kActionUp && action <= kActionRight) {
        direction = action;
    } else if (action == -1 && rideState > RideState::standing) {
        direction = getdir();
    } else {
        return;
    }
    if (direction < 0 || direction > 3) return;
    if (getHP() <= 0) return;
    TServerLevel* walkLevel = getEffectiveLevel();
    if (!walkLevel) return;

    // Read before this step selects an animation of its own, so all sounds of the step follow the
    // animation the player came in with.
    const bool standard = hasStandardAnimation(*this);
    const bool serverControlled = serverControlsMovement();
    double speed = defaultwalkspeed;
    if (!serverControlled) {
        // The first match wins: hiding beats sleeping, and both beat the shield bonus. A default
        // speed of 0.5 becomes 0.6 with a shield power above 2.
        if (actionState == ActionState::hidden) {
            speed = 0.1;
        } else if (animationKind(*this) == standard_type::sleep) {
            speed = 0.2;
        } else if (getShieldPower() > 2) {
            speed = defaultwalkspeed * 1.2;
        }
    }

    // Set even if a wall then stops the step. canSeeTarget relies on it: a hidden player can be
    // seen only while this is set.
    movedFlag = true;
    if (!serverControlled) {
        if (actionState == ActionState::grabbing) {
            // Pulling starts by pressing away from the facing side: facing up (0) needs down, (0 +
            // 2) % 4 = 2. The counter leaves 1 so that the start happens once, and pull() is tried
            // when it stands at 19.
            if (actionCounter == 1 && direction == (getdir() + 2) % 4) {
                actionCounter = 2;
                setStandardAnimation(*this, standard_ani::pull);
            }
            if (actionCounter == 19 && pull() && standard)
                playSound(*this, male ? texts().lift : texts().lift2);
            // Asked again because pull() may have changed the state. A player still grabbing
            // neither turns nor moves.
            if (actionState == ActionState::grabbing) return;
        }
        if (standard && normalClient() &&
            (rideState == RideState::standing || (rideState < RideState::standing && !anyKeyWasDown))) {
            // The sound of the first step, played at the position before the move. On foot it
            // needs a frame without keys before it; the regular footsteps come further down.
            const bool wet = walkLevel->isWaterAt(referenceX(*this), referenceY(*this));
            playSound(*this, wet ? texts().water : texts().steps);
        }
    }

    // Done before the wall test, so a blocked player still turns to face the wall.
    setdir(direction);
    const double oldX = getlocalx();
    const double oldY = getlocaly();
    const Offset step = kDirection[static_cast<size_t>(direction)];
    double x = oldX + speed * step.x;
    double y = oldY + speed * step.y;

    // On an object the grid is the object's: shifted by the player's offset from its anchor.
    double fx = 0;
    double fy = 0;
    if (TLevelObject* host = getAttachedTo()) {
        fx = gridFraction(oldX - host->getlocalx());
        fy = gridFraction(oldY - host->getlocaly());
    }

    const double offsetX = 64.0 * mapX;
    const double offsetY = 64.0 * mapY;
    std::array<bool, 6> b{};
    for (size_t i = 0; i < b.size(); ++i) {
        const Offset probe = kProbes[static_cast<size_t>(direction)][i];
        // For a step up, probes 0 and 3 lie just inside the left and right edges of the body, 5
        // and 4 just outside them, and 1 and 2 on either side of the middle. They are taken at the
        // target, not at the old position.
        b[i] = walkLevel->isWallAt(x + probe.x + offsetX, y + probe.y + offsetY, true);
    }

    const bool vertical = direction == kActionUp || direction == kActionDown;
    const Offset sideA = vertical ? Offset{0.1, 0} : Offset{0, 0.1};
    const Offset sideB = vertical ? Offset{-0.1, 0} : Offset{0, -0.1};
    bool blocked = false;
    bool slid = false;
    Offset side{0, 0};
    // Only the low corner is caught: slide towards the high side if that is free. Going up at x
    // 3.8 with a wall in tile 4, probe 0 at 4.325 hits and probes 2 to 4, from 5.325 to 6.325, are
    // clear. The player moves 0.1 right per step until it passes at 4.5.
    if (b[0]) {
        if (!b[2] && !b[3] && !b[4]) {
            slid = true;
            side = sideA;
        } else {
            blocked = true;
        }
    } else if (b[1]) {
        blocked = true;
    } else if (b[3]) {
        // The mirror case: the high corner is caught and the low one is free, so the slide goes
        // the other way if the spot just outside the low edge is open.
        if (!b[5]) {
            slid = true;
            side = sideB;
        } else {
            blocked = true;
        }
    } else if (b[2]) {
        blocked = true;
    }

    bool pushed = false;
    if (blocked || slid) {
        if (!serverControlled && actionState != ActionState::hidden && actionState != ActionState::hurt) {
            // The counter starts at 0 with each new contact, so a push or jump needs an unbroken
            // run of blocked steps.
            if (actionState != ActionState::pressing) {
                actionCounter = 0;
                changeActionState(*this, ActionState::pressing);
            }
            // The counter later circles from 18 to 37, so a player who keeps pressing tries to
            // push once in every 20 blocked steps.
            if (!slid && actionCounter == 28 && push()) {
                pushed = true;
                if (standard) playSound(*this, texts().stonemove);
            }
        }
        // The forward part of the step is dropped; only the side part of a slide remains.
        x = oldX + side.x;
        y = oldY + side.y;
        // Put the coordinate across the wall on the tile edge against it (whole y, half x).
        switch (direction) {
            case kActionUp: {
                // Up rounds down: y 7.3 becomes 7, with the top of the body at y + 1 on the tile
                // edge.
                const double base = std::floor(y - fy + kNudge);
                if (y - fy - base != 0) y = fy + base;
                break;
            }
            case kActionDown: {
                // Down rounds up: 7.3 becomes 8. A y of 7.99995 has base 8 and a slightly negative
                // fraction, so it lands on 8 and not on 9.
                const double base = std::floor(y - fy + kNudge);
                const double fraction = y - fy - base;
                if (fraction != 0) y = fy + base + (fraction > 0 ? 1 : 0);
                break;
            }
            case kActionLeft: {
                // The body starts at x + 0.5, so its edge meets the grid at half positions: x 4.8
                // becomes 4.5, putting the left edge on 5.
                const double base = std::floor(x - fx + 0.5 + kNudge);
                if (x - fx + 0.5 - base != 0) x = fx + base - 0.5;
                break;
            }
            default: {
                // As for down, but on halves: x 4.2 becomes 4.5, putting the right edge at x + 2.5
                // on 7.
                const double base = std::floor(x - fx + 0.5 + kNudge);
                const double fraction = x - fx + 0.5 - base;
                if (fraction != 0) x = fx + base + (fraction > 0 ? 1 : 0) - 0.5;
                break;
            }
        }
        // A slide starts the count again, so sliding along a corner never adds up to a push or
        // jump. A hurt player's counter is left alone, as handleGameAction tests it.
        if (actionState != ActionState::hurt) actionCounter = blocked ? actionCounter + 1 : 0;
    } else if (!serverControlled && actionState != ActionState::swimming &&
               actionState != ActionState::swordSwing && actionState != ActionState::hidden &&
               actionState != ActionState::scripted && actionState != ActionState::hurt) {
        changeActionState(*this, ActionState::normal);
    }

    // A position within 1/16 tile of the grid lands on it.
    const double fractionY = gridFraction(y - fy);
    // 7.04 and 7.95 become 7 and 8, while 7.5 stays. For x the halves are the grid, so 4.46
    // becomes 4.5.
    if (fractionY < kSnap || fractionY > 1 - kSnap) y = fy + std::floor(y - fy + kSnap + kNudge);
    const double fractionX = gridFraction(x + 0.5 - fx);
    if (fractionX < kSnap || fractionX > 1 - kSnap) x = fx + std::floor(x + 0.5 - fx + kSnap + kNudge) - 0.5;

    // After a successful push the computed position is discarded, so whatever position push() left
    // is kept.
    if (serverControlled || !pushed) {
        setlocalx(x);
        setlocaly(y);
    }

    if (!serverControlled) {
        if (actionState == ActionState::pressing) {
            // Returning to 18 keeps the pressing animation, which needs more than 17, and gives
            // canJump another try on each round.
            if (actionCounter > 37) actionCounter = 18;
            if (actionCounter == 18 && canJump()) {
                changeActionState(*this, ActionState::jumping);
                actionCounter = 8;
                // The jump starts from the position just written, so this must stay below
                // setlocalx and setlocaly.
                jumpStartX = getlocalx();
                groundY = getlocaly();
                if (standard) playSound(*this, texts().jump);
            }
        }
        if (normalClient() && actionState != ActionState::swimming && actionState != ActionState::scripted) {
            // The order is the priority: hiding, carrying, pressing, walking. The first 17 blocked
            // steps still show the walk, and a jump selects nothing here.
            if (actionState == ActionState::hidden) {
                setStandardAnimation(*this, standard_ani::hidden);
            } else if (carrying) {
                setStandardAnimation(*this, standard_ani::carry);
            } else if (actionState == ActionState::pressing && actionCounter > 17) {
                setStandardAnimation(*this, standard_ani::push);
            } else if (actionState != ActionState::jumping) {
                setStandardAnimation(*this, standard_ani::walk);
            }
        }
        stepParity = stepParity == 0 ? 1 : 0;
        if (standard && normalClient()) {
            if (rideState < RideState::standing) {
                // Steps on land sound every fifth frame, water only every fifteenth. The test for
                // 15 can sit inside because it is a multiple of 5.
                if (frameCounter % 5 == 0 &&
                    (actionState == ActionState::normal || actionState == ActionState::swimming)) {
                    if (!walkLevel->isWaterAt(referenceX(*this), referenceY(*this))) {
                        playSound(*this, texts().steps2);
                    } else if (frameCounter % 15 == 0) {
                        playSound(*this, texts().water);
                    }
                }
            } else if (rideState >= RideState::galloping && speed >= 1.2) {
                // The faster the mount, the closer the hoofbeats: speed 1.2 gives every 26th
                // frame, speed 2 every 16th. Above 32 the result is 0, which the next line must
                // catch before the modulo.
                const auto every = static_cast<int32_t>(std::floor(32.0 / speed + kNudge));
                if (every > 0 && frameCounter % every == 0) {
                    const bool wet = walkLevel->isWaterAt(referenceX(*this), referenceY(*this));
                    playSound(*this, wet ? texts().water : texts().horse);
                }
            }
        }
        testTouchedNPCs();
    }
    // Links are tested under server control as well, unlike touched NPCs.
    testLinks();
}
