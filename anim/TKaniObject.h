// TKaniObject: a level object that plays a kani animation. It holds the current animation with
// its step, direction, parameters (PARAM1..n) and thirty attributes (ATTR1..30), the images of
// the body parts, the body colours, zoom, stretch, rotation and colour effects, its show-images,
// and the objects it makes for the animation: the object that runs the animation's script,
// sub-objects for attribute values that name another animation, and one actor object per actor
// of a movie. It is the base of projectiles and players (and through them NPCs and weapons), and
// is made on its own for sub-animations, movie actors and kani show-images.
//
// The animation is held weakly: an animation deleted while objects play it reads as none. What
// lies above this folder (the script object, show-images, the viewer's drawing, sounds) is
// reached through the seams of client/hooks.h.
//
// Game thread only.
#pragma once

#include <cstdint>

#include "anim/TKelnoAni.h"
#include "anim/TLevelObject.h"
#include "base/ColorF.h"
#include "base/TList.h"
#include "base/TString.h"
#include "vm/TVarHandle.h"

class TBSPTree;
class TKaniParam;
class TKelnoAniActor;
class TKelnoAniPart;
class TKelnoAniSprite;

// The text style switches of a TEXT actor.
struct KaniTextStyle {
    bool bold = false;
    bool italic = false;
    bool centered = false;
    bool rightaligned = false;
    bool underline = false;
    bool strikeout = false;
    bool wordwrap = true;
    bool shaded = true;
};

// A rectangle in whole tiles as a level tree keeps it.
struct TileRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const TileRect&) const = default;
};

class TKaniObject : public TLevelObject {
public:
    static constexpr int kAttributeCount = 30;
    static constexpr int kColorCount = 6;

    explicit TKaniObject(TServerLevel* level = nullptr);
    ~TKaniObject() override;

    // --- overrides of TKelnoVar and TDrawableObject (TKaniObject.cpp; drawing: KaniDrawing.cpp) -
    // A built-in event is forwarded to the script object, the sub-objects' and (of a movie) the
    // actors' script objects and the show-images; the object itself queues nothing. A named
    // event without function is queued on the object as any script object queues it.
    void receiveEvent(const TString& function, script_event event, TKelnoVar* params) override;
    void receiveEvent(const TString& event) override;
    void receiveEvent(script_event event) override;
    using TKelnoVar::receiveEvent;
    Point2F getOrderPoint() override;
    void addDrawObjects(DrawContext* viewer) override;
    void draw(DrawContext* viewer) override;
    void setlocalx(double value) override;
    void setlocaly(double value) override;
    Point2I getScreenPos(DrawContext* viewer) override;
    Point2I getScreenCenter(DrawContext* viewer) override;
    RectF getVisibleRectangle() override;
    // The per-frame advance (KaniPlayback.cpp).
    void playAnimation() override;

    // --- virtual operations added here (TKaniObject.cpp unless named) ------------------------
    virtual RectF getShapeRectangle();
    virtual void setActive(bool on);
    virtual bool isActive() { return active; }
    virtual void onActivate();
    virtual void onDeactivate();
    // Hooks for subclasses; nothing here.
    virtual void onNewAnimation() {}
    virtual void onKaniAttributeChanged(int index) { (void)index; }
    virtual TString resolveSoundName(const TString& name) { return name; }
    virtual void onKaniStepChanged() {}
    virtual void setBodyImage(const TString& name, bool fromServer);
    virtual int getdir() { return dir; }
    virtual void setdir(int value) { dir = value; }
    virtual void onUpdateColors() {}

    // --- model and life cycle (TKaniObject.cpp) ------------------------------------------------
    void deleteShowImg(int index, bool erase);
    void deleteAllShowImgs();
    void moveShowImgsWithObject();
    // Places the object in its level's two trees (none without a level).
    void updateBSPPosition();
    // The current animation, or null (also when it was deleted).
    TKelnoAni* getAni() const { return static_cast<TKelnoAni*>(aniHandle.get()); }
    // Sets the animation and the user registration (null: none).
    void setAniObject(TKelnoAni* animation);
    // The show-image at index, or null outside the list.
    TKelnoVar* showImgAt(int index) const;
    // The object's level, or for an object without one that of its owner (the level that a
    // sub-object's or actor's show-images fade out in).
    TServerLevel* showImgLevel() const;

    // A link to another kani object that reads null once that object has died, so that owners
    // and the objects made for them may die in either order. Assigned and read like a pointer.
    class ObjectLink {
    public:
        ObjectLink() = default;
        ObjectLink& operator=(TKaniObject* object) {
            handle.set(object);
            return *this;
        }
        TKaniObject* get() const;
        operator TKaniObject*() const { return get(); }  // NOLINT: stands for the object
        TKaniObject* operator->() const { return get(); }

    private:
        TVarHandle handle;
    };

    // --- parameters, attributes and colours (KaniParams.cpp) ------------------------------------
    TString getParamOrAttr(bool isParam, int n);
    void setParamOrAttr(bool isParam, bool engineWrite, int n, const TString& value);
    void setColorValue(int n, int value);
    int getColorValue(int n);
    // Push the object's transform and colour effects for drawing; true when pushed.
    bool applyTransformEffect(DrawContext* viewer);
    bool applyColorEffect(DrawContext* viewer);

    // --- animation selection (AniSelection.cpp) -------------------------------------------------
    // Objects made for an animation (attribute sub-objects, movie actors) hang below the object
    // they were made for. Animations can name each other, so such chains end at this depth:
    // deeper down nothing more is made, drawn or played.
    static constexpr int kMaxKaniNesting = 8;

    void setAni(const TString& name, const TString& params, bool forced);
    void setAni(const TString& name, const TString& params) { setAni(name, params, false); }
    void setAni(const TString& name) { setAni(name, TString(), false); }
    // The animation's name, with "[step]" while the step is fixed; empty without animation.
    TString getAniName();
    // The classic sprite number of the animation's standard type and step (0 to 40).
    int getSpriteNumber();
    // Selects "def" and jumps to that step when it has one.
    void setSpriteNumber(int number);
    // How many owners stand above the object (counting stops past kMaxKaniNesting).
    int nestingDepth() const;
    // Whether an object made for the animation may hang below this one; a refusal is logged
    // once per animation name.
    bool mayNestObjectFor(const TString& animationName) const;
    // The loader the selection asks: loadAnimation, unless a test puts its own in place.
    using AnimationLoader = TKelnoAni* (*)(TString& name, bool force);
    static AnimationLoader& animationLoader();

    // --- playback and movie actors (KaniPlayback.cpp, MovieActors.cpp) -------------------------
    void reloadAnimation();
    void applyActorFrame(int frame);

    // --- drawing and hit tests (KaniDrawing.cpp) ---------------------------------------------
    // Nested drawing (attachments, attribute animations, parameter objects, actors, hit tests)
    // goes at most as deep as objects nest; files and scripts can make cycles. Deeper work draws
    // and finds nothing, and the animation is logged once.
    static constexpr int kMaxDrawNesting = kMaxKaniNesting;
    // While one sprite is drawn: the object whose body colours colour a BODY image, else null.
    static inline TKaniObject* bodyColorOwner = nullptr;
    // While an NPC's inner level lists its objects: the layer every object listed takes (the one
    // above the NPC), else null. The NPC drawing sets it for that listing only.
    static inline const int32_t* innerListingLayer = nullptr;
    void drawFrame(DrawContext* viewer);
    void drawSprite(TKelnoAniSprite* sprite, double x, double y, int layer, DrawContext* viewer);
    // The image file a sprite takes for this object (sets bodyColorOwner for a BODY image of an
    // owner whose body colours apply).
    TString getImageForSprite(TKelnoAniSprite* sprite);
    // The same without a copy: the text the object, its owner, the sprite or a parameter holds
    // (the level's tileset image is kept until the next sprite that shows it).
    const TString& imageForSprite(TKelnoAniSprite* sprite);
    TKelnoAniSprite* getSpriteForPart(TKelnoAniPart* part);
    // A sprite's image with what may change its cut or look: a shield's size, body colours, a
    // script's restyling, the sprite's own rotation, stretch and colour.
    void drawSpriteImage(TKelnoAniSprite* sprite, const TString& image, double x, double y, bool world,
                         DrawContext* viewer);
    TKelnoAniSprite* getSpriteByName(const TString& name);
    TKelnoAniSprite* getActorSprite();
    TKaniObject* getAttrAnimationObject(TKelnoAniSprite* sprite);
    bool isTransparentAt(int x, int y);
    bool isRectTransparent(int x, int y, int width, int height);
    ColorI getPixelAt(int x, int y);

    // The script table "TKaniObject" (TKaniObjectProperties.cpp).
    static TProperties* table();

    // --- fields ----------------------------------------------------------------------------------
    // What every frame reads of every object (the tick, the listing, the sort key and the drawing)
    // comes first, so that it lies on few cache lines right after the level object's position;
    // what only scripts, actors and the record packets touch follows.
    int32_t dir = 2;
    int32_t anistep = 0;
    int32_t stepTicks = 0;
    bool active = false;
    bool stepFixed = false;
    bool embedded = false;
    bool hurtBlink = false;
    bool bspPending = false;
    uint8_t mode = 1;
    float zoom = 1;
    float rotation = 0;
    float stretchx = 1;
    float stretchy = 1;
    ColorF colorEffect{1, 1, 1, 1};
    // The object that runs the animation's script (an NPC of the actors), owned.
    TKelnoVar* scriptNPC = nullptr;
    TKelnoAniActor* actorRecord = nullptr;
    // Held weakly: both read null once the object has died.
    ObjectLink owner;
    ObjectLink playerLookActor;
    // Sub-objects of attribute values naming an animation; owned by their TKaniParam.
    TList paramObjects;
    // The object's show-images (script objects of the display layer); owned.
    TList showImgs;
    // One TKaniObject per actor of a movie; owned.
    TList actorObjects;

private:
    // The animation, held weakly.
    TVarHandle aniHandle;

public:
    int32_t actorFrame = -1;
    bool isNPC = false;
    bool isLocalPlayer = false;
    bool isPlayer = false;
    bool isProjectile = false;
    bool aniPending = true;
    TString aniparams;
    // TKaniParam*, PARAM1 at index 0; owned.
    TList params;
    // The script array "attr": element 0 a placeholder, 1..30 the TKaniParam of ATTR1..30, made
    // on first use. Most objects (image NPCs, sub-objects, actors) never have an attribute
    // written, and the thirty cells are about half of what such an object holds; until they are
    // made every attribute reads as a fresh cell does (empty text, number -1, no image, no
    // sub-object), so readers that only look take attributeIfMade.
    TKelnoVar* attributes();
    // ATTRn (1..30) as it stands, or null while the cells are not made (or outside the range).
    TKaniParam* attributeIfMade(int n) const;
    bool attributesMade() const { return attr != nullptr; }
    int32_t movieFrame = 0;
    int32_t actorOffsetX = 0;
    int32_t actorOffsetY = 0;
    bool actorVisible = true;
    bool bodyColorable = true;
    TString nickname;
    TString bodyimg;
    TString headimg;
    TString shield;
    TString sword;
    // The script array "colors": the five body parts, then the shadow (TColorVar).
    TKelnoVar* colors = nullptr;
    TKelnoAniSprite* actorSprite = nullptr;
    int32_t actorSpriteParam = -1;
    int32_t actorSpriteAttr = -1;
    TString actorSoundFile;
    TString actorText;
    TString actorFont;
    double actorTextZoom = 1.0;
    // Red in the low byte.
    int32_t actorTextColor = 0xFFFFFF;
    KaniTextStyle actorTextStyle;
    TKelnoVar* kmap = nullptr;
    // The level trees the object is in (as a TKaniObject* item) and its rectangles there.
    TBSPTree* visibleTree = nullptr;
    TileRect visibleTreeRect;
    TBSPTree* shapeTree = nullptr;
    TileRect shapeTreeRect;

private:
    // Out of both trees, without working out a rectangle or repainting (a closing level's object).
    void leaveTrees();

    // See attributes(); owned.
    TKelnoVar* attr = nullptr;
    // The paramActive a cell made now starts with: what activation would have left in a cell
    // made with the object (true at first, false after a deactivation, true again after an
    // activation).
    bool unmadeAttributesActive = true;
};

// Registers the script tables of the kani object and its parameters.
void registerKaniObjects();
