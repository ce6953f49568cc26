/*
 * Moves the shooter's enemies, bullets, explosions and effects one frame at a time; a move that
 * returns false says that the sprite is finished. An enemy takes its place from a Bézier path
 * added to a base point, and when the path ends nextPath shifts the base and picks the next state
 * and path. Bullets advance by velocity times elapsed frameTime and look for something to strike.
 * A hit on an enemy or an enemy bullet only lowers its hitPoints; the victim explodes in its own
 * next move. Constructors, destructors and state changes together keep the owner's counters, which
 * limit divers and enemy shots.
 */
#include "games/SpriteShooterSprites.h"

#include <cmath>
#include <numbers>

#include "base/MathUtil.h"
#include "graphics/FrameTime.h"

namespace {

// 24 pictures make a full turn, 15 degrees apart. Only types 0 and 1 have such a set; other types
// use one fixed picture.
constexpr int32_t kRotationFrames = 24;
constexpr int32_t kRotatingTypes = 2;
constexpr int32_t kSmallExplosion = 0;
constexpr int32_t kLargeExplosion = 1;
constexpr int32_t kExplosionFrames[2] = {14, 13};
// The homing curve arrives from this far below the formation place and, after an attack, leaves
// upwards by as much.
constexpr float kHomingLead = 50;
// Divers stay on their attack paths while they remain in this band (from the top to the bottom).
constexpr float kAttackBandTop = 80;
// An enemy that left at the bottom comes back this far above the top, near where it left.
constexpr float kReentryY = -20;
constexpr int32_t kReentrySpread = 200;
// The chances are percentages compared with a draw modulo 100, so 50 passes for the draws 0 to 49.
constexpr int32_t kAttackChance = 50;
constexpr int32_t kSecondAttackChance = 90;
constexpr int32_t kLargeShotChance = 25;
constexpr int32_t kRamDamage = 100;
constexpr float kRamReach = 20;
constexpr float kShotReach = 20;
constexpr float kStrikeReach = 25;
// An ordinary enemy with 200 hit points takes two shots, the large one with 1500 takes fifteen,
// and an enemy bullet with 50 takes one.
constexpr int32_t kPlayerShotDamage = 100;
constexpr int32_t kEnemyShotDamage = 40;
constexpr float kPlayerShotSpeed = 250;
constexpr float kShotEffectTime = 0.25f;
constexpr float kEnemyShotVolume = 0.5f;
constexpr float kStrikeVolume = 0.5f;
constexpr float kEnemyExplosionVolume = 0.25f;

// These strings are never freed, so no destructor can invalidate them while sprites are torn down
// at exit.
const TString& kPlayerShotImage = *new TString("starvex_shot0.png");
const TString& kEnemyShotImage = *new TString("starvex_shot0_enemy.png");
const TString& kShotEffectImage = *new TString("starvex_shotfx.png");
const TString& kEnemyShotSound = *new TString("skills_alienshoot2.wav");
const TString& kEnemyExplosionSound = *new TString("zone_explosion3.wav");

// Names built once: the rotation frames and explosion frames change every frame or so, and the
// move pass makes no texts.
const TString& rotationImage(int32_t type, int32_t frame) {
    static const std::vector<TString>& names = *[] {
        auto* made = new std::vector<TString>;
        for (int32_t kind = 0; kind < kRotatingTypes; ++kind)
            for (int32_t f = 0; f < kRotationFrames; ++f) {
                TString name("starvex_alien");
                name += kind;
                name += '_';
                name += f;
                name += ".png";
                made->push_back(name);
            }
        return made;
    }();
    return names[static_cast<size_t>(type * kRotationFrames + frame)];
}

TString fixedImage(int32_t type) {
    static const TString& large = *new TString("starvex_alien4.png");
    if (type == GuiSpriteEnemy::kLargeType) return large;
    TString name("starvex_alien");
    name += type;
    name += ".png";
    return name;
}

// Both sizes get 14 names so that one row length serves the index: size 1, frame 3 is 17. The
// large row's last name goes unused, because that explosion ends at frame 13.
const TString& explosionImage(int32_t size, int32_t frame) {
    static const std::vector<TString>& names = *[] {
        auto* made = new std::vector<TString>;
        for (int32_t look = kSmallExplosion; look <= kLargeExplosion; ++look)
            for (int32_t f = 0; f < kExplosionFrames[kSmallExplosion]; ++f) {
                TString name("starvex_explosion");
                name += look;
                name += '_';
                name += f;
                name += ".png";
                made->push_back(name);
            }
        return made;
    }();
    return names[static_cast<size_t>(size * kExplosionFrames[kSmallExplosion] + frame)];
}

const TString& strikeSound() {
    static const TString* const names[] = {new TString("zone_bulletfx1.wav"),
                                           new TString("zone_bulletfx2.wav"),
                                           new TString("zone_bulletfx3.wav")};
    return *names[GuiSpriteCtrl::drawRandom() % 3];
}

// The subtraction is done in 64 bits and clamped, so very low hit points cannot wrap round to a
// large positive number.
int32_t lessHitPoints(int32_t hitPoints, int32_t damage) {
    return saturateInt64ToInt32(static_cast<int64_t>(hitPoints) - damage);
}

}  // namespace

// --- enemies ----------------------------------------------------------------------------------

GuiSpriteEnemy::GuiSpriteEnemy(GuiSpriteCtrl* owner) : GuiSprite(owner, Kind::enemy) {
    hostile = true;
    hitPoints = kHitPoints;
    homingPath.appendPoint({0, 0});
    homingPath.appendPoint({0, 0});
    if (owner) ++owner->enemyCount;
}

// An enemy killed during a dive must give its diver place back, or the places would run out and no
// enemy would attack again. isDiving reads the state, so state and diverCount have to change
// together.
GuiSpriteEnemy::~GuiSpriteEnemy() {
    if (!owner) return;
    if (isDiving()) --owner->diverCount;
    --owner->enemyCount;
}

// Starts the path clock and puts the enemy at its start point. With a null entry nothing more is
// set, and the next move returns false.
void GuiSpriteEnemy::setEntry(GuiSpriteWaveEntry* e) {
    entry = e;
    pathStart = frameTime;
    if (!e) return;
    base = e->start;
    x = base.x;
    y = base.y;
    if (e->type == kLargeType) hitPoints = kLargeHitPoints;
    setFrame(kDownFrame);
}

void GuiSpriteEnemy::setFrame(int32_t f) {
    // An unchanged frame returns early, which spares building a name in fixedImage. The first call
    // always passes when an entry is set, because frame starts at -1.
    if (f == frame || !entry) return;
    frame = f;
    if (entry->type >= 0 && entry->type < kRotatingTypes && f >= 0 && f < kRotationFrames)
        image = rotationImage(entry->type, f);
    else
        image = fixedImage(entry->type);
}

bool GuiSpriteEnemy::move() {
    if (!entry || !owner) return false;
    // Death is handled here whatever took the hit points, so shots and ramming both score, and the
    // score is added once.
    if (hitPoints < 1) {
        GuiSpriteCtrl::playSound(kEnemyExplosionSound, kEnemyExplosionVolume);
        owner->createExplosion({x, y}, kLargeExplosion);
        owner->addScore();
        return false;
    }
    if (!path) path = entry->path(GuiSpriteWaveEntry::entryPath);
    auto t = static_cast<float>(frameTime - pathStart);
    // A missing path has no segments and ends at once.
    const int32_t segments = path ? path->getSegmentCount() : -1;
    // One segment lasts one unit of frameTime. The surplus carries over: a path of 3 segments left
    // at t = 3.2 starts the next one at 0.2. The count was taken before nextPath replaces the
    // path, and the old count is the one to subtract.
    if (t >= static_cast<float>(segments)) {
        nextPath();
        pathStart += segments;
        t -= static_cast<float>(segments);
    }
    Point2F point;
    if (path) path->getPosition(t, point);
    x = base.x + point.x;
    y = base.y + point.y;
    if (!rotate) {
        setFrame(kDownFrame);
    } else {
        if (path) path->getTangent(t, tangent);
        const auto angle = static_cast<float>(getAngle(tangent.x, tangent.y));
        // Half a sector is added so that truncation picks the nearest picture. An angle of 3π/2
        // gives 18.5 and so frame 18, kDownFrame; one just below 2π gives 24, which the remainder
        // turns into 0.
        const double sector = (static_cast<double>(angle) + std::numbers::pi / kRotationFrames) *
                              kRotationFrames / (2 * std::numbers::pi);
        setFrame(saturateToInt32(sector) % kRotationFrames);
    }
    // Once the ship is lost, enemies keep flying but neither fire nor ram.
    if (owner->shipLost()) return true;
    fireIfChosen();
    if (owner->hitPlayers({x, y}, kRamDamage, kRamReach)) {
        // Ramming costs the enemy 100 as well, so an ordinary one at full strength is used up by
        // its second contact.
        hitPoints = lessHitPoints(hitPoints, kRamDamage);
        owner->createExplosion({x, y}, kSmallExplosion);
    }
    return true;
}

void GuiSpriteEnemy::fireIfChosen() {
    // Enemies that are entering, homing or on their second attack do not take this shot. The draw
    // is made on every move, so a fireChance of 3 passes for 0, 1 and 2, about 3 percent per
    // frame.
    if (owner->enemyBulletCount < owner->maxEnemyBullets &&
        (state == State::formation || state == State::attacking)) {
        const auto r = static_cast<float>(GuiSpriteCtrl::drawRandom() % 100);
        if (r < owner->fireChance) {
            owner->createBullet({x, y}, true);
            owner->createEffect({x, y}, kShotEffectTime, kShotEffectImage);
            GuiSpriteCtrl::playSound(kEnemyShotSound, kEnemyShotVolume);
            return;
        }
    }
    // The large enemy's extra shots ignore the limit on enemy bullets.
    if (entry->type == kLargeType && GuiSpriteCtrl::drawRandom() % 100 < kLargeShotChance) {
        owner->createBullet({x, y}, true);
        GuiSpriteCtrl::playSound(kEnemyShotSound, kEnemyShotVolume);
    }
}

// The points are relative to the base, which must be final before this call. With base (100, 50)
// and home (160, 90) the curve ends at (60, 40), and its last handle at (60, 90) lies below, so
// the enemy arrives moving up.
void GuiSpriteEnemy::buildHomingPath(Point2F departure) {
    const Point2F arrival{entry->home.x - base.x, entry->home.y - base.y};
    homingPath.setPoint(0, {0, 0});
    homingPath.setPoint(1, departure);
    homingPath.setPoint(2, {arrival.x, arrival.y + kHomingLead});
    homingPath.setPoint(3, arrival);
}

void GuiSpriteEnemy::nextPath() {
    if (!entry) return;
    const int32_t segments = path ? path->getSegmentCount() : -1;
    // Neighbouring cubic segments share a point, so two segments end at index 6. Adding that end
    // to the base makes the next path start where this one stopped; an idle path must end at (0,
    // 0) for the enemy to keep its place.
    const Point2F end = path ? path->getPoint(3 * segments) : Point2F{};
    base.x += end.x;
    base.y += end.y;
    const float height = static_cast<float>(owner->getExtent().y);
    const bool inBand = kAttackBandTop <= y && y < height;
    TBezierPath* idle = entry->path(GuiSpriteWaveEntry::idlePath);
    TBezierPath* attack = entry->path(GuiSpriteWaveEntry::attackPath);
    TBezierPath* second = entry->path(GuiSpriteWaveEntry::secondAttackPath);
    switch (state) {
        case State::formation:
            if (owner->diverCount < owner->maxDivers && attack &&
                GuiSpriteCtrl::drawRandom() % 100 < kAttackChance) {
                state = State::attacking;
                path = attack;
                // The place is taken once per dive. Changing between attack and second attack
                // leaves the count alone, as both states are diving.
                ++owner->diverCount;
            } else {
                path = idle;
            }
            break;
        case State::entering: {
            // The homing curve leaves in the direction in which the entry path arrived.
            const Point2F before = path ? path->getPoint(3 * segments - 1) : Point2F{};
            // The last handle's direction is carried on so the curves join without a kink: a
            // handle at (90, 40) and an end at (100, 60) give the departure (10, 20).
            buildHomingPath({end.x - before.x, end.y - before.y});
            state = State::homing;
            path = &homingPath;
            savedState = State::formation;
            savedPath = idle;
            break;
        }
        case State::attacking:
            if (second && GuiSpriteCtrl::drawRandom() % 100 < kSecondAttackChance && inBand) {
                state = State::secondAttack;
                path = second;
            } else {
                returnToFormation();
            }
            break;
        case State::secondAttack:
            // No draw is made here, so a diver still in the band always goes back to its first
            // attack path.
            if (attack && inBand) {
                state = State::attacking;
                path = attack;
            } else {
                returnToFormation();
            }
            break;
        case State::homing:
            // The homing path ended at the formation place, so the base is now exactly there and
            // the idle path runs around it.
            state = savedState;
            path = savedPath;
            // In its place the enemy faces down.
            rotate = false;
            break;
        default:
            state = State::formation;
            path = idle;
            break;
    }
}

void GuiSpriteEnemy::returnToFormation() {
    if (y > static_cast<float>(owner->getExtent().y)) {
        // The offset runs from -100 to 99, so an enemy that left at x = 300 comes back between 200
        // and 399. One that did not pass the bottom flies home from where its path ended.
        const int32_t spread = GuiSpriteCtrl::drawRandom() % kReentrySpread;
        base = {x + static_cast<float>(spread - kReentrySpread / 2), kReentryY};
    }
    buildHomingPath({0, -kHomingLead});
    // This must come before the state changes, because isDiving would then be false and the place
    // would stay taken.
    if (isDiving()) --owner->diverCount;
    state = State::homing;
    rotate = true;
    savedState = State::formation;
    path = &homingPath;
    savedPath = entry->path(GuiSpriteWaveEntry::idlePath);
}

// --- bullets ----------------------------------------------------------------------------------

GuiSpriteBullet::GuiSpriteBullet(GuiSpriteCtrl* owner, bool enemy) : GuiSprite(owner, Kind::bullet) {
    lastTime = frameTime;
    hitPoints = kHitPoints;
    hostile = enemy;
    image = enemy ? kEnemyShotImage : kPlayerShotImage;
    if (enemy) {
        damage = kEnemyShotDamage;
        if (owner) ++owner->enemyBulletCount;
    } else {
        damage = kPlayerShotDamage;
        velocityY = -kPlayerShotSpeed;
    }
}

GuiSpriteBullet::~GuiSpriteBullet() {
    if (owner && hostile) --owner->enemyBulletCount;
}

bool GuiSpriteBullet::move() {
    if (!owner) return false;
    if (hitPoints < 1) {
        owner->createExplosion({x, y}, kSmallExplosion);
        return false;
    }
    // Measuring from the bullet's own last move keeps its speed independent of the frame rate: a
    // step of 0.04 carries a player's shot up by 10.
    const auto dt = static_cast<float>(frameTime - lastTime);
    x += velocityX * dt;
    y += velocityY * dt;
    lastTime = frameTime;
    // Written so that a position that is not a number leaves too.
    const Point2I extent = owner->getExtent();
    if (!(x >= 0 && x < static_cast<float>(extent.x) && y >= 0 && y < static_cast<float>(extent.y)))
        return false;
    if (!hostile) {
        // The count can be read once, since the only sprite added during the loop, the explosion,
        // is followed at once by a return.
        const int32_t count = owner->slotCount();
        for (int32_t i = 0; i < count; ++i) {
            GuiSprite* target = owner->slot(i);
            if (!target || target == this || !target->hostile || target->kind == Kind::plain) continue;
            // The reach is a square, 25 to each side. The first match in slot order takes the hit,
            // not the nearest, and the shot is spent on it.
            if (!(std::fabs(target->x - x) <= kStrikeReach && std::fabs(target->y - y) <= kStrikeReach))
                continue;
            GuiSpriteCtrl::playSound(strikeSound(), kStrikeVolume);
            target->hitPoints = lessHitPoints(target->hitPoints, damage);
            owner->createExplosion({x, y}, kSmallExplosion);
            return false;
        }
        return true;
    }
    if (owner->hitPlayers({x, y}, damage, kShotReach)) {
        GuiSpriteCtrl::playSound(strikeSound(), kStrikeVolume);
        owner->createExplosion({x, y}, kSmallExplosion);
        return false;
    }
    return true;
}

// --- explosions and effects -------------------------------------------------------------------

bool GuiSpriteExplosion::move() {
    // The frame starts at -1, so the first move shows picture 0. It advances per move and not by
    // time, so a faster frame rate shortens the explosion.
    ++frame;
    const int32_t shown = size == kSmallExplosion ? kSmallExplosion : kLargeExplosion;
    if (frame >= kExplosionFrames[shown]) return false;
    image = explosionImage(shown, frame);
    return true;
}

GuiSpriteEffect::GuiSpriteEffect(GuiSpriteCtrl* owner, float duration)
    : GuiSprite(owner, Kind::plain), startTime(frameTime), duration(duration) {}

// The comparison is strict: an effect of 0.25 started at 10 is gone once frameTime reaches 10.25,
// and a duration of zero ends on the first move.
bool GuiSpriteEffect::move() {
    return startTime + static_cast<double>(duration) > frameTime;
}
