#include "anim/TLevelObject.h"

#include <algorithm>
#include <cmath>

#include "base/Log.h"
#include "base/MathUtil.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "vm/hooks.h"

namespace {

// saturateToInt32(std::floor(value)), without the library call that a processor without a
// rounding instruction makes of floor (every ground height asks twice): inside the int32 range
// the value is truncated and stepped down below a negative fraction; NaN and far values take
// the general path.
int32_t flooredTile(double value) {
    if (value >= -2147483648.0 && value < 2147483648.0) {
        const auto truncated = static_cast<int64_t>(value);
        return static_cast<int32_t>(truncated - (static_cast<double>(truncated) > value ? 1 : 0));
    }
    return saturateToInt32(std::floor(value));
}

// The level whose teardown is deleting its objects now (game thread only).
const TServerLevel* closingLevel = nullptr;

}  // namespace

TLevelObject::ClosingLevel::ClosingLevel(const TServerLevel* level) : previous_(closingLevel) {
    closingLevel = level;
}

TLevelObject::ClosingLevel::~ClosingLevel() {
    closingLevel = previous_;
}

bool TLevelObject::isLevelClosing(const TServerLevel* level) {
    return level && level == closingLevel;
}

TLevelObject::TLevelObject(TServerLevel* level) {
    classTable = table();
    setLevel(level);
}

TLevelObject::~TLevelObject() = default;

void TLevelObject::setLevel(TServerLevel* newLevel) {
    level = newLevel;
    const Point2I cell = clientLevels().mapCell(newLevel);
    mapX = cell.x;
    mapY = cell.y;
}

void TLevelObject::setAttachedTo(TLevelObject* host) {
    attachedTo.set(host);
}

void TLevelObject::playAnimation() {}

// --- height ------------------------------------------------------------------------------------

double TLevelObject::getz() {
    if (getAttachedTo()) {
        // The final host has no host of its own, so its getz ends there.
        if (TLevelObject* host = finalHost()) return host->getz();
    }
    return heightOverGround();
}

TLevelObject* TLevelObject::finalHost() {
    TLevelObject* host = getAttachedTo();
    for (int hosts = 1; host; ++hosts) {
        TLevelObject* next = host->getAttachedTo();
        if (!next) return host;
        if (hosts >= kMaxAttachmentHosts) break;
        host = next;
    }
    if (!attachmentCycleLogged) {
        attachmentCycleLogged = true;
        logFailure(
            getLogName() + ": attached through more than 16 hosts or in a cycle; it keeps its own height",
            "engine");
    }
    return nullptr;
}

double TLevelObject::heightOverGround() {
    if (zGiven && zAbsolute) return z;
    const double own = zGiven ? z : 0.0;
    double ground = 0;
    if (groundHolds > 0) {
        const GroundReading& held = heldGroundHere();
        if (!held.counts) return own;
        ground = held.ground;
    } else if (!readGround(ground)) {
        return own;
    }
    return std::max(ground, own);
}

bool TLevelObject::readGround(double& ground) {
    if (!vmLevels().levelOf(localPlayer())) return false;
    const Point2F point = getOrderPoint();
    ground = groundHeightAt(point.x, point.y);
    return true;
}

const TLevelObject::GroundReading& TLevelObject::heldGroundHere() {
    GroundReading& held = heldReading;
    if (held.made && held.localx == localx && held.localy == localy && held.mapX == mapX && held.mapY == mapY)
        return held;
    held.localx = localx;
    held.localy = localy;
    held.mapX = mapX;
    held.mapY = mapY;
    held.ground = 0;
    held.counts = readGround(held.ground);
    held.made = true;
    return held;
}

double TLevelObject::groundUnder() {
    if (groundHolds > 0) {
        const GroundReading& held = heldReading;
        if (held.made && held.counts && held.localx == localx && held.localy == localy && held.mapX == mapX &&
            held.mapY == mapY) {
            return held.ground;
        }
    }
    const Point2F point = getOrderPoint();
    return groundHeightAt(point.x, point.y);
}

TLevelObject::HeldGround::HeldGround(TLevelObject& object) : object_(object) {
    ++object.groundHolds;
    object.heldGroundHere();
}

TLevelObject::HeldGround::HeldGround(TLevelObject& object, OnFirstUse) : object_(object) {
    ++object.groundHolds;
}

TLevelObject::HeldGround::~HeldGround() {
    // The last hold drops the reading: the ground may change once nobody holds it.
    if (--object_.groundHolds == 0) object_.heldReading.made = false;
}

double groundHeightAt(double x, double y) {
    // The tile holds the point (floored, as every level query does); NaN and far positions
    // saturate to some tile and then read its corners (0 outside the loaded levels).
    const int32_t tileX = flooredTile(x);
    const int32_t tileY = flooredTile(y);
    float corners[4] = {0, 0, 0, 0};
    clientLevels().tileCornerHeights(tileX, tileY, corners);
    const float fx = static_cast<float>(x - tileX);
    const float fy = static_cast<float>(y - tileY);
    const float left = corners[0] + (corners[2] - corners[0]) * fy;
    const float right = corners[1] + (corners[3] - corners[1]) * fy;
    const float height = left + (right - left) * fx;
    return std::isfinite(height) ? height : 0.0;
}

// --- script coordinates ------------------------------------------------------------------------

double TLevelObject::clampedCoordinate(double value) {
    if (std::isnan(value)) return 0.0;
    if (clientLevels().isWorldMap(level)) return value;
    return std::clamp(value, 0.0, kLevelSize);
}

void TLevelObject::setWorldX(double value) {
    setlocalx(clampedCoordinate(value) - mapX * kLevelSize);
}

void TLevelObject::setWorldY(double value) {
    setlocaly(clampedCoordinate(value) - mapY * kLevelSize);
}

void TLevelObject::setScriptZ(double value) {
    if (value >= kLowestScriptZ && value <= kHighestScriptZ) {
        setz(value);
        zGiven = true;
    } else {
        zGiven = false;
    }
}
