// The local player drawn for a viewer, the built-in sprites and image parts placed in a view.
//
// Positions come in three kinds: map tiles (through the viewer's view transform), view pixels
// (relative to the view's top-left corner) and screen pixels (view pixels plus viewX, viewY).
// Image parts are cut to the view and to the image here, so a sprite half outside the view never
// reaches the panel with a source outside its image.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "anim/TDrawableObject.h"
#include "anim/TKaniObject.h"
#include "anim/TLevelObject.h"
#include "base/MathUtil.h"
#include "base/Profiler.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "client/settings/ClientOptions.h"
#include "graphics/DrawOperations.h"
#include "graphics/ImageCache.h"
#include "net/TClient.h"
#include "player/BuiltInSprites.h"
#include "player/TPlayer.h"
#include "script/ScriptConversions.h"

TString spriteSheetOverride;

namespace {

// The labels over the player are white.
constexpr int32_t kLabelWhite = 0xffffff;

// x (map tiles, on the row y) moved as little as it takes for its view pixel to lie inside the
// view, where a text anchored there is drawn.
double xKeptInView(const TPlayer& view, double x, double y) {
    double px = x, py = y;
    view.viewTransform.transformPoint(px, py);
    if (!std::isfinite(px) || (px >= 0 && px <= view.viewWidth)) return x;
    px = std::clamp(px, 0.0, static_cast<double>(std::max(view.viewWidth, 0)));
    TTransform2D toTiles;
    view.viewTransform.getInverse(toTiles);
    toTiles.transformPoint(px, py);
    return px;
}

const TString& showApText() {
    static const TString& text = *new TString("showap");
    return text;
}

}  // namespace

void TPlayer::drawSprite(int32_t number, int32_t dx, int32_t dy, int32_t x, int32_t y) {
    // The one-shot sheet is used up by every sprite draw, drawn or not, so a refused number
    // cannot leave it waiting for an unrelated sprite.
    TString sheet = spriteSheetOverride;
    if (!spriteSheetOverride.isEmpty()) spriteSheetOverride = TString();
    if (sheet.isEmpty()) sheet = spritesimage;
    if (number < 0 || number >= kBuiltInSpriteCount) return;
    const SpriteRect& r = builtInSprite(number);
    drawImagePart(sheet, x, y, saturateInt64ToInt32(int64_t{r.x} + dx),
                  saturateInt64ToInt32(int64_t{r.y} + dy), r.width, r.height);
}

void TPlayer::drawScreenSprite(int32_t number, int32_t x, int32_t y) {
    drawSprite(number, 0, 0, x, y);
}

void TPlayer::drawWorldSprite(int32_t number, int32_t dx, int32_t dy, double x, double y) {
    viewTransform.transformPoint(x, y);
    drawSprite(number, dx, dy, scriptNumberToInt(x), scriptNumberToInt(y));
}

void TPlayer::drawSpriteAt(int32_t number, double x, double y) {
    drawWorldSprite(number, 0, 0, x, y);
}

void TPlayer::drawSpriteCentered(int32_t number, double x, double y) {
    if (number >= 0 && number < kBuiltInSpriteCount) {
        const SpriteRect& r = builtInSprite(number);
        x -= r.width / 32.0;
        y -= r.height / 32.0;
    }
    drawWorldSprite(number, 0, 0, x, y);
}

void TPlayer::drawImagePart(const TString& image, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t width,
                            int32_t height) {
    // 64-bit sums: every value may come from a script.
    int64_t dx = x, dy = y, srcX = sx, srcY = sy, w = width, h = height;
    // Cut to the view, the source moving with it; then to the image, the destination with it.
    if (!cutCopiedSpan(dx, srcX, w, viewWidth) || !cutCopiedSpan(dy, srcY, h, viewHeight)) return;
    const Point2I size = getImageSize(image);
    if (!cutCopiedSpan(srcX, dx, w, size.x) || !cutCopiedSpan(srcY, dy, h, size.y)) return;

    Draw_Image(image, static_cast<double>(viewX + dx), static_cast<double>(viewY + dy),
               static_cast<double>(w), static_cast<double>(h), static_cast<int>(srcX), static_cast<int>(srcY),
               static_cast<int>(w), static_cast<int>(h));
}

void TPlayer::drawWorldImagePart(const TString& image, double x, double y, int32_t sx, int32_t sy,
                                 int32_t width, int32_t height) {
    viewTransform.transformPoint(x, y);
    drawImagePart(image, scriptNumberToInt(x), scriptNumberToInt(y), sx, sy, width, height);
}

void TPlayer::drawWorldImage(const TString& image, double x, double y, bool screenPosition, int32_t sx,
                             int32_t sy, int32_t width, int32_t height, double zoom) {
    if (!(zoom > 0)) return;
    if (!screenPosition) viewTransform.transformPoint(x, y);
    double destX = viewX + x, destY = viewY + y;
    double destW = width, destH = height;
    if (zoom != 1) {
        // Zoomed about the part's centre.
        destX -= width * (zoom - 1) / 2;
        destY -= height * (zoom - 1) / 2;
        destW = width * zoom;
        destH = height * zoom;
    }
    Draw_Image(image, destX, destY, destW, destH, sx, sy, width, height);
}

void TPlayer::addDrawObjects(DrawContext* viewer) {
    if (!viewer) return;
    TClient* client = currentClient();
    const int mode = client ? client->clientMode : 0;
    if (mode != 2) TServerPlayer::addDrawObjects(viewer);

    if ((viewer->viewFlags() & 16) && weapons) {
        for (int i = 0; i < weapons->getArraySize(); ++i) {
            TKelnoVar* weapon = weapons->getArrayCellObject(i);
            if (!weapon) continue;
            if (mode == 2 && weapon->protectionLevel == 0) continue;
            // A weapon's objects are its show-images.
            auto* kani = dynamic_cast<TKaniObject*>(weapon);
            if (!kani) continue;
            for (int k = 0; k < kani->showImgs.count(); ++k) {
                if (auto* object = dynamic_cast<TDrawableObject*>(kani->showImgAt(k)))
                    object->addDrawObjects(viewer);
            }
        }
    }

    if (emoticon && mode == 0) {
        const bool pushedTransform = applyTransformEffect(viewer);
        const bool pushedColor = applyColorEffect(viewer);
        if (auto* drawable = dynamic_cast<TDrawableObject*>(emoticon)) drawable->addDrawObjects(viewer);
        if (pushedColor) viewer->popObjectColorTransform();
        if (pushedTransform) viewer->popObjectTransform();
    }
}

void TPlayer::draw(DrawContext* viewer) {
    if (!viewer) return;
    PROFILE_SECTION("Game_Draw_Player");

    // The shared player drawing knows looks, not the local states: translate them.
    setDead(playState == PlayState::dead && actionCounter > 27);
    setHidden(blinkFrames >= 0 || actionState == ActionState::hidden);
    setSwordHidden(actionState == ActionState::scripted || flashFrames >= 0);
    setIsHurt(actionState == ActionState::hurt && actionCounter > 30);
    setPaused(playState == PlayState::menuOpen && (getEnabledFeatures() & 2) != 0);
    // The jump look (state 2) and the hurt pose (state 3) have no flag in the shared player
    // drawing yet; it shows them through the animation.
    TServerPlayer::draw(viewer);

    const Point2D anchor = labelAnchor();
    // In its own view the labels hang from a point kept inside it: the view stops at a level's
    // edge while the player walks on up to a tile past it, and a text anchored outside the view
    // is not drawn at all.
    const bool ownView = viewer->viewerObject() == this;
    const double textX = ownView ? xKeptInView(*this, anchor.x + 1.5, anchor.y) : anchor.x + 1.5;
    const double mapY = anchor.y;
    const int32_t features = getEnabledFeatures();
    // Where the labels land in the player's own view, for the repaint of a move.
    RectD labels;
    RectD* covered = ownView ? &labels : nullptr;
    auto label = [&](const TString& text, double x, double y, int32_t colour, bool deferred) {
        if (covered) uniteArea(*covered, viewer->worldTextArea(text, x, y));
        viewer->drawWorldText(text, x, y, colour, deferred);
    };

    if (apFrames >= 0 && (features & 0x200)) {
        const ClientOptions& options = clientOptions();
        TString shown = nick;
        if (options.limitNicknames && shown.length() > std::max(options.nicknameLimit, 0)) {
            shown = shown.subString(0, std::max(options.nicknameLimit, 0));
        }
        label(shown, textX, mapY + 2.5, getAlignmentTextColor(getAlignment()), false);
    }

    if ((showRatings || ratingShowFrames >= 0) && (features & 8)) {
        if (ratingLabel.isEmpty() || ratingLabelRating != rating || ratingLabelDeviation != ratingDeviation) {
            ratingLabel = TString(rating);
            ratingLabel += "/";
            ratingLabel += TString(ratingDeviation);
            ratingLabelRating = rating;
            ratingLabelDeviation = ratingDeviation;
        }
        label(ratingLabel, textX, mapY - 1, kLabelWhite, true);
        if (ratingShowFrames >= 0) {
            --ratingShowFrames;
            // The next frame shows the rating gone, also where nothing else moves (this frame
            // empties the dirty region when it ends, so the timer marks it).
            if (ratingShowFrames < 0) labelsExpired = true;
        }
    } else if (actionState == ActionState::showingItem && (features & 0x10)) {
        if (drawHint >= 0 && drawHint < kItemKindCount) {
            const int32_t sprite = drawHint == kItemShield ? 3 : kItemSprites[drawHint];
            if (drawHint == kItemShield) spriteSheetOverride = shield;
            viewer->drawSpriteCentered(sprite, textX, mapY);
            if (covered) {
                const SpriteRect& r = builtInSprite(sprite);
                uniteArea(labels, RectD{textX - r.width / 32.0, mapY - r.height / 32.0, r.width / 16.0,
                                        r.height / 16.0});
            }
        }
    } else if (chat == showApText()) {
        label(numberText(getAlignment()), textX, mapY - 1, kLabelWhite, true);
    } else if (!chat.isEmpty() && (features & 0x80)) {
        label(chat, textX, mapY - 1, kLabelWhite, true);
    }

    if (covered) {
        labelArea = labels;
        labelAreaAnchor = anchor;
    }
}

Point2D TPlayer::labelAnchor() {
    double x = getlocalx(), y = getlocaly();
    if (TLevelObject* host = getAttachedTo()) {
        x = host->getlocalx();
        y = host->getlocaly();
    }
    if (level) y -= getz();
    return Point2D{x + kLevelSize * mapLevelX, y + kLevelSize * mapLevelY};
}

void TPlayer::repaint() {
    TServerPlayer::repaint();
    if (!(labelArea.width > 0) || !(labelArea.height > 0)) return;
    // A label kept inside the view moves at most as far as its anchor and to the same side, so
    // the box around where the labels stood and where the anchor's move takes them holds them.
    const Point2D anchor = labelAnchor();
    const double dx = anchor.x - labelAreaAnchor.x;
    const double dy = anchor.y - labelAreaAnchor.y;
    const RectD area{labelArea.x + std::min(dx, 0.0), labelArea.y + std::min(dy, 0.0),
                     labelArea.width + std::fabs(dx), labelArea.height + std::fabs(dy)};
    repaintArea(RectF{static_cast<float>(area.x), static_cast<float>(area.y), static_cast<float>(area.width),
                      static_cast<float>(area.height)});
}

void TPlayer::installHudHooks() {
    registerShowStats();
}
