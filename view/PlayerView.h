// PlayerView: what one local player sees, drawn into its part of the screen. It keeps the tile
// buffers that hold the painted tiles around the view and the draw list with its transform
// stacks, and draws the player's frame: black without a level, the map page, or the world with
// its tile layers, the sorted objects and the overlays between them. It is the DrawContext
// every object of the world is drawn for.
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

#include "anim/DrawContext.h"
#include "base/TList.h"
#include "level/LevelBoard.h"
#include "scriptlib/TColorTransform.h"
#include "scriptlib/TTransform2D.h"

class TKelnoVar;
class TPlayer;
class TServerLevel;
class TTilesBuffer;

class PlayerView : public DrawContext {
public:
    explicit PlayerView(TPlayer& player);
    ~PlayerView() override;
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
    // Puts the views behind the seams of the player, the levels and the animation objects
    // (player/hooks.h, level/hooks.h, anim/hooks.h).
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

    // --- what the objects drawn ask of the view (PlayerView.cpp) --------------------------------
    TViewContext viewContext() override;
    void setViewContext(const TViewContext& context) override;
    Point2I viewOrigin() override;
    Point2I viewSize() override;
    TKaniObject* viewerObject() override;
    int frameCounter() override;
    bool hasLevel() override;
    bool onWorldMap() override;
    uint32_t viewFlags() override;
    uint32_t displayOptions() override;
    bool ratingDisplayOn() override;
    void addDrawObject(TDrawableObject* object) override { addDrawable(object); }
    // Scales and turns about the object's screen centre (in single precision, as the objects
    // keep their looks); false for a null object or a full stack.
    bool pushObjectTransform(TDrawableObject* object, double sx, double sy, double angle) override;
    bool pushObjectColorTransform(const TColorTransform& transform) override {
        return pushColorTransform(transform);
    }
    void popObjectTransform() override { popTransform(); }
    void popObjectColorTransform() override { popColorTransform(); }
    void drawWorldImage(const TString& image, double x, double y, bool worldLayer, int sx, int sy, int width,
                        int height, double zoom) override;
    void drawImagePart(const TString& image, int x, int y, int sx, int sy, int width, int height,
                       TKaniObject* bodyColorOwner) override;
    void drawWorldText(const TString& text, double x, double y, int colour, bool deferred) override;
    RectD worldTextArea(const TString& text, double x, double y) override;
    void drawSpriteAt(int sprite, double x, double y) override;
    void drawSpriteCentered(int sprite, double x, double y) override;
    void setSpriteSheetOverride(const TString& image) override;
    void repaintScreenRect(RectD rect) override;
    void repaintLevelRect(RectD rect) override;
    void repaintLevelRectNextFrame(RectD rect) override;

    // --- transform stacks and the draw-object list (ViewDrawList.cpp) ---------------------------
    // Each pushes the top combined with the argument (at most 100 entries; a full stack refuses:
    // false).
    bool pushTransform(const TTransform2D& transform);
    void popTransform();
    bool pushColorTransform(const TColorTransform& transform);
    void popColorTransform();
    void clearTransformStacks();
    const TTransform2D* getTopTransform() const;
    const TColorTransform* getTopColorTransform() const;
    // Draws the entries whose sort key lies in [from, to).
    void drawObjectsInRange(TList* list, double from, double to);
    // -1, 0 or 1: sort key, z, x, then address.
    static int compareDrawObjects(TDrawableObject* a, TDrawableObject* b);
    // Lists a script value when it is a drawable (null and anything else: nothing).
    void listObject(TKelnoVar* object);
    // The same for an object already known to be a drawable (the world code lists itself so).
    void addDrawable(TDrawableObject* drawable);
    // The frame's sorted list; the caller deletes the list, not the objects.
    TList* getDrawObjects();
    // One object with everything it adds, into the control being rendered: a view at (0, 0) the
    // size of the main canvas, the view transform, a list of its own.
    void drawSingleObject(TKelnoVar* object);
    // The frame's list for the world pass: collected, keyed and sorted into frameDrawList (kept
    // from frame to frame, so a warm frame allocates nothing); its first frameDrawCount entries.
    void collectFrameDrawObjects();
    // Draws the entries of the frame's list whose sort key lies in [from, to), found by binary
    // search (the list is sorted by key first).
    void drawFrameBand(double from, double to);
    // One collected entry's keys, NaN read as minus infinity (see compareDrawObjects).
    struct FrameKey {
        double y, z, x;
    };

    // --- fields --------------------------------------------------------------------------------
    // One buffer per tile layer, over the player's buffered area (its bufferOrigin and size).
    std::vector<std::unique_ptr<TTilesBuffer>> tileBuffers;
    bool redrawPending = true;
    // Tile changes repaint nothing while this is set.
    bool tileRedrawSuspended = false;

    // The list being collected (the frame's, getDrawObjects' or drawSingleObject's); null between
    // collections, when nothing is listed.
    TList* drawList = nullptr;

private:
    // Collects into drawList (set by the caller) for this view; the stacks are emptied after.
    void collectDrawObjects();
    // Keys the entries and sorts them with the order relation.
    static void keyAndSort(void** entries, int count);
    // The tops of the stacks into the object's own transforms (none under empty stacks).
    [[gnu::noinline]] void takeOwnTransforms(TDrawableObject* drawable);
    // Keys what the world pass collected and writes it, sorted, into frameDrawList.
    void sortFrameDrawObjects();

    TPlayer& player_;

    // The draw-object list and the stacks. The stacks live in vectors that keep their storage
    // (a TList frees its array whenever it empties, which would cost an allocation per pushing
    // object per frame). The world pass's list is frameDrawList, written in place: entries past
    // frameDrawCount are null.
    std::vector<TTransform2D> transformStack;
    std::vector<TColorTransform> colorTransformStack;
    TList frameDrawList;
    int32_t frameDrawCount = 0;
    // The world pass's working storage, kept from frame to frame so a warm frame allocates
    // nothing. frameCollected holds the objects in the order they were listed only while the
    // frame is collected and sorted (it is emptied after, so it never keeps an object); frameKeys
    // are their keys by the same places. frameOrder is the last sorted order as places in that
    // collected order (never pointers): a frame lists the same objects in the same order as the
    // one before and few move, so laid out in the last order they are nearly sorted.
    // frameBandKeys are the sorted entries' y keys, so finding a band reads one compact array
    // instead of an object per probe.
    std::vector<TDrawableObject*> frameCollected;
    std::vector<FrameKey> frameKeys;
    std::vector<int32_t> frameOrder;
    std::vector<double> frameBandKeys;
};
