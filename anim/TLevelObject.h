// TLevelObject: a drawable placed in a level. It knows its level and where that level lies in
// its world map (mapX, mapY, counted in levels of 64 tiles), so that scripts read and write x and
// y in world-map coordinates while the object keeps level-local ones; it can be attached to a
// host (a player or NPC carrying it), whose height it then takes.
//
// The level is opaque here (levels lie above this folder): its map cell, whether it is a world
// map and its script object come through ClientLevels. The level is not owned and changes
// only through setLevel, called by the code that moves the object. The host is held weakly: a
// host that dies reads as no host.
//
// Height (getz): an attached object reads its host's height. Attachments are followed through
// at most kMaxAttachmentHosts hosts; a longer chain or a cycle counts as no host (logged once
// per object), so that A attached to B attached to A cannot recurse without end.
//
// Game thread only.
#pragma once

#include <cstdint>

#include "anim/TDrawableObject.h"
#include "vm/TVarHandle.h"

class TServerLevel;

class TLevelObject : public TDrawableObject {
public:
    static constexpr int kMaxAttachmentHosts = 16;
    // The range of a script height; a value outside it hands the object back to the ground.
    static constexpr double kLowestScriptZ = -50.0;
    static constexpr double kHighestScriptZ = 170.0;
    // Tiles per level side.
    static constexpr double kLevelSize = 64.0;

    // A native script object with the "TLevelObject" table, in the level (may be null).
    explicit TLevelObject(TServerLevel* level = nullptr);
    ~TLevelObject() override;

    double getz() override;
    // --- virtual operations added after those of TDrawableObject -----------------------------
    // Null detaches.
    virtual void setAttachedTo(TLevelObject* host);
    // The per-frame animation step; nothing here.
    virtual void playAnimation();

    // The host, or null (also when it has died). Only TLevelObjects are ever stored.
    TLevelObject* getAttachedTo() const { return static_cast<TLevelObject*>(attachedTo.get()); }
    // Moves the object to another level: its map cell is read anew.
    void setLevel(TServerLevel* newLevel);

    // --- script coordinates --------------------------------------------------------------------
    // local + map cell x 64.
    double getWorldX() { return getlocalx() + mapX * kLevelSize; }
    double getWorldY() { return getlocaly() + mapY * kLevelSize; }
    // Outside a world map the value is clamped to 0..64 first (NaN reads as 0), then the map
    // cell's offset is taken off.
    void setWorldX(double value);
    void setWorldY(double value);
    // -50..170 becomes the own height; anything else clears the own-height flag and leaves z.
    void setScriptZ(double value);

    // The script table; made on first use, lives as long as the process.
    static TProperties* table();

    // A level being destroyed marks itself for as long as it deletes its objects (nested
    // teardowns each mark their own). An object of a marked level leaves the level's trees
    // without asking where it stood: its height would be read through the local player's
    // level and neighbourhood, which may be destroyed already, and the level's whole area
    // goes with it anyway.
    class ClosingLevel {
    public:
        explicit ClosingLevel(const TServerLevel* level);
        ~ClosingLevel();
        ClosingLevel(const ClosingLevel&) = delete;
        ClosingLevel& operator=(const ClosingLevel&) = delete;

    private:
        const TServerLevel* previous_;
    };
    static bool isLevelClosing(const TServerLevel* level);

    // Holds the ground under the object for a caller that reads its height several times at one
    // position with nothing in between that could change the ground (the local player's level,
    // its heights): one frame of a projectile reads it for both repaints and before and after
    // its change of height, and drawing reads it for the height and again for the shadows. While
    // a hold lasts, getz and groundUnder take the ground from the object's one reading as long as
    // the object stays where it was read (a move reads the ground anew and keeps that reading).
    // Holds nest and share the reading; the last to end drops it. Each ends with its scope,
    // before anything that may run a script.
    class HeldGround {
    public:
        // Reads the ground now unless a hold already has it at this position.
        explicit HeldGround(TLevelObject& object);
        // Reads it on first use instead: for a caller that may not need the ground at all.
        enum OnFirstUse { onFirstUse };
        HeldGround(TLevelObject& object, OnFirstUse);
        ~HeldGround();
        HeldGround(const HeldGround&) = delete;
        HeldGround& operator=(const HeldGround&) = delete;

    private:
        TLevelObject& object_;
    };

    // The ground height under the order point: the held reading when a hold has one here for a
    // local player's level, else read now.
    double groundUnder();

    // --- fields ----------------------------------------------------------------------------------
    TServerLevel* level = nullptr;
    int32_t mapX = 0;
    int32_t mapY = 0;
    // The time (getAbsoluteTime) of the last fixed step (runFixedSteps); 0 before the first.
    double fixedStepTime = 0;

private:
    // The height without a host: own, ground or both, as the flags say.
    double heightOverGround();
    // The ground under the order point; false (ground untouched) while the local player has no
    // level, when no ground counts.
    bool readGround(double& ground);
    // The last host of the chain, or null for a chain that is too long or cyclic.
    TLevelObject* finalHost();
    double clampedCoordinate(double value);

    TVarHandle attachedTo;
    bool attachmentCycleLogged = false;
    // The one reading of the ground that the holds share: where it was read (the level-local
    // position and the map cell), whether any ground counts there (false while the local player
    // has no level: getz then reads the object's own height alone) and the height.
    struct GroundReading {
        double localx = 0;
        double localy = 0;
        int32_t mapX = 0;
        int32_t mapY = 0;
        bool made = false;
        bool counts = false;
        double ground = 0;
    };
    // The holds in force (none: every height reads the ground anew).
    int32_t groundHolds = 0;
    GroundReading heldReading;
    // The held reading, made now when it is missing or was made elsewhere; only while held.
    const GroundReading& heldGroundHere();
};

// The ground height (tiles) at a world-map point: the bilinear interpolation of the four corner
// heights of its tile. 0 while the local player's level uses no heights (the corners read 0).
double groundHeightAt(double x, double y);

// Registers the script tables "TDrawableObject" and "TLevelObject" (merged with their parents).
void registerDrawableAndLevelObjects();
