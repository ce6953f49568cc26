// The weapon list page: the player's weapons as a grid of icons and labels in one level of
// folders (the part of a name before its first "/"), a cursor moved by the game actions or a
// press, the Delete key's drop of the selected weapon; and the letters image's cells and window
// frame the page is drawn with.
//
// Nothing of the page lives between calls but the cursor (weaponListCursor), the selection and
// the last layout's corners (weaponListLayout, used only where the cells before come out the
// same): each draw, press and action lays the list out anew and deletes its folder and "Back"
// entries.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "actors/TServerWeapon.h"
#include "base/ColorF.h"
#include "client/SessionState.h"
#include "client/settings/ClientOptions.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TFont.h"
#include "net/TClient.h"
#include "player/TPlayer.h"
#include "player/WeaponList.h"

namespace {

// Page geometry in view pixels.
constexpr int32_t kFirstCellX = 48;
constexpr int32_t kFirstCellY = 112;
// The free space for cell corners reaches this far down; past it every cell lands on the first.
constexpr int32_t kFreeHeight = 2048;
constexpr int32_t kFrameX = 16;
constexpr int32_t kFrameY = 80;
// Cells of the frame and the letters, in pixels.
constexpr int32_t kFrameUnit = 16;
constexpr int32_t kLetterWidth = 16;
constexpr int32_t kLetterHeight = 32;
constexpr int32_t kFramePieceY = 192;
// The page's arrows in the letters image.
constexpr int32_t kUpArrowCell = 77;
constexpr int32_t kDownArrowCell = 78;
// Folder and "Back" icons: a part of the status image.
constexpr int32_t kFolderIconX = 130;
constexpr int32_t kFolderIconY = 49;
constexpr int32_t kFolderIconSize = 32;
// Room around the icon and the label inside a cell.
constexpr int32_t kCellPadding = 10;
constexpr int32_t kCellExtraHeight = 15;
constexpr int32_t kIconTop = 5;
// Search strips reach this far; a candidate at this distance or farther is none.
constexpr int32_t kStripLength = 2048;
constexpr int64_t kNoCandidate = 10000;
// Effect mode of a colour that replaces the drawn colour.
constexpr int kColourEffect = 1;
const ColorF kCursorFill{1.0f, 212.0f / 255.0f, 128.0f / 255.0f, 1.0f};
const ColorF kCursorLabel{1.0f, 1.0f, 1.0f, 1.0f};
const ColorF kLabel{0.0f, 0.0f, 0.0f, 1.0f};

int32_t saturated(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int64_t right(const RectI& r) {
    return int64_t{r.x} + r.width;
}

int64_t bottom(const RectI& r) {
    return int64_t{r.y} + r.height;
}

bool overlaps(const RectI& a, const RectI& b) {
    const RectI i = intersectRects(a, b);
    return i.width > 0 && i.height > 0;
}

// A name's folder: its part through its first "/", "" when it has none.
TString folderOf(const TString& name) {
    const int slash = name.indexOf('/');
    return slash < 0 ? TString() : name.subString(0, slash + 1);
}

RectI cellOf(const TServerWeapon* entry) {
    return RectI{entry->cellRect[0], entry->cellRect[1], entry->cellRect[2], entry->cellRect[3]};
}

void setCell(TServerWeapon* entry, const RectI& cell) {
    entry->cellRect[0] = cell.x;
    entry->cellRect[1] = cell.y;
    entry->cellRect[2] = cell.width;
    entry->cellRect[3] = cell.height;
}

// The label font, as the preferences name it.
struct LabelFont {
    TString face = clientOptions().defaultFontName;
    int size = clientOptions().defaultFontSize;
    TString style;
    int lineHeight() const { return getFontTextHeight(face, size, style); }
    int width(const TString& text) const {
        return getFontTextWidth(face, size, style, text.text(), text.length());
    }
};

// The label of an entry inside the open folder.
TString labelOf(const TServerWeapon* entry, const TString& openFolder) {
    static const TString& back = *new TString("Back");
    const TString rest = entry->name.subString(openFolder.length());
    return rest.isEmpty() ? back : rest;
}

}  // namespace

// --- rectangles --------------------------------------------------------------------------------

RectI intersectRects(const RectI& a, const RectI& b) {
    const int64_t x = std::max(a.x, b.x);
    const int64_t y = std::max(a.y, b.y);
    const int64_t r = std::min(right(a), right(b));
    const int64_t btm = std::min(bottom(a), bottom(b));
    return RectI{saturated(x), saturated(y), saturated(std::max<int64_t>(r - x, 0)),
                 saturated(std::max<int64_t>(btm - y, 0))};
}

namespace {

// What is left of r around its overlap i with a taken rectangle, in the order the pieces stand:
// above, left, right, below; the empty ones left out. The count of pieces.
int piecesAround(const RectI& r, const RectI& i, RectI (&pieces)[4]) {
    int count = 0;
    if (r.y < i.y) pieces[count++] = RectI{r.x, r.y, r.width, saturated(int64_t{i.y} - r.y)};
    if (r.x < i.x) pieces[count++] = RectI{r.x, i.y, saturated(int64_t{i.x} - r.x), i.height};
    if (right(i) < right(r))
        pieces[count++] = RectI{saturated(right(i)), i.y, saturated(right(r) - right(i)), i.height};
    if (bottom(i) < bottom(r))
        pieces[count++] = RectI{r.x, saturated(bottom(i)), r.width, saturated(bottom(r) - bottom(i))};
    return count;
}

}  // namespace

void subtractRectFromFreeList(std::vector<RectI>& freeList, const RectI& taken) {
    for (size_t k = freeList.size(); k-- > 0;) {
        const RectI i = intersectRects(freeList[k], taken);
        if (i.width <= 0 || i.height <= 0) continue;
        RectI pieces[4];
        const int count = piecesAround(freeList[k], i, pieces);
        const auto at = freeList.begin() + static_cast<std::ptrdiff_t>(k);
        if (count == 0) {
            freeList.erase(at);
            continue;
        }
        *at = pieces[0];
        freeList.insert(at + 1, pieces + 1, pieces + count);
    }
}

namespace {

// A rectangle by its edges, wide enough that no sum wraps.
struct Box {
    int64_t x0, y0, x1, y1;
};

Box boxOf(const RectI& r) {
    return Box{r.x, r.y, right(r), bottom(r)};
}

// The first piece of `free` left after cutting out taken[from], taken[from + 1], ... in turn, as
// the free list would hold it: a cut replaces a rectangle by its pieces above, left, right and
// below in place, so the first survivor is found depth first, piece by piece, and the pieces
// after it are never cut at all. The layout asks this for every cell against every cell placed
// before it, so the overlap test is kept to four comparisons.
bool firstFreePiece(const Box& free, const std::vector<Box>& taken, size_t from, Box& found) {
    for (size_t k = from; k < taken.size(); ++k) {
        const Box& t = taken[k];
        if (!(t.x0 < free.x1 && free.x0 < t.x1 && t.y0 < free.y1 && free.y0 < t.y1)) continue;
        const Box i{std::max(free.x0, t.x0), std::max(free.y0, t.y0), std::min(free.x1, t.x1),
                    std::min(free.y1, t.y1)};
        if (free.y0 < i.y0 && firstFreePiece(Box{free.x0, free.y0, free.x1, i.y0}, taken, k + 1, found))
            return true;
        if (free.x0 < i.x0 && firstFreePiece(Box{free.x0, i.y0, i.x0, i.y1}, taken, k + 1, found))
            return true;
        if (i.x1 < free.x1 && firstFreePiece(Box{i.x1, i.y0, free.x1, i.y1}, taken, k + 1, found))
            return true;
        return i.y1 < free.y1 && firstFreePiece(Box{free.x0, i.y1, free.x1, free.y1}, taken, k + 1, found);
    }
    found = free;
    return true;
}

bool firstFreeBox(const RectI& free, const std::vector<Box>& taken, RectI& found) {
    Box box{};
    if (!firstFreePiece(boxOf(free), taken, 0, box)) return false;
    found =
        RectI{saturated(box.x0), saturated(box.y0), saturated(box.x1 - box.x0), saturated(box.y1 - box.y0)};
    return true;
}

}  // namespace

bool firstFreeRect(const RectI& free, const std::vector<RectI>& taken, RectI& found) {
    std::vector<Box> boxes;
    boxes.reserve(taken.size());
    for (const RectI& t : taken) {
        // An empty rectangle overlaps nothing.
        if (t.width > 0 && t.height > 0) boxes.push_back(boxOf(t));
    }
    return firstFreeBox(free, boxes, found);
}

// --- the list ------------------------------------------------------------------------------------

WeaponList::WeaponList() = default;
WeaponList::~WeaponList() = default;
WeaponList::WeaponList(WeaponList&&) noexcept = default;
WeaponList& WeaponList::operator=(WeaponList&&) noexcept = default;

TServerWeapon* WeaponList::find(const TString& name) const {
    for (TServerWeapon* entry : entries) {
        if (entry->name == name) return entry;
    }
    return nullptr;
}

WeaponList TPlayer::buildWeaponList() {
    WeaponList list;
    const TString openFolder = folderOf(weaponListCursor);

    std::vector<TServerWeapon*> owned;
    std::vector<TString> folders;
    const int count = weapons ? weapons->getArraySize() : 0;
    owned.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // A script may put other values into the array: only weapons are listed.
        auto* weapon = dynamic_cast<TServerWeapon*>(weapons->getArrayCellObject(i));
        if (!weapon || weapon->listEntry) continue;
        owned.push_back(weapon);
        const TString folder = folderOf(weapon->name);
        if (!folder.isEmpty() && std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    std::stable_sort(folders.begin(), folders.end(),
                     [](const TString& a, const TString& b) { return a.compareNoCase(b) < 0; });
    // The open folder's "Back" entry bears its name with the "/": it is shown inside the folder.
    if (!openFolder.isEmpty()) folders.insert(folders.begin(), openFolder + "/");

    // Folders in descending order, the "Back" entry, then the weapons in the order they came.
    std::vector<TServerWeapon*> working;
    working.reserve(folders.size() + owned.size());
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        auto entry = std::make_unique<TServerWeapon>(it->subString(0, it->length() - 1));
        entry->listEntry = true;
        working.push_back(entry.get());
        list.made.push_back(std::move(entry));
    }
    working.insert(working.end(), owned.begin(), owned.end());

    const LabelFont font;
    const int lineHeight = font.lineHeight();
    std::vector<Box> cuts;
    bool reuse = true;
    for (TServerWeapon* entry : working) {
        if (!entry->name.isEmpty() && entry->name.charAt(0) == '-') continue;
        if (folderOf(entry->name) != openFolder) continue;
        Point2I icon{0, 0};
        if (entry->listEntry) {
            icon = Point2I{kFolderIconSize, kFolderIconSize};
        } else if (const TString image = entry->getImage(); !image.isEmpty()) {
            icon = getImageSize(image);
        }
        entry->iconWidth = icon.x;
        entry->iconHeight = icon.y;
        const int64_t cellWidth =
            std::max<int64_t>(font.width(labelOf(entry, openFolder)), icon.x) + kCellPadding;
        const int64_t cellHeight = int64_t{lineHeight} + icon.y + kCellExtraHeight;
        const int64_t freeWidth = std::max<int64_t>(int64_t{viewWidth} - 16 - cellWidth - 80, 1);

        const size_t place = list.entries.size();
        RectI corner{kFirstCellX, kFirstCellY, 0, 0};
        if (reuse && place < weaponListLayout.size() && weaponListLayout[place].width == cellWidth &&
            weaponListLayout[place].height == cellHeight && weaponListLayout[place].freeWidth == freeWidth) {
            corner.x = weaponListLayout[place].x;
            corner.y = weaponListLayout[place].y;
        } else {
            reuse = false;
            weaponListLayout.resize(place);
            // Every placed cell, widened up and left by this cell's size, takes away the corners
            // from which this cell would overlap it.
            cuts.clear();
            for (const TServerWeapon* placed : list.entries) {
                const RectI p = cellOf(placed);
                if (p.width > 0 && p.height > 0)
                    cuts.push_back(Box{p.x - cellWidth, p.y - cellHeight, right(p), bottom(p)});
            }
            firstFreeBox(RectI{kFirstCellX, kFirstCellY, saturated(freeWidth), kFreeHeight}, cuts, corner);
            weaponListLayout.push_back({cellWidth, cellHeight, freeWidth, corner.x, corner.y});
        }
        setCell(entry, RectI{corner.x, corner.y, saturated(cellWidth), saturated(cellHeight)});
        list.entries.push_back(entry);
    }
    weaponListLayout.resize(list.entries.size());
    // Folders not shown at this level go with the list's other entries.
    return list;
}

int32_t TPlayer::getWeaponListScroll(const WeaponList& list) {
    const TServerWeapon* current = list.find(weaponListCursor);
    if (!current) return 0;
    const int64_t areaTop = int64_t{viewY} + kFirstCellY;
    const int64_t areaHeight = int64_t{viewHeight} - 176;
    const int64_t offset = (areaTop + areaHeight / 2) - (int64_t{current->cellRect[1]} + viewY);
    return offset < 0 ? saturated(offset) : 0;
}

// --- drawing -------------------------------------------------------------------------------------

void TPlayer::drawLetterCell(int32_t cell, int32_t x, int32_t y) {
    if (cell < 0 || letters.isEmpty()) return;
    drawImagePart(letters, x, y, kLetterWidth * (cell % 16), kLetterHeight * (cell / 16), kLetterWidth,
                  kLetterHeight);
}

void TPlayer::drawMenuFrame(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (letters.isEmpty()) return;
    auto piece = [&](int32_t source, int64_t px, int64_t py) {
        drawImagePart(letters, saturated(px), saturated(py), source, kFramePieceY, kLetterWidth,
                      kLetterHeight);
    };
    const int64_t bottomRow = int64_t{y} + int64_t{kFrameUnit} * height - kLetterHeight;
    const int64_t rightColumn = int64_t{x} + int64_t{kFrameUnit} * width - kFrameUnit;
    for (int64_t i = 1; i <= int64_t{width} - 2; ++i) piece(64, x + kFrameUnit * i, y);
    for (int64_t k = 1; k <= (int64_t{height} - 3) / 2; ++k) {
        piece(96, x, y + kLetterHeight * k);
        piece(112, rightColumn, y + kLetterHeight * k);
    }
    for (int64_t i = 1; i <= int64_t{width} - 2; ++i) piece(80, x + kFrameUnit * i, bottomRow);
    piece(0, x, y);
    piece(16, rightColumn, y);
    piece(32, x, bottomRow);
    piece(48, rightColumn, bottomRow);

    // Two fills inside the frame, each only where the letters image gives an opaque colour: the
    // outer one, then the inner one over it. Both are opaque, so where the inner one will be
    // drawn the outer one is left out: its strips left, right and below the inner one remain.
    auto colourAt = [&](int px, ColorF& colour) {
        if (isImagePixelTransparent(letters, px, 223)) return false;
        const int32_t c = getImagePixel(letters, px, 223);
        colour = ColorF{(c & 0xff) / 255.0f, ((c >> 8) & 0xff) / 255.0f, ((c >> 16) & 0xff) / 255.0f, 1.0f};
        return true;
    };
    auto fill = [&](const ColorF& colour, int64_t fx, int64_t fy, int64_t fw, int64_t fh) {
        if (fw <= 0 || fh <= 0) return;
        pushColorEffect(colour, kColourEffect);
        Draw_Rectangle(saturated(viewX + fx), saturated(viewY + fy), saturated(fw), saturated(fh));
        ::popColorTransform();
    };
    const int64_t outerX = int64_t{x} + 16, outerY = int64_t{y} + 24;
    const int64_t outerWidth = int64_t{kFrameUnit} * width - 32,
                  outerHeight = int64_t{kFrameUnit} * height - 56;
    const int64_t innerX = int64_t{x} + 24, innerY = int64_t{y} + 24;
    const int64_t innerWidth = int64_t{kFrameUnit} * width - 48,
                  innerHeight = int64_t{kFrameUnit} * height - 64;
    ColorF outer, inner;
    const bool hasOuter = outerWidth > 0 && outerHeight > 0 && colourAt(254, outer);
    const bool hasInner = innerWidth > 0 && innerHeight > 0 && colourAt(255, inner);
    if (hasOuter && hasInner) {
        // The inner rectangle lies 8 pixels in from the outer one's left, right and bottom.
        fill(outer, outerX, outerY, innerX - outerX, outerHeight);
        fill(outer, innerX + innerWidth, outerY, outerX + outerWidth - (innerX + innerWidth), outerHeight);
        fill(outer, innerX, innerY + innerHeight, innerWidth, outerY + outerHeight - (innerY + innerHeight));
    } else if (hasOuter) {
        fill(outer, outerX, outerY, outerWidth, outerHeight);
    }
    if (hasInner) fill(inner, innerX, innerY, innerWidth, innerHeight);
}

void TPlayer::drawWeaponList() {
    if (statusimage.isEmpty()) return;
    const int count = weapons ? weapons->getArraySize() : 0;
    if (count > 0 && selectedWeapon < 0) {
        selectWeapon(0);
    } else if (selectedWeapon >= count) {
        selectWeapon(count - 1);
    }
    drawMenuFrame(kFrameX, kFrameY, (viewWidth - 17) / kFrameUnit, (viewHeight - 81) / kFrameUnit);

    const RectI area{saturated(int64_t{viewX} + kFirstCellX), saturated(int64_t{viewY} + kFirstCellY),
                     saturated(int64_t{viewWidth} - 96), saturated(int64_t{viewHeight} - 176)};
    const int64_t areaBottom = bottom(area);
    const WeaponList list = buildWeaponList();
    const int32_t scroll = getWeaponListScroll(list);
    const TString openFolder = folderOf(weaponListCursor);
    const LabelFont font;
    const int lineHeight = font.lineHeight();

    for (const TServerWeapon* entry : list.entries) {
        const RectI cell = cellOf(entry);
        const int64_t screenX = int64_t{viewX} + cell.x;
        const int64_t screenY = int64_t{scroll} + cell.y + viewY;
        if (screenY >= areaBottom) {
            drawLetterCell(kDownArrowCell, viewWidth - 48, viewHeight - 96);
            continue;
        }
        if (screenY + cell.height <= area.y) {
            drawLetterCell(kUpArrowCell, viewWidth - 48, kFirstCellY);
            continue;
        }
        const RectI shown =
            intersectRects(RectI{saturated(screenX), saturated(screenY), cell.width, cell.height}, area);
        const bool underCursor = entry->name == weaponListCursor;
        if (underCursor) {
            pushColorEffect(kCursorFill, kColourEffect);
            Draw_Rectangle(shown.x, shown.y, shown.width, shown.height);
            ::popColorTransform();
        }

        // The icon, cut at the area's top and bottom.
        const TString image = entry->listEntry ? statusimage : entry->getImage();
        int64_t iconY = screenY + kIconTop;
        int64_t iconHeight = entry->iconHeight;
        int64_t sourceY = entry->listEntry ? kFolderIconY : 0;
        if (iconY < area.y) {
            iconHeight -= area.y - iconY;
            sourceY += area.y - iconY;
            iconY = area.y;
        }
        if (iconY + iconHeight > areaBottom) iconHeight = areaBottom - iconY;
        if (iconHeight > 0 && !image.isEmpty()) {
            const int64_t iconX = screenX + (int64_t{cell.width} - entry->iconWidth) / 2;
            Draw_Image(image, static_cast<double>(iconX), static_cast<double>(iconY), entry->iconWidth,
                       static_cast<double>(iconHeight), entry->listEntry ? kFolderIconX : 0,
                       saturated(sourceY), entry->iconWidth, saturated(iconHeight));
        }

        const TString label = labelOf(entry, openFolder);
        const int64_t labelX = screenX + (int64_t{cell.width} - font.width(label)) / 2;
        const int64_t labelY = screenY + 10 + entry->iconHeight;
        if (labelY + lineHeight <= areaBottom) {
            Draw_Text(font.face, font.size, font.style, saturated(labelX), saturated(labelY),
                      reinterpret_cast<const uint8_t*>(label.text()), label.length(), 0,
                      underCursor ? kCursorLabel : kLabel);
        }
    }
}

// --- input ---------------------------------------------------------------------------------------

bool TPlayer::clickWeaponList(int32_t x, int32_t y) {
    const int64_t px = int64_t{x} - viewX;
    const int64_t py = int64_t{y} - viewY;
    const WeaponList list = buildWeaponList();
    const int32_t scroll = getWeaponListScroll(list);
    for (TServerWeapon* entry : list.entries) {
        const RectI cell = cellOf(entry);
        const int64_t top = int64_t{cell.y} + scroll;
        if (px < cell.x || px >= right(cell) || py < top || py >= top + cell.height) continue;
        weaponListCursor = entry->name;
        if (entry->listEntry) return false;
        selectWeapon(weapons ? weapons->indexOfObject(entry) : -1);
        return true;
    }
    return false;
}

bool TPlayer::selectWeaponAt(int32_t x, int32_t y) {
    return clickWeaponList(x, y);
}

void TPlayer::navigateWeaponList(int action) {
    // Riding on (-1) is no page action.
    if (weaponListCursor.isEmpty() || action < kActionUp) return;
    if (action == kActionAttack && weaponListCursor.indexOf('/') >= 0) {
        weaponListCursor = weaponListCursor.subString(0, weaponListCursor.lastIndexOf('/') - 1);
        return;
    }
    const WeaponList list = buildWeaponList();
    TServerWeapon* current = list.find(weaponListCursor);
    if (!current) {
        playState = PlayState::playing;
        return;
    }
    if (action == kActionItem && current->listEntry) {
        // A "Back" entry leads to its folder's entry above; a folder opens on its "Back" entry.
        if (current->name.endsWith("/")) {
            weaponListCursor = current->name.subString(0, current->name.length() - 1);
        } else {
            weaponListCursor = current->name + "/";
        }
        return;
    }
    if (action > kActionRight) {
        playState = PlayState::playing;
        return;
    }

    const RectI e = cellOf(current);
    RectI strip;
    switch (action) {
        case kActionUp:
            strip = RectI{e.x, 0, e.width, saturated(bottom(e))};
            break;
        case kActionLeft:
            strip = RectI{0, e.y, saturated(right(e)), e.height};
            break;
        case kActionDown:
            strip = RectI{e.x, e.y, e.width, kStripLength};
            break;
        default:
            strip = RectI{e.x, e.y, kStripLength, e.height};
            break;
    }
    TServerWeapon* best = nullptr;
    int64_t bestDistance = kNoCandidate;
    for (TServerWeapon* candidate : list.entries) {
        if (candidate == current) continue;
        const RectI c = cellOf(candidate);
        if (!overlaps(strip, c)) continue;
        int64_t distance = 0;
        switch (action) {
            case kActionUp:
                distance = int64_t{e.y} - bottom(c);
                break;
            case kActionLeft:
                distance = int64_t{e.x} - right(c);
                break;
            case kActionDown:
                distance = int64_t{c.y} - bottom(e);
                break;
            default:
                distance = int64_t{c.x} - right(e);
                break;
        }
        if (distance < bestDistance) {
            bestDistance = distance;
            best = candidate;
        }
    }
    if (!best) return;
    weaponListCursor = best->name;
    if (!best->listEntry) selectWeapon(weapons ? weapons->indexOfObject(best) : -1);
}

void TPlayer::dropSelectedWeapon() {
    if (selectedWeapon < 0 || !weapons) return;
    TKelnoVar* weapon = weapons->getArrayCellObject(selectedWeapon);
    if (!weapon) return;
    // "*" and "-" weapons belong to the server's game: the user cannot throw them away.
    if (!weapon->name.isEmpty() && (weapon->name.charAt(0) == '*' || weapon->name.charAt(0) == '-')) return;
    if (TClient* client = currentClient()) {
        if (auto* object = dynamic_cast<TServerPlayer*>(weapon)) client->sendWeaponDeleted(object);
    }
    // Out of the list first, so the selection and sword stay inside it whoever else lists the
    // player; a weapon a holder pinned only dies for the scripts.
    removeWeapon(weapon);
    if (weapon->pinCount() > 0) {
        weapon->destroy();
    } else {
        delete weapon;
    }
}
