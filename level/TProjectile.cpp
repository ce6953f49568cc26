// Projectile flight: the shot that makes a projectile, its frame step and the script shot.
//
// Shot numbers come from scripts and from the server and may be anything a double holds: each
// is brought into its range here (NaN counts as 0), so that no position or height of a
// projectile ever becomes NaN.
#include "level/TProjectile.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "anim/TKelnoAni.h"
#include "base/TList.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "level/LocalView.h"
#include "level/TServerLevel.h"
#include "net/TClient.h"
#include "net/hooks.h"
#include "script/TScriptMachine.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kMaxSpeed = 5;
constexpr double kLevelTiles = TServerLevel::kSize;
// Above this a projectile has flown out of sight.
constexpr double kHighestFlight = 170;
// A level-flight projectile meets walls only this low.
constexpr double kHighestWallHit = 3;
// The point of a projectile that meets players, NPCs and walls, from its position.
constexpr double kHitPointX = 1.5;
constexpr double kHitPointY = 2;

double zeroIfNaN(double value) {
    return std::isnan(value) ? 0.0 : value;
}

// 0 <= angle < 2 pi. Infinite angles point nowhere and read as 0; a tiny negative angle (or
// rounding on a huge one) lands on 2 pi or outside, which is the direction 0.
double normalisedAngle(double angle) {
    if (!std::isfinite(angle)) return 0;
    const double turned = angle - std::floor(angle / kTwoPi) * kTwoPi;
    return turned >= 0 && turned < kTwoPi ? turned : 0.0;
}

double clampedVerticalAngle(double zangle) {
    if (std::isnan(zangle)) return 0;
    return std::clamp(zangle, -kPi / 2, kPi / 2);
}

double clampedSpeed(double speed) {
    if (std::isnan(speed)) return 0;
    return std::clamp(speed, 0.0, kMaxSpeed);
}

// Whole degrees (a hair above the exact value, so 44.99995 degrees counts as 45) to the kani
// direction: 0 up, 1 left, 2 down, 3 right.
int directionOf(double angle) {
    const double degrees = std::floor(angle * 180 / kPi + 0.0001);
    if (degrees >= 45 && degrees <= 134) return 0;
    if (degrees >= 135 && degrees <= 224) return 1;
    if (degrees >= 225 && degrees <= 314) return 2;
    return 3;
}

// The animation step that shows the vertical speed, from rising steeply (0) to falling fast (6).
int pitchStep(double zspeed) {
    if (zspeed >= 0.8) return 0;
    if (zspeed >= 0.5) return 1;
    if (zspeed >= 0.2) return 2;
    if (zspeed >= -0.2) return 3;
    if (zspeed >= -0.6) return 4;
    if (zspeed >= -1.2) return 5;
    return 6;
}

bool withinHeight(double z, double low, double high) {
    return z >= low && z <= high;
}

// The NPC search appends to a list; one kept for the game thread spares an array per frame.
// Its first slot holds a marker that is never removed, so that emptying it after a search keeps
// the array (a list that drops to no item frees it).
TList& npcScratch() {
    static TList* const list = [] {
        auto* made = new TList;
        made->add(nullptr);
        return made;
    }();
    return *list;
}

}  // namespace

// --- the projectile ------------------------------------------------------------------------------

TProjectile::TProjectile(TServerLevel* level) : TKaniObject(level) {
    classTable = table();
    isProjectile = true;
    // Its own height, never below the ground.
    zGiven = true;
    zAbsolute = false;
}

TProjectile::~TProjectile() {
    delete params;
    params = nullptr;
}

bool TProjectile::step() {
    setdir(directionOf(angle));

    // The move and the new height change the drawn area together: it is repainted before and
    // after, as setlocalx, setlocaly and setz would each do for their own change.
    repaint();
    if (!(angle == trigAngle_)) {
        trigAngle_ = angle;
        cosAngle_ = std::cos(angle);
        sinAngle_ = std::sin(angle);
    }
    const double length = horiz ? 1.0 : speed;
    const double newX = localx + cosAngle_ * length;
    const double newY = localy - sinAngle_ * length;
    if (newX != localx || newY != localy) {
        localx = newX;
        localy = newY;
        bspPending = true;
    }

    bool ended = false;
    double height = 0;
    {
        // Both heights and the repaint between them stand on the ground under the new position:
        // it is read once. Nothing below runs a script.
        const HeldGround ground(*this);
        if (!horiz) {
            double g = hasOwnGravity ? gravity : ::gravity;
            // A script may set the default gravity to anything; NaN would make the height NaN.
            if (std::isnan(g)) g = 0;
            zspeed -= g / 20;
            const double before = getz();
            z = before + zspeed;
            repaint();
            height = getz();
            // The ground held it up by more than a hair: it has landed.
            ended = (zspeed < 0 && height >= before + zspeed + 0.1) || height > kHighestFlight;
        } else {
            zspeed = 0;
            double low = 0;
            double high = kLevelTiles;
            if (localPlayerWorld().neighbourhoodInUse(ownLocalPlayer())) {
                low = -kLevelTiles;
                high = 2 * kLevelTiles;
            }
            repaint();
            const double x = localx + kHitPointX;
            const double y = localy + kHitPointY;
            ended = !(x >= low && x < high) || !(y >= low && y < high);
            height = getz();
        }
    }

    TKelnoAni* animation = getAni();
    if (!animation || animation->loop) {
        playAnimation();
    } else if (anistep < pitchStep(zspeed)) {
        // Forward only, until the step that shows the pitch; it never plays backwards.
        playAnimation();
    }

    if (ended) return true;

    const double worldX = localx + kLevelTiles * mapX;
    const double worldY = localy + kLevelTiles * mapY;

    // The hit tests below only read: they share one view of the local player, taken after the
    // animation (whose scripts may move it).
    LocalView storage;
    const LocalView* view = localView(storage) ? &storage : nullptr;

    if (!ownShot && view) {
        TLevelObject* player = view->object;
        const double dx = worldX - player->getWorldX();
        const double dy = worldY - player->getWorldY();
        // The height (a ground lookup) only for a player within reach.
        if (std::abs(dx) < 2 && std::abs(dy) < 2) {
            const double pz = player->getz();
            if (withinHeight(height, pz - 1, pz + 3)) return true;
        }
    }

    if (!level) return false;
    const double hitX = worldX + kHitPointX;
    const double hitY = worldY + kHitPointY;

    if (TKelnoVar* other = level->findPlayerInArea(view, hitX, hitY, 0, 0);
        other && other != getFromPlayer()) {
        if (auto* player = dynamic_cast<TLevelObject*>(other)) {
            const double pz = player->getz();
            if (withinHeight(height, pz - 1, pz + 3)) return true;
        }
    }

    TList& found = npcScratch();
    level->findNPCsInArea(view, &found, hitX, hitY, 0, 0, true);
    bool npcHit = false;
    for (int i = 1; i < found.count(); ++i) {
        auto* npc = dynamic_cast<TKaniObject*>(static_cast<TKelnoVar*>(found.get(i)));
        if (!npc || !clientActors().npcBlocksProjectiles(npc)) continue;
        double width = 0;
        double tall = 0;
        netActors().npcTileSize(npc, width, tall);
        const double nz = npc->getz();
        if (withinHeight(height, nz - 1, nz + tall)) npcHit = true;
    }
    while (found.count() > 1) found.removeAt(found.count() - 1);
    if (npcHit) return true;

    if (horiz && height <= kHighestWallHit) return level->isWallAt(view, hitX, hitY, false);
    return false;
}

// --- the shot ------------------------------------------------------------------------------------

TProjectile* TServerLevel::shoot(double x, double y, double z, double angle, double zangle, double speed,
                                 double gravity, bool hasOwnGravity, const TString& ani,
                                 const TString& aniParams, const TString& paramsText, bool report) {
    angle = normalisedAngle(angle);
    zangle = clampedVerticalAngle(zangle);
    speed = clampedSpeed(speed);
    x = zeroIfNaN(x);
    y = zeroIfNaN(y);
    z = zeroIfNaN(z);
    gravity = zeroIfNaN(gravity);

    // Positions are counted from the script player's map cell; a shot the server reports may
    // come while no script runs, and then the level's own cell places it.
    int32_t column = mapX;
    int32_t row = mapY;
    if (auto* shooter = dynamic_cast<TLevelObject*>(currentPlayer.get())) {
        column = shooter->mapX;
        row = shooter->mapY;
    }

    auto* projectile = new TProjectile(this);
    projectile->mapX = column;
    projectile->mapY = row;
    projectile->setlocalx(x - kLevelTiles * column);
    projectile->setlocaly(y - kLevelTiles * row);
    projectile->setz(z);

    projectile->angle = angle;
    projectile->speed = std::cos(zangle) * speed;
    projectile->zspeed = std::sin(zangle) * speed;
    projectile->horiz = speed == 0;
    projectile->gravity = gravity;
    projectile->hasOwnGravity = hasOwnGravity;
    projectile->params = machineServices().newArrayVarFromString(paramsText);

    projectile->setActive(true);
    projectiles.add(projectile);
    projectile->setAni(ani, aniParams, false);
    // An ended projectile goes with the next projectile pass.
    projectile->step();

    if (report) {
        if (TClient* client = currentClient()) {
            // The shoot parameters go with it from setshootparams' text (the network's hook).
            client->sendShoot(projectile->getlocalx() + kLevelTiles * projectile->mapX,
                              projectile->getlocaly() + kLevelTiles * projectile->mapY, z, angle, zangle,
                              speed, hasOwnGravity ? gravity : ::gravity, ani, aniParams);
        }
    }
    return projectile;
}

void scriptShoot(TServerLevel* level, double x, double y, double z, double angle, double zangle, double speed,
                 const TString& ani, const TString& aniParams) {
    TKelnoVar* shooter = currentPlayer;
    if (!level || !shooter) return;
    TProjectile* projectile =
        level->shoot(x, y, z, angle, zangle, speed, gravity, true, ani, aniParams, shootParamsText(), true);
    TScriptMachine* machine = currentUniverse ? currentUniverse->machine : nullptr;
    TKelnoVar* running = machine ? machine->currentObject : nullptr;
    if (running && scriptActors().isServerWeapon(running) && shooter == localPlayer())
        projectile->ownShot = true;
}
