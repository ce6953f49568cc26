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

    // New code from the server: the weapon takes the current server's protection level, the code
    // is cached (encoded with mode and key, 8 bytes) and offered to the offline cache, runs, and
    // hears "playerenters" at once. A cache that cannot be written is logged; the code runs all
    // the same.
    void receiveCode(const TString& code, int mode, const uint8_t* key);
    // The server says its code is the cached copy whose stored body has this CRC-32: a valid copy
    // runs as received code does (the protection level stays), anything else asks the server for
    // the weapon once. Nothing without a current client.
    void loadCachedCode(int mode, const uint8_t* key, uint32_t crc);

    // --- fields (after the NPC's) -------------------------------------------------------------
    // Only on the weapon list's own folder and "Back" entries.
    bool listEntry = false;
    // The entry's cell in the weapon list, pixels from the local player's view origin.
    int32_t cellRect[4] = {0, 0, 0, 0};
    int32_t iconWidth = 0;
    int32_t iconHeight = 0;
};

// Where a weapon's received code is cached: user folder + "weblevels/weapons/" + the escaped
// server name + "/" + the escaped weapon name + ".code" (escaping keeps a "/" or ".." in a name
// inside the server's folder). "" when the file name would pass the file systems' 255-byte limit:
// such a weapon is not cached.
TString getWeaponCodeFilename(const TString& weaponName);

// Whether the object is a weapon: an NPC whose weapon flag is set.
bool isWeaponObject(TKelnoVar* object);

// Registers the script table "TServerWeapon" and adds the players' and NPCs' file-update steps
// (actors/FileRefreshers.h), which the actors install with the weapons.
void installWeapons();
