// The packets that change the local player's weapons: 33 adds or updates one, 34 deletes one,
// and the "weapon" kind of 140 (code for the weapon code cache) and 197 (the cached copy is
// current) reaches a carried weapon. 140 and 197 of every other kind go down to net/'s class
// branches. installPlayerWeaponPackets() (from installPlayer) registers them in net/'s dispatch
// table under the table's names; tests may call them directly. Game thread only.
#pragma once

class TClient;
class TString;

// Packet 33: the weapon's name as a short string, then its NPC attributes to the end. Ignored
// while the client mode is 1 (the login stage still rises to 3), for a nameless weapon and when
// the name runs past the data.
void onWeaponAdd(TClient& client, const TString& data);
// Packet 34: the data is the whole name of the weapon to delete.
void onWeaponRemove(TClient& client, const TString& data);
// Packets 140 and 197.
void onScriptCode(TClient& client, const TString& data);
void onScriptCodeCurrent(TClient& client, const TString& data);

// Registers the handlers above.
void installPlayerWeaponPackets();
