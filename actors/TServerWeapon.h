// TServerWeapon: a script object that belongs to the local player instead of a level. It is an
// NPC with its weapon flag set and its own class table; the NPC code gives it its weapon
// behaviour (its script works in the local player's level, it follows the local player, and the
// universe runs it ahead of other objects).
//
// The local player creates weapons (TPlayer::addWeapon) and keeps them in its "weapons" array.
// The weapon list's folder and "Back" entries are weapons too (listEntry set): they belong to the
// list that made them and are never registered anywhere.
//
// Game thread only.
#pragma once

#include <cstdint>

#include "actors/TServerNPC.h"
#include "base/TString.h"

class TProperties;

class TServerWeapon : public TServerNPC {
public:
    explicit TServerWeapon(const TString& weaponName);
    ~TServerWeapon() override;

    // The script table "TServerWeapon" (parent "TServerNPC"): made on first use, lives as long
    // as the process.
    static TProperties* table();

    // --- fields (after the NPC's) -------------------------------------------------------------
    // Only on the weapon list's own folder and "Back" entries.
    bool listEntry = false;
    // The entry's cell in the weapon list, pixels from the local player's view origin.
    int32_t cellRect[4] = {0, 0, 0, 0};
    int32_t iconWidth = 0;
    int32_t iconHeight = 0;
};

// Whether the object is a weapon: an NPC whose weapon flag is set.
bool isWeaponObject(TKelnoVar* object);

// Registers the script table "TServerWeapon" and adds the players' and NPCs' file-update steps
// (actors/FileRefreshers.h), which the actors install with the weapons.
void installWeapons();
