// TProjectile: an arrow, a fireball or a thrown item that a script or the server shoots into a
// level (TServerLevel::shoot, the only creator). Each frame it moves along its angle, rises and
// falls under gravity, turns its animation to its direction and pitch, and ends when it lands,
// leaves the board, or hits the local player, another player, a projectile-blocking NPC or a
// wall. A hit changes nothing but the projectile's own life.
//
// The level owns its projectiles (its "projectiles" list) and steps them in its per-frame pass.
// The shooter is held weakly: a shooter that is deleted first reads as none.
//
// Game thread only.
#pragma once

#include <limits>

#include "anim/TKaniObject.h"
#include "base/TString.h"
#include "vm/TVarHandle.h"

class TServerLevel;

class TProjectile : public TKaniObject {
public:
    // Active, own-height (never below the ground), in no list yet.
    explicit TProjectile(TServerLevel* level);
    ~TProjectile() override;

    // One frame of flight; true when the projectile has ended and must be removed.
    bool step();
    // Called by the level's pass just before it removes an ended projectile; nothing here.
    void onEnd() {}

    // The player who shot it (never hit by its own shot); null when none or deleted since.
    TKelnoVar* getFromPlayer() const { return fromplayer.get(); }
    void setFromPlayer(TKelnoVar* player) { fromplayer.set(player); }

    // The script table "TProjectile"; made on first use, lives as long as the process.
    static TProperties* table();

    // --- fields ----------------------------------------------------------------------------------
    // Radians, 0 <= angle < 2 pi; 0 points right (+x), pi / 2 up (-y).
    double angle = 0;
    // Tiles per frame, horizontal.
    double speed = 0;
    // Height units per frame; positive rises.
    double zspeed = 0;
    // Level flight: one tile per frame, no gravity, ends at the board's edge.
    bool horiz = false;
    double gravity = 0;
    // Use gravity rather than the script variable "gravity".
    bool hasOwnGravity = false;
    // Shot by a weapon script of the local player: it never hits the local player.
    bool ownShot = false;
    // The shot parameters as an array variable; owned, may be null.
    TKelnoVar* params = nullptr;

private:
    TVarHandle fromplayer;
    // cos and sin of the angle they were worked out for: a shot keeps its angle for life, so a
    // frame pays for them only when the angle changed (never NaN after the first frame's check,
    // as a NaN angle is never equal to itself and is worked out anew, as before).
    double trigAngle_ = std::numeric_limits<double>::quiet_NaN();
    double cosAngle_ = 1;
    double sinAngle_ = 0;
};

// Registers the script table "TProjectile" and the global script function "setshootparams".
// Later calls do nothing.
void registerProjectiles();
// The level's script function "shoot": nothing without a script player; otherwise a reported
// shot with the default gravity as its own and the shoot parameters of setshootparams. A weapon
// script of the local player makes an own shot, which never hits the local player.
void scriptShoot(TServerLevel* level, double x, double y, double z, double angle, double zangle, double speed,
                 const TString& ani, const TString& aniParams);
// The text that setshootparams set last (empty at start, kept after a shot).
TString& shootParamsText();
