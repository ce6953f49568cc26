// The values of a show-image and its six kinds: defaults, clamps, the kinds' own operations and
// their image-string forms.
#include "display/TShowImgValues.h"

#include <algorithm>
#include <cmath>

#include "anim/ColorNames.h"
#include "anim/KaniRecords.h"
#include "anim/TKaniObject.h"
#include "base/FileSystem.h"
#include "base/Log.h"
#include "base/MathUtil.h"
#include "base/THashList.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "client/settings/ClientOptions.h"
#include "display/TShowImg.h"
#include "graphics/ImageCache.h"
#include "script/hooks.h"

namespace {

// The script machine's deletion: an object may still sit in the active list.
void releaseObject(TKelnoVar* object) {
    machineServices().releaseVar(object);
}

// floor(t + 0.0001): whole numbers up to rounding error stay whole.
double biasedFloor(double value) {
    // The margin keeps a product such as 2.99995 at 3, while 2.9998 still falls to 2. Both users,
    // tilesToPart and the poly's readString, pass a number of tiles times 16.
    return std::floor(value + 0.0001);
}

// A point coordinate: NaN reads as 0, beyond the limit saturates (also in the image string).
// Far off-screen in every view, and small enough that the triangulation and the pixel arithmetic
// stay exact.
constexpr double kCoordinateLimit = 1.0e7;
double toCoordinate(double value) {
    // The test has to come first: std::clamp only compares, and every comparison with NaN is
    // false, so NaN would pass through it unchanged.
    if (std::isnan(value)) return 0.0;
    return std::clamp(value, -kCoordinateLimit, kCoordinateLimit);
}

float clampUnit(double value) {
    if (std::isnan(value)) return 0.0f;
    // The clamp runs in double, before the narrowing, so a number too large for a float never
    // reaches the cast.
    return static_cast<float>(std::clamp(value, 0.0, 1.0));
}

}  // namespace

// --- TShowImg_Values ---------------------------------------------------------------------------

TShowImg_Values::TShowImg_Values(TShowImg* owner) : TKelnoVar(TString()), showImg(owner) {
    objectKind = objectNative;
    // The constructors of the derived kinds run after this one and put their own table in its
    // place; the sprite does not, so it keeps this one.
    classTable = table();
}

TShowImg_Values::~TShowImg_Values() {
    // Covers a light that was still switched on when the kind changed; after setIs3DLight(false)
    // the handle is already null and this does nothing.
    releaseLightHandle();
}

// The caller owns the new object. kImage has no case of its own: it shares the default with
// unknown codes, so the result is never null.
TShowImg_Values* TShowImg_Values::create(int32_t kindCode, TShowImg* owner) {
    switch (kindCode) {
        case kSprite:
            return new TShowImg_Sprite(owner);
        case kText:
            return new TShowImg_Text(owner);
        case kPoly:
            return new TShowImg_Poly(owner);
        case kKani:
            return new TShowImg_Kani(owner);
        case kShape:
            return new TShowImg_Shape(owner);
        default:
            return new TShowImg_Image(owner);
    }
}

void TShowImg_Values::setRed(double value) {
    red = clampUnit(value);
}

void TShowImg_Values::setGreen(double value) {
    green = clampUnit(value);
}

void TShowImg_Values::setBlue(double value) {
    blue = clampUnit(value);
}

void TShowImg_Values::setAlpha(double value) {
    // NaN needs its own test because NaN < 0 is false. Values above 1 are kept, unlike those of
    // the three colour setters.
    alpha = std::isnan(value) || value < 0 ? 0.0f : narrowToFloat(value);
}

void TShowImg_Values::setMode(int32_t value) {
    // The range is tested on the full integer, before the cast to one byte: 259 would otherwise
    // wrap to 3 and pass for a real mode.
    mode = static_cast<uint8_t>(value >= 0 && value <= kLastMode ? value : 0);
}

void TShowImg_Values::setIs3DLight(bool on) {
    is3dlight = on;
    // Only switching off touches the handle; switching on just sets the flag.
    if (!on) releaseLightHandle();
}

void TShowImg_Values::releaseLightHandle() {
    if (!lightHandle) return;
    hostProgram().releaseHandle(lightHandle);
    // Clearing the pointer makes a second call harmless, which matters because both setIs3DLight
    // and the destructor come here.
    lightHandle = nullptr;
}

// Limits the size and keeps the sign: 0.0005 becomes 0.001, -0.0005 becomes -0.001, 50 becomes 32
// and -50 becomes -32.
float TShowImg_Values::clampStretch(double value) {
    // NaN is not above 0: it becomes the negative small stretch, as 0 does.
    if (!(std::fabs(value) >= kSmallestStretch)) return value > 0 ? kSmallestStretch : -kSmallestStretch;
    if (std::fabs(value) > kLargestStretch) return value > 0 ? kLargestStretch : -kLargestStretch;
    return static_cast<float>(value);
}

int32_t TShowImg_Values::clampPart(double value) {
    // The number is brought into integer range first, so that a huge double is not cast directly;
    // then 20000 becomes 16000 and -5 becomes 0.
    return std::clamp(saturateToInt32(value), 0, kLargestPart);
}

int32_t TShowImg_Values::tilesToPart(double tiles) {
    // 2.5 tiles give 40 pixels; 1001 tiles would give 16016 and are cut to 16000.
    return clampPart(biasedFloor(tiles * 16.0));
}

// --- the part rectangle --------------------------------------------------------------------------

void ShowImgPartRect::set(int32_t x, int32_t y, int32_t w, int32_t h) {
    partx = std::clamp(x, 0, TShowImg_Values::kLargestPart);
    party = std::clamp(y, 0, TShowImg_Values::kLargestPart);
    // Width and height get no upper limit here. A size of 0 in either one makes isSet false, which
    // the kinds read as "no rectangle". Moving a negative x to 0 does not shorten the width: x -10
    // with width 50 becomes 0 and 50.
    partw = std::max(w, 0);
    parth = std::max(h, 0);
}

TString ShowImgPartRect::encode() const {
    if (!isSet()) return {};
    // x and y in two bytes of seven bits, width and height in one; each byte 32 and up.
    constexpr int32_t kLargestOffset = 0x6FFF;
    // The largest size gives the byte 252. A wider part is still valid in memory but is written as
    // 220, so the encoding does not carry large sizes exactly.
    constexpr int32_t kLargestSize = 220;
    const int32_t x = std::clamp(partx, 0, kLargestOffset);
    const int32_t y = std::clamp(party, 0, kLargestOffset);
    const int32_t w = std::clamp(partw, 0, kLargestSize);
    const int32_t h = std::clamp(parth, 0, kLargestSize);
    TString bytes;
    // For x = 300 the high part is 300 >> 7 = 2 and the low part 300 & 127 = 44, written as the
    // bytes 34 and 76. The offset limit 0x6FFF gives a high part of 223, so adding 32 reaches
    // exactly 255 and still fits a byte.
    bytes += static_cast<char>((x >> 7) + 32);
    bytes += static_cast<char>((x & 127) + 32);
    bytes += static_cast<char>((y >> 7) + 32);
    bytes += static_cast<char>((y & 127) + 32);
    bytes += static_cast<char>(w + 32);
    bytes += static_cast<char>(h + 32);
    return bytes;
}

// --- image ---------------------------------------------------------------------------------------

TShowImg_Image::TShowImg_Image(TShowImg* owner) : TShowImg_Values(owner) {
    kind = kImage;
    classTable = table();
}

void TShowImg_Image::setImageName(const TString& name) {
    // "@" opens the image string of the text kind (see TShowImg_Text::readString), so a file name
    // starting with it could not be told from a text.
    if (name.startsWith(TString("@"))) return;
    imageName = name;
}

TString TShowImg_Image::readString() {
    return getLowerFileNameOrUrl(imageName);
}

int32_t TShowImg_Image::pixelwidthplain() {
    // The rectangle is asked before the name, so a part 40 wide at zoom 1.5 answers 60 even while
    // no image is named; pixelsize asks in the other order.
    if (part.isSet()) return saturateToInt32(part.partw * static_cast<double>(zoom));
    if (imageName.isEmpty()) return 0;
    return saturateToInt32(getImageSize(imageName).x * static_cast<double>(zoom));
}

Point2I TShowImg_Image::pixelsize() {
    // The placeholder size for a missing name is not scaled by the zoom.
    if (imageName.isEmpty()) return {32, 32};
    Point2I size{part.partw, part.parth};
    // The image is measured only when no part is set; a part's size counts as given, even if it is
    // larger than the image.
    if (!part.isSet()) size = getImageSize(imageName);
    return {saturateToInt32(size.x * static_cast<double>(zoom)),
            saturateToInt32(size.y * static_cast<double>(zoom))};
}

// --- sprite --------------------------------------------------------------------------------------

TShowImg_Sprite::TShowImg_Sprite(TShowImg* owner) : TShowImg_Values(owner) {
    kind = kSprite;
}

Point2I TShowImg_Sprite::pixelsize() {
    // The cast is unchecked: the show-image's owner must be a TKaniObject or null.
    TKaniObject* holder = showImg ? static_cast<TKaniObject*>(showImg->owner) : nullptr;
    TKelnoAniSprite* found = holder ? holder->getSpriteByName(spriteName) : nullptr;
    if (!found) return {0, 0};
    // The sprite's own size, without the zoom that the image and text kinds apply.
    return {found->width, found->height};
}

// --- text ----------------------------------------------------------------------------------------

TShowImg_Text::TShowImg_Text(TShowImg* owner) : TShowImg_Values(owner) {
    kind = kText;
    classTable = table();
}

void TShowImg_Text::setText(const TString& newFont, const TString& newStyle, const TString& newText) {
    font = newFont;
    style = newStyle;
    text = newText;
}

void TShowImg_Text::setTextForm(const TString& form) {
    // Font and style are emptied first, so a form without "@" does not keep those of the previous
    // text.
    font = TString();
    style = TString();
    text = form;
    int at = text.indexOf('@');
    if (at < 0) return;
    font = text.subString(0, at).trim();
    text = text.subString(at + 1);
    // Searched in what is left after the font. "Arial@b@Hi@you" gives the font "Arial", the style
    // "b" and the text "Hi@you": later "@" signs belong to the text. With a single "@" the style
    // stays empty.
    at = text.indexOf('@');
    if (at < 0) return;
    style = text.subString(0, at).trim();
    text = text.subString(at + 1);
}

TString TShowImg_Text::getTextForm() const {
    TString form;
    // A style without a font still writes the font's "@", as in "@b@Hi"; without it setTextForm
    // would read the style as the font.
    if (!font.isEmpty() || !style.isEmpty()) {
        form += font;
        form += '@';
    }
    if (!style.isEmpty()) {
        form += style;
        form += '@';
    }
    form += text;
    return form;
}

TString TShowImg_Text::readString() {
    return TString("@") + getTextForm();
}

Point2I TShowImg_Text::pixelsize() {
    const double size = clientOptions().defaultFontSize;
    // An estimate that ignores the font and style: each character counts as half the default font
    // size. With a default size of 20 and zoom 1.5 a glyph is 15 wide, so four characters measure
    // 60 by 30.
    const double glyph = std::trunc(std::trunc(size / 2) * zoom);
    return {saturateToInt32(text.length() * glyph), saturateToInt32(zoom * size)};
}

void TShowImg_Text::setShadowOffset(const TString& form) {
    parsePoint2I(form, shadowoffset);
    // Cleared whatever the form held. textshadow is a separate flag and is not touched here or in
    // setShadowColor.
    defaultShadow = false;
}

void TShowImg_Text::setShadowColor(const TString& form) {
    parseColorI(form, shadowcolor);
    defaultShadow = false;
}

// --- poly ----------------------------------------------------------------------------------------

TShowImg_Poly::TShowImg_Poly(TShowImg* owner) : TShowImg_Values(owner) {
    kind = kPoly;
    // The other kinds start in mode 0, so changing a show-image to or from a polygon changes its
    // mode as well.
    mode = 3;
    classTable = table();
}

TShowImg_Poly::~TShowImg_Poly() {
    // The array lives among the show-image's variables, not in this object, so it would outlive
    // the polygon. The show-image must therefore still exist when its polygon is destroyed.
    removePointArray();
}

TKelnoVar* TShowImg_Poly::pointArray() const {
    TKelnoVar* array = points.get();
    if (!array || !showImg) return nullptr;
    // A script may take the variable out of the table (and keep it, or put another in its
    // place): only the array the show-image still holds counts.
    const THashList* own = showImg->ownVariablesIfMade();
    // The show-image may not have a variable table yet, hence the null test. Callers fetch the
    // array anew for each operation, since a script may have removed it in between.
    return own && own->contains(array) ? array : nullptr;
}

void TShowImg_Poly::removePointArray() {
    // Fetched before the reset, because pointArray looks it up through the handle.
    TKelnoVar* array = pointArray();
    points.reset();
    // An array that a script has taken out of the show-image is no longer the polygon's to delete;
    // only the handle is dropped.
    if (!array) return;
    // The table exists here, since pointArray has just found the array in it. The entry goes
    // before the object does, so the table never holds a deleted variable.
    showImg->ownVariablesIfMade()->remove(array);
    delete array;
}

void TShowImg_Poly::setPoints(TKelnoVar* value) {
    if (!showImg) return;
    TKelnoVar* array = pointArray();
    if (!array) {
        array = showImg->createVar(TString("poly"));
        // A show-image being deleted takes no variables.
        if (!array) return;
        points.set(array);
    }
    // With a null value the call only makes sure the array exists. Assigning the array to itself
    // is skipped. The value stays the caller's: setPointsForm deletes its own right after the
    // call.
    if (value && value != array) array->writeObject(value);
}

void TShowImg_Poly::setTextureName(const TString& name) {
    if (name.startsWith(TString("@"))) return;
    textureName = name;
}

void TShowImg_Poly::setPointsForm(const TString& form) {
    TStringList tokens(form);
    if (tokens.count() < 1) return;
    // "2,0,0,4,0,4,4" is type 2 with the points (0,0), (4,0) and (4,4). The type is set even when
    // there is no show-image to take the points.
    setPolygonType(tokens.get(0).toInt());
    tokens.remove(0);
    TKelnoVar* array = machineServices().newArrayVarFromStringList(&tokens, false);
    setPoints(array);
    // The temporary array belongs to this method; setPoints has written its contents into the
    // show-image's variable.
    delete array;
}

void TShowImg_Poly::setTexturedForm(const TString& form) {
    TStringList tokens(form);
    if (tokens.count() < 2) return;
    setPolygonType(tokens.get(0).toInt());
    setTextureName(tokens.get(1));
    tokens.remove(0);
    // The first removal moved the texture name to the front, so removing index 0 again drops it
    // and leaves only the coordinates.
    tokens.remove(0);
    TKelnoVar* array = machineServices().newArrayVarFromStringList(&tokens, false);
    setPoints(array);
    delete array;
}

int32_t TShowImg_Poly::pointCount() const {
    TKelnoVar* array = pointArray();
    if (!array) return 0;
    // Integer division leaves out an unfinished last point: seven elements of type 2 make three
    // points. polygonType is the divisor and must stay 2 or 3, as setPolygonType ensures.
    return array->getArraySize() / polygonType;
}

double TShowImg_Poly::element(TKelnoVar* array, int32_t p) const {
    double value = 0;
    // When the cell gives no number directly, its value is read through getArrayCellFloat instead.
    // The index is not checked here; callers stay below the array's size.
    if (!array->numberCellAt(p, value)) value = array->getArrayCellFloat(p);
    return toCoordinate(value);
}

Point2D TShowImg_Poly::getXRange() const {
    TKelnoVar* array = pointArray();
    const int32_t n = pointCount();
    Point2D range;
    if (!array || n <= 1) return range;
    // The result is a pair of bounds, not a point: x holds the smallest value and y the largest.
    // Both start from the first point, so the loop begins at 1.
    range.x = range.y = element(array, 0);
    for (int32_t i = 1; i < n; ++i) {
        const double x = element(array, i * polygonType);
        range.x = std::min(range.x, x);
        range.y = std::max(range.y, x);
    }
    if (showImg && showImg->pointsRelative) {
        range.x += showImg->getlocalx();
        range.y += showImg->getlocalx();
    }
    return range;
}

Point2D TShowImg_Poly::getYRange() const {
    TKelnoVar* array = pointArray();
    const int32_t n = pointCount();
    Point2D range;
    if (!array || n <= 1) return range;
    // Only the second coordinate counts. The height of a type 3 point is left out here, whereas
    // fillScreenPoints lifts y by it.
    range.x = range.y = element(array, 1);
    for (int32_t i = 1; i < n; ++i) {
        const double y = element(array, i * polygonType + 1);
        range.x = std::min(range.x, y);
        range.y = std::max(range.y, y);
    }
    if (showImg && showImg->pointsRelative) {
        range.x += showImg->getlocaly();
        range.y += showImg->getlocaly();
    }
    return range;
}

Point2I TShowImg_Poly::pixelsize() {
    const Point2D x = getXRange();
    const Point2D y = getYRange();
    // The relative offset was added to both bounds of a range, so it cancels out: points from x 10
    // to 50 give a width of 40 wherever the show-image stands.
    return {saturateToInt32(x.y - x.x), saturateToInt32(y.y - y.x)};
}

bool TShowImg_Poly::fillScreenPoints(float originX, float originY, bool worldLayer) {
    TKelnoVar* array = pointArray();
    const int32_t n = pointCount();
    if (!array || n < 2 || n > kMaxPoints) {
        if (n > kMaxPoints && !tooManyPointsLogged) {
            tooManyPointsLogged = true;
            logFailure(TString("A polygon show-image has more than ") + TString(kMaxPoints) +
                           " points and is not drawn",
                       "display");
        }
        // Emptied so that the points of an earlier drawing do not remain. clear() keeps the memory
        // for the next one.
        screenPoints.clear();
        return false;
    }
    // showImg needs no test from here on: pointArray returns null without one, and that case has
    // already left.
    const double x0 = showImg->getlocalx();
    const double y0 = showImg->getlocaly();
    const double z0 = showImg->getz();
    screenPoints.resize(static_cast<size_t>(n));
    int32_t p = 0;
    for (int32_t i = 0; i < n; ++i) {
        double px = element(array, p);
        double py = element(array, p + 1);
        p += 2;
        // A type 3 point (10, 50, 8) becomes (10, 42). Relative to a show-image at (100, 200) it
        // is (110, 242), and with the origin (-50, -20) it ends at (60, 222). The show-image's z
        // plays no part for this type, even on a world layer.
        if (polygonType == 3) {
            py -= element(array, p);
            ++p;
        } else if (worldLayer) {
            py -= z0;
        }
        if (showImg->pointsRelative) {
            px += x0;
            py += y0;
        }
        // Limited a second time because the sums can leave the range again even though each
        // element was within it; a NaN from the position or the origin also ends here.
        screenPoints[static_cast<size_t>(i)] = {static_cast<float>(toCoordinate(px + originX)),
                                                static_cast<float>(toCoordinate(py + originY))};
    }
    return true;
}

TString TShowImg_Poly::readString() {
    TKelnoVar* array = pointArray();
    const int32_t n = pointCount();
    if (!array || n <= 1) return {};
    TString form;
    // A texture is written only for three or four points. With any other count the form starts
    // with "#" and the texture name is left out.
    const bool textured = !textureName.isEmpty() && (n == 3 || n == 4);
    form += textured ? '%' : '#';
    form += TString(polygonType);
    if (textured) {
        form += ',';
        form += textureName;
    }
    // Runs over all elements rather than whole points, so an unfinished last point is written too.
    const int32_t elements = array->getArraySize();
    for (int32_t p = 0; p < elements; ++p) {
        // Written in sixteenths of a tile, rounded down.
        const double sixteenths = biasedFloor(element(array, p) * 16.0);
        // 2.3 gives 36.8, then 36, and is written as 2.25. Rounding goes down for negative numbers
        // too: -0.1 gives -1.6, then -2, and is written as -0.125.
        const double value = sixteenths / 16.0;
        form += ',';
        form += std::fabs(value) < 0.0001 ? TString("0") : TString(value);
    }
    return form;
}

// --- kani ----------------------------------------------------------------------------------------

TShowImg_Kani::TShowImg_Kani(TShowImg* owner) : TShowImg_Values(owner) {
    kind = kKani;
    classTable = table();
    // The actor then stays null, which is why the other methods test it before use.
    if (!showImg) return;
    actor = new TKaniObject(showImg->level);
    // The actor wears the look of the player or NPC it plays for.
    actor->embedded = true;
    actor->owner = static_cast<TKaniObject*>(showImg->owner);
    // Takes over the visibility at the time of creation; later changes arrive through show and
    // hide.
    actor->setActive(showImg->visible);
}

TShowImg_Kani::~TShowImg_Kani() {
    // The member is already null when the release starts, so nothing can reach the actor through
    // it from then on.
    releaseObject(std::exchange(actor, nullptr));
}

bool TShowImg_Kani::isVisible() {
    return actor && actor->getAni();
}

void TShowImg_Kani::show() {
    if (actor) actor->setActive(true);
}

void TShowImg_Kani::hide() {
    if (actor) actor->setActive(false);
}

void TShowImg_Kani::syncPosition() {
    if (!showImg || !actor) return;
    double x = showImg->getlocalx();
    double y = showImg->getlocaly();
    double height = 0;
    int32_t column = 0;
    int32_t row = 0;
    if (showImg->layer < TShowImg::kFirstScreenLayer) {
        // Truncated toward zero: a place left of the map's first level stays in column 0.
        column = saturateToInt32(x / TLevelObject::kLevelSize);
        row = saturateToInt32(y / TLevelObject::kLevelSize);
        // With a level size of 64, x = 130 becomes column 2 and x = 2, while x = -10 stays -10 in
        // column 0. On screen layers the position is passed on whole, with cell and height 0.
        x -= TLevelObject::kLevelSize * column;
        y -= TLevelObject::kLevelSize * row;
        height = showImg->getz();
    }
    actor->setlocalx(x);
    actor->setlocaly(y);
    actor->setz(height);
    actor->zGiven = true;
    actor->mapX = column;
    actor->mapY = row;
}

void TShowImg_Kani::playAnimation() {
    if (!actor) return;
    // The actor holds only a copy of the position, so a show-image that has moved must be copied
    // again before the step runs.
    syncPosition();
    actor->playAnimation();
}

void TShowImg_Kani::receiveEvent(const TString& function, script_event event, TKelnoVar* params) {
    // An actor without a script object drops the event, and its position is not refreshed either.
    if (!actor || !actor->scriptNPC) return;
    syncPosition();
    actor->scriptNPC->receiveEvent(function, event, params);
}

Point2I TShowImg_Kani::pixelsize() {
    // A standard character frame; the animation's own extent comes with the drawing.
    return {48, 48};
}

void TShowImg_Kani::setDir(int32_t direction) {
    if (!actor) return;
    syncPosition();
    actor->setdir(direction);
}

void TShowImg_Kani::setAni(const TString& value) {
    if (!actor) return;
    syncPosition();
    // Only the first comma splits: "walk,a,b" sets the animation "walk" with the parameters "a,b".
    // Without a comma the parameters are emptied.
    const int comma = value.indexOf(',');
    if (comma < 0) {
        actor->setAni(value, TString());
    } else {
        actor->setAni(value.subString(0, comma), value.subString(comma + 1));
    }
}

void TShowImg_Kani::setDirAndAni(const TString& value) {
    if (!actor) return;
    const int comma = value.indexOf(',');
    if (comma < 0) {
        setAni(value);
        return;
    }
    // "2,walk,a" sets direction 2 and hands "walk,a" to setAni. This is the form readString writes
    // after its "&".
    actor->setdir(value.subString(0, comma).toInt());
    setAni(value.subString(comma + 1));
}

void TShowImg_Kani::setPlayerLook(bool on) {
    if (!actor) return;
    syncPosition();
    const bool was = actor->embedded;
    actor->embedded = on;
    // The default look is applied only when the flag goes from on to off. Clearing it again
    // changes nothing, so clothes and colours set since then survive.
    if (!was || on) return;
    // Without the owner's look the actor dresses as a default character.
    actor->sword = TString("sword1.png");
    actor->setBodyImage(TString("body.png"), false);
    actor->shield = TString("shield1.png");
    actor->headimg = TString("head26.png");
    static const char* const kBodyColors[] = {"orange", "darkred", "black", "darkred", "black"};
    for (int n = 0; n < 5; ++n) actor->setColorValue(n, getColorIndex(TString(kBodyColors[n])));
    constexpr int kShadowColor = 5;
    constexpr int kBlack = 18;
    actor->setColorValue(kShadowColor, kBlack);
}

// Unlike readString it leaves out the direction, trims the parameters and needs only a name, not a
// loaded animation.
TString TShowImg_Kani::getAniText() {
    if (!actor) return {};
    TString name = actor->getAniName();
    if (name.isEmpty()) return name;
    const TString params = actor->aniparams.trim();
    if (!params.isEmpty()) {
        name += ',';
        name += params;
    }
    return name;
}

TString TShowImg_Kani::readString() {
    if (!actor || !actor->getAni()) return {};
    TString form("&");
    form += TString(actor->getdir());
    form += ',';
    form += actor->getAniName();
    // The parameters are written untrimmed, so even blanks alone add a comma here, which
    // getAniText would drop.
    if (!actor->aniparams.isEmpty()) {
        form += ',';
        form += actor->aniparams;
    }
    return form;
}

// --- shape ---------------------------------------------------------------------------------------

TShowImg_Shape::TShowImg_Shape(TShowImg* owner) : TShowImg_Values(owner) {
    kind = kShape;
    classTable = table();
}

TShowImg_Shape::~TShowImg_Shape() {
    delete std::exchange(shapeObject, nullptr);
}

TKelnoVar* TShowImg_Shape::getShapeObject() {
    // A null answer is not remembered, so the host is asked again at the next call.
    if (!shapeObject) shapeObject = static_cast<TKelnoVar*>(hostProgram().createShapeObject());
    return shapeObject;
}

TString TShowImg_Shape::getShapeName() {
    // Reading the name does not create the shape object, so a mere query leaves isVisible
    // unchanged; setShapeName does ask for one.
    return shapeObject ? shapeObject->getMemberString(TString("shape")) : TString();
}

void TShowImg_Shape::setShapeName(const TString& name) {
    if (TKelnoVar* object = getShapeObject()) object->setMemberString(TString("shape"), name);
}

TString TShowImg_Shape::readString() {
    if (!shapeObject) return {};
    return TString(static_cast<char>(0xA3)) + getShapeName();
}

Point3F TShowImg_Shape::parseDirection(const TString& form) {
    // The reader fills missing numbers with 0, but a direction needs all three.
    int numbers = 0;
    bool inNumber = false;
    for (int i = 0; i < form.length(); ++i) {
        const char c = form.text()[i];
        const bool separator = c == ',' || c == ' ' || c == '\t';
        // Counts the starts of runs between separators: "1, 2,3" has three, but "1,,2" only two
        // and so gives (0, 0, 0). What a run contains is not checked here.
        if (!separator && !inNumber) ++numbers;
        inNumber = !separator;
    }
    Point3F direction;
    if (numbers >= 3) parsePoint3F(form, direction);
    return direction;
}
