// The board packets: whole boards (0, 101), layer blocks (107) and board rectangles (7, 186).
// Each writes a level's layers and repaints what changed in the local player's view; a board that
// completes the player's warp enters the awaited level instead. installBoardPackets() registers
// the handlers in net's dispatch table. Game thread only.
#pragma once

class TClient;
class TString;

void onBoardData(TClient& client, const TString& data);
void onRawBoard(TClient& client, const TString& data);
void onBoardLayers(TClient& client, const TString& data);
// Packet 7: a rectangle of the current level; it goes to the player's level (or the packet level
// the player does not show).
void onBoardModify(TClient& client, const TString& data);
// Packet 186: a rectangle of the loaded level at a cell of the player's map.
void onMapBoardModify(TClient& client, const TString& data);

// Registers the handlers above; called by installView().
void installBoardPackets();
