// Show-images in a frame: the draw list entry, the order point, the colour effect, each kind's
// picture, screen centres and the polygon hit test.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "anim/TKaniObject.h"
#include "base/MathUtil.h"
#include "base/Profiler.h"
#include "client/settings/ClientOptions.h"
#include "display/TParticleEmitter.h"
#include "display/TShowImg.h"
#include "display/TShowImgValues.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TFont.h"
#include "player/TPlayer.h"

namespace {

constexpr double kPixelsPerTile = 16.0;

// Exact comparison is enough, as the neutral values 0 and 1 are stored exactly. Zoom is left out
// because image, text and kani apply it in their own drawing.
bool hasOwnTurnOrStretch(const TShowImg_Values& values) {
    return values.rotation != 0.0f || values.stretchx != 1.0f || values.stretchy != 1.0f;
}

// Red takes the lowest byte: 255, 128, 0 gives 255 + 32768 = 33023. A component above 255 would
// carry into the next one.
int32_t packColour(int32_t red, int32_t green, int32_t blue) {
    return red + 256 * green + 65536 * blue;
}

// The small addend keeps a product that falls just under a whole number from losing one: 1.0 gives
// 255 and 0.5 gives 127. There is no clamp, so a byte results only for values within 0..1.
int32_t unitToByte(float value) {
    return static_cast<int32_t>(std::floor(255.0 * value + 0.0001));
}

}  // namespace

// --- the show-image ----------------------------------------------------------------------------

Point2F TShowImg::getOrderPoint() {
    if (auto* polygon = valuesAs<TShowImg_Poly>()) {
        // Each range comes as a pair, low end in x and high end in y. The order point is the
        // middle across and the greatest y, as y grows downwards.
        const Point2D x = polygon->getXRange();
        const Point2D y = polygon->getYRange();
        return {static_cast<float>((x.x + x.y) * 0.5), static_cast<float>(y.y)};
    }
    // Owner following already places the show-image in map tiles (the owner's level cell taken
    // in): adding the level's map column again would sort it a level away from its owner.
    const Point2I size = values->pixelsize();
    // Both factors turn pixels into tiles, 0.0625 being 1/16. A picture 32 wide and 48 high at
    // tile (10, 20) gets the order point (11, 23).
    return {static_cast<float>(getlocalx() + values->pixelwidthplain() / kPixelsPerTile * 0.5),
            static_cast<float>(getlocaly() + size.y * 0.0625)};
}

void TShowImg::addDrawObjects(DrawContext* viewer) {
    if (!viewer || !visible) return;
    // A copy of the caller's context, put back below so that the screen-layer context does not
    // reach the next object in the list.
    const TViewContext saved = viewer->viewContext();
    if (layer >= kFirstScreenLayer) {
        // What a screen-layer show-image holds (an actor, particles) is placed in tiles about
        // the show-image's pixel position.
        const double x = static_cast<float>(getlocalx());
        const double y = static_cast<float>(getlocaly());
        TViewContext inside;
        inside.layerBase = layer;
        // The three steps scale about the show-image's own position, which stays fixed. With the
        // show-image at pixel x 100, something held at 102, two tiles to the right, lands at 100 +
        // 2 * 16 = 132.
        inside.viewTransform.translate(x, y);
        inside.viewTransform.scale(kPixelsPerTile);
        inside.viewTransform.translate(-x, -y);
        viewer->setViewContext(inside);
    }
    // The push is tried only for a turned or stretched picture and may report false; the pop at
    // the end follows this flag to keep the transforms balanced.
    const bool pushed =
        hasOwnTurnOrStretch(*values) &&
        viewer->pushObjectTransform(this, values->stretchx, values->stretchy, values->rotation);
    values->addDrawObjects(viewer);
    if (emitter) emitter->addDrawObjects(viewer);
    viewer->setViewContext(saved);
    if (pushed) viewer->popObjectTransform();
}

void TShowImg::draw(DrawContext* viewer) {
    PROFILE_SECTION("Draw_ShowImg");
    const TShowImg_Values& v = *values;
    // A text hands its colours, alpha and mode to drawWrappedText itself, so an effect here would
    // count them twice. For the other kinds a mode of 2 or more needs the effect even when the
    // colour is plain white.
    const bool tinted =
        v.kind != TShowImg_Values::kText &&
        (v.red != 1.0f || v.green != 1.0f || v.blue != 1.0f || v.alpha != 1.0f || v.mode >= 2);
    if (tinted) pushColorEffect(ColorF{v.red, v.green, v.blue, v.alpha}, v.mode);
    values->draw(viewer);
    // The particles lie over the picture; their batch carries colours and a blend mode of its own.
    if (emitter) emitter->Draw_Particles(viewer);
    if (tinted) popColorTransform();
}

RectF TShowImg::getVisibleRectangle() {
    const RectD box = values->pictureBox();
    // The negated tests also turn a NaN size into the empty rectangle.
    if (!(box.width > 0) || !(box.height > 0)) return {};
    if (layer >= kFirstScreenLayer) {
        return {static_cast<float>(getlocalx() + box.x), static_cast<float>(getlocaly() + box.y),
                static_cast<float>(box.width), static_cast<float>(box.height)};
    }
    // The box is in pixels relative to the position, hence the divisions: a box from -32 with
    // width 64 at tile x 10 starts at tile 8 and is 4 wide.
    return {static_cast<float>(getlocalx() + box.x / kPixelsPerTile),
            static_cast<float>(getlocaly() - getz() + box.y / kPixelsPerTile),
            static_cast<float>(box.width / kPixelsPerTile), static_cast<float>(box.height / kPixelsPerTile)};
}

void TShowImg::drawTransformed(DrawContext* viewer) {
    const bool turned = hasOwnTurnOrStretch(*values);
    if (turned) {
        // The turn is about the centre the kind reports, in pixels. The angle is negated here,
        // while addDrawObjects passes it to pushObjectTransform unchanged.
        const Point2I centre = values->getScreenCenter(viewer);
        pushRotateScaleTransform(centre.x, centre.y, -static_cast<double>(values->rotation), values->stretchx,
                                 values->stretchy);
    }
    draw(viewer);
    if (turned) popTransform();
}

// --- the kinds ---------------------------------------------------------------------------------

void TShowImg_Values::addDrawObjects(DrawContext* viewer) {
    // Queues the show-image itself; the picture is painted later, when the viewer calls its draw.
    // The kani overrides this to queue its actor.
    if (viewer && showImg) viewer->addDrawObject(showImg);
}

Point2I TShowImg_Values::getScreenCenter(DrawContext* viewer) {
    if (!showImg) return {};
    const Point2I pos = showImg->getScreenPos(viewer);
    const Point2I size = pixelsize();
    // Integer halves: an odd size rounds the centre down.
    return {pos.x + size.x / 2, pos.y + size.y / 2};
}

void TShowImg_Image::draw(DrawContext* viewer) {
    if (!viewer || !showImg || imageName.isEmpty()) return;
    int32_t sx = 0, sy = 0, width = part.partw, height = part.parth;
    // Without a part the whole image is the source rectangle, and its size is asked of the image
    // cache; a size below 1 in either direction then draws nothing.
    if (!part.isSet()) {
        const Point2I size = getImageSize(imageName);
        width = size.x;
        height = size.y;
    }
    if (width < 1 || height < 1) return;
    if (part.isSet()) {
        sx = part.partx;
        sy = part.party;
    }
    const bool screen = showImg->layer >= TShowImg::kFirstScreenLayer;
    double y = showImg->getlocaly();
    // On world layers the height lifts the picture up the map: y 20 with z 3 draws at 17. Screen
    // layers take y as it stands.
    if (!screen) y -= showImg->getz();
    viewer->drawWorldImage(imageName, showImg->getlocalx(), y, !screen, sx, sy, width, height, zoom);
}

Point2I TShowImg_Image::getScreenCenter(DrawContext* viewer) {
    if (!showImg) return {};
    const Point2I pos = showImg->getScreenPos(viewer);
    // Used when there is neither a part nor an image name, which puts the centre 16 pixels right
    // of and below the position.
    Point2I half{16, 16};
    if (part.isSet()) {
        half = {part.partw / 2, part.parth / 2};
    } else if (!imageName.isEmpty()) {
        const Point2I size = getImageSize(imageName);
        half = {size.x / 2, size.y / 2};
    }
    return {pos.x + half.x, pos.y + half.y};
}

void TShowImg_Sprite::draw(DrawContext* viewer) {
    if (!viewer || !showImg) return;
    // The sprite belongs to the owner's animation, so owner and name are looked up again at each
    // draw. Without an owner, or when its animation has no sprite of that name, nothing is drawn.
    auto* holder = static_cast<TKaniObject*>(showImg->owner);
    if (!holder) return;
    TKelnoAniSprite* found = holder->getSpriteByName(spriteName);
    if (!found) return;
    holder->drawSprite(found, showImg->getlocalx(), showImg->getlocaly() - showImg->getz(), showImg->layer,
                       viewer);
}

void TShowImg_Text::draw(DrawContext* viewer) {
    if (!viewer || !showImg || text.isEmpty()) return;
    const Point2I pos = showImg->getScreenPos(viewer);
    // Skipped under a transform, because the plain position then does not tell where the text ends
    // up.
    if (!hasTransform()) {
        // Texts wholly outside the view are not laid out at all.
        const double size = clientOptions().defaultFontSize;
        const double h = std::floor(size * zoom + 0.0001);
        const double n = text.length();
        const RectI view = viewer->viewArea();
        // The width is an estimate, half the text height per character plus 10 pixels to spare.
        // Ten characters at height 24 give 130, so the text is dropped once it starts 130 pixels
        // or more left of the view.
        if (n * h / 2 + 10 + pos.x < 1 || pos.x >= view.width || h + 10 + pos.y < 1 || pos.y >= view.height)
            return;
    }
    const int32_t colour = packColour(unitToByte(red), unitToByte(green), unitToByte(blue));
    const int32_t shadow = packColour(shadowcolor.r, shadowcolor.g, shadowcolor.b);
    // textshadow is split into two flags of which at most one is true: the built-in look, or a
    // shadow with the given offset and colour.
    drawWrappedText(text, font, style, pos.x - part.partx, pos.y - part.party, pos.x, pos.y, part.partw,
                    part.parth, colour, alpha, zoom, mode, false, textshadow && defaultShadow,
                    textshadow && !defaultShadow, shadowoffset.x, shadowoffset.y, shadow);
}

// The box is in pixels relative to the show-image's position and feeds getVisibleRectangle. It has
// to match what drawWrappedText paints, or a moved text would be repainted in the wrong place.
RectD TShowImg_Text::pictureBox() {
    if (text.isEmpty()) return {};
    if (part.isSet())
        return {-double(part.partx), -double(part.party), double(part.partw), double(part.parth)};
    // As drawWrappedText lays out one line without a box of its own.
    const TString face = font.isEmpty() ? clientOptions().defaultFontName : font;
    const int size = saturateToInt32(std::floor(kBaseTextSize * static_cast<double>(zoom) + 0.0001));
    const double width = getFontTextWidth(face, size, style, text.text(), text.length());
    const double height = getFontTextHeight(face, size, style);
    if (!(width > 0) || !(height > 0)) return {};
    double x = 0, y = 0;
    // Alignment 1 ends the text at the position, 0 centres it there and moves it up by 8, and
    // other values start it at the position. A centred text 101 wide begins at -50.
    const int alignment = getStyleAlignment(style);
    if (alignment == 1) {
        x = -width;
    } else if (alignment == 0) {
        x = -std::floor(width / 2);
        y = -8;
    }
    // The shadow lies beside the text by its offset (one pixel for the built-in look).
    const double shadowX = textshadow ? std::max(std::abs(shadowoffset.x), 1) : 0;
    const double shadowY = textshadow ? std::max(std::abs(shadowoffset.y), 1) : 0;
    // Widened on both sides, as the sign of the offset was dropped: a shadow offset of -3 adds 3
    // pixels left and right, 6 to the width.
    return {x - shadowX, y - shadowY, width + 2 * shadowX, height + 2 * shadowY};
}

Point2I TShowImg_Text::getScreenCenter(DrawContext* viewer) {
    if (!showImg) return {};
    const Point2I pos = showImg->getScreenPos(viewer);
    Point2I centre{pos.x - part.partx, pos.y - part.party};
    if (!part.isSet()) return centre;
    // "c" is looked for before "r", so a style holding both counts as centred. For "r" the centre
    // moves to the right edge of the part and stays at its top.
    if (style.indexOf("c") >= 0) {
        centre.x += part.partw / 2;
        centre.y += part.parth / 2;
    } else if (style.indexOf("r") >= 0) {
        centre.x += part.partw;
    }
    return centre;
}

void TShowImg_Poly::draw(DrawContext* viewer) {
    // The negated test also stops a NaN alpha. Leaving here keeps screenPoints and lastTransform
    // from the previous draw, and containsPoint goes on answering from those.
    if (!viewer || !showImg || !(alpha > 0)) return;
    const bool world = showImg->layer < TShowImg::kFirstScreenLayer;
    // The view's screen origin is added once, in pixels: on world layers after the map-to-view
    // transform (the points are tiles there), on screen layers to the points themselves.
    const RectI view = viewer->viewArea();
    bool pushed = false;
    if (world) {
        TTransform2D toScreen;
        toScreen.translate(view.x, view.y);
        toScreen.multiply(viewer->viewContext().viewTransform);
        pushed = pushTransform(toScreen);
    }
    // The transform in force is copied for containsPoint, because the one pushed above is popped
    // before this method ends. With none in force the copy is cleared, and the hit test compares
    // points directly.
    if (const TTransform2D* current = getCurrentTransform()) {
        if (!lastTransform) lastTransform = std::make_unique<TTransform2D>();
        *lastTransform = *current;
    } else {
        lastTransform.reset();
    }
    const float originX = world ? 0.0f : static_cast<float>(view.x);
    const float originY = world ? 0.0f : static_cast<float>(view.y);
    if (fillScreenPoints(originX, originY, world)) {
        const int32_t n = static_cast<int32_t>(screenPoints.size());
        // Passes the points as a flat run of x, y, x, y floats, which requires a point to be
        // exactly two adjacent floats.
        const auto* vertices = reinterpret_cast<const float*>(screenPoints.data());
        // Only four texture corners exist, so a texture applies to three or four points; a polygon
        // with five is drawn without it.
        if (!textureName.isEmpty() && (n == 3 || n == 4)) {
            float left = 0, top = 0, right = 0, bottom = 0;
            if (part.isSet()) {
                left = static_cast<float>(part.partx);
                top = static_cast<float>(part.party);
                right = static_cast<float>(part.partx + part.partw);
                bottom = static_cast<float>(part.party + part.parth);
            } else {
                const Point2I size = getImageSize(textureName);
                right = static_cast<float>(size.x);
                bottom = static_cast<float>(size.y);
            }
            // A texture whose size is not known yet draws nothing this frame.
            if (right - left >= 1 && bottom - top >= 1) {
                // Texture corners run from top left to top right, bottom right and bottom left,
                // matched to the points in their order. A triangle uses the first three.
                const float corners[8] = {left, top, right, top, right, bottom, left, bottom};
                Draw_Polygon(6, vertices, n, textureName, corners);
            }
        } else if (n == 3 || n == 4) {
            Draw_Polygon(6, vertices, n, TString(), nullptr);
        } else {
            Draw_Polygon(9, vertices, n, TString(), nullptr);
        }
    }
    if (pushed) popTransform();
}

// Works on the points left by the last draw, so a polygon that has not been drawn yet contains
// nothing, and neither does one whose type is not 2.
bool TShowImg_Poly::containsPoint(const Point2F& point) const {
    const size_t n = screenPoints.size();
    if (n < 3 || polygonType != 2) return false;
    double x = point.x, y = point.y;
    // The query point is taken back through the inverse transform to where the points are. It is
    // narrowed to float, the precision of the points, so the equality tests on edges compare like
    // with like.
    if (lastTransform) {
        TTransform2D inverse;
        lastTransform->getInverse(inverse);
        const Point2D mapped = inverse.apply({x, y});
        x = static_cast<float>(mapped.x);
        y = static_cast<float>(mapped.y);
    }
    // Counts the edges crossed to the right of the point; an odd number means inside. In the
    // square (0,0), (4,0), (4,4), (0,4) the point (1,2) crosses the edge at x 4 and not the one at
    // x 0, so it is inside.
    bool inside = false;
    for (size_t i = 0; i < n; ++i) {
        const double x1 = screenPoints[i].x, y1 = screenPoints[i].y;
        const double x2 = screenPoints[(i + 1) % n].x, y2 = screenPoints[(i + 1) % n].y;
        if (y1 != y2) {
            // The lower y bound is excluded and the upper included, so a corner where the outline
            // passes on through the ray's height counts for one edge and not two.
            if (y > std::min(y1, y2) && y <= std::max(y1, y2) && x <= std::max(x1, x2)) {
                if (x1 == x2) {
                    if (x == x1) return true;
                    inside = !inside;
                } else {
                    // Where the edge meets the height of the point: from (0,0) to (4,8) at y 2
                    // this is 2 * 4 / 8 = 1. A point exactly on the edge counts as inside at once.
                    const double xi = static_cast<float>((y - y1) * (x2 - x1) / (y2 - y1) + x1);
                    if (xi == x) return true;
                    if (xi >= x) inside = !inside;
                }
            }
        } else if (y == y1 && std::min(x1, x2) < x && x < std::max(x1, x2)) {
            return true;
        }
    }
    return inside;
}

void TShowImg_Kani::addDrawObjects(DrawContext* viewer) {
    if (!viewer || !showImg || !actor) return;
    // The actor is an object with a position of its own, so it is brought to the show-image's
    // place right before it is queued.
    syncPosition();
    // On a screen layer TShowImg::addDrawObjects has already put the layer into the view context
    // as layerBase, so the actor gets 0; its own layer would otherwise count a second time.
    actor->layer = showImg->layer < TShowImg::kFirstScreenLayer ? showImg->layer : 0;
    // Adds the zoom alone, equal both ways. Rotation and stretch were pushed by
    // TShowImg::addDrawObjects, which calls this method between its push and pop.
    const bool zoomed = zoom != 1.0f && viewer->pushObjectTransform(showImg, zoom, zoom, 0.0f);
    actor->addDrawObjects(viewer);
    if (zoomed) viewer->popObjectTransform();
}
