// Drawing and hit tests of kani objects: listing an object (with its parameter objects and movie
// actors) on a viewer's draw list, drawing the placements of the current step with their
// attachments and effects, resolving a sprite to its image, and the sprite-accurate hit tests.
//
// Everything here is walked straight from the animation's records: no copies, no allocation
// per object or sprite. Files and scripts can make cycles (an attachment hanging on itself, two
// attribute animations showing each other, an actor chain), so one nesting counter bounds every
// recursion at kMaxDrawNesting; what lies deeper is neither drawn nor found, and the animation is
// logged once (category "anim").
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_set>

#include "anim/KaniParams.h"
#include "anim/KaniRecords.h"
#include "anim/TKaniObject.h"
#include "anim/TKelnoAni.h"
#include "base/Log.h"
#include "base/MathUtil.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TScreenPanelOpenGL.h"
#include "graphics/hooks.h"
#include "script/ScriptConversions.h"
#include "script/hooks.h"
#include "scriptlib/TColorTransform.h"

namespace {

constexpr double kTile = 64.0;
constexpr int kEnabledFeatureNicknames = 0x80;
constexpr int kWhite = 0xFFFFFF;
// Owner chains (embedded objects) are walked at most this far; scripts may link them in a ring.
constexpr int kMaxOwnerHops = 64;

// The nesting of the drawing and hit-test recursions on the game thread.
int nesting = 0;

void logTooDeep(TKaniObject* object) {
    static std::unordered_set<std::string> logged;
    TKelnoAni* animation = object->getAni();
    const TString logName = animation ? animation->getLogName() : TString();
    if (!logged.insert(std::string(logName.text(), logName.length())).second) return;
    TString line("Animation \"");
    line += logName;
    line += "\" nests too deeply (attachments or animations that show each other); the rest is not drawn";
    logMessage(line, 1, 0.5, 0, "anim");
}

// One level of nesting while it lives; ok() is false beyond the limit.
class Nested {
public:
    explicit Nested(TKaniObject* object) : ok_(nesting < TKaniObject::kMaxDrawNesting) {
        if (ok_) {
            ++nesting;
        } else {
            logTooDeep(object);
        }
    }
    ~Nested() {
        if (ok_) --nesting;
    }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_;
};

// The number that follows a prefix ("PARAM2" → 2); 0 when none, saturating.
int numberAfter(const TString& text, int prefixLength) {
    int64_t value = 0;
    const char* characters = text.text();
    for (int i = prefixLength; i < text.length(); ++i) {
        const char c = characters[i];
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
        if (value > INT32_MAX) return INT32_MAX;
    }
    return static_cast<int>(value);
}

TKaniParam* paramOf(TKaniObject* object, int n) {
    if (n < 1 || n > object->params.count()) return nullptr;
    return static_cast<TKaniParam*>(object->params.get(n - 1));
}

// Null while the object's attributes are not made: every reader here treats null as the fresh
// cell it would be (no sprite number, no image).
TKaniParam* attrOf(TKaniObject* object, int n) {
    return object->attributeIfMade(n);
}

// The animation's sprite whose index a parameter or attribute holds as a number.
TKelnoAniSprite* spriteByValue(TKelnoAni* animation, TKaniParam* value) {
    if (!value || value->paramKind != TKaniParam::kindNumber) return nullptr;
    return animation->getSprite(scriptNumberToInt(value->readFloat()));
}

// What a sprite without an image resolves to.
const TString& noImage() {
    static const TString& none = *new TString();
    return none;
}

// The main tileset's image as the last PICS sprite resolved it: the one image a sprite takes that
// no object or record holds (every PICS sprite of a frame takes the same).
TString& tilesetImage() {
    static TString& image = *new TString();
    return image;
}

const TString& imageOfValue(TKaniParam* value) {
    if (!value || value->paramKind != TKaniParam::kindImage) return noImage();
    return value->imageName;
}

// Direction entry d of the current step, as drawFrame and the hit tests use it: read as plain
// placements, so that drawing makes no records. step is null when the object has nothing to show.
struct CurrentPlacements {
    const TKelnoAniStep* step = nullptr;
    int dir = 0;

    int count() const { return step ? step->placementCount(dir) : 0; }
    KaniPlacement at(int i) const { return step->placementAt(dir, i); }
};

CurrentPlacements currentPlacements(TKaniObject* object, TKelnoAni* animation) {
    if (!animation || animation->movie) return {};
    if (object->anistep < 0 || object->anistep >= animation->stepCount()) return {};
    const TKelnoAniStep* step = animation->stepAt(object->anistep);
    if (!step) return {};
    const int d = animation->singledirection ? 0 : object->getdir();
    if (d < 0 || d >= step->directionCount()) return {};
    if (step->placementCount(d) <= 0) return {};
    return {step, d};
}

// The sprite a placement shows for the object: the one it names, else the sprite whose index the
// object's parameter or attribute holds.
TKelnoAniSprite* spriteForPlacement(TKaniObject* object, const KaniPlacement& placement) {
    TKelnoAni* animation = object->getAni();
    if (!animation || placement.sprite) return placement.sprite;
    if (TKelnoAniSprite* sprite = spriteByValue(animation, paramOf(object, placement.param))) return sprite;
    return spriteByValue(animation, attrOf(object, placement.attr));
}

// A push the stacks take; a full stack refuses, and popping then would take the caller's entry.
bool transformStackHasRoom() {
    TList* stack = drawingTransformStack();
    return stack && stack->count() < kMaxTransformDepth;
}

bool colorStackHasRoom() {
    TList* stack = colorTransformStack();
    return stack && stack->count() < kMaxTransformDepth;
}

// The viewer's pixel of a position on a layer: through the view transform on world layers,
// floored after the small bias, without the view origin.
Point2I viewPixel(DrawContext* viewer, double x, double y, bool worldLayer) {
    if (worldLayer) viewContextOf(viewer).viewTransform.transformPoint(x, y);
    return {scriptNumberToInt(x), scriptNumberToInt(y)};
}

int32_t addLayers(int32_t a, int32_t b) {
    return saturateInt64ToInt32(static_cast<int64_t>(a) + b);
}

// Places a parameter object or actor at this object's position plus its actor offset.
void placeWithOwner(TKaniObject* object, TKaniObject* owner) {
    object->localx = owner->getlocalx() + object->actorOffsetX / 16.0;
    object->localy = owner->getlocaly() + object->actorOffsetY / 16.0;
    object->z = owner->getz();
    object->zGiven = true;
    object->zAbsolute = true;
    object->mapX = owner->mapX;
    object->mapY = owner->mapY;
}

// --- the hit-test traversal ---------------------------------------------------------------------

// One sprite rectangle met by a hit test: the sprite's image and source rectangle, and where the
// rectangle's top-left lies relative to the tested object.
struct HitSprite {
    const TString& image;
    TKelnoAniSprite* sprite;
    int64_t left;
    int64_t top;
};

// Calls visit for every sprite rectangle of the object that has an image, as drawing lays them
// out, until visit returns true; whether it did. offsetX/Y shift the object (movie actors).
template <typename Visit>
bool forEachHitSprite(TKaniObject* object, int64_t offsetX, int64_t offsetY, Visit& visit) {
    Nested nested(object);
    if (!nested.ok()) return false;
    TKelnoAniActor* actor = object->actorRecord;
    TKelnoAni* animation = object->getAni();
    if (!actor || actor->kind == 0) {
        if (animation && animation->movie) {
            for (int i = 0; i < object->actorObjects.count(); ++i) {
                auto* actorObject = static_cast<TKaniObject*>(object->actorObjects.get(i));
                if (actorObject && forEachHitSprite(actorObject, offsetX + actorObject->actorOffsetX,
                                                    offsetY + actorObject->actorOffsetY, visit)) {
                    return true;
                }
            }
            return false;
        }
        const CurrentPlacements placements = currentPlacements(object, animation);
        for (int i = 0; i < placements.count(); ++i) {
            const KaniPlacement part = placements.at(i);
            TKelnoAniSprite* sprite = spriteForPlacement(object, part);
            if (!sprite) continue;
            const TString image = object->getImageForSprite(sprite);
            TKaniObject::bodyColorOwner = nullptr;
            if (image.isEmpty()) continue;
            if (visit(HitSprite{image, sprite, offsetX + part.dx, offsetY + part.dy})) return true;
        }
        return false;
    }
    if (actor->kind == 1) {
        TKelnoAniSprite* sprite = object->getActorSprite();
        if (!sprite) return false;
        const TString image = object->getImageForSprite(sprite);
        TKaniObject::bodyColorOwner = nullptr;
        if (image.isEmpty()) return false;
        return visit(HitSprite{image, sprite, offsetX, offsetY});
    }
    // SOUND and TEXT actors have no pixels.
    return false;
}

// The pixel (x, y) relative to the object falls on an opaque pixel of the sprite rectangle; the
// pixel's image position goes to imageX/Y.
bool opaqueAt(const HitSprite& hit, int64_t x, int64_t y, int& imageX, int& imageY) {
    const int64_t u = x - hit.left, v = y - hit.top;
    if (u < 0 || v < 0 || u >= hit.sprite->width || v >= hit.sprite->height) return false;
    imageX = saturateInt64ToInt32(u + hit.sprite->x);
    imageY = saturateInt64ToInt32(v + hit.sprite->y);
    return !isImagePixelTransparent(hit.image, imageX, imageY);
}

}  // namespace

// --- listing ------------------------------------------------------------------------------------

void TKaniObject::addDrawObjects(DrawContext* viewer) {
    if (!viewer) return;
    Nested nested(this);
    if (!nested.ok()) return;
    bool pushedTransform = false, pushedColor = false;
    if (rotation != 0 || zoom != 1 || stretchx != 1 || stretchy != 1)
        pushedTransform = applyTransformEffect(viewer);
    if (colorEffect.r != 1 || colorEffect.g != 1 || colorEffect.b != 1 || colorEffect.a != 1 || mode >= 2) {
        pushedColor = applyColorEffect(viewer);
    }
    if (innerListingLayer) layer = *innerListingLayer;
    viewer->addDrawObject(this);
    if (auto* npc = dynamic_cast<TKaniObject*>(scriptNPC); npc && npc->isActive())
        npc->addDrawObjects(viewer);

    for (int i = 0; i < paramObjects.count(); ++i) {
        auto* object = static_cast<TKaniObject*>(paramObjects.get(i));
        if (!object || object == this) continue;
        placeWithOwner(object, this);
        TKelnoAni* animation = object->getAni();
        int32_t objectLayer = addLayers(layer, animation ? animation->layerCode : 0);
        // A world object's parts stay on world layers.
        if (layer < kLastWorldLayer && objectLayer > 8) objectLayer = 8;
        object->layer = objectLayer;
        object->addDrawObjects(viewer);
    }
    TKelnoAni* animation = getAni();
    if (animation && animation->movie) {
        for (int i = 0; i < actorObjects.count(); ++i) {
            auto* object = static_cast<TKaniObject*>(actorObjects.get(i));
            if (!object || object == this) continue;
            placeWithOwner(object, this);
            object->addDrawObjects(viewer);
        }
    }
    if (pushedColor) viewer->popObjectColorTransform();
    if (pushedTransform) viewer->popObjectTransform();
}

// --- drawing ------------------------------------------------------------------------------------

void TKaniObject::draw(DrawContext* viewer) {
    if (!viewer) return;
    if (!actorRecord) {
        drawFrame(viewer);
        return;
    }
    if (!actorVisible) return;
    const double x = localx + mapX * kTile;
    const double y = localy + mapY * kTile;
    switch (actorRecord->kind) {
        case 0: {  // CHAR
            drawFrame(viewer);
            TKelnoAni* animation = getAni();
            if ((!animation || !animation->movie) && !nickname.isEmpty() &&
                (scriptActors().enabledFeatures(viewer->viewerObject()) & kEnabledFeatureNicknames)) {
                viewer->drawWorldText(nickname, x + 1.5, y - 1 - getz(), kWhite, true);
            }
            break;
        }
        case 1:  // SPRITE
            if (owner) drawSprite(getActorSprite(), x, y - getz(), owner->layer, viewer);
            break;
        case 3: {  // TEXT
            if (actorText.isEmpty() || !(actorTextZoom > 0)) break;
            char style[8];
            int letters = 0;
            if (actorTextStyle.bold) style[letters++] = 'b';
            if (actorTextStyle.italic) style[letters++] = 'i';
            if (actorTextStyle.centered) style[letters++] = 'c';
            if (actorTextStyle.rightaligned) style[letters++] = 'r';
            if (actorTextStyle.underline) style[letters++] = 'u';
            if (actorTextStyle.strikeout) style[letters++] = 's';
            style[letters] = 0;
            const Point2I pixel =
                isWorldLayer() ? viewPixel(viewer, x, y - getz(), true) : viewPixel(viewer, x, y, false);
            const Point2I view = viewer->viewSize();
            if (pixel.x < 1 || pixel.x > view.x - 1 || pixel.y < 1 || pixel.y > view.y - 1) break;
            // No box of its own: the text wraps and clips in the viewer's view.
            drawWrappedText(actorText, actorFont, TString(style), pixel.x, pixel.y, 0, 0, 0, 0,
                            actorTextColor, 1.0f, actorTextZoom, 0, actorTextStyle.wordwrap,
                            actorTextStyle.shaded, false, 0, 0, 0);
            break;
        }
        default:  // SOUND actors show nothing
            break;
    }
}

void TKaniObject::drawFrame(DrawContext* viewer) {
    if (!viewer) return;
    TKelnoAni* animation = getAni();
    const CurrentPlacements placements = currentPlacements(this, animation);
    if (!placements.step) return;
    const double mapOffsetX = mapX * kTile;
    const double mapOffsetY = mapY * kTile;
    const bool world = isWorldLayer();
    double baseY = localy + mapOffsetY;
    double ground = 0;
    if (world) {
        // The height and the shadows stand on the same ground: read once.
        const HeldGround held(*this, HeldGround::onFirstUse);
        baseY -= getz();
        if (viewer->hasLevel()) ground = groundUnder();
    }
    const uint8_t savedSmoothing = antialiasSwitch;
    if (animation->antialias) antialiasSwitch = 1;
    const int count = placements.count();
    for (int i = 0; i < count; ++i) {
        const KaniPlacement part = placements.at(i);
        // Most placements name their sprite; the rest take it from a parameter or attribute.
        TKelnoAniSprite* sprite = part.sprite ? part.sprite : spriteForPlacement(this, part);
        if (!sprite) continue;
        double x, y;
        if (world) {
            x = localx + mapOffsetX + part.dx / 16.0;
            y = baseY;
            // Shadows lie on the ground unless the object hangs on something that carries it.
            if (sprite->spriteindex == 0 && !owner && !getAttachedTo()) {
                if (!zGiven) {
                    if (ground < 0) y = localy + mapOffsetY - ground;
                } else {
                    y = ground < graphicsSession().getWaterHeight() ? localy + mapOffsetY
                                                                    : localy + mapOffsetY - ground;
                }
            }
            y += part.dy / 16.0;
        } else {
            x = localx + mapOffsetX + part.dx;
            y = localy + mapOffsetY + part.dy;
        }
        drawSprite(sprite, x, y, layer, viewer);
    }
    antialiasSwitch = savedSmoothing;
}

void TKaniObject::drawSprite(TKelnoAniSprite* sprite, double x, double y, int layer, DrawContext* viewer) {
    if (!sprite || !viewer) return;
    // Hurt objects blink every other frame, all but their shadow.
    if (hurtBlink && sprite->spriteindex != 0 && (viewer->frameCounter() & 1)) return;
    Nested nested(this);
    if (!nested.ok()) return;
    const bool world = layer <= kLastWorldLayer;
    const double unit = world ? 1.0 / 16.0 : 1.0;
    const int attachments = sprite->attachmentCount();

    for (int i = attachments - 1; i >= 0; --i) {
        TKelnoSpriteAttachment* attachment = sprite->attachmentAt(i);
        if (attachment && attachment->behind) {
            drawSprite(attachment->getSprite(), x + attachment->dx * unit, y + attachment->dy * unit, layer,
                       viewer);
        }
    }

    // A file's own image (the common sprite) needs none of the owner chain.
    bodyColorOwner = nullptr;
    const TString& image = sprite->imagetype == kaniImageNormal ? sprite->image : imageForSprite(sprite);
    if (image.isEmpty()) {
        bodyColorOwner = nullptr;
        if (TKaniObject* sub = getAttrAnimationObject(sprite)) {
            sub->z = getz();
            sub->zGiven = true;
            sub->zAbsolute = true;
            sub->mapX = saturateToInt32(std::floor(x / kTile + 0.0001));
            sub->mapY = saturateToInt32(std::floor(y / kTile + 0.0001));
            sub->localx = x - sub->mapX * kTile;
            sub->localy = y - sub->mapY * kTile;
            sub->layer = layer;
            sub->setdir(getdir());
            sub->draw(viewer);
        }
    } else if (!bodyColorOwner && !scriptNPC && sprite->imagetype != kaniImageShield &&
               sprite->rotation == 0 && sprite->stretchx == 1 && sprite->stretchy == 1 && sprite->red >= 1 &&
               sprite->green >= 1 && sprite->blue >= 1 && sprite->alpha >= 1 && sprite->mode < 2) {
        // Most sprites: no script to restyle them, no effect of their own, the cut as the file
        // gives it.
        viewer->drawWorldImage(image, x, y, world, sprite->x, sprite->y, sprite->width, sprite->height,
                               sprite->zoom);
    } else {
        drawSpriteImage(sprite, image, x, y, world, viewer);
    }
    bodyColorOwner = nullptr;

    for (int i = 0; i < sprite->attachmentCount(); ++i) {
        TKelnoSpriteAttachment* attachment = sprite->attachmentAt(i);
        if (attachment && !attachment->behind) {
            drawSprite(attachment->getSprite(), x + attachment->dx * unit, y + attachment->dy * unit, layer,
                       viewer);
        }
    }
}

void TKaniObject::drawSpriteImage(TKelnoAniSprite* sprite, const TString& image, double x, double y,
                                  bool world, DrawContext* viewer) {
    const double unit = world ? 1.0 / 16.0 : 1.0;
    int sx = sprite->x, sy = sprite->y, width = sprite->width, height = sprite->height;
    double drawX = x, drawY = y;
    if (sprite->imagetype == kaniImageShield) {
        // Shield sprites are cut for a 38 x 20 image; larger shields scale the cut and stay
        // centred on the same place.
        const Point2I size = getImageSize(image);
        if (size.x != 38) {
            sx = saturateInt64ToInt32(static_cast<int64_t>(size.x) * sx / 38);
            const int scaled = saturateInt64ToInt32(static_cast<int64_t>(width) * size.x / 38);
            drawX -= (static_cast<double>(scaled) - width) / 2 * unit;
            width = scaled;
        }
        if (size.y != 20) {
            const int scaled = saturateInt64ToInt32(static_cast<int64_t>(height) * size.y / 20);
            drawY -= (static_cast<double>(scaled) - height) / 2 * unit;
            height = scaled;
        }
    }
    if (bodyColorOwner) {
        const Point2I pixel = viewPixel(viewer, drawX, drawY, world);
        viewer->drawImagePart(image, pixel.x, pixel.y, sx, sy, width, height, bodyColorOwner);
        return;
    }
    ShowImages::SpriteLook look;
    const bool fromScript = scriptNPC && showImages().spriteLook(scriptNPC, sprite->spriteindex, look);
    if (!fromScript) {
        look.rotation = sprite->rotation;
        look.stretchx = sprite->stretchx;
        look.stretchy = sprite->stretchy;
        look.zoom = sprite->zoom;
        look.red = sprite->red;
        look.green = sprite->green;
        look.blue = sprite->blue;
        look.alpha = sprite->alpha;
        look.mode = sprite->mode;
    }
    bool pushedTransform = false, pushedColor = false;
    if ((look.rotation != 0 || look.stretchx != 1 || look.stretchy != 1) && transformStackHasRoom()) {
        // The sprite's centre on screen (the sprite's layer decides on the view transform).
        const Point2I pixel = viewPixel(viewer, drawX, drawY, world);
        const Point2I origin = viewer->viewOrigin();
        pushRotateScaleTransform(static_cast<double>(pixel.x) + origin.x + width / 2,
                                 static_cast<double>(pixel.y) + origin.y + height / 2, look.rotation,
                                 look.stretchx, look.stretchy);
        pushedTransform = true;
    }
    // A script's show-image restyles with any colour; the sprite's own colour only darkens
    // (values above 1 in a file are not an effect).
    const bool coloured = fromScript ? (look.red != 1 || look.green != 1 || look.blue != 1 || look.alpha != 1)
                                     : (look.red < 1 || look.green < 1 || look.blue < 1 || look.alpha < 1);
    if ((coloured || look.mode >= 2) && colorStackHasRoom()) {
        pushColorEffect(ColorF{look.red, look.green, look.blue, look.alpha}, look.mode);
        pushedColor = true;
    }
    viewer->drawWorldImage(image, drawX, drawY, world, sx, sy, width, height, look.zoom);
    if (pushedColor) popColorTransform();
    if (pushedTransform) popTransform();
}

TString TKaniObject::getImageForSprite(TKelnoAniSprite* sprite) {
    return imageForSprite(sprite);
}

const TString& TKaniObject::imageForSprite(TKelnoAniSprite* sprite) {
    bodyColorOwner = nullptr;
    if (!sprite) return noImage();
    // A file's own image is the common sprite: it needs none of the owner chain.
    if (sprite->imagetype == kaniImageNormal) return sprite->image;
    const bool paramSprite = sprite->imagetype == kaniImageParam;
    TKaniObject* source = this;
    for (int hops = 0; hops < kMaxOwnerHops && source->embedded && source->owner; ++hops) {
        if (paramSprite && source->params.count() > 0) break;
        source = source->owner;
    }
    switch (sprite->imagetype) {
        case kaniImageBody:
            if (source->bodyColorable) bodyColorOwner = source;
            return source->bodyimg;
        case kaniImageHead:
            return source->headimg;
        case kaniImageShield:
            return source->shield;
        case kaniImageSword:
            return source->sword;
        case kaniImageSprites:
            return spritesimage;
        case kaniImagePics:
            tilesetImage() = clientLevels().mainTilesetImage();
            return tilesetImage();
        case kaniImageParam:
            return imageOfValue(paramOf(source, numberAfter(sprite->image, 5)));
        case kaniImageAttr:
            return imageOfValue(attrOf(source, numberAfter(sprite->image, 4)));
        default:  // HORSE and anything else
            return noImage();
    }
}

// --- sprite lookups -----------------------------------------------------------------------------

TKelnoAniSprite* TKaniObject::getSpriteForPart(TKelnoAniPart* part) {
    if (!part) return nullptr;
    return spriteForPlacement(this, {part->getSprite(), part->param, part->attr, part->dx, part->dy});
}

TKelnoAniSprite* TKaniObject::getSpriteByName(const TString& name) {
    TKelnoAni* animation = getAni();
    if (!animation || name.isEmpty()) return nullptr;
    if (name.startsWith("PARAM")) return spriteByValue(animation, paramOf(this, numberAfter(name, 5)));
    if (name.startsWith("ATTR")) return spriteByValue(animation, attrOf(this, numberAfter(name, 4)));
    return animation->getSprite(name.toInt());
}

TKelnoAniSprite* TKaniObject::getActorSprite() {
    TKelnoAni* animation = getAni();
    if (!animation || actorSprite) return actorSprite;
    if (TKelnoAniSprite* sprite = spriteByValue(animation, paramOf(this, actorSpriteParam))) return sprite;
    return spriteByValue(animation, attrOf(this, actorSpriteAttr));
}

TKaniObject* TKaniObject::getAttrAnimationObject(TKelnoAniSprite* sprite) {
    if (!sprite || !sprite->image.startsWith("ATTR")) return nullptr;
    TKaniObject* source = this;
    for (int hops = 0; hops < kMaxOwnerHops && source->embedded && source->owner; ++hops)
        source = source->owner;
    TKaniParam* value = attrOf(source, numberAfter(sprite->image, 4));
    if (!value || value->paramKind != TKaniParam::kindAnimation || !value->subObject) return nullptr;
    // An animation never draws itself through its own attribute.
    if (value->subObject == this || value->subObject->getAni() == getAni()) return nullptr;
    return value->subObject;
}

// --- hit tests ----------------------------------------------------------------------------------

bool TKaniObject::isTransparentAt(int x, int y) {
    int imageX = 0, imageY = 0;
    auto opaque = [&](const HitSprite& hit) { return opaqueAt(hit, x, y, imageX, imageY); };
    return !forEachHitSprite(this, 0, 0, opaque);
}

bool TKaniObject::isRectTransparent(int x, int y, int width, int height) {
    if (width < 1 || height < 1) return true;
    const int64_t right = static_cast<int64_t>(x) + width, bottom = static_cast<int64_t>(y) + height;
    auto opaque = [&](const HitSprite& hit) {
        const int64_t left = std::max<int64_t>(x, hit.left);
        const int64_t top = std::max<int64_t>(y, hit.top);
        const int64_t overlapRight = std::min<int64_t>(right, hit.left + hit.sprite->width);
        const int64_t overlapBottom = std::min<int64_t>(bottom, hit.top + hit.sprite->height);
        if (overlapRight <= left || overlapBottom <= top) return false;
        return !isImageRectangleTransparent(hit.image, saturateInt64ToInt32(left - hit.left + hit.sprite->x),
                                            saturateInt64ToInt32(top - hit.top + hit.sprite->y),
                                            saturateInt64ToInt32(overlapRight - left),
                                            saturateInt64ToInt32(overlapBottom - top));
    };
    return !forEachHitSprite(this, 0, 0, opaque);
}

ColorI TKaniObject::getPixelAt(int x, int y) {
    ColorI colour;
    colour.a = 0;
    int imageX = 0, imageY = 0;
    auto opaque = [&](const HitSprite& hit) {
        if (!opaqueAt(hit, x, y, imageX, imageY)) return false;
        const int32_t pixel = getImagePixel(hit.image, imageX, imageY);
        colour.r = static_cast<uint8_t>(pixel & 0xFF);
        colour.g = static_cast<uint8_t>((pixel >> 8) & 0xFF);
        colour.b = static_cast<uint8_t>((pixel >> 16) & 0xFF);
        colour.a = 255;
        return true;
    };
    forEachHitSprite(this, 0, 0, opaque);
    return colour;
}
