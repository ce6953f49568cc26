// The script variables of the world's constants that the session keeps: gravity, waterheight
// and allrenderobjecttypes.
#include <cmath>

#include "client/SessionState.h"
#include "script/TScriptProperty.h"

namespace {

// Every kind of object the world renderer draws, one bit each.
constexpr int32_t kAllRenderObjectTypes = 63;

// Scripts write any number: a NaN would reach every projectile's height and every water test,
// so it is stored as 0.
double storedNumber(double value) {
    return std::isnan(value) ? 0.0 : value;
}

}  // namespace

void registerWorldVariables() {
    new TScriptProperty(
        "gravity", 'd', [](TKelnoVar*) -> double { return gravity; },
        [](TKelnoVar*, double value) { gravity = storedNumber(value); });
    new TScriptProperty(
        "waterheight", 'd', [](TKelnoVar*) -> double { return waterheight; },
        [](TKelnoVar*, double value) { waterheight = storedNumber(value); });
    new TScriptProperty(
        "allrenderobjecttypes", 'i', [](TKelnoVar*) -> int32_t { return kAllRenderObjectTypes; }, nullptr);
}
