/*
 * Runs a wave-based shooter inside one control. The control owns its sprites in a vector of slots
 * whose index is both moving and drawing order: background, ship, shield and health bar sit at
 * fixed indices, and later sprites take the first empty slot. Each frame onPreRender spawns due
 * enemies, steers the ship by the device's tilt, scrolls the background, moves the sprites and
 * only then raises the script events queued on the way. Slots are emptied but not erased, so
 * indices hold during a game. Raw pointers to ship, shield and wave entries depend on the order in
 * which startGame and the destructor clear things.
 */
#include "games/GuiSpriteCtrl.h"

#include <cmath>
#include <numbers>

#include "base/Log.h"
#include "base/MathUtil.h"
#include "base/Profiler.h"
#include "client/Accelerometer.h"
#include "client/hooks.h"
#include "games/SpriteShooterSprites.h"
#include "graphics/DrawOperations.h"
#include "graphics/FrameTime.h"
#include "graphics/ImageCache.h"
#include "scriptlib/TBezierPath.h"
#include "vm/TVarHandle.h"

namespace {

// The background: two columns of three tiles, scrolled per frame and moved up by the three rows'
// height once a tile reaches the bottom.
constexpr float kTileWidth = 496;
constexpr float kTileHeight = 314;
// Pixels per frame, not per second, so the background's pace follows the frame rate.
constexpr float kScrollStep = 3;
// 942 pixels. At any moment two of the three rows have to span the field, so it is covered up to a
// height of 628.
constexpr float kTileWrap = 3 * kTileHeight;

// The x is where a game begins; the y is only the lowest row the ship may take, since shipRow
// raises it in short fields.
constexpr Point2F kShipStart{330, 420};
constexpr int32_t kShipHitPoints = 400;
constexpr int32_t kShieldHitPoints = 200;
// The ship keeps this far from either side.
constexpr float kShipMargin = 20;
// Steering: the reading counts as lying flat within these bounds or within a sixteenth of a half
// turn of the neutral direction; the speed is the tilt angle times this many pixels per second,
// within the per-frame bounds.
constexpr double kFlatZ = -0.98;
constexpr double kFlatX = 0.2;
// 11.25 degrees to either side. Just past it the ship already moves at about 100 pixels per second
// (0.196 × 512).
constexpr double kNeutralAngle = std::numbers::pi / 16;
constexpr double kSteerRate = 512;
constexpr float kMinStep = 1;
// Caps the jump after a long pause between two frames, when the elapsed time would otherwise carry
// the ship far across the field.
constexpr float kMaxStep = 500;
constexpr double kShotInterval = 0.4;
constexpr float kLaserVolume = 0.15f;
// The health bar: ten icons 16 pixels apart from (16, 16).
constexpr int32_t kBarSpacing = 16;
// The game-over picture goes above this many free slots, so later sprites show beneath it.
constexpr int32_t kSlotsBelowGameOver = 60;
constexpr int32_t kPointsPerEnemy = 10;
// Added on each frame while the ship is lost, not once per game.
constexpr int32_t kLostGameExplosions = 3;
constexpr int32_t kLargeExplosion = 1;
// Wave positions are given in 128ths of the control's extent.
constexpr int64_t kTableUnits = 128;
// Paths are drawn for a larger field; the game flies them at two thirds.
constexpr float kPathScale = 0.666f;
constexpr int32_t kPathHeader = 64;

// These names are allocated and never freed, so no destructor runs on them at exit while something
// may still read them.
const TString& kBackgroundImage = *new TString("starvex_background.png");
// Look's value is the index, so the order of the names has to match the enumerators, and a new
// look needs a name here.
const TString& kShipImages(GuiSpritePlayer::Look look) {
    static const TString* const names[] = {new TString("starvex_ship0.png"), new TString("starvex_ship1.png"),
                                           new TString("starvex_ship2.png")};
    return *names[static_cast<int32_t>(look)];
}
const TString& kShieldImage = *new TString("starvex_shield.png");
const TString& kFullBarImage = *new TString("starvex_hp0.png");
const TString& kEmptyBarImage = *new TString("starvex_hp1.png");
const TString& kGameOverImage = *new TString("starvex_gameover.png");
const TString& kFirstWaveSound = *new TString("skills_enemyappear.wav");
const TString& kNextWaveSound = *new TString("skills_enemyappear2.wav");
const TString& kLaserSound = *new TString("zone_laser.wav");
const TString& kShipExplosionSound = *new TString("zone_explosion3.wav");

// One row of the formation table: positions in 128ths of the extent, paths by name (null: none).
struct EntryRow {
    // Seconds since the wave began. Rows have to be in ascending order of delay, because
    // updateWaves stops at the first one that is not due.
    float delay;
    int32_t type;
    int32_t startX, startY, homeX, homeY;
    const char* paths[GuiSpriteWaveEntry::pathSlots];
};

// Wave 1: four groups of five, each group from one side with its own paths.
std::vector<EntryRow> firstWave() {
    struct Group {
        float delay;
        int32_t startX;
        int32_t homeX[5];
        int32_t homeY;
        const char* paths[4];
    };
    // The field spans 0 to 128, so a startX of 131 lies just beyond the right edge and -3 just
    // beyond the left one: enemies fly in from outside.
    static constexpr Group groups[] = {
        {0.0f, 131, {109, 99, 89, 79, 69}, 19, {"ec12a.path", "idle16.path", "ac6.path", "dc6.path"}},
        {3.0f, -3, {19, 29, 39, 49, 59}, 19, {"ec12.path", "idle16.path", "ac8.path", "dc6.path"}},
        {6.0f, 131, {19, 29, 39, 49, 59}, 34, {"ec13a.path", "idle16.path", "ac8a.path", "dc6a.path"}},
        {9.0f, -3, {109, 99, 89, 79, 69}, 34, {"ec13.path", "idle16.path", "ac8a.path", "dc6a.path"}},
    };
    // The five of a group follow each other at this interval.
    constexpr float kGroupInterval = 0.3f;
    std::vector<EntryRow> rows;
    // The delays stay ascending across groups: the first group's last enemy is due at 1.2 seconds,
    // the second group's first at 3.0.
    for (const Group& g : groups)
        for (int32_t i = 0; i < 5; ++i)
            rows.push_back({g.delay + kGroupInterval * static_cast<float>(i),
                            0,
                            g.startX,
                            54,
                            g.homeX[i],
                            g.homeY,
                            {g.paths[0], g.paths[1], g.paths[2], g.paths[3]}});
    return rows;
}

// All 17 rows have delay 0, so the whole wave appears in one frame as long as slots are free.
std::vector<EntryRow> secondWave() {
    struct Row {
        int32_t startX, startY, homeX, homeY;
        const char* entry;
    };
    static constexpr Row table[] = {
        {131, 54, 114, 24, "ec10a.path"}, {131, 49, 104, 29, "ec10a.path"}, {131, 44, 94, 34, "ec10a.path"},
        {131, 39, 84, 39, "ec10a.path"},  {131, 34, 74, 44, "ec10a.path"},  {131, 49, 64, 49, "ec10.path"},
        {131, 49, 64, 34, "ec10.path"},   {131, 49, 64, 19, "ec10.path"},   {131, 59, 84, 24, "ec10a.path"},
        {131, 64, 74, 29, "ec10a.path"},  {-3, 54, 14, 24, "ec10.path"},    {-3, 49, 24, 29, "ec10.path"},
        {-3, 44, 34, 34, "ec10.path"},    {-3, 39, 44, 39, "ec10.path"},    {-3, 34, 54, 44, "ec10.path"},
        {-3, 59, 44, 24, "ec10.path"},    {-3, 64, 54, 29, "ec10.path"},
    };
    std::vector<EntryRow> rows;
    for (const Row& r : table)
        rows.push_back(
            {0.0f, 1, r.startX, r.startY, r.homeX, r.homeY, {r.entry, "idle8.path", "ac1.path", "dc1.path"}});
    return rows;
}

// Wave 3: the large enemy, then ten in pairs from both sides.
std::vector<EntryRow> thirdWave() {
    std::vector<EntryRow> rows = {{0.0f,
                                   GuiSpriteEnemy::kLargeType,
                                   64,
                                   4,
                                   64,
                                   49,
                                   {"entryb1.path", "idleb1.path", nullptr, "dc6.path"}}};
    static constexpr float delays[] = {0.0f, 0.3f, 0.6f, 0.9f, 1.2f};
    static constexpr int32_t rightHomes[] = {19, 29, 39, 49, 59};
    static constexpr int32_t leftHomes[] = {109, 99, 89, 79, 69};
    // Each step adds one enemy per side with the same delay. Listing one side completely before
    // the other would break the ascending order and hold the second side back until 1.2 seconds.
    // Those from the right settle in the left half and the other way round, so the two streams
    // cross.
    for (int32_t i = 0; i < 5; ++i) {
        rows.push_back({delays[i],
                        0,
                        131,
                        54,
                        rightHomes[i],
                        19,
                        {"ec13a.path", "idle16.path", "ac8a.path", "dc6a.path"}});
        rows.push_back(
            {delays[i], 0, -3, 54, leftHomes[i], 19, {"ec13.path", "idle16.path", "ac8a.path", "dc6a.path"}});
    }
    return rows;
}

// A table coordinate in control pixels, truncated toward zero.
float tableCoordinate(int32_t units, int32_t extent) {
    // The product is taken in 64 bits so that a large extent cannot overflow it. In a field 640
    // wide, 109 gives 545 and -3 gives -15; in one 100 wide, -3 gives -2, not -3.
    return static_cast<float>(static_cast<int64_t>(units) * extent / kTableUnits);
}

// rand() mod extent, 0 for an empty extent (which has no such value).
float randomWithin(int32_t extent) {
    // The result lies in 0..extent-1, and at most 32767, the largest number drawRandom returns.
    return extent > 0 ? static_cast<float>(GuiSpriteCtrl::drawRandom() % extent) : 0.0f;
}

}  // namespace

// --- wave entries -----------------------------------------------------------------------------

GuiSpriteWaveEntry::GuiSpriteWaveEntry(float delay, int32_t type, Point2F start, Point2F home,
                                       const TString names[pathSlots])
    : delay(delay), type(type), start(start), home(home) {
    for (int32_t slot = 0; slot < pathSlots; ++slot) {
        // The name is kept even when the file cannot be loaded yet, because reloadPaths compares
        // later downloads with it.
        pathNames[slot] = names[slot];
        loadPath(slot, names[slot]);
    }
}

// Defined here, where TBezierPath is a complete type, which deleting the paths requires.
GuiSpriteWaveEntry::~GuiSpriteWaveEntry() = default;

void GuiSpriteWaveEntry::loadPath(int32_t slot, const TString& name) {
    // An empty name leaves the slot without a path object, as for the null path of the large enemy
    // in wave 3.
    if (name.isEmpty() || slot < 0 || slot >= pathSlots) return;
    // A reload reuses the object already there, so a pointer to the path stays valid when its file
    // arrives later.
    if (!paths[slot]) paths[slot] = std::make_unique<TBezierPath>(kPathHeader);
    TBezierPath& path = *paths[slot];
    // A refused or missing file leaves the path as it was: moving and scaling it again would
    // shrink a path that was already made relative.
    if (!path.loadFromFile(name)) return;
    const Point2F first = path.getPoint(0);
    // Moving the first point to the origin before scaling keeps it there, so the path can be flown
    // from wherever an enemy is. Points (100, 50) and (160, 80) become (0, 0) and (60, 30), then
    // (0, 0) and about (40, 20).
    path.translate({-first.x, -first.y});
    path.scale(kPathScale);
}

// True means that some slot uses this file, not that loading it worked. The walk goes on after a
// match, since one file may fill several slots.
bool GuiSpriteWaveEntry::reloadPaths(const TString& fileName) {
    bool reloaded = false;
    for (int32_t slot = 0; slot < pathSlots; ++slot) {
        if (pathNames[slot].isEmpty() || pathNames[slot] != fileName) continue;
        loadPath(slot, pathNames[slot]);
        reloaded = true;
    }
    return reloaded;
}

// --- the player -------------------------------------------------------------------------------

namespace {

// The ship's row: y 420, or 20 pixels above the bottom of a field shorter than 440. There the
// ship would sit below its own field, not drawn by a window that clips it, and its shots, which
// leave the field at once, would never fly.
float shipRow(int32_t fieldHeight) {
    // A field 480 high gives 420, one 300 high gives 280, and one 10 high gives 0, where the inner
    // bound keeps the row from turning negative.
    return std::fmin(kShipStart.y, std::fmax(static_cast<float>(fieldHeight) - kShipMargin, 0.0f));
}

}  // namespace

// Takes the sprites at the fixed slots, made on demand, and keeps raw pointers to them while the
// control stays their owner. Hit points are not set here; startGame does that afterwards.
void GuiSpritePlayer::createShip() {
    ship = control->getSprite(GuiSpriteCtrl::kShipSlot);
    ship->image = kShipImages(Look::level);
    ship->x = kShipStart.x;
    ship->y = kShipStart.y;
    shield = control->getSprite(GuiSpriteCtrl::kShieldSlot);
    shield->image = kShieldImage;
    shield->x = ship->x;
    shield->y = ship->y;
    look = Look::level;
}

void GuiSpritePlayer::updateHealthBar() {
    // Rounded down: 399 points show nine full icons, 40 show one, and a ship with 39 left shows
    // none though it still lives. Negative points also show none.
    const int64_t full = static_cast<int64_t>(ship->hitPoints) * GuiSpriteCtrl::kHealthBars / kShipHitPoints;
    for (int32_t i = 0; i < GuiSpriteCtrl::kHealthBars; ++i) {
        GuiSprite* bar = control->getSprite(GuiSpriteCtrl::kHealthBarSlot + i);
        bar->x = static_cast<float>(kBarSpacing * i + kBarSpacing);
        bar->y = static_cast<float>(kBarSpacing);
        bar->image = i < full ? kFullBarImage : kEmptyBarImage;
    }
}

// One frame of the ship: choose a direction from the tilt, move, swap the image, fire, then bring
// the shield along. It needs the sprites of createShip.
void GuiSpritePlayer::update() {
    if (ship->hitPoints < 1) {
        // A lost ship comes here on each frame, and the flag lets die run only once per game.
        if (!dead) die();
        return;
    }
    const shell::AcceleratorReading tilt = shell::acceleratorValues();
    const double tx = tilt.x, ty = tilt.y, tz = tilt.z;
    // A reading that is not a number (or infinite) says nothing about the tilt: level.
    bool level = !std::isfinite(tx) || !std::isfinite(ty) || !std::isfinite(tz) ||
                 (tz < kFlatZ && std::fabs(tx) < kFlatX);
    float angle = 0;
    if (!level) {
        // Subtracting pi puts the neutral direction at zero, so the sign alone tells the side:
        // zero or below steers right, above steers left.
        angle = static_cast<float>(getAngle(tx, ty) - std::numbers::pi);
        level = std::fabs(static_cast<double>(angle)) < kNeutralAngle;
    }
    const float width = static_cast<float>(control->getExtent().x);
    // Placed by the field's height as it is now: a script sizes the control after `new` has begun
    // its first game.
    ship->y = shipRow(control->getExtent().y);
    Look wanted = look;
    if (level) {
        wanted = Look::level;
    } else {
        // Scaled by the time since the last update, so the pace does not depend on the frame rate:
        // an angle of 0.5 over a sixtieth of a second moves the ship about 4.3 pixels.
        float speed = std::fabs(angle) * static_cast<float>((frameTime - lastUpdate) * kSteerRate);
        speed = speed < kMinStep ? kMinStep : speed > kMaxStep ? kMaxStep : speed;
        if (angle <= 0) {
            // Only the side the ship moves toward is checked. In a field 640 wide it stops at x
            // 620, and on the way left at 20.
            ship->x = std::fmin(ship->x + speed, width - kShipMargin);
            wanted = Look::right;
        } else {
            ship->x = std::fmax(ship->x - speed, kShipMargin);
            wanted = Look::left;
        }
    }
    if (wanted != look) {
        look = wanted;
        ship->image = kShipImages(look);
    }
    fire();
    // Copied after the move; before it, the shield would trail the ship by a frame.
    shield->x = ship->x;
    shield->y = ship->y;
    // Not reached for a lost ship, so startGame sets the time anew; otherwise the first step of a
    // new game would count the whole time since the death.
    lastUpdate = frameTime;
}

void GuiSpritePlayer::fire() {
    // startGame sets lastShot to 0, so the first shot of a game waits only until the frame clock
    // is past 0.4.
    if (!(frameTime > lastShot + kShotInterval)) return;
    const int32_t height = getImageSize(ship->image).y;
    // Images are drawn centred on their position, so half the height upward is the ship's top
    // edge: for a height of 45 the shot starts 22 pixels above the centre.
    control->createBullet({ship->x, ship->y + static_cast<float>(-height / 2)}, false);
    // Set even when no slot was free for the shot, so the next try comes after a full interval.
    lastShot = frameTime;
    GuiSpriteCtrl::playSound(kLaserSound, kLaserVolume);
}

void GuiSpritePlayer::die() {
    GuiSpriteCtrl::playSound(kShipExplosionSound);
    dead = true;
    // The sprite leaves the slots, so it is neither moved nor drawn, but lives on in lostShip. The
    // ship pointer thus stays valid, and its hit points below 1 keep shipLost true until the next
    // game.
    if (control->slot(GuiSpriteCtrl::kShipSlot) == ship)
        lostShip = control->takeSlot(GuiSpriteCtrl::kShipSlot);
    control->gameOver();
}

// --- the control ------------------------------------------------------------------------------

GuiSpriteCtrl::GuiSpriteCtrl(const TString& name)
    : GuiControl(name), player(std::make_unique<GuiSpritePlayer>(this)) {
    classTable = table();
    // The control may not have its size yet, so the waves, whose positions depend on it, are left
    // to the first frame.
    startGame();
}

GuiSpriteCtrl::~GuiSpriteCtrl() {
    // Sprites first: their ends update the counters and may read the player record.
    clearSprites();
    // After the sprites, because enemies were handed raw pointers to these entries.
    waves.clear();
}

// Gives 0 to 32767: fifteen bits, so never negative.
int32_t GuiSpriteCtrl::drawRandom() {
    // The generator's high bits: the low bits of a linear congruential generator repeat with a
    // short period.
    return static_cast<int32_t>((randomNextSeed() >> 16) & 0x7FFF);
}

void GuiSpriteCtrl::playSound(const TString& name) {
    platformShell().playSound(name);
}

void GuiSpriteCtrl::playSound(const TString& name, float volume) {
    platformShell().playSoundPanned(name, 0.0f, volume);
}

// Frees every sprite, in the slots or set aside after a loss, and clears the pointers to them.
// Until createShip has run again, player->ship is null.
void GuiSpriteCtrl::clearSprites() {
    for (std::unique_ptr<GuiSprite>& sprite : sprites) sprite.reset();
    sprites.clear();
    player->ship = nullptr;
    player->shield = nullptr;
    player->lostShip.reset();
    player->lostShield.reset();
}

// Starts over, and may be called in the middle of a game. The built waves are kept and only their
// progress is reset; queued events also stay and are still raised.
void GuiSpriteCtrl::startGame() {
    clearSprites();
    createBackground();
    if (sprites.size() < kFixedSlots) sprites.resize(kFixedSlots);
    // The fixed slots have to be filled before anything is placed, since place takes the first
    // empty slot, and a bullet could otherwise land in one of them.
    player->createShip();
    player->dead = false;
    player->ship->hitPoints = kShipHitPoints;
    player->shield->hitPoints = kShieldHitPoints;
    // Reads the ship's hit points, so it has to follow their assignment.
    player->updateHealthBar();
    waveIndex = 0;
    spawnedCount = 0;
    waveStartTime = frameTime;
    player->lastUpdate = frameTime;
    player->lastShot = 0;
    fireChance = 0.5f;
    maxEnemyBullets = 7;
    maxDivers = 3;
    score = 0;
    // Zeroed after clearSprites, because sprites change the counters as they end.
    enemyCount = 0;
    diverCount = 0;
    enemyBulletCount = 0;
}

void GuiSpriteCtrl::createBackground() {
    for (int32_t i = 0; i < kBackgroundTiles; ++i) {
        GuiSprite* tile = getSprite(i);
        tile->image = kBackgroundImage;
        tile->x = kTileWidth * static_cast<float>(i % 2);
        // The first row starts one tile above the field, at -314, and the others at 0 and 314, so
        // there is a row ready to scroll in.
        tile->y = kTileHeight * static_cast<float>(i / 2) - kTileHeight;
    }
}

GuiSprite* GuiSpriteCtrl::slot(int32_t index) const {
    return index >= 0 && index < slotCount() ? sprites[static_cast<size_t>(index)].get() : nullptr;
}

// Hands the sprite over and leaves its slot empty. The vector does not shrink, so the other
// sprites keep their indices.
std::unique_ptr<GuiSprite> GuiSpriteCtrl::takeSlot(int32_t index) {
    if (index < 0 || index >= slotCount()) return nullptr;
    return std::move(sprites[static_cast<size_t>(index)]);
}

GuiSprite* GuiSpriteCtrl::getSprite(int32_t index) {
    // As an unsigned number a negative index becomes huge, so one comparison refuses both ends.
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(kMaxSlots)) return nullptr;
    const auto at = static_cast<size_t>(index);
    // Growing may move the vector's storage, but only the owning pointers move; the sprites stay
    // where they are, and raw pointers to them remain valid.
    if (at >= sprites.size()) sprites.resize(at + 1);
    if (!sprites[at]) sprites[at] = std::make_unique<GuiSprite>(this, GuiSprite::Kind::plain);
    return sprites[at].get();
}

// The lowest empty slot, or the next index to append at; kMaxSlots means that everything is full.
int32_t GuiSpriteCtrl::freeSlot() const {
    const int32_t count = slotCount();
    for (int32_t i = 0; i < count; ++i)
        if (!sprites[static_cast<size_t>(i)]) return i;
    return count < kMaxSlots ? count : kMaxSlots;
}

// Takes ownership in either case. On false the sprite has already been deleted, so the caller must
// drop its pointer, as the create functions do by returning null.
bool GuiSpriteCtrl::place(GuiSprite* sprite) {
    std::unique_ptr<GuiSprite> owned(sprite);
    const int32_t index = freeSlot();
    if (index >= kMaxSlots) return false;
    if (index == slotCount())
        sprites.push_back(std::move(owned));
    else
        sprites[static_cast<size_t>(index)] = std::move(owned);
    return true;
}

bool GuiSpriteCtrl::shipLost() const {
    return !player->ship || player->ship->hitPoints < 1;
}

// Runs once per control, at its first frame. Positions are worked out from the extent at that
// moment, and a later resize does not move them.
void GuiSpriteCtrl::buildWaves() {
    const int32_t width = getExtent().x;
    const int32_t height = getExtent().y;
    for (const std::vector<EntryRow>& rows : {firstWave(), secondWave(), thirdWave()}) {
        std::vector<std::unique_ptr<GuiSpriteWaveEntry>> wave;
        for (const EntryRow& row : rows) {
            TString names[GuiSpriteWaveEntry::pathSlots];
            for (int32_t slot = 0; slot < GuiSpriteWaveEntry::pathSlots; ++slot)
                if (row.paths[slot]) names[slot] = row.paths[slot];
            wave.push_back(std::make_unique<GuiSpriteWaveEntry>(
                row.delay, row.type,
                Point2F{tableCoordinate(row.startX, width), tableCoordinate(row.startY, height)},
                Point2F{tableCoordinate(row.homeX, width), tableCoordinate(row.homeY, height)}, names));
        }
        waves.push_back(std::move(wave));
    }
    // Delays count from here, not from startGame, which the constructor may have run long before
    // the first frame.
    waveStartTime = frameTime;
    playSound(kFirstWaveSound);
}

void GuiSpriteCtrl::updateWaves() {
    if (waves.empty()) buildWaves();
    if (waveIndex < 0 || waveIndex >= waveCount()) return;
    const std::vector<std::unique_ptr<GuiSpriteWaveEntry>>* entries = &waves[static_cast<size_t>(waveIndex)];
    // The next wave waits until the whole formation has been spawned and no enemy is left. Testing
    // enemyCount alone would skip ahead in the gaps between groups.
    if (spawnedCount >= static_cast<int32_t>(entries->size()) && enemyCount < 1) {
        // After the third wave the first follows again: (2 + 1) % 3 is 0.
        waveIndex = (waveIndex + 1) % waveCount();
        playSound(kNextWaveSound);
        waveStartTime = frameTime;
        entries = &waves[static_cast<size_t>(waveIndex)];
        spawnedCount = 0;
    }
    const auto elapsed = static_cast<float>(frameTime - waveStartTime);
    // Catches up after a slow frame: 0.7 seconds into wave 1, the entries for 0, 0.3 and 0.6 are
    // all spawned at once.
    while (spawnedCount < static_cast<int32_t>(entries->size())) {
        GuiSpriteWaveEntry* entry = (*entries)[static_cast<size_t>(spawnedCount)].get();
        if (elapsed < entry->delay) break;
        GuiSpriteEnemy* enemy = createEnemy();
        // With no free slot the count stays as it is, so the same entry is tried again in the next
        // frame instead of being lost.
        if (!enemy) break;
        enemy->setEntry(entry);
        ++spawnedCount;
    }
}

void GuiSpriteCtrl::updatePlayers() {
    player->update();
    if (!shipLost()) return;
    const int32_t width = getExtent().x;
    const int32_t height = getExtent().y;
    for (int32_t i = 0; i < kLostGameExplosions; ++i) {
        const float x = randomWithin(width);
        const float y = randomWithin(height);
        createExplosion({x, y}, kLargeExplosion);
    }
}

// Puts the picture at the 61st empty slot, which leaves 60 empty ones below it for sprites that
// are to be drawn under it.
void GuiSpriteCtrl::gameOver() {
    int32_t empty = 0;
    int32_t index = -1;
    for (int32_t i = 0; i < slotCount(); ++i) {
        if (sprites[static_cast<size_t>(i)]) continue;
        if (++empty > kSlotsBelowGameOver) {
            index = i;
            break;
        }
    }
    // Too few empty slots, so the list is extended. With 100 slots of which 12 are empty the index
    // is 148: the new slots 100 to 147 and the 12 make the 60.
    if (index < 0) index = slotCount() + kSlotsBelowGameOver - empty;
    if (GuiSprite* picture = getSprite(index)) {
        picture->image = kGameOverImage;
        picture->x = static_cast<float>(getExtent().x) * 0.5f;
        picture->y = static_cast<float>(getExtent().y) * 0.5f;
    }
    // Queued instead of raised, because this runs inside the player's update and a handler may
    // free the control. It is queued even when the picture found no slot.
    pending.push_back({true, 0});
}

void GuiSpriteCtrl::addScore() {
    score = saturateInt64ToInt32(static_cast<int64_t>(score) + kPointsPerEnemy);
    // Stores the total as it is now, so several kills in one frame each report their own score.
    pending.push_back({false, score});
}

GuiSpriteEnemy* GuiSpriteCtrl::createEnemy() {
    auto* enemy = new GuiSpriteEnemy(this);
    return place(enemy) ? enemy : nullptr;
}

// An enemy's shot is aimed once, at where the ship is when it is fired, and does not follow it.
// After the ship's loss the pointer still leads to the lost sprite, so shots go to where it ended.
GuiSprite* GuiSpriteCtrl::createBullet(Point2F position, bool enemy) {
    auto* bullet = new GuiSpriteBullet(this, enemy);
    bullet->x = position.x;
    bullet->y = position.y;
    if (enemy) {
        constexpr float kEnemyShotSpeed = 150;
        const float dx = player->ship ? player->ship->x - position.x : 0;
        const float dy = player->ship ? player->ship->y - position.y : 0;
        const float distance = std::sqrt(dx * dx + dy * dy);
        if (distance > 0) {
            // Scales the offset to a length of 150 whatever the distance: with the ship 30 to the
            // right and 40 below, the distance is 50, k is 3 and the velocity is (90, 120).
            const float k = kEnemyShotSpeed / distance;
            bullet->velocityX = dx * k;
            bullet->velocityY = dy * k;
        } else {
            // Fired from the ship's very centre there is no direction to aim along: straight down.
            bullet->velocityY = kEnemyShotSpeed;
        }
    }
    return place(bullet) ? bullet : nullptr;
}

GuiSprite* GuiSpriteCtrl::createExplosion(Point2F position, int32_t size) {
    auto* explosion = new GuiSpriteExplosion(this, size);
    explosion->x = position.x;
    explosion->y = position.y;
    return place(explosion) ? explosion : nullptr;
}

GuiSprite* GuiSpriteCtrl::createEffect(Point2F position, float duration, const TString& image) {
    auto* effect = new GuiSpriteEffect(this, duration);
    effect->x = position.x;
    effect->y = position.y;
    effect->image = image;
    return place(effect) ? effect : nullptr;
}

// Returns whether the hit landed, on the shield or on the ship. The ship's death is not handled
// here: its points may drop below zero, and the player's next update notices.
bool GuiSpriteCtrl::hitPlayers(Point2F point, int32_t damage, float reach) {
    GuiSprite* ship = player->ship;
    if (!ship || ship->hitPoints <= 0) return false;
    // The reach forms a square around the ship, edges included. Written as a negated test, so a
    // position that is not a number counts as a miss.
    if (!(std::fabs(ship->x - point.x) <= reach && std::fabs(ship->y - point.y) <= reach)) return false;
    GuiSprite* shield = player->shield;
    if (!shield || shield->hitPoints <= 0) {
        ship->hitPoints = saturateInt64ToInt32(static_cast<int64_t>(ship->hitPoints) - damage);
        player->updateHealthBar();
        return true;
    }
    // The shield takes the whole hit, even more than it had left.
    shield->hitPoints = saturateInt64ToInt32(static_cast<int64_t>(shield->hitPoints) - damage);
    if (shield->hitPoints <= 0) {
        shield->hitPoints = 0;
        // Like the lost ship, the shield is set aside and not freed: the update still moves it,
        // and the next hit reads its 0 points and goes through to the ship.
        if (slot(kShieldSlot) == shield) player->lostShield = takeSlot(kShieldSlot);
    }
    return true;
}

// --- the frame --------------------------------------------------------------------------------

void GuiSpriteCtrl::onPreRender() {
    GuiControl::onPreRender();
    PROFILE_SECTION("SpriteShooter");
    updateWaves();
    updatePlayers();
    const float height = static_cast<float>(getExtent().y);
    for (int32_t i = 0; i < kBackgroundTiles && i < slotCount(); ++i) {
        GuiSprite* tile = sprites[static_cast<size_t>(i)].get();
        if (!tile) continue;
        tile->y += kScrollStep;
        // Subtracts the height of three rows instead of setting a fixed place, which keeps the
        // rows exactly 314 apart: in a field 480 high, a tile reaching 482 goes to -460.
        if (tile->y >= height) tile->y -= kTileWrap;
    }
    moveSprites();
    repaint(false);
    // Last, because a handler may free the control, and nothing may touch its members after that.
    raisePendingEvents();
}

void GuiSpriteCtrl::moveSprites() {
    // The count is read at every step: sprites appended during the pass move in it too.
    for (int32_t i = 0; i < slotCount(); ++i) {
        GuiSprite* sprite = sprites[static_cast<size_t>(i)].get();
        // The slot is looked up again after move, which may have appended sprites and so moved the
        // vector's storage. A finished sprite only empties its slot; erasing it would shift the
        // rest and make the loop skip one.
        if (sprite && !sprite->move()) sprites[static_cast<size_t>(i)].reset();
    }
}

void GuiSpriteCtrl::raisePendingEvents() {
    if (pending.empty()) return;
    // A handler may start a new game (clearing nothing here) or free the control.
    const TVarHandle self(this);
    // The size is read again at each step, so events queued by a handler are raised in the same
    // pass.
    for (size_t i = 0; i < pending.size(); ++i) {
        // A copy, since a handler that queues another event may make the vector reallocate.
        const PendingEvent event = pending[i];
        if (event.playerDies)
            triggerEvent("onPlayerDies", "");
        else
            triggerEvent("onUpdateScore", "ii", event.score, kPointsPerEnemy);
        // Returns without the clear below, because pending has gone together with the control.
        if (!self.get()) return;
    }
    pending.clear();
}

void GuiSpriteCtrl::onRender(Point2I offset) {
    PROFILE_SECTION("SpriteShooterDraw");
    // Higher slots are painted over lower ones.
    for (int32_t i = 0; i < slotCount(); ++i) {
        const GuiSprite* sprite = sprites[static_cast<size_t>(i)].get();
        if (!sprite || sprite->image.isEmpty()) continue;
        const Point2I size = getImageSize(sprite->image);
        // Positions saturate: no NaN or endless value reaches the panel.
        int64_t px = static_cast<int64_t>(truncateToInt32(sprite->x)) + offset.x;
        int64_t py = static_cast<int64_t>(truncateToInt32(sprite->y)) + offset.y;
        // Background tiles are placed by their top left corner, all other sprites by their centre.
        if (i >= kBackgroundTiles) {
            px -= size.x / 2;
            py -= size.y / 2;
        }
        Draw_Image(sprite->image, saturateInt32(px), saturateInt32(py), size.x, size.y, 0, 0, size.x, size.y);
    }
    // Child controls come last and so appear above the game.
    renderChildControls(offset);
}

// --- input and files --------------------------------------------------------------------------

void GuiSpriteCtrl::onMouseDown(const GuiEvent& event) {
    makeFirstResponder();
    // Ties the pointer to this control until onMouseUp, so the release arrives here even if it
    // happens outside.
    mouseLock(event.pointerId);
}

void GuiSpriteCtrl::onMouseUp(const GuiEvent&) {
    mouseUnlock();
}

// A path file that arrives late is loaded into each entry that names it. Before the first frame
// there are no entries, and buildWaves will load the file itself.
bool GuiSpriteCtrl::onFileDownloaded(const TString& fileName) {
    bool taken = GuiControl::onFileDownloaded(fileName);
    // The reload stands on the left of the "or" below, so it runs for each entry even after one
    // has already taken the file.
    for (const std::vector<std::unique_ptr<GuiSpriteWaveEntry>>& wave : waves)
        for (const std::unique_ptr<GuiSpriteWaveEntry>& entry : wave)
            taken = entry->reloadPaths(fileName) || taken;
    return taken;
}
