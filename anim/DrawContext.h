// DrawContext: the view an object is drawn for, handed down every draw call (the `viewer` of
// addDrawObjects, draw, getScreenPos, drawTransformed …). The objects of the world ask it what
// they need of the view that shows them: its context and extent, its draw list and drawing
// stacks, the images, texts and sprites it draws, and the areas it repaints. A local player's
// view implements it; the objects never learn which player looks.
//
// Every body is the answer of no view: nothing is listed, drawn or repainted, and a test's view
// overrides only what it watches. Game thread only.
#pragma once

#include <cstdint>

#include "scriptlib/Geometry.h"
#include "scriptlib/TTransform2D.h"

class TColorTransform;
class TDrawableObject;
class TKaniObject;
class TString;

// The draw context a drawable copies from the view that listed it.
struct TViewContext {
    // Layer of the enclosing draw context: 0 for the world view, a show-image's layer while
    // objects are drawn inside it; 10 until a view's context is copied in.
    int32_t layerBase = 10;
    // Level positions (tiles) to screen pixels for that context.
    TTransform2D viewTransform;
};

class DrawContext {
public:
    virtual ~DrawContext() = default;

    // --- the view --------------------------------------------------------------------------------
    // The layer of the view's draw context (0 for the world view) and its transform from level
    // positions (tiles) to screen pixels. Default: layer base 0 and the identity.
    virtual TViewContext viewContext() {
        TViewContext context;
        context.layerBase = 0;
        return context;
    }
    // The top-left screen pixel of the view (split-screen views differ), and its size in
    // pixels. Defaults: (0, 0).
    virtual Point2I viewOrigin() { return {}; }
    virtual Point2I viewSize() { return {}; }
    // Both as one rectangle of panel pixels.
    RectI viewArea() {
        const Point2I origin = viewOrigin();
        const Point2I size = viewSize();
        return RectI{origin.x, origin.y, size.x, size.y};
    }
    // Puts another context in place while the objects inside a show-image are listed; the
    // lister puts the old one back. Default: nothing.
    virtual void setViewContext(const TViewContext& context) {}
    // The player whose view this is, as the kani object it is: its enabled features decide
    // which names and labels show, and it lists itself. Default: null.
    virtual TKaniObject* viewerObject() { return nullptr; }
    // The view's frame counter (odd frames hide the sprites of blinking objects). Default: 0.
    virtual int frameCounter() { return 0; }
    // Whether the viewer is in a level (the ground under objects then counts). Default: false.
    virtual bool hasLevel() { return false; }
    // Whether the view shows a world map: it then gathers the NPCs and players of all the map's
    // levels itself, and a level lists only its projectiles and fading show-images. Default: false.
    virtual bool onWorldMap() { return false; }
    // The view flags of the draw list: 2 shows players, 4 shows NPCs. Default: 0.
    virtual uint32_t viewFlags() { return 0; }
    // The viewer's display options (bit 0x10 shows other players' show-images) and its switch
    // that shows every player's rating. Defaults: 0x10, false.
    virtual uint32_t displayOptions() { return 0x10; }
    virtual bool ratingDisplayOn() { return false; }

    // --- the draw list ---------------------------------------------------------------------------
    // Lists the object (may be null: nothing) on the view's draw list of the frame, copying the
    // view context and the tops of the view's drawing stacks into it. Default: nothing (the
    // object is not drawn).
    virtual void addDrawObject(TDrawableObject* object) {}
    // While objects are listed: pushes onto the view's own drawing-transform stack scale(sx, sy)
    // and a rotation by -angle about the object's screen centre, and onto its colour-transform
    // stack the given transform, each combined with the top; whether an entry was pushed (a full
    // stack refuses). The pops remove the top entries. Defaults: false, false, nothing, nothing.
    virtual bool pushObjectTransform(TDrawableObject* object, double sx, double sy, double angle) {
        return false;
    }
    virtual bool pushObjectColorTransform(const TColorTransform& transform) { return false; }
    virtual void popObjectTransform() {}
    virtual void popObjectColorTransform() {}

    // --- drawing ---------------------------------------------------------------------------------
    // Draws the part (sx, sy, width, height) of an image at a position (tiles through the view
    // transform on world layers, view pixels on screen layers), zoomed about its centre, with
    // Draw_Image under the current stacks. Default: nothing.
    virtual void drawWorldImage(const TString& image, double x, double y, bool worldLayer, int sx, int sy,
                                int width, int height, double zoom) {}
    // Draws the part of an image at a pixel of the view, clipped to the view and to the image;
    // with a body-colour owner (may be null) the image is coloured with its body colours.
    // Default: nothing.
    virtual void drawImagePart(const TString& image, int x, int y, int sx, int sy, int width, int height,
                               TKaniObject* bodyColorOwner) {}
    // Draws a text centred at a world position (tiles, through the view transform), or queues it
    // to be drawn after the world when deferred is set; colour 0xBBGGRR (red in the low byte, the
    // order the view's texts take; an alignment's name colour comes so from
    // getAlignmentTextColor). Default: nothing.
    virtual void drawWorldText(const TString& text, double x, double y, int colour, bool deferred) {}
    // Where drawWorldText puts that text, in map tiles; empty when it draws none. Default: empty.
    virtual RectD worldTextArea(const TString& text, double x, double y) { return {}; }
    // Draws built-in sprite number n of the sprite sheet with its top-left corner (drawSpriteAt)
    // or its centre (drawSpriteCentered) at a map position (tiles). Default: nothing.
    virtual void drawSpriteAt(int sprite, double x, double y) {}
    virtual void drawSpriteCentered(int sprite, double x, double y) {}
    // The sheet the next built-in sprite is taken from, once ("" for the sprite sheet).
    // Default: nothing.
    virtual void setSpriteSheetOverride(const TString& image) {}

    // --- repaints --------------------------------------------------------------------------------
    // Adds a rectangle in screen pixels to the view's dirty region. Default: nothing.
    virtual void repaintScreenRect(RectD rect) {}
    // Adds a rectangle in level tiles, clipped to the view area, to its dirty region.
    // Default: nothing.
    virtual void repaintLevelRect(RectD rect) {}
    // Marks a rectangle of map tiles for repaint in the next frame: for what a drawing finds out
    // of date while the frame's dirty region is drawn (and then emptied). Default: nothing.
    virtual void repaintLevelRectNextFrame(RectD rect) {}
};
