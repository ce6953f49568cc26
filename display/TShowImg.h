// TShowImg: a show-image, the small display object that the server, NPC scripts, the local
// player and a GUI control put into the world or onto the screen: an image (or a part), a
// sprite of the owner's animation, a text, a polygon, a kani animation with an actor of its own,
// or a host shape. A script object (class "TShowImg", no creator) and a level object: it has a
// position, a draw layer and a per-frame step.
//
// What depends on the kind lives in one values object (TShowImgValues.h) that the show-image
// owns and joins to itself. The kind is decided by the property written last, or for a whole
// image string by its first character (writeString: the dispatcher; readString gives the string
// back, TShowImgForms.cpp).
//
// Players and NPCs keep their show-images in TKaniObject::showImgs, ascending by index;
// TShowImgList works on that list. The owner is held weakly: a show-image left to fade in its
// level outlives it.
//
// Layers: scripts and the server give a layer code (0, 1, 2, 3, then 4 and up), the object keeps
// the draw layer (-1, 0, 1, 8, then code + 6); draw layers of 10 and above are screen layers.
//
// Drawing (TShowImgDrawing.cpp): the show-image joins a viewer's sorted draw list with its order
// point and draws its kind's picture under its colour effect, rotation, stretch and zoom. Game
// thread only.
#pragma once

#include <cstdint>

#include "anim/TKaniObject.h"
#include "anim/TLevelObject.h"
#include "base/TString.h"
#include "display/TShowImgValues.h"
#include "scriptlib/Geometry.h"

class DrawContext;
class TList;
class TParticleEmitter;
class TPlayer;
class TProperties;
class TServerLevel;

class TShowImg : public TLevelObject {
public:
    // A new show-image starts on draw layer 1 (layer code 2).
    static constexpr int32_t kDefaultLayer = 1;
    // Owner following and the attach offset act only below the screen layers.
    static constexpr int32_t kFirstScreenLayer = 10;
    // One frame of the per-frame step, seconds (spin is in radians per second).
    static constexpr float kFrameSeconds = 0.05f;
    // The attribute ids encodeAttribute knows.
    enum Attribute : int32_t {
        kAttrImage = 0,
        kAttrX = 1,
        kAttrY = 2,
        kAttrLayer = 3,
        kAttrPartRect = 4,
        kAttrColor = 5,
        kAttrZoom = 6,
        kAttrZ = 7,
        kAttrMode = 8,
    };

    // An image show-image with an empty image name, in the level (may be null).
    explicit TShowImg(TServerLevel* level = nullptr);
    ~TShowImg() override;

    // --- overrides ---------------------------------------------------------------------------
    TString readString() override;
    // The image-string dispatcher.
    void writeString(const TString& value) override;
    void receiveEvent(const TString& function, script_event event, TKelnoVar* params) override;
    using TKelnoVar::receiveEvent;
    double getz() override { return z; }
    // The per-frame step: spin, owner following, the kind's step, then the particles.
    void playAnimation() override;

    // --- drawing (TShowImgDrawing.cpp) ----------------------------------------------------------
    // The middle of the picture's bottom edge in map tiles (a polygon: of its lowest point).
    Point2F getOrderPoint() override;
    // Joins the viewer's draw list (nothing while hidden); screen layers add what they hold
    // under a context that scales tiles by 16 about the show-image's position.
    void addDrawObjects(DrawContext* viewer) override;
    // The picture under its colour effect (a text colours itself).
    void draw(DrawContext* viewer) override;
    // For a control that draws its show-image outside the draw list: draw under the own
    // rotation and stretch about the screen centre (hides the draw list's drawTransformed).
    void drawTransformed(DrawContext* viewer);
    Point2I getScreenCenter(DrawContext* viewer) override { return values->getScreenCenter(viewer); }
    // Where the picture lies, in map tiles on world layers (lifted by the height) and pixels on
    // screen layers, so that a move repaints where it was and where it goes. Only kinds that
    // know their picture's box give one (a text); the others give the empty rectangle.
    RectF getVisibleRectangle() override;

    // --- kind ----------------------------------------------------------------------------------
    int32_t getKind() const { return values->kind; }
    // Throws the values away and makes new ones of the kind (nothing when it is the kind
    // already); the show-image is visible afterwards.
    void setKind(int32_t kind);
    // The values as a kind (switching to it first).
    TShowImg_Image& image();
    TShowImg_Sprite& sprite();
    TShowImg_Text& text();
    TShowImg_Poly& poly();
    TShowImg_Kani& kani();
    TShowImg_Shape& shape();
    // The values when they are of that kind, else null (nothing switches).
    template <class Kind>
    Kind* valuesAs() const {
        return dynamic_cast<Kind*>(values);
    }

    // --- kind setters and getters (as the matching properties) ------------------------------
    void setVisible(bool on);
    // Poly: the texture; any other kind becomes an image. A name starting with "@" is ignored.
    void setImageName(const TString& name);
    TString getImageName();
    void setText(const TString& font, const TString& style, const TString& newText);
    void setPolygon(int32_t type, TKelnoVar* points);
    void setKaniAni(const TString& text);
    void setKaniDir(int32_t direction);
    void setKaniDirAndAni(const TString& text);
    void setPlayerLook(bool on);
    int32_t getKaniDir();
    bool getPlayerLook();
    TString getKaniAni();
    // Image, text and poly: x and y clamped to 0..16000, width and height at least 0; other
    // kinds: nothing.
    void setPartRect(int32_t x, int32_t y, int32_t w, int32_t h);
    void setPointsRelative(bool on) { pointsRelative = on; }
    // The particle emitter, made on first use (the property "emitter").
    TParticleEmitter* getEmitter();

    // --- layers and place ----------------------------------------------------------------------
    // The layer code read back from the draw layer.
    int32_t getLayerCode() const { return getScriptLayer(); }
    // A negative code changes nothing.
    void setLayer(int32_t code);
    // The same, with codes 0, 1 and 2 relative to the layer owner's draw layer (a weapon's: the
    // local player's) when one is given; 3 and above are absolute. A kani actor follows.
    void setScriptLayer(int32_t code, TKaniObject* layerOwner);
    // The script "z": outside -50..170 (unless the world is 3D) z stays and the own-height flag
    // is cleared.
    void setZChecked(double value);
    void setAttachOffset(const Point3F& offset);
    void setAttachToOwner(bool on);
    // Moves a show-image that follows its owner to the owner's place plus the offset.
    void followOwner();

    // --- sizes and the attribute encoding -----------------------------------------------------
    Point2I getPixelSize() { return values->pixelsize(); }
    // The value part of one attribute for the server (ids 0..8); "" for another id or a null
    // show-image or player. Every value byte lies within 28..255: a line-framed connection
    // refuses bytes below 32 other than those the x and y ranges define.
    static TString encodeAttribute(TShowImg* showImg, TPlayer* sender, int32_t attribute);

    static TProperties* table();

    // --- fields ----------------------------------------------------------------------------------
    bool attachToOwner = false;
    TString attachNode;
    Point3F attachOffset;
    int32_t index = 0;
    // The player or NPC whose list holds the show-image; null for a control's and once the
    // owner gave it up (or died).
    TKaniObject::ObjectLink owner;
    bool visible = true;
    bool pointsRelative = false;
    bool detached = false;
    // Never null.
    TShowImg_Values* values = nullptr;
    // Owned; null until first asked for.
    TParticleEmitter* emitter = nullptr;

private:
    // The owner's place on the world map (its local position plus its level cell).
    bool ownerPlace(double& x, double& y, double& height);
    void moveToOwner();
};

// The show-image list of a player or NPC: TKaniObject::showImgs, ascending by index, never two
// entries with one index. An emptied slot (null: the owner is taking its show-images away) is
// skipped: positions count the entries that are there.
class TShowImgList {
public:
    explicit TShowImgList(TList& list) : list_(list) {}
    // Inserts where the order stays; nothing for null or when the index is present.
    void add(TShowImg* showImg);
    // The entry at a position, null outside 0..count - 1.
    TShowImg* get(int32_t position) const;
    // The entry with the index, or null; place becomes its position, or where it would go.
    TShowImg* find(int32_t index, int32_t* place = nullptr) const;
    int32_t count() const;

private:
    TList& list_;
};

// Registers "TShowImg" and the values tables (no creators).
void registerShowImg();
