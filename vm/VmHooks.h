// What the script machine and name resolution need of subsystems built after them: players,
// NPCs and weapons, their levels, the local player and the client-variable holder.
//
// Those subsystems install their answers into the table when they land. Until then nothing is a
// player, an NPC or a weapon, nothing has a level, there is no local player and nothing is a
// client-variable holder. Tests replace hooks with fakes and call resetVmHooks() afterwards.
// Game thread only.
#pragma once

class TKelnoVar;

struct VmHooks {
    // Whether the object is a player script object. An NPC, though built on the player class,
    // answers false here and true to isServerNPC: the machine treats the two apart (a player
    // becomes the current player, an NPC the current object and NPC). Default: false.
    bool (*isServerPlayer)(TKelnoVar* object) = nullptr;
    // Whether the object is an NPC script object. Default: false.
    bool (*isServerNPC)(TKelnoVar* object) = nullptr;
    // Whether the object is a weapon NPC (an NPC whose weapon flag is set). Default: false.
    bool (*isServerWeapon)(TKelnoVar* object) = nullptr;
    // The level object (a script object: what the script name "level" stands for) that a player
    // or NPC is in, read through its level field, or null. Default: null.
    TKelnoVar* (*levelOf)(TKelnoVar* playerOrNpc) = nullptr;
    // The user's own player, or null. Default: null.
    TKelnoVar* (*localPlayer)() = nullptr;
    // Whether the object holds a player's client variables (its own writers report changes to
    // the server). Default: false.
    bool (*isClientVar)(TKelnoVar* object) = nullptr;
    // A random number between two bounds (the built-in library's generator, installed with its
    // random hooks). Default: the lower bound.
    double (*randomDouble)(double a, double b) = nullptr;
};

// The process-wide table; the later subsystems set its fields directly.
VmHooks& vmHooks();
// Back to every default (tests).
void resetVmHooks();

// The calls the machine makes; each gives the default answer for a null object or when its hook
// is not set.
bool isServerPlayer(TKelnoVar* object);
bool isServerNPC(TKelnoVar* object);
bool isServerWeapon(TKelnoVar* object);
TKelnoVar* levelOf(TKelnoVar* playerOrNpc);
// Named apart from the local-player subsystem's own `localPlayer` pointer.
TKelnoVar* localPlayerObject();
bool isClientVar(TKelnoVar* object);
double vmRandomDouble(double a, double b);
