// TDrawableObject: the script object at the root of everything the world view draws (level
// objects, and through them kani objects, players, NPCs, projectiles and show-images).
//
// Life: a drawable lives as long as its owner (a level, a player list, a show-image list) keeps
// it. Every frame in which it is drawn the world renderer rewrites its view context, its own
// transforms, its sort key and lastDrawTime: the viewer's add operation copies the viewer's
// view context and the tops of the drawing stacks into it, updateSortKey orders it, and
// drawTransformed draws it. Between frames those fields keep last frame's values.
//
// Layers: internal codes 9 and below are world layers (positions in level tiles, drawn through
// the view transform); 10 and above are screen layers (positions in screen pixels). Scripts see
// 0, 1, 2, 3 and n >= 4 for the codes -1, 0, 1, 8 and n + 6.
//
// The view an object is drawn for comes with every draw call (anim/DrawContext.h); a moved
// object repaints in the view of the user's own player (anim/hooks.h). Game thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "anim/DrawContext.h"
#include "script/TKelnoVar.h"
#include "scriptlib/Geometry.h"
#include "scriptlib/TTransform2D.h"

class TColorTransform;
class TProperties;

// Float rectangle {x, y, width, height}: visible and shape rectangles of drawables.
struct RectF {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

class TDrawableObject : public TKelnoVar {
public:
    // Internal layer codes up to this one are world layers.
    static constexpr int32_t kLastWorldLayer = 9;
    // Each layer unit lifts the y sort key by this much, above any y within a view.
    static constexpr double kLayerSortStep = 100000.0;

    // A native script object with the "TDrawableObject" table, layer 0, no explicit height.
    TDrawableObject();
    explicit TDrawableObject(const TString& name);
    ~TDrawableObject() override;

    // --- virtual operations, after those of TKelnoVar ---------------------------------------
    // The point whose y orders the object within its layer (also where the ground is sampled).
    virtual Point2F getOrderPoint();
    // Puts the object (and what it draws with it) on the viewer's draw list.
    virtual void addDrawObjects(DrawContext* viewer);
    virtual void draw(DrawContext* viewer);
    virtual double getlocalx();
    // A changed value repaints the old and the new area; the same value costs nothing.
    virtual void setlocalx(double value);
    virtual double getlocaly();
    virtual void setlocaly(double value);
    virtual double getz();
    virtual void setz(double value);
    // The viewer's pixel of (getlocalx(), getlocaly()), lifted by the height.
    virtual Point2I getScreenPos(DrawContext* viewer);
    virtual Point2I getScreenCenter(DrawContext* viewer);
    virtual void checkFreeResources();
    virtual RectF getVisibleRectangle();
    // Marks the visible rectangle dirty in the local player's view (screen or level region).
    virtual void repaint();
    // The same for a visible rectangle the caller has already worked out.
    void repaintArea(const RectF& visible);

    // --- drawing -----------------------------------------------------------------------------
    // Recomputes the sort key from the order point, the layer and the view context.
    void updateSortKey();
    // Draws under the own transforms, stamping lastDrawTime with frameTime; pops exactly what it
    // pushed (a push refused by a full stack is not popped).
    void drawTransformed(DrawContext* viewer);
    // Copies the transform into the own record (made on first use); null changes nothing.
    void setOwnTransform(const TTransform2D* transform);
    void setOwnColorTransform(const TColorTransform* transform);
    void clearOwnTransform();
    void clearOwnColorTransform();
    const TTransform2D* getOwnTransform() const { return ownTransform.get(); }
    const TColorTransform* getOwnColorTransform() const { return ownColorTransform.get(); }

    // --- layers --------------------------------------------------------------------------------
    bool isWorldLayer() const { return layer <= kLastWorldLayer; }
    // The layer as scripts number it.
    int32_t getScriptLayer() const { return scriptLayerOf(layer); }
    // For subclasses that let scripts write the layer: a negative value is ignored.
    void setScriptLayer(int32_t scriptLayer);
    static int32_t scriptLayerOf(int32_t internalLayer);
    // Saturates at the top of the int range.
    static int32_t internalLayerOf(int32_t scriptLayer);

    // The script table; made on first use, lives as long as the process.
    static TProperties* table();

    // --- fields --------------------------------------------------------------------------------
    double localx = 0;  // level tiles on world layers, screen pixels on screen layers
    double localy = 0;
    double z = 0;  // height above the ground, tiles
    int32_t layer = 0;
    bool zGiven = false;    // the object has an explicit height
    bool zAbsolute = true;  // that height is used without the ground under it
    double sortKeyX = 0;
    double sortKeyY = 0;
    double sortKeyZ = 0;
    TViewContext viewContext;
    // Set once a viewer's context was copied into viewContext. Until then a world layer repaints
    // in the world: its view is the world view, which it has not been drawn into yet, and the
    // record's default context would send a new object's first repaint to the screen region, in
    // tiles taken for pixels.
    bool viewContextCopied = false;
    double lastDrawTime = 0;  // frameTime of the last draw

private:
    void initDrawable();

    // Reused from frame to frame; only objects drawn under a non-empty stack have them.
    std::unique_ptr<TTransform2D> ownTransform;
    std::unique_ptr<TColorTransform> ownColorTransform;
};

// The viewer's pixel at which position (x, y) of the object lies (getScreenPos): on a
// world layer the height is subtracted from y when asked and the viewer's view transform
// applies; the result is floored after adding 0.0001 and offset by the viewer's view origin.
// (0, 0) for a null viewer or object.
Point2I viewerScreenPos(DrawContext* viewer, TDrawableObject* object, double x, double y, bool subtractZ);

// The object as a drawable, or null (also for null). Frames ask this for every object they list:
// the few most derived types already found to be drawables are matched by identity before the
// class tree is walked.
TDrawableObject* asDrawableObject(TKelnoVar* object);

// The viewer's view context; the identity with layer base 0 without a viewer.
TViewContext viewContextOf(DrawContext* viewer);
