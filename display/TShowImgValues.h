// The values of a show-image: what depends on its kind. A show-image (TShowImg.h) owns exactly
// one values object and joins it to itself, so that scripts read and write the colour, the part
// rectangle, the actor and the other kind properties as if they were the show-image's own. A
// change of kind throws the values object away and makes one of the new kind: every value starts
// again from its default.
//
// TShowImg_Values holds what every kind shares (colour, alpha, zoom, colour-effect mode,
// rotation, spin, stretch, the 3D-light flag); six kinds derive from it:
//   0 TShowImg_Image   an image file, or a part of it
//   1 TShowImg_Sprite  a sprite of the owner's animation (answers as "TShowImg_Values")
//   2 TShowImg_Text    a text with font, style and shadow
//   3 TShowImg_Poly    a polygon, plain or textured, its points in a script array
//   4 TShowImg_Kani    a kani animation played by an actor of its own
//   5 TShowImg_Shape   a shape the host's 3D view draws (there is none here: no shape object)
//
// Every kind may be made without a show-image (null): then whatever needs it does nothing.
// The setters clamp as the script tables say and never fail. Game thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/ColorF.h"
#include "base/TString.h"
#include "script/TKelnoVar.h"
#include "scriptlib/Geometry.h"
#include "scriptlib/TTransform2D.h"
#include "vm/TVarHandle.h"

class DrawContext;
class TKaniObject;
class TProperties;
class TShowImg;

class TShowImg_Values : public TKelnoVar {
public:
    // Kind codes; any other code makes an image.
    enum Kind : int32_t { kImage = 0, kSprite = 1, kText = 2, kPoly = 3, kKani = 4, kShape = 5 };
    // A stretch never reaches 0 (it divides the hit tests) nor grows past this factor.
    static constexpr float kSmallestStretch = 0.001f;
    static constexpr float kLargestStretch = 32.0f;
    // Part rectangles as scripts set them are kept within this many pixels.
    static constexpr int32_t kLargestPart = 16000;
    // The colour-effect modes.
    static constexpr int32_t kLastMode = 3;

    // A native script object with the "TShowImg_Values" table, for the show-image (may be null).
    explicit TShowImg_Values(TShowImg* showImg);
    ~TShowImg_Values() override;

    // A new values object of the kind, for the show-image (may be null).
    static TShowImg_Values* create(int32_t kind, TShowImg* showImg);

    // --- virtual operations added here, in their fixed order ------------------------------
    // Whether the kind has something to show.
    virtual bool isVisible() { return false; }
    // The show-image became visible or invisible.
    virtual void show() {}
    virtual void hide() {}
    // Drawing for a viewing player; the drawing of each kind fills these.
    virtual void draw(DrawContext* viewer) {}
    virtual void addDrawObjects(DrawContext* viewer);
    // Each animation step of the show-image.
    virtual void playAnimation() {}
    // The width in pixels that orders the picture among the world's objects.
    virtual int32_t pixelwidthplain() { return 0; }
    virtual Point2I pixelsize() { return {32, 32}; }
    // The screen point of the picture's centre for the viewer: the show-image's screen position
    // plus half of pixelsize (TShowImgDrawing.cpp).
    virtual Point2I getScreenCenter(DrawContext* viewer);
    // The box the picture covers in pixels, relative to the show-image's screen position;
    // empty where the kind does not know it.
    virtual RectD pictureBox() { return {}; }

    // The kind's part of the image string; "" here.
    TString readString() override { return {}; }

    // --- setters with the script tables' rules ---------------------------------------------
    void setRed(double value);
    void setGreen(double value);
    void setBlue(double value);
    // Negative becomes 0; no upper limit.
    void setAlpha(double value);
    // Outside 0..3 becomes 0.
    void setMode(int32_t value);
    void setStretchX(double value) { stretchx = clampStretch(value); }
    void setStretchY(double value) { stretchy = clampStretch(value); }
    void setIs3DLight(bool on);
    // Gives the light's host handle back; nothing when none is held.
    void releaseLightHandle();

    static float clampStretch(double value);
    // A script number as an integer clamped to 0..kLargestPart (NaN reads as 0).
    static int32_t clampPart(double value);
    // Tiles (16 pixels) to pixels, floor(tiles × 16 + 0.0001), clamped like clampPart.
    static int32_t tilesToPart(double tiles);

    static TProperties* table();

    // --- fields ----------------------------------------------------------------------------------
    TShowImg* showImg;  // not owned; may be null
    int32_t kind = kImage;
    float red = 1.0f;
    float green = 1.0f;
    float blue = 1.0f;
    float alpha = 1.0f;
    float zoom = 1.0f;
    uint8_t mode = 0;
    float rotation = 0.0f;
    float spin = 0.0f;
    float stretchx = 1.0f;
    float stretchy = 1.0f;
    bool is3dlight = false;
    // The host's handle of the light; no host here makes one.
    void* lightHandle = nullptr;
};

// The part rectangle that the image, text and poly kinds share.
struct ShowImgPartRect {
    int32_t partx = 0;
    int32_t party = 0;
    int32_t partw = 0;
    int32_t parth = 0;

    // x and y clamped to 0..16000, width and height raised to 0 (as the engine sets them).
    void set(int32_t x, int32_t y, int32_t w, int32_t h);
    bool isSet() const { return partw >= 1 && parth >= 1; }
    // The six bytes of the attribute encoding; "" without a rectangle.
    TString encode() const;
};

class TShowImg_Image : public TShowImg_Values {
public:
    explicit TShowImg_Image(TShowImg* showImg);

    bool isVisible() override { return !imageName.isEmpty(); }
    int32_t pixelwidthplain() override;
    Point2I pixelsize() override;
    void draw(DrawContext* viewer) override;
    Point2I getScreenCenter(DrawContext* viewer) override;
    // The lower-case file name (a URL as written).
    TString readString() override;

    // A name starting with "@" changes nothing.
    void setImageName(const TString& name);
    void setPartRect(int32_t x, int32_t y, int32_t w, int32_t h) { part.set(x, y, w, h); }
    TString encodePartRect() const { return part.encode(); }

    static TProperties* table();

    TString imageName;
    ShowImgPartRect part;
};

class TShowImg_Sprite : public TShowImg_Values {
public:
    explicit TShowImg_Sprite(TShowImg* showImg);

    bool isVisible() override { return !spriteName.isEmpty(); }
    Point2I pixelsize() override;
    void draw(DrawContext* viewer) override;
    TString readString() override { return spriteName; }

    // A sprite number, or "PARAM"/"ATTR" with a number, of the owner's animation.
    TString spriteName;
};

class TShowImg_Text : public TShowImg_Values {
public:
    explicit TShowImg_Text(TShowImg* showImg);

    bool isVisible() override { return !text.isEmpty(); }
    Point2I pixelsize() override;
    void draw(DrawContext* viewer) override;
    // The text origin, moved by the box for centred ("c") or right ("r") styles.
    Point2I getScreenCenter(DrawContext* viewer) override;
    // The part rectangle when one is set (the text is cut to it), else the line as the font
    // measures it, placed by its alignment; widened by the shadow's offset.
    RectD pictureBox() override;
    // "@" and the text form.
    TString readString() override;

    void setText(const TString& newFont, const TString& newStyle, const TString& newText);
    void setFont(const TString& newFont) { font = newFont; }
    // font@style@text, each "@" part optional: the font and the style are trimmed, the text not.
    void setTextForm(const TString& form);
    // The reverse: the font and "@" when font or style is set, the style and "@" when it is set,
    // then the text.
    TString getTextForm() const;
    void setPartRect(int32_t x, int32_t y, int32_t w, int32_t h) { part.set(x, y, w, h); }
    TString encodePartRect() const { return part.encode(); }
    // Custom shadows: both clear the built-in look.
    void setShadowOffset(const TString& form);
    void setShadowColor(const TString& form);

    static TProperties* table();

    TString text;
    TString font;
    TString style;
    ShowImgPartRect part;
    bool textshadow = false;
    bool defaultShadow = true;
    Point2I shadowoffset{1, 1};
    ColorI shadowcolor{0, 0, 0, 255};
};

class TShowImg_Poly : public TShowImg_Values {
public:
    // Scripts fill the point array; the drawing copies it into a buffer every frame. A polygon
    // with more points than this draws nothing (logged once per polygon): a script could
    // otherwise make every frame copy and triangulate millions of points. Far more than any
    // badge or outline needs.
    static constexpr int32_t kMaxPoints = 4096;

    explicit TShowImg_Poly(TShowImg* showImg);
    ~TShowImg_Poly() override;

    bool isVisible() override { return pointArray() != nullptr; }
    Point2I pixelsize() override;
    void draw(DrawContext* viewer) override;
    // Whether the screen point lies in the polygon as last drawn (the boundary counts as in);
    // false for fewer than 3 points or points with their own height (type 3).
    bool containsPoint(const Point2F& point) const;
    // "#type,points" or "%type,texture,points"; "" with fewer than two points.
    TString readString() override;

    // The point array: the show-image's variable "poly", made on first use, held weakly. A
    // script that deletes or replaces that variable leaves no array: null.
    TKelnoVar* pointArray() const;
    // Assigns the value to the point array (made when missing); nothing without a show-image.
    void setPoints(TKelnoVar* value);
    // 3 stays 3, anything else is 2.
    void setPolygonType(int32_t type) { polygonType = type == 3 ? 3 : 2; }
    // A name starting with "@" changes nothing.
    void setTextureName(const TString& name);
    void setPartRect(int32_t x, int32_t y, int32_t w, int32_t h) { part.set(x, y, w, h); }
    TString encodePartRect() const { return part.encode(); }
    // The text forms after "#" and "%".
    void setPointsForm(const TString& form);
    void setTexturedForm(const TString& form);

    // The number of whole points (elements / type); 0 without an array.
    int32_t pointCount() const;
    // Smallest and largest first (second) coordinate over the points, (0, 0) with fewer than
    // two; the show-image's x (y) added when its points are relative.
    Point2D getXRange() const;
    Point2D getYRange() const;
    // Fills screenPoints for a drawing: each point's x and y (type 3: y lifted by its own
    // height; type 2 on a world layer: by the show-image's z), relative points moved to the
    // show-image's position, then moved by the view's screen origin; NaN reads as 0 and numbers
    // saturate at a magnitude of 1e7 (as they do in the image string). False (the buffer emptied) when there
    // is nothing to draw: no show-image or array, fewer than two points, more than kMaxPoints.
    bool fillScreenPoints(float originX, float originY, bool worldLayer);

    static TProperties* table();

    int32_t polygonType = 2;
    TString textureName;
    ShowImgPartRect part;
    // The points as last drawn: kept between frames, so a polygon of steady size does not
    // allocate.
    std::vector<Point2F> screenPoints;
    // The drawing transform current at the last draw; null when there was none.
    std::unique_ptr<TTransform2D> lastTransform;

private:
    // The array as a point list: element p of the array.
    double element(TKelnoVar* array, int32_t p) const;
    void removePointArray();

    TVarHandle points;
    bool tooManyPointsLogged = false;
};

class TShowImg_Kani : public TShowImg_Values {
public:
    explicit TShowImg_Kani(TShowImg* showImg);
    ~TShowImg_Kani() override;

    bool isVisible() override;
    void show() override;
    void hide() override;
    void playAnimation() override;
    Point2I pixelsize() override;
    // The actor (placed, on the show-image's world layer or layer 0) joins the draw list.
    void addDrawObjects(DrawContext* viewer) override;
    // "&dir,name[,params]"; "" without an animation.
    TString readString() override;
    // The actor's script object gets the event, the actor placed first.
    void receiveEvent(const TString& function, script_event event, TKelnoVar* params) override;
    using TKelnoVar::receiveEvent;

    // Copies the show-image's position into the actor; on a world layer the position is split
    // into a level cell of the map and the place in it.
    void syncPosition();
    void setDir(int32_t direction);
    // "name,params": the name before the first comma.
    void setAni(const TString& text);
    // "dir,name,params"; without a comma all is the name and the direction stays.
    void setDirAndAni(const TString& text);
    // Clearing the flag gives the actor the default look.
    void setPlayerLook(bool on);
    // The "ani" reading: name (with a fixed step), then "," and the trimmed parameters.
    TString getAniText();

    static TProperties* table();

    // Owned (released through the script machine); null without a show-image.
    TKaniObject* actor = nullptr;
};

class TShowImg_Shape : public TShowImg_Values {
public:
    explicit TShowImg_Shape(TShowImg* showImg);
    ~TShowImg_Shape() override;

    bool isVisible() override { return shapeObject != nullptr; }
    Point2I pixelsize() override { return {0, 0}; }
    // The byte 0xA3 and the shape's name; "" without a shape object.
    TString readString() override;

    // Made by the host on first use; stays null when the host makes none (as here).
    TKelnoVar* getShapeObject();
    TString getShapeName();
    // Stored in the shape object; without one the name goes nowhere.
    void setShapeName(const TString& name);
    // Three numbers, else (0, 0, 0).
    static Point3F parseDirection(const TString& form);

    static TProperties* table();

    TKelnoVar* shapeObject = nullptr;  // owned
    Point3F eulerrotation;
    Point3F lightdirection{-0.57735f, -0.57735f, -0.57735f};
    Point3F shadowdirection{0.0f, -0.7f, -0.7f};
    ColorF lightcolor{0.6f, 0.58f, 0.5f, 1.0f};
};

// Registers the values tables, parents first ("TShowImg_Values" and the kinds; no creators).
void registerShowImgValues();
