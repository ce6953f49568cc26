// The maps under the pointer: players near a point of the big map or the minimap, the map hint
// with their names, a click on a player icon (its queued chat line as the map message, or the
// scripts' "onMapClick") and the Ctrl+click warp on the big map. Game thread only.
#pragma once

#include "base/TString.h"

class TGame;
class TList;

// New list (TServerPlayer*; the caller deletes it, not the players) of the players whose map
// icon lies within 20 (Manhattan distance) of the screen point, in list order with the nearest
// moved to the front; null while no map is shown or there is no local player or no players list.
TList* Game_findPlayersAtMapPoint(int x, int y);
// Their nicknames, one per line; outside the big map at most ten, then "...".
TString Game_getMapTooltipText(int x, int y);
// True when a player's icon took the click.
bool Game_onMapClick(int x, int y);
// Ctrl+click on the big map (x, y relative to the view area): offline a warp, online the chat
// command "warpto x y level". Nothing outside the map's grid or past the end of its level list.
void Game_warpToMapPoint(int x, int y);
// Right click (x, y relative to the view area): "onOpenProfileWindow" for the first player whose
// body the world point hits, the local player first unless the server restricts that.
void Game_openProfileAt(int x, int y);
// On every pointer move over the world view: shows or hides the map hint.
void Game_updateMapTooltip(TGame* game);

// The nickname as the map message shows it: cut before "(" and trimmed; longer than 8 characters
// becomes its first 8 and ".".
TString mapShortName(const TString& nickname);
