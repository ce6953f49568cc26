// PlayerView: what one local player sees, drawn into its part of the screen. It keeps the tile
// buffers that hold the painted tiles around the view and draws the player's frame: black
// without a level, the map page, or the world with its tile layers, the sorted objects and the
// overlays between them.
//
// Each local player has one view, made when it is first asked for and deleted with the player
// (the player's teardown tells the view's seam). The session makes the view of the user's own
// player and draws every local player's view once a frame.
//
// The operations are grouped by the file that defines them. Game thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "level/LevelBoard.h"

class TPlayer;
class TServerLevel;
class TTilesBuffer;

class PlayerView {
public:
    explicit PlayerView(TPlayer& player);
    virtual ~PlayerView();
    PlayerView(const PlayerView&) = delete;
    PlayerView& operator=(const PlayerView&) = delete;

    // --- the views of the local players (PlayerView.cpp) -----------------------------------------
    // The player's view, made on first use.
    static PlayerView& of(TPlayer& player);
    // The player's view when it has one; null for a null player or one without a view.
    static PlayerView* find(const TPlayer* player);
    // Puts a view of the caller's making in place of its player's (a test watching what the view
    // is asked to do); the old view goes.
    static PlayerView& adopt(std::unique_ptr<PlayerView> view);
    // Deletes the player's view, if it has one.
    static void forget(const TPlayer* player);
    // Puts the views behind the local player's PlayerViews seam (player/hooks.h).
    static void installHooks();

    TPlayer& player() const { return player_; }

    // --- tile buffers (ViewTileBuffers.cpp) ----------------------------------------------------
    // The buffer of a layer (layers above 100 use 100), appending the missing ones; the buffers
    // made by a call are opaque exactly when layer is 0.
    TTilesBuffer* getTileBuffer(int32_t layer);
    int32_t tileBufferCount() const { return static_cast<int32_t>(tileBuffers.size()); }
    void initTileBuffers();
    void resizeTileBuffers();
    // After a change of the window: the view area anew, the tile buffers resized and a full
    // redraw.
    void resizeView();
    void invalidateTileBuffers();
    void freeTileBuffers();
    // The complete repaint (nothing, redrawPending kept, without a current level).
    void redrawTileBuffers();
    // Follows the view origin in steps of 4 tiles, repainting the uncovered strips.
    void scrollTileBuffers();
    // The frame's step: the pending complete repaint, then following the view origin.
    void updateTileBuffers();
    // Repaint a rectangle of level tiles (relative to the current level).
    void drawTilesArea2D(int32_t layer, int32_t x, int32_t y, int32_t width, int32_t height);
    void drawTilesArea3D(int32_t layer, int32_t x, int32_t y, int32_t width, int32_t height);
    // Paints one cell (level tiles) of a layer's buffer. Virtual so that a test can see which
    // cells a repaint reaches.
    virtual void drawBufferTile(int32_t layer, int32_t x, int32_t y);
    // After a tile change: clipped to the buffered area, nothing while tileRedrawSuspended.
    // Virtual so that a test can see the rectangles asked for.
    virtual void redrawTilesArea(int32_t layer, int32_t x, int32_t y, int32_t width, int32_t height);
    // A rectangle a script changed (x, y in map tiles): repaint and, online, send it.
    void updateBoard(int32_t layer, int32_t x, int32_t y, int32_t width, int32_t height);
    // Presents the buffers in the view.
    void drawTileLayers();
    void drawTerrainGrid();

    // --- board changes (ViewBoard.cpp) ------------------------------------------------------------
    // Repaints what a board change did to a level (its areas in that level's tiles): a level
    // outside the player's neighbourhood is beyond anything the buffers hold.
    void repaintBoardAreas(const TServerLevel& level, const std::vector<BoardArea>& areas);
    // A rectangle of tiles from the server (tiles as setBoardTiles takes them) onto a level; a
    // null level is the player's, or the level the packets speak of when the player does not show
    // it (then nothing is repainted).
    void applyServerTiles(TServerLevel* level, int32_t layer, int32_t x, int32_t y, int32_t width,
                          int32_t height, const int32_t* tiles);

    // --- map exploration (ViewMapExploration.cpp) ---------------------------------------------
    // While automapping is on, what the view shows is painted into the map's part pictures once
    // the view moved far enough, and the part left behind is saved.
    void updateMapExploration();

    // --- the frame (ViewFrame.cpp) ----------------------------------------------------------------
    // One frame of the view, called by Game_Draw. Virtual so that the session's tests can watch
    // the frame's order without drawing a world.
    virtual void drawView();
    // The sorted objects in bands with the texts, tint, grid, HUD and menus between them.
    void drawWorld();

    // --- fields --------------------------------------------------------------------------------
    // One buffer per tile layer, over the player's buffered area (its bufferOrigin and size).
    std::vector<std::unique_ptr<TTilesBuffer>> tileBuffers;
    bool redrawPending = true;
    // Tile changes repaint nothing while this is set.
    bool tileRedrawSuspended = false;

private:
    TPlayer& player_;
};
