// The NPC operations behind its script table that do more than read or write a field:
// visibility, image and image part, the character look, hearts, sprites, the world position and
// the player lookups scripts use.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "actors/TServerNPC.h"
#include "anim/StandardAnimations.h"
#include "anim/TKelnoAni.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "net/TClient.h"
#include "script/TScriptUniverse.h"

namespace {

// Scripts change an NPC here through its basic setters, and each operation adds what must follow,
// such as a sound, a counter or the bspPending mark. The image and the character look share state:
// setImg and setImgPart clear isCharacter, and showCharacter sets it. setHearts and setSprite
// branch on that flag, so the same call acts differently depending on which look was chosen
// before. World coordinates are turned into level-local ones before they are stored.
constexpr int32_t kMaxImagePartOffset = 16000;

// The strings are allocated once and never freed, so no destructor runs on them at program exit.
TString hurtSoundName(bool male) {
    static const TString& maleSound = *new TString("lift.wav");
    static const TString& femaleSound = *new TString("lift2.wav");
    return male ? maleSound : femaleSound;
}

// Sounds of an NPC come from its body centre, in world tiles.
void playAtBodyCentre(TServerNPC& npc, const TString& sound) {
    const double x = npc.getlocalx() + npc.mapX * TLevelObject::kLevelSize + 1.5;
    const double y = npc.getlocaly() + npc.mapY * TLevelObject::kLevelSize + 2.0;
    platformShell().playSoundAtPosition(sound, x, y);
}

// A world coordinate written by a script: true with the local coordinate to store.
bool localFromWorld(const TServerNPC& npc, double value, int32_t mapOffset, double& local) {
    if (std::isnan(value)) return false;
    // Off a map only positions inside the one level are accepted. On a map the range is open, so
    // the local result may be negative or exceed the level size.
    if (!npc.mapLevel && !(value >= 0 && value < TLevelObject::kLevelSize)) return false;
    local = value - mapOffset * TLevelObject::kLevelSize;
    return true;
}

}  // namespace

// Answers -2 when there is no player to name, which keeps that case apart from the -1 that
// getPlayersIndex gives for the NPC itself.
int32_t TServerNPC::getActionPlayerIndex() {
    if (actionPlayerId < 0) return -2;
    const TClient* client = currentClient();
    TServerPlayer* player = client ? client->findLevelPlayerById(actionPlayerId) : nullptr;
    if (!player) return -2;
    return getPlayersIndex(player);
}

int32_t TServerNPC::getPlayersIndex(TKelnoVar* player) {
    if (!player) return -2;
    if (player == this || player == static_cast<TKelnoVar*>(aniOwner)) return -1;
    TScriptUniverse* universe = currentUniverse;
    if (!universe || !universe->players) return -1;
    return universe->players->indexOf(player);
}

int32_t TServerNPC::getNpcsIndex() {
    TScriptUniverse* universe = currentUniverse;
    if (!universe || !universe->npcs) return -1;
    return universe->npcs->indexOf(this);
}

void TServerNPC::setHearts(double value) {
    // Rounds down to half hearts: 2.7 becomes floor(5.4001) / 2 = 2.5. The small addend keeps a
    // value like 2.99999 at 3 instead of dropping it to 2.5.
    double hearts = std::floor(2 * value + 0.0001) / 2;
    if (std::isnan(hearts) || hearts < 0) hearts = 0;
    const double old = getHP();
    if (hearts == old) return;
    setHP(hearts);
    // Without the character look, the change shows as a counter for 20 frames, with no sound.
    if (!isCharacter) {
        counterKind = CounterKind::hearts;
        counterValue = hearts;
        counterFrames = 20;
        return;
    }
    if (hearts < old) playAtBodyCentre(*this, hurtSoundName(male));
    if (hearts > 0) hpShowFrames = 60;
}

void TServerNPC::setSprite(int32_t sprite) {
    if (!isCharacter || sprite < 0 || sprite > 40) return;
    // Read before the sprite changes, because the repeat check below compares against it.
    const int previous = getSpriteNumber();
    if (sprite == 33 && !bowImage.isEmpty()) {
        setStandardAni(standard_ani::shoot, bowImage);
    } else {
        setSpriteNumber(sprite);
    }
    TKelnoAni* animation = getAni();
    // Swimming animations play no sword or hurt sounds when a script sets the sprite.
    if (!animation || animation->standardType == standard_type::swim) return;
    // Stands before the repeat check, so setting sprite 9 again sounds again.
    if (sprite == 9) {
        static const TString& axe = *new TString("axe.wav");
        static const TString& sword = *new TString("sword.wav");
        playAtBodyCentre(*this, swordPower == 2 ? axe : sword);
    }
    if (sprite == previous) return;
    auto* local = dynamic_cast<TServerPlayer*>(localPlayer());
    if (!local) return;
    // Sprite 20 sounds only when the local player's frame counter is a multiple of 5: at 10 it
    // does, at 11 it doesn't.
    if (sprite == 39 || sprite == 23 || (sprite == 20 && local->frameCounter % 5 == 0))
        playAtBodyCentre(*this, hurtSoundName(male));
}

void TServerNPC::setWorldX(double value) {
    double local = 0;
    // A refused value leaves the position alone, but the queued moves are still cancelled.
    if (localFromWorld(*this, value, mapX, local)) setlocalx(local);
    // A script that places the NPC cancels its scripted moves.
    cancelQueuedMoves();
}

void TServerNPC::setWorldY(double value) {
    double local = 0;
    if (localFromWorld(*this, value, mapY, local)) setlocaly(local);
    // A script that places the NPC cancels its scripted moves.
    cancelQueuedMoves();
}

void TServerNPC::show() {
    setVisible(true);
    serverVisible = true;
    localVisibility = false;
    setActive(true);
}

// Leaves serverVisible as it was; localVisibility marks that the shown state was set locally. show
// and hide clear that mark.
void TServerNPC::showLocal() {
    setVisible(true);
    localVisibility = true;
    setActive(true);
}

void TServerNPC::hide() {
    setVisible(false);
    serverVisible = false;
    localVisibility = false;
}

void TServerNPC::hideLocal() {
    setVisible(false);
    localVisibility = true;
}

void TServerNPC::setImg(const TString& name) {
    setVisible(true);
    if (name != image) {
        setImage(name);
        bspPending = true;
    }
    setActive(true);
    isCharacter = false;
    if (imagePart[0] || imagePart[1] || imagePart[2] || imagePart[3]) {
        std::fill(std::begin(imagePart), std::end(imagePart), 0);
        bspPending = true;
    }
}

// Unlike setImg, this doesn't make a hidden NPC visible.
void TServerNPC::setImgPart(const TString& name, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (name != image) {
        setImage(name);
        bspPending = true;
    }
    setActive(true);
    isCharacter = false;
    // An x of -5 becomes 0 and 20000 becomes 16000; width and height have only the lower limit.
    const int32_t part[4] = {std::clamp(x, 0, kMaxImagePartOffset), std::clamp(y, 0, kMaxImagePartOffset),
                             std::max(width, 0), std::max(height, 0)};
    if (!std::equal(std::begin(part), std::end(part), std::begin(imagePart))) {
        std::copy(std::begin(part), std::end(part), std::begin(imagePart));
        bspPending = true;
    }
}

void TServerNPC::setCharAni(const TString& animation, const TString& parameters) {
    setAni(animation, parameters, false);
    // The image is dropped only once an animation is present, so otherwise the NPC keeps its
    // picture.
    if (getAni() && !image.isEmpty()) image = TString();
    bspPending = true;
}

void TServerNPC::showCharacter() {
    if (isCharacter) return;
    // Deactivation runs while isCharacter is still false and activation after it is true, so each
    // sees the matching look.
    onDeactivate();
    isCharacter = true;
    applyCharacterDefaults();
    onActivate();
    bspPending = true;
}

void TServerNPC::setStandardAni(int index, const TString& parameters) {
    // A non-empty replacement takes precedence over the standard name for that index.
    const TString& replacement = standardAniReplacement(index);
    setAni(replacement.isEmpty() ? standardAniName(index) : replacement, parameters, false);
}
