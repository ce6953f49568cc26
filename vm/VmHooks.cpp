/*
 * Holds one table of function pointers and guards each call through it, so callers need not test
 * for an unset hook.
 */
#include "vm/VmHooks.h"

namespace {

VmHooks hooks;

}  // namespace

VmHooks& vmHooks() {
    return hooks;
}

void resetVmHooks() {
    hooks = VmHooks();
}

bool isServerPlayer(TKelnoVar* object) {
    // The null test comes first, so the hook itself never receives a null object from here.
    return object && hooks.isServerPlayer && hooks.isServerPlayer(object);
}

bool isServerNPC(TKelnoVar* object) {
    return object && hooks.isServerNPC && hooks.isServerNPC(object);
}

bool isServerWeapon(TKelnoVar* object) {
    return object && hooks.isServerWeapon && hooks.isServerWeapon(object);
}

TKelnoVar* levelOf(TKelnoVar* playerOrNpc) {
    if (!playerOrNpc || !hooks.levelOf) return nullptr;
    return hooks.levelOf(playerOrNpc);
}

TKelnoVar* localPlayerObject() {
    return hooks.localPlayer ? hooks.localPlayer() : nullptr;
}

bool isClientVar(TKelnoVar* object) {
    return object && hooks.isClientVar && hooks.isClientVar(object);
}

double vmRandomDouble(double a, double b) {
    if (hooks.randomDouble) return hooks.randomDouble(a, b);
    // Without a generator the smaller bound comes back in either order: (5, 2) gives 2.
    return a < b ? a : b;
}
