// The bomb maze's update stream: texts of ':'-separated tokens "keyword" or "keyword=value" that
// the server's game scripts send inside client-side actions. A control applies the keywords its
// mask enables and passes the others on; "start", "board" and "tile" are applied and passed on, so
// the scripts (the computer players) still see the board.
#include <cfloat>
#include <cmath>

#include "base/TStringList.h"
#include "client/hooks.h"
#include "games/GuiBlastomatCtrl.h"
#include "games/TBlastomatPlayer.h"
#include "graphics/FrameTime.h"
#include "script/TKelnoVar.h"

namespace {

// The keywords in mask-bit order: a keyword's index is its bit in a control's filter mask.
enum Keyword : int {
    kStart,
    kBoard,
    kTile,
    kPlayers,
    kPlayer,
    kPlayerPos,
    kBomb,
    kBombDel,
    kExplo,
    kFlyingBomb,
    kFlyingBombDel,
    kPlayerDead,
    kPlayerKicking,
    kPlayerSick,
    kPlayerKick,
    kPlayerKamikaze,
    kPlayerItem,
    kKeywordCount
};

const char* const kKeywords[kKeywordCount] = {
    "start",         "board",      "tile",       "players",        "player",        "playerpos",
    "bomb",          "bombdel",    "explo",      "flyingbomb",     "flyingbombdel", "playerdead",
    "playerkicking", "playersick", "playerkick", "playerkamikaze", "playeritem",
};

// The item code whose pick-up plays the sickness sound.
constexpr int32_t kSicknessItem = 9;
// The walk sound plays at most this often per player (seconds), at this volume.
constexpr double kWalkSoundInterval = 0.1;
constexpr float kWalkVolume = 0.75f;
// Explosions named without a kind are silent.
constexpr int32_t kSilentExplosion = -1;
// Positions from the server kept to a range where every later computation stays finite.
constexpr double kMaxCoordinate = 1.0e6;

int keywordIndex(const TString& word) {
    for (int i = 0; i < kKeywordCount; ++i)
        if (word == kKeywords[i]) return i;
    return -1;
}

float coordinateOf(const TString& text) {
    const double v = text.toDouble();
    if (std::isnan(v)) return 0;
    return static_cast<float>(v < -kMaxCoordinate  ? -kMaxCoordinate
                              : v > kMaxCoordinate ? kMaxCoordinate
                                                   : v);
}

void play(const TString& name, float pan, float volume) {
    if (!name.isEmpty()) platformShell().playSoundPanned(name, pan, volume);
}

}  // namespace

TString GuiBlastomatCtrl::filterData(const TString& text) {
    TStringList tokens;
    tokens.tokenize(text, ":");
    TString result;
    const TVarHandle self(this);
    for (int i = 0; i < tokens.count(); ++i) {
        const TString token = tokens.get(i);
        const int equals = token.indexOf('=');
        const TString word = equals < 0 ? token : token.subString(0, equals);
        const TString value = equals < 0 ? TString() : token.subString(equals + 1);
        const int keyword = keywordIndex(word);
        const bool applied = keyword >= 0 && (mask & (1u << keyword)) != 0;
        if (applied) {
            applyToken(keyword, value);
            // A handler of an event the token raised may have freed the control.
            if (!self.get()) return result;
        }
        if (!applied || keyword <= kTile) {
            if (!result.isEmpty()) result += ':';
            result += token;
        }
    }
    return result;
}

void GuiBlastomatCtrl::applyToken(int keyword, const TString& value) {
    TStringList numbers;
    numbers.tokenize(value, " ");
    const int count = numbers.count();
    auto integer = [&](int i) { return numbers.get(i).toInt(); };
    TBlastomatPlayer* p = nullptr;
    switch (keyword) {
        case kStart:
            startGame();
            return;
        case kBoard:
            setBoard(value);
            return;
        case kTile:
            setBoardTile(value);
            return;
        case kPlayers:
            setPlayerCount(value.toInt());
            return;
        case kPlayer:
            if (TBlastomatPlayer* chosen = playerAt(value.toInt())) player = chosen;
            return;
        case kBomb:
            if (count >= 3) placeBomb(integer(0), integer(1), numbers.get(2).toBool());
            return;
        case kBombDel:
            if (count >= 2) removeBomb(integer(0), integer(1));
            return;
        case kExplo:
            if (count >= 2) addExplosion(integer(0), integer(1), count >= 3 ? integer(2) : kSilentExplosion);
            return;
        case kFlyingBomb:
        case kFlyingBombDel:
            return;
        case kPlayerPos:
            if (count < 4 || !(p = playerAt(integer(0)))) return;
            p->x = coordinateOf(numbers.get(1));
            p->y = coordinateOf(numbers.get(2));
            p->sprite = static_cast<int32_t>((int64_t{p->sprite} + 1) % 2);
            p->kicking = false;
            p->dir = integer(3);
            if (p->walksoundtime + kWalkSoundInterval <= frameTime && !walkSound.isEmpty()) {
                play(walkSound, panOf(p->x), kWalkVolume);
                p->walksoundtime = frameTime;
            }
            updatePlayer(p);
            return;
        case kPlayerDead:
            if (!(p = playerAt(value.toInt()))) return;
            if (!p->dead) play(deathSound, panOf(p->x), 1.0f);
            p->dead = true;
            p->sickness = -1;
            p->kamikaze = false;
            updatePlayer(p);
            return;
        case kPlayerKicking:
            if (!(p = playerAt(value.toInt()))) return;
            p->kicking = true;
            updatePlayer(p);
            return;
        case kPlayerSick:
            if (count < 2 || !(p = playerAt(integer(0)))) return;
            p->sickness = integer(1);
            updatePlayer(p);
            return;
        case kPlayerKick:
            if ((p = playerAt(value.toInt()))) p->kick = true;
            return;
        case kPlayerKamikaze:
            if (count < 2 || !(p = playerAt(integer(0)))) return;
            p->kamikaze = numbers.get(1).toBool();
            updatePlayer(p);
            return;
        case kPlayerItem:
            if (count < 2 || !(p = playerAt(integer(0)))) return;
            play(integer(1) == kSicknessItem ? sicknessSound : itemSound, panOf(p->x), 1.0f);
            return;
        default:
            return;
    }
}

void GuiBlastomatCtrl::enableDataFilter(TKelnoVar* keywords) {
    mask = 0;
    if (keywords) {
        for (int i = 0; i < kKeywordCount; ++i)
            if (keywords->indexOfString(TString(kKeywords[i])) >= 0) mask |= 1u << i;
    }
    if (mask != 0) setActiveFilterControl(this);
}

void GuiBlastomatCtrl::disableDataFilter() {
    if (activeFilterControl() == this) setActiveFilterControl(nullptr);
    mask = 0;
}
