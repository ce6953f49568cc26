// How an NPC is drawn for a viewing local player: its draw-list entries (show-images, itself,
// what stands on it), its body (player figure, animation or image), the one label above it
// (counter pop-up, script timeout or chat), the rectangle it may paint, and the default look of
// a new character.
//
// The viewer lies above this folder: it is reached through the viewer* forwarders of
// client/hooks.h.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "actors/TServerNPC.h"
#include "actors/TileMeasures.h"
#include "anim/ColorNames.h"
#include "anim/NameTables.h"
#include "anim/StandardAnimations.h"
#include "anim/TKelnoAni.h"
#include "base/MathUtil.h"
#include "base/Profiler.h"
#include "client/hooks.h"
#include "graphics/ImageCache.h"
#include "graphics/TTexture.h"
#include "level/TServerLevel.h"

const int TServerNPC::kItemSprites[kItemSpriteCount] = {136, 137, 138, 67,  143, 139, 145, 351,
                                                        65,  350, 314, 315, 321, 323, 322, 324,
                                                        325, 328, 329, 330, 331, 332, 333, 334};

namespace {

constexpr int kWhite = 0xFFFFFF;
// The viewer's feature bit that shows NPCs' chat, and its view flag that shows players.
constexpr int32_t kFeatureChat = 0x80;
constexpr uint32_t kViewShowsPlayers = 2;
constexpr int kShadowColor = 18;

// While an inner level lists its objects, every object it lists is moved to the layer above the
// NPC; a nested inner level moves its own objects above its own NPC.
void listInnerLevel(TServerLevel* inner, DrawContext* viewer, int32_t layer) {
    const int32_t* const outerLayer = TKaniObject::innerListingLayer;
    TKaniObject::innerListingLayer = &layer;
    inner->addDrawObjects(viewer);
    TKaniObject::innerListingLayer = outerLayer;
}

// The engine's shortest number form; "0" for values that would print as noise around zero.
TString counterText(double value) {
    if (std::fabs(value) < kTolerance) return TString("0");
    TString text;
    text.appendNumber(value, 0, -1, false, false);
    return text;
}

const TString& swordImage() {
    static const TString& name = *new TString("sword1.png");
    return name;
}

const TString& shieldImage() {
    static const TString& name = *new TString("shield1.png");
    return name;
}

}  // namespace

// --- the draw list -------------------------------------------------------------------------------

void TServerNPC::addDrawObjects(DrawContext* viewer) {
    if (!viewer) return;
    // Show-images are the script's own drawings: hiding the NPC leaves them on screen.
    for (int i = 0; i < showImgs.count(); ++i) {
        if (auto* drawable = dynamic_cast<TDrawableObject*>(static_cast<TKelnoVar*>(showImgs.get(i)))) {
            drawable->addDrawObjects(viewer);
        }
    }
    if (visible) TKaniObject::addDrawObjects(viewer);
    if (!innerLevel && attachedPlayers.count() == 0) return;

    // What stands on the NPC moves, zooms and fades with it.
    bool pushedTransform = false;
    bool pushedColor = false;
    if (rotation != 0 || TKaniObject::zoom != 1 || stretchx != 1 || stretchy != 1) {
        pushedTransform = applyTransformEffect(viewer);
    }
    if (colorEffect.r != 1 || colorEffect.g != 1 || colorEffect.b != 1 || colorEffect.a != 1 || mode >= 2) {
        pushedColor = applyColorEffect(viewer);
    }
    const int32_t aboveLayer = layer + 1;
    if (innerLevel) listInnerLevel(innerLevel, viewer, aboveLayer);
    const bool showsPlayers = (viewer->viewFlags() & kViewShowsPlayers) != 0;
    // The viewer lists itself.
    const TKaniObject* const viewerObject = viewer->viewerObject();
    for (int i = 0; i < attachedPlayers.count(); ++i) {
        auto* passenger = dynamic_cast<TLevelObject*>(static_cast<TKelnoVar*>(attachedPlayers.get(i)));
        if (!passenger) continue;
        passenger->layer = aboveLayer;
        passenger->mapX = mapX;
        passenger->mapY = mapY;
        if (passenger != viewerObject && showsPlayers) passenger->addDrawObjects(viewer);
    }
    if (pushedColor) viewer->popObjectColorTransform();
    if (pushedTransform) viewer->popObjectTransform();
}

// --- painting ------------------------------------------------------------------------------------

void TServerNPC::draw(DrawContext* viewer) {
    // An animation's script object is drawn by the animation.
    if (aniOwner || !viewer) return;
    PROFILE_SECTION("Game_Draw_NPC");
    playAnimation();

    const double worldX = localx + mapX * kLevelTiles;
    const double top = localy - getz() + mapY * kLevelTiles;
    const bool timeoutShown = getTimeoutFlag() != 0;

    if (isCharacter) {
        // The counter or the timeout takes the place of the chat above the figure.
        TString chatText;
        const bool hideChat = counterFrames > 0 || timeoutShown;
        if (hideChat) std::swap(chatText, chat);
        TServerPlayer::draw(viewer);
        if (hideChat) std::swap(chatText, chat);
    } else if (getAni()) {
        drawFrame(viewer);
    } else if (zoom > 0 && colorEffect.a > 0) {
        // The kept texture tells whether there is an image without reading the name's bytes.
        if (TTexture* texture = getImageTexture()) {
            int32_t sx = 0, sy = 0, width = 0, height = 0;
            if (imagePart[2] > 0 && imagePart[3] > 0) {
                sx = imagePart[0];
                sy = imagePart[1];
                width = imagePart[2];
                height = imagePart[3];
            } else {
                width = texture->getWidth();
                height = texture->getHeight();
            }
            viewer->drawWorldImage(image, worldX, top, isWorldLayer(), sx, sy, width, height, zoom);
        }
    }

    // The label's x is the order point's, asked only when there is a label.
    if (counterFrames > 0 || timeoutShown || (!isCharacter && !chat.isEmpty()))
        drawLabel(viewer, top, timeoutShown);
}

void TServerNPC::drawLabel(DrawContext* viewer, double top, bool timeoutShown) {
    const double labelX = getOrderPoint().x;
    if (counterFrames > 0) {
        if (counterKind >= 0 && counterKind <= CounterKind::hearts) {
            viewer->drawSpriteCentered(kItemSprites[counterKind], labelX, top - 1.5);
            if (!counterLabelMade || counterLabelValue != counterValue) {
                counterLabel = counterText(counterValue);
                counterLabelValue = counterValue;
                counterLabelMade = true;
            }
            viewer->drawWorldText(counterLabel, labelX, top - 1, kWhite, true);
        } else if (counterKind > CounterKind::hearts && counterKind < kItemSpriteCount) {
            viewer->drawSpriteCentered(kItemSprites[counterKind], labelX, top);
        }
    } else if (timeoutShown) {
        const int32_t seconds = saturateToInt32(std::floor(getTimeout() + kTolerance));
        if (seconds != timeoutLabelSeconds || timeoutLabel.isEmpty()) {
            timeoutLabel = TString(seconds);
            timeoutLabelSeconds = seconds;
        }
        viewer->drawWorldText(timeoutLabel, labelX, top - 1, kWhite, true);
    } else if (!isCharacter && !chat.isEmpty() &&
               (enabledFeaturesOf(viewer->viewerObject()) & kFeatureChat)) {
        viewer->drawWorldText(chat, labelX, top - 1, kWhite, true);
    }
}

RectF TServerNPC::getVisibleRectangle() {
    const RectF area = getShapeRectangle();
    double left = area.x;
    double top = area.y;
    double right = area.x + area.width;
    double bottom = area.y + area.height;
    if (TKelnoAni* animation = getAni()) {
        const KaniBounds& box = animation->bounds;
        const double bx = getWorldX() + box.x / kPixelsPerTile;
        const double by = getWorldY() + box.y / kPixelsPerTile;
        left = std::min(left, bx);
        top = std::min(top, by);
        right = std::max(right, bx + box.width / kPixelsPerTile);
        bottom = std::max(bottom, by + box.height / kPixelsPerTile);
    } else if (!image.isEmpty() && zoom > 1) {
        const double z = std::min(zoom, kMaxAreaZoom);
        const double width = right - left;
        const double height = bottom - top;
        left -= (z - 1) / 2 * width;
        top -= (z - 1) / 2 * height;
        right = left + width * z;
        bottom = top + height * z;
    }
    const double z = getz();
    return {static_cast<float>(left), static_cast<float>(top - z), static_cast<float>(right - left),
            static_cast<float>(bottom - top)};
}

// --- the look of a new character -----------------------------------------------------------------

void TServerNPC::applyCharacterDefaults() {
    TServerLevel* here = getEffectiveLevel();
    const bool inWater = here && here->isWaterAt(getWorldX() + 1.5, getWorldY() + 2.0);
    setAni(standardAniName(inWater ? standard_ani::swim : standard_ani::idle));

    sword = swordImage();
    setBodyImage(defaultBodyImage(), false);
    shield = shieldImage();
    headimg = defaultHeadImage();

    static const int bodyColors[5] = {getColorIndex(TString("orange")), getColorIndex(TString("darkred")),
                                      getColorIndex(TString("black")), getColorIndex(TString("darkred")),
                                      getColorIndex(TString("black"))};
    for (int i = 0; i < 5; ++i) setColorValue(i, bodyColors[i]);
    setColorValue(5, kShadowColor);
}
