/*
 * Runs the state of a bomb maze inside a GUI control: board codes, players, bombs, explosions and
 * monsters. The update stream's keywords call the methods that change the board, players and
 * bombs, while monsters advance by themselves before each render. Sprites are controls found by
 * name in the script universe, so a bomb has no record here beyond its named object, and walls and
 * bombs are tested together in iswall. Script events raised on a kill may free the control,
 * replace players or change the monster list, so the code holds weak handles across them and
 * checks again before it goes on.
 */
#include "games/GuiBlastomatCtrl.h"

#include <cmath>

#include "base/Clock.h"
#include "base/Log.h"
#include "base/MathUtil.h"
#include "base/Profiler.h"
#include "base/THashList.h"
#include "client/hooks.h"
#include "display/TParticleEmitter.h"
#include "display/TShowImg.h"
#include "display/TShowImgValues.h"
#include "games/TBlastomatPlayer.h"
#include "graphics/FrameTime.h"
#include "gui/controls/GuiShowImgCtrl.h"
#include "script/TKelnoListArrayVar.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"

namespace {

// Unit steps of the directions 0 up, 1 left, 2 down, 3 right.
constexpr int kStepX[4] = {0, -1, 0, 1};
// Indexed together with kStepX by one direction number; y grows downwards, so direction 0 has y
// step -1. Opposite directions lie two apart, which the (d + 2) % 4 reversals rely on.
constexpr int kStepY[4] = {-1, 0, 1, 0};

// A monster moves this part of a cell per frame and reverses at most this often (seconds).
constexpr double kMonsterStep = 0.0625;
constexpr double kReverseInterval = 0.25;
// A monster's far edge, in cells from its near one, for the step's second test.
constexpr double kMonsterReach = 0.95;
// How often spawnMonster draws a cell before it gives up.
constexpr int kSpawnTries = 100;
// A new monster keeps this many cells (in both directions) from the local player.
constexpr float kSpawnDistance = 4;
// The player sprite's extent and the point of it that stands on the cell.
constexpr int32_t kPlayerWidth = 64;
constexpr int32_t kPlayerHeight = 100;
constexpr int32_t kPlayerOffsetX = 16;
constexpr int32_t kPlayerOffsetY = 70;
constexpr float kFullVolume = 1.0f;

// The engine's tolerance for whole cells.
int32_t cellOf(double v) {
    // The tolerance lifts values a hair below a whole number: 2.99995 gives 3, while 2.9375 gives
    // 2. Floor rather than truncation sends -0.0625 to -1, which iswall treats as outside the
    // board.
    return saturateToInt32(std::floor(v + 0.0001));
}

// The direction in 0..3 (sprites may hold any number).
int32_t wrapDirection(int32_t d) {
    // The remainder of a negative number is negative in C++, hence the second step: -1 becomes -1,
    // then 3; 6 becomes 2.
    return ((d % 4) + 4) % 4;
}

// A random number in 0..32767 from the engine's seedable generator (its high bits: the low bits
// of a linear congruential generator repeat with a short period).
int32_t drawRandom() {
    // The mask also keeps the result from being negative, so callers can take a remainder of it as
    // an index.
    return static_cast<int32_t>((randomNextSeed() >> 16) & 0x7FFF);
}

// May be null, so callers test it before any lookup.
TScriptUniverse* universe() {
    return currentUniverse.get();
}

// The active filter control, held weakly: the control's end clears the handle's target. Never
// destroyed, so no exit-time destructor touches a link after the universe went.
TVarHandle& activeControlHandle() {
    static TVarHandle* const handle = new TVarHandle;
    return *handle;
}

const TString& kExploEffectName() {
    static const TString& name = *new TString("Game_BlastoMat_ExploEffect");
    return name;
}

}  // namespace

namespace {

// A bomb sprite's name with its hash, built once per cell of the largest board: monsters ask for
// them several times per frame.
struct BombName {
    TString name;
    // Must be the hash of name as it stands, since iswall passes both to the lookup.
    uint32_t hash = 0;
};

// Cells within the largest board are filled on first request and keep their entry. Other
// coordinates share one scratch entry, so a reference to it holds its name just until the next
// such call.
const BombName& bombName(int32_t x, int32_t y) {
    constexpr int32_t side = GuiBlastomatCtrl::kMaxBoardSide;
    static std::vector<BombName>& names = *new std::vector<BombName>(static_cast<size_t>(side * side));
    static BombName& scratch = *new BombName;
    const bool cached = x >= 0 && y >= 0 && x < side && y < side;
    BombName& entry = cached ? names[static_cast<size_t>(x + y * side)] : scratch;
    // An empty name marks an entry not built yet.
    if (cached && !entry.name.isEmpty()) return entry;
    entry.name = TString("Game_BlastoMat_Bomb");
    entry.name += x;
    // The separator keeps cells apart: (1, 12) gives 1_12 and (11, 2) gives 11_2, which would
    // otherwise be the same name.
    entry.name += '_';
    entry.name += y;
    entry.hash = getNameHash(entry.name);
    return entry;
}

}  // namespace

const TString& bombSpriteName(int32_t x, int32_t y) {
    return bombName(x, y).name;
}

GuiBlastomatCtrl* GuiBlastomatCtrl::activeFilterControl() {
    return dynamic_cast<GuiBlastomatCtrl*>(activeControlHandle().get());
}

// One control at a time is active; setting another replaces it, and null clears it.
void GuiBlastomatCtrl::setActiveFilterControl(GuiBlastomatCtrl* control) {
    if (control)
        activeControlHandle().set(control);
    else
        activeControlHandle().reset();
}

// The script variable points at the players member itself, so setPlayerCount empties and refills
// that list instead of swapping in a new one.
GuiBlastomatCtrl::GuiBlastomatCtrl(const TString& name) : GuiControl(name) {
    classTable = table();
    // Scripts read the players through "players", the list itself (read-only to them).
    if (variables) ownVariables()->add(new TKelnoListArrayVar("players", &players));
}

GuiBlastomatCtrl::~GuiBlastomatCtrl() {
    if (activeControlHandle().get() == this) activeControlHandle().reset();
    // A plain pointer into the list, so it is dropped before the players are released.
    player = nullptr;
    for (int i = players.count() - 1; i >= 0; --i) {
        auto* p = static_cast<TBlastomatPlayer*>(players.get(i));
        // Each player leaves the list before its release, so the list holds no pointer to a freed
        // one. Going backwards, a removal shifts none of those still to come.
        players.removeAt(i);
        machineServices().releaseVar(p);
    }
    players.clear();
    monsters.clear();
    board.clear();
}

// One monster step per call, so a monster needs 16 calls to cross a cell and its speed follows the
// frame rate.
void GuiBlastomatCtrl::onPreRender() {
    GuiControl::onPreRender();
    moveMonsters();
}

void GuiBlastomatCtrl::playSound(const TString& name, float pan, float volume) {
    if (!name.isEmpty()) platformShell().playSoundPanned(name, pan, volume);
}

// --- the board -------------------------------------------------------------------------------

void GuiBlastomatCtrl::setBoardWidth(int32_t value) {
    value = value < 1 ? 1 : value > kMaxBoardSide ? kMaxBoardSide : value;
    if (value == width) return;
    width = value;
    // Cells are stored at x + y * width, so the old ones would be read at wrong places under a new
    // width.
    board.clear();
}

void GuiBlastomatCtrl::setBoardHeight(int32_t value) {
    value = value < 1 ? 1 : value > kMaxBoardSide ? kMaxBoardSide : value;
    if (value == height) return;
    height = value;
    board.clear();
}

// Takes one character per cell, row by row. A short text leaves the remaining cells at 0 and
// surplus characters are ignored. Bytes below '0' wrap round: '/' becomes 255.
void GuiBlastomatCtrl::setBoard(const TString& digits) {
    board.assign(static_cast<size_t>(width * height), 0);
    const int count = digits.length() < width * height ? digits.length() : width * height;
    const char* bytes = digits.text();
    for (int i = 0; i < count; ++i)
        board[static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint8_t>(bytes[i]) - '0');
}

// Expects "x y code" with blanks between; too few parts or a cell off the board change nothing.
// The code is a number here, not a digit character, and keeps its low eight bits: 260 is stored as
// 4.
void GuiBlastomatCtrl::setBoardTile(const TString& value) {
    TStringList tokens;
    tokens.tokenize(value, " ");
    if (tokens.count() < 3) return;
    const int32_t x = tokens.get(0).toInt();
    const int32_t y = tokens.get(1).toInt();
    if (!hasBoard() || x < 0 || y < 0 || x >= width || y >= height) return;
    board[static_cast<size_t>(x + y * width)] = static_cast<uint8_t>(tokens.get(2).toInt() & 0xFF);
}

// Everything outside the board counts as wall, so callers can ask about neighbours of edge cells
// without a range test. With checkbombs, any universe variable bearing the cell's bomb name blocks
// it too.
bool GuiBlastomatCtrl::iswall(int32_t x, int32_t y, bool checkbombs) const {
    if (!hasBoard() || x < 0 || y < 0 || x >= width || y >= height) return true;
    if (isBlockedCode(boardCode(x, y))) return true;
    if (!checkbombs) return false;
    TScriptUniverse* u = universe();
    if (!u || !u->variables) return false;
    const BombName& bomb = bombName(x, y);
    return u->variables->findHashed(bomb.hash, bomb.name) != nullptr;
}

// --- players ---------------------------------------------------------------------------------

TBlastomatPlayer* GuiBlastomatCtrl::playerAt(int32_t index) const {
    if (index < 0 || index >= players.count()) return nullptr;
    return static_cast<TBlastomatPlayer*>(players.get(index));
}

// Replaces every player, even when the count stays the same, and forgets the local one, so the
// local player must be chosen again afterwards, as in "players=4:player=1". Zero or less leaves no
// players.
void GuiBlastomatCtrl::setPlayerCount(int32_t n) {
    player = nullptr;
    for (int i = players.count() - 1; i >= 0; --i) {
        auto* p = static_cast<TBlastomatPlayer*>(players.get(i));
        players.removeAt(i);
        machineServices().releaseVar(p);
    }
    players.clear();
    if (n > kMaxPlayers) n = kMaxPlayers;
    for (int32_t i = 0; i < n; ++i) {
        auto* p = new TBlastomatPlayer();
        p->playerindex = i;
        players.add(p);
    }
}

// Null clears the choice. An object that is not in the players list leaves the current choice as
// it was.
void GuiBlastomatCtrl::setLocalPlayer(TKelnoVar* object) {
    if (!object) {
        player = nullptr;
        return;
    }
    for (int i = 0; i < players.count(); ++i) {
        if (players.get(i) == object) {
            player = static_cast<TBlastomatPlayer*>(object);
            return;
        }
    }
}

// Reuses the control of that name, otherwise makes one and adds it both to the universe, where
// later lookups find it, and to this control as a child. Returns null without a universe.
GuiShowImgCtrl* GuiBlastomatCtrl::findOrMakeSprite(const TString& name) {
    TScriptUniverse* u = universe();
    if (!u) return nullptr;
    if (auto* found = dynamic_cast<GuiShowImgCtrl*>(u->findVar(name))) return found;
    auto* sprite = new GuiShowImgCtrl(name);
    GuiControlProfile* profile = ownProfile ? ownProfile : getProfile();
    if (profile) sprite->setProfile(profile);
    u->addObject(sprite);
    addObject(sprite);
    return sprite;
}

// Brings a player's sprite in line with its fields: first the monster contact test, which may kill
// the local player, then animation, direction and place.
void GuiBlastomatCtrl::updatePlayer(TBlastomatPlayer* p) {
    if (!p) return;
    const TVarHandle self(this);
    const TVarHandle shown(p);
    if (p == player && !p->dead) {
        for (const std::unique_ptr<Monster>& m : monsters) {
            if (std::fabs(m->x - p->x) < 1 && std::fabs(m->y - p->y) < 1) {
                // No refresh is asked for, because this call goes on to show the dead player
                // itself. A nested update would set the first death animation and this one would
                // then move straight on to the second.
                killLocalPlayer(false);
                // The event may have changed the monster list, so the loop must not take another
                // step.
                break;
            }
        }
        // The event's handlers may have freed the player or the control.
        if (!self.get() || !shown.get()) return;
    }
    TString name("Game_BlastoMat_Player");
    name += p->playerindex;
    GuiShowImgCtrl* sprite = findOrMakeSprite(name);
    if (!sprite) return;
    if (TShowImg* showImg = sprite->getShowImg()) {
        showImg->setKind(TShowImg_Values::kKani);
        TShowImg_Kani& kani = showImg->kani();
        TString ani;
        if (p->dead) {
            // The first update after death shows blastomat_dead1; an update that finds it showing
            // switches to blastomat_dead2.
            const bool firstShown = kani.actor && kani.actor->getAniName() == "blastomat_dead1";
            ani = firstShown ? "blastomat_dead2" : "blastomat_dead1";
        } else if (p->kicking) {
            ani = "blastomat_kick";
        } else {
            ani = "blastomat_walk";
            // Frames count from 1, so sprite 0 gives blastomat_walk1. The sum is made in 64 bits
            // because the largest 32-bit value plus one would overflow.
            ani += saturateInt32(static_cast<int64_t>(p->sprite) + 1);
        }
        // A kani object holds only the parameters its animation text names, so the player's image
        // (parameter 1) and the effect (parameter 10) travel in that text: set afterwards they
        // would find no slot.
        const char* effect = p->kamikaze        ? "blastomat_effect_kamikaze.kani"
                             : p->sickness >= 0 ? "blastomat_effect_sickness.kani"
                                                : "";
        ani += ",blastomat_player";
        ani += p->playerindex;
        // Nine commas lead from parameter 1 to parameter 10, so their number must not change. Dead
        // player 2 gives "blastomat_dead1,blastomat_player2.png,,,,,,,,," with an empty effect.
        ani += ".png,,,,,,,,,";
        ani += effect;
        kani.setAni(ani);
        kani.setPlayerLook(false);
        kani.setDir(p->dir);
    }
    sprite->setOffset(kPlayerOffsetX, kPlayerOffsetY);
    // Takes off the same offset that was just set on the sprite; the two must change together. The
    // 19 and 15 match those in placeBomb, so players and bombs line up on a cell.
    const float left = static_cast<float>(kCellWidth) * p->x - 19.0f - static_cast<float>(kPlayerOffsetX);
    const float top = static_cast<float>(kCellHeight) * p->y - 15.0f - static_cast<float>(kPlayerOffsetY);
    sprite->resize({truncateToInt32(left), truncateToInt32(top)}, {kPlayerWidth, kPlayerHeight});
    sprite->bringToFront();
}

void GuiBlastomatCtrl::killLocalPlayer(bool refresh) {
    TBlastomatPlayer* p = player;
    if (!p || p->dead) return;
    playSound(deathSound, panOf(p->x), kFullVolume);
    // Set before the event, so a handler that leads back here stops at the test above and the
    // player dies once.
    p->dead = true;
    p->sickness = -1;
    p->kamikaze = false;
    const TVarHandle self(this);
    triggerEvent("onPlayerKilled", "");
    if (!self.get()) return;
    // The handlers may have made new players: the local player now is the one to show.
    if (refresh) updatePlayer(player);
}

// --- bombs and explosions ----------------------------------------------------------------------

void GuiBlastomatCtrl::placeBomb(int32_t x, int32_t y, bool big) {
    // Tests against the largest board, not the current one, so a bomb may be placed before its
    // board is set. The limit also keeps bomb names within the cached entries.
    if (x < 0 || y < 0 || x >= kMaxBoardSide || y >= kMaxBoardSide) {
        TString line;
        line.format(false, "Bomb maze: a bomb at (%d, %d) lies outside every board and is ignored", x, y);
        logFailure(line, "games");
        return;
    }
    // A second bomb on the same cell reuses the sprite and may just change its animation.
    GuiShowImgCtrl* sprite = findOrMakeSprite(bombSpriteName(x, y));
    if (!sprite) return;
    if (TShowImg* showImg = sprite->getShowImg()) {
        showImg->setKind(TShowImg_Values::kKani);
        showImg->kani().setAni(TString(big ? "blastomat_bomb2" : "blastomat_bomb"));
    }
    sprite->resize({kCellWidth * x - 19, kCellHeight * y - 15}, {kCellWidth, kCellHeight});
    // Unlike the other sounds, this pan is a whole number: -1, 0 or 1.
    playSound(layBombSound, static_cast<float>((x - 6) / 5), kFullVolume);
}

// Coordinates need no range test: placeBomb makes no bomb outside the largest board, so such a
// name is normally not found and nothing happens. Once the object is gone, iswall stops reporting
// the cell as blocked.
void GuiBlastomatCtrl::removeBomb(int32_t x, int32_t y) {
    TScriptUniverse* u = universe();
    if (!u) return;
    if (TKelnoVar* bomb = u->findVar(bombSpriteName(x, y))) machineServices().releaseVar(bomb);
}

// Handles one cell of a blast: particles, sound, then the monsters there. The effect object is
// looked up, not made; without it the blast still sounds and kills.
void GuiBlastomatCtrl::addExplosion(int32_t x, int32_t y, int32_t kind) {
    TScriptUniverse* u = universe();
    auto* effect = u ? dynamic_cast<GuiShowImgCtrl*>(u->findVar(kExploEffectName())) : nullptr;
    TShowImg* effectImg = effect ? effect->getShowImg() : nullptr;
    if (effectImg && effectImg->emitter) {
        // Cell (2, 3) gives the offset (34, 60).
        effectImg->emitter->emissionOffset = {static_cast<float>(32.0 * x - 30.0),
                                              static_cast<float>(30.0 * y - 30.0), 0.0f};
        effectImg->emitter->Particles_Emit({0, 0, 0}, getTickCount(), false);
    }
    // Other kinds make no sound, including the -1 the stream passes when no kind is named.
    constexpr int32_t kLoudKinds[2] = {4, 11};
    if (kind == kLoudKinds[0] || kind == kLoudKinds[1])
        playSound(explosionSound, panOf(static_cast<float>(x)), kFullVolume);

    const TVarHandle self(this);
    for (size_t i = monsters.size(); i-- > 0;) {
        if (i >= monsters.size()) continue;
        Monster& m = *monsters[i];
        GuiShowImgCtrl* sprite = liveSprite(m);
        // A monster whose sprite has gone is dropped without an event.
        if (!sprite) {
            monsters.erase(monsters.begin() + static_cast<ptrdiff_t>(i));
            continue;
        }
        // A monster between cells is hit from both sides: at x 3.5 by blasts at 3 and 4, at x 3 by
        // the one at 3 alone, given a matching y.
        if (std::fabs(m.x - static_cast<double>(x)) < 1 && std::fabs(m.y - static_cast<double>(y)) < 1) {
            // Out of the list before anyone hears of it: the handlers may walk or change the list.
            std::unique_ptr<Monster> killed = std::move(monsters[i]);
            monsters.erase(monsters.begin() + static_cast<ptrdiff_t>(i));
            // Hands the handlers the monster's last place and its sprite. The sprite is not
            // released here.
            triggerEvent("onMonsterKilled", "ffo", static_cast<double>(killed->x),
                         static_cast<double>(killed->y), static_cast<TKelnoVar*>(sprite));
            if (!self.get()) return;
            // When handlers have shortened the list, the walk resumes at its new end: with i at 5
            // and two monsters left, i becomes 2 and the next one visited is 1.
            if (i > monsters.size()) i = monsters.size();
        }
    }
}

// --- monsters ----------------------------------------------------------------------------------

GuiShowImgCtrl* GuiBlastomatCtrl::liveSprite(const Monster& monster) const {
    // Gives null once the sprite is freed, moved to another parent or has no image. Callers then
    // drop the monster, so a script can end one by taking its sprite away.
    auto* sprite = dynamic_cast<GuiShowImgCtrl*>(monster.sprite.get());
    if (!sprite || sprite->parentControl != this || !sprite->getShowImg()) return nullptr;
    return sprite;
}

// An index outside the list gives 0, which is also a possible position, so scripts should compare
// with the monster count first.
float GuiBlastomatCtrl::monsterX(int32_t index) const {
    return index >= 0 && index < getMonsterCount() ? monsters[static_cast<size_t>(index)]->x : 0;
}

float GuiBlastomatCtrl::monsterY(int32_t index) const {
    return index >= 0 && index < getMonsterCount() ? monsters[static_cast<size_t>(index)]->y : 0;
}

// Makes the given sprite a monster on a randomly drawn cell. When no draw passes the tests the
// monster is still added, but its sprite is not moved. Null, or a full list, adds nothing.
void GuiBlastomatCtrl::spawnMonster(GuiShowImgCtrl* sprite) {
    if (!sprite || getMonsterCount() >= kMaxMonsters) return;
    auto monster = std::make_unique<Monster>();
    monster->sprite.set(sprite);
    // A board narrower or lower than three cells has no inner cell to draw: the monster stands
    // at (0, 0) as when every try fails.
    const bool drawable = width >= 3 && height >= 3;
    for (int attempt = 0; drawable && attempt < kSpawnTries; ++attempt) {
        // Leaves out the border: width 15 gives 0 to 12, then 1 to 13. A width of 2 would divide
        // by zero, which drawable rules out.
        const int32_t cx = drawRandom() % (width - 2) + 1;
        const int32_t cy = drawRandom() % (height - 2) + 1;
        if (iswall(cx, cy, false)) continue;
        if (player) {
            const auto fx = static_cast<float>(cx), fy = static_cast<float>(cy);
            if (fx == player->x || fy == player->y) continue;
            // Rejected when near in both directions: with the player at (5, 5), cell (8, 8) is too
            // close but (9, 6) will do.
            if (std::fabs(player->x - fx) < kSpawnDistance && std::fabs(player->y - fy) < kSpawnDistance)
                continue;
        }
        bool open = false;
        // At least one neighbour must be free of walls, or the monster could never leave. Bombs
        // are not counted, as they go away.
        for (int d = 0; d < 4 && !open; ++d) open = !iswall(cx + kStepX[d], cy + kStepY[d], false);
        if (!open) continue;
        bool crowded = false;
        for (const std::unique_ptr<Monster>& other : monsters)
            crowded = crowded || (std::fabs(other->x - static_cast<float>(cx)) <= 1 &&
                                  std::fabs(other->y - static_cast<float>(cy)) <= 1);
        if (crowded) continue;
        monster->x = static_cast<float>(cx);
        monster->y = static_cast<float>(cy);
        // The 23 and 30 are the same as in moveMonster, so the sprite does not jump at its first
        // step.
        sprite->resize({saturateInt32(int64_t{kCellWidth} * cx - 23 - sprite->offsetx),
                        saturateInt32(int64_t{kCellHeight} * cy - 30 - sprite->offsety)},
                       sprite->getExtent());
        break;
    }
    monsters.push_back(std::move(monster));
}

void GuiBlastomatCtrl::moveMonsters() {
    if (monsters.empty()) return;
    PROFILE_SECTION("Bomber_MoveMonsters");
    // Walks backwards because moveMonster may erase the entry it is given, which shifts just those
    // already visited.
    for (size_t i = monsters.size(); i-- > 0;) {
        if (i >= monsters.size()) continue;
        if (!moveMonster(i)) return;
    }
}

// Returns false when a handler has freed the control, and the caller must then touch no member. A
// dropped monster still returns true.
bool GuiBlastomatCtrl::moveMonster(size_t index) {
    Monster* m = monsters[index].get();
    GuiShowImgCtrl* sprite = liveSprite(*m);
    if (!sprite) {
        monsters.erase(monsters.begin() + static_cast<ptrdiff_t>(index));
        return true;
    }
    if (player && !player->dead && std::fabs(m->x - player->x) < 1 && std::fabs(m->y - player->y) < 1) {
        const TVarHandle self(this);
        // Asks for a refresh, since nothing else in this path would show the player as dead.
        killLocalPlayer(true);
        if (!self.get()) return false;
        // The handlers may have started a game, spawned monsters or freed this one's sprite.
        if (index >= monsters.size() || monsters[index].get() != m) return true;
        sprite = liveSprite(*m);
        if (!sprite) {
            monsters.erase(monsters.begin() + static_cast<ptrdiff_t>(index));
            return true;
        }
    }
    TShowImg* showImg = sprite->getShowImg();
    // The sprite's animation holds the direction, not the monster, so it is read anew each step
    // and brought into range.
    int32_t d = wrapDirection(showImg->getKaniDir());
    // Exact comparison works because a sixteenth has an exact binary form: 16 steps from 3 give
    // exactly 4. A step such as 0.1 could miss whole cells, and the monster would stop choosing
    // new turns.
    const bool onCell = m->x == static_cast<float>(cellOf(m->x)) && m->y == static_cast<float>(cellOf(m->y));
    if (onCell) {
        const int32_t r = drawRandom() % 4;
        // Drawing the current direction changes nothing, a sideways one is tried at once, and the
        // opposite one passes about one time in four, so monsters seldom turn back in an open
        // corridor.
        if (r != d && (r != (d + 2) % 4 || drawRandom() % 100 < 25)) {
            if (!iswall(cellOf(m->x + kStepX[r]), cellOf(m->y + kStepY[r]), true)) {
                showImg->setKaniDir(r);
                d = r;
            }
        }
    }
    const double nx = static_cast<double>(m->x) + kMonsterStep * kStepX[d];
    const double ny = static_cast<double>(m->y) + kMonsterStep * kStepY[d];
    // Tests the near and far corner of the new place. Moving right from 3, nx is 3.0625 and the
    // far edge 4.0125, so cell 4 must be open from the first step. A reach below 1 keeps a monster
    // resting on a cell from touching the next.
    const bool free = !iswall(cellOf(nx), cellOf(ny), true) &&
                      !iswall(cellOf(nx + kMonsterReach), cellOf(ny + kMonsterReach), true);
    if (free) {
        m->x = static_cast<float>(nx);
        m->y = static_cast<float>(ny);
        sprite->resize(
            {saturateInt32(static_cast<int64_t>(truncateToInt32(32.0 * nx)) - 23 - sprite->offsetx),
             saturateInt32(static_cast<int64_t>(truncateToInt32(30.0 * ny)) - 30 - sprite->offsety)},
            sprite->getExtent());
    } else if (m->lastTurn + kReverseInterval <= frameTime) {
        // Turns round when blocked. The interval keeps a monster shut in between bombs from
        // flipping every frame.
        showImg->setKaniDir((d + 2) % 4);
        m->lastTurn = frameTime;
    }
    return true;
}

// Clears the child controls and the monster list together, since monsters depend on child sprites.
// It does not itself reset the board or the players; setBoard and setPlayerCount do that.
void GuiBlastomatCtrl::startGame() {
    gameStarted = true;
    clearControls();
    monsters.clear();
}
