// The view's transform stacks and the draw-object list: what a frame shows is collected here,
// stamped with the view it was collected with, keyed and sorted into the order every drawable
// of the world view is painted in.
//
// Speed: the world pass collects into a vector of the view's that keeps its storage, keys every
// object once into a compact array, sorts places in that array starting from the last frame's
// order and writes the result into frameDrawList (entries written in place, never cleared); the
// stacks are vectors that keep theirs. A warm frame therefore allocates nothing here.
// getDrawObjects keeps its contract (a new list the caller deletes) for the callers that want one.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "anim/TDrawableObject.h"
#include "anim/TKaniObject.h"
#include "anim/TLevelObject.h"
#include "base/MathUtil.h"
#include "base/Profiler.h"
#include "base/hooks.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "gui/GuiCanvas.h"
#include "level/TServerLevel.h"
#include "player/TPlayer.h"
#include "view/PlayerView.h"

namespace {

// The stacks' depth (the drawing stacks' limit).
constexpr size_t kMaxStackDepth = kMaxTransformDepth;

// Keys compare as numbers with NaN (an object at a NaN position) read as minus infinity, so the
// order stays total (std::sort with NaN compared raw is undefined) and such an entry sorts first
// and falls below every band.
inline double orderValue(double v) {
    return std::isnan(v) ? -std::numeric_limits<double>::infinity() : v;
}

bool keyLess(double a, double b) {
    return orderValue(a) < orderValue(b);
}

int compareKeys(double a, double b) {
    if (keyLess(a, b)) return -1;
    if (keyLess(b, a)) return 1;
    return 0;
}

// The sort works on copies of the keys beside the object pointers: comparing them never
// reaches into the objects, which lie all over memory. Same order as compareDrawObjects.
struct SortRecord {
    double key;
    double z;
    double x;
    TDrawableObject* object;
};

// The records hold their keys through orderValue already: plain comparisons.
struct RecordBefore {
    bool operator()(const SortRecord& a, const SortRecord& b) const {
        if (a.key != b.key) return a.key < b.key;
        if (a.z != b.z) return a.z < b.z;
        if (a.x != b.x) return a.x < b.x;
        return std::less<const TDrawableObject*>()(a.object, b.object);
    }
};

// Kept from frame to frame (game thread only), so a warm sort allocates nothing.
std::vector<SortRecord>& sortRecords() {
    static std::vector<SortRecord> records;
    return records;
}

// The order of two collected places by their keys (already through orderValue), then by address.
struct PlaceBefore {
    const PlayerView::FrameKey* keys;
    TDrawableObject* const* objects;
    bool operator()(int32_t a, int32_t b) const {
        const PlayerView::FrameKey& ka = keys[a];
        const PlayerView::FrameKey& kb = keys[b];
        if (ka.y != kb.y) return ka.y < kb.y;
        if (ka.z != kb.z) return ka.z < kb.z;
        if (ka.x != kb.x) return ka.x < kb.x;
        return std::less<const TDrawableObject*>()(objects[a], objects[b]);
    }
};

// Sorts places laid out in the last frame's order: an insertion sort while they stay nearly
// sorted (about one comparison an entry for a scene that barely moved), a full sort once they
// turn out not to be (a scene that changed wholesale). The order is total, so either way the
// result is the same.
void sortNearlySorted(std::vector<int32_t>& order, const PlaceBefore& before) {
    int32_t* places = order.data();
    const size_t count = order.size();
    // Moves past this many are a scene that changed too much for the insertion sort to pay.
    const size_t budget = count * 4 + 64;
    size_t moves = 0;
    for (size_t i = 1; i < count; ++i) {
        const int32_t moving = places[i];
        if (!before(moving, places[i - 1])) continue;
        size_t j = i;
        do {
            places[j] = places[j - 1];
            --j;
            ++moves;
        } while (j > 0 && before(moving, places[j - 1]));
        places[j] = moving;
        if (moves > budget) {
            std::sort(order.begin(), order.end(), before);
            return;
        }
    }
}

// Copies the entry's stamped view record back into the view and draws the entry.
void drawEntry(PlayerView& view, TDrawableObject* entry) {
    view.setViewContext(entry->viewContext);
    entry->drawTransformed(&view);
}

}  // namespace

// --- the stacks ---------------------------------------------------------------------------------

bool PlayerView::pushTransform(const TTransform2D& transform) {
    if (transformStack.size() >= kMaxStackDepth) return false;
    if (transformStack.capacity() < kMaxStackDepth) transformStack.reserve(kMaxStackDepth);
    TTransform2D entry;
    if (!transformStack.empty()) entry.multiply(transformStack.back());
    entry.multiply(transform);
    transformStack.push_back(entry);
    return true;
}

bool PlayerView::pushObjectTransform(TDrawableObject* object, double scaleX, double scaleY,
                                     double angleGiven) {
    if (!object) return false;
    const float sx = static_cast<float>(scaleX), sy = static_cast<float>(scaleY);
    const float angle = static_cast<float>(angleGiven);
    const Point2I centre = object->getScreenCenter(this);
    const double px = centre.x, py = centre.y;
    TTransform2D turn;
    turn.setRotationScale(sx, sy, -static_cast<double>(angle));
    // translate(pivot) x turn x translate(-pivot): the object turns and scales about its centre.
    TTransform2D aboutCentre;
    aboutCentre.translate(px, py);
    aboutCentre.multiply(turn);
    aboutCentre.translate(-px, -py);
    return pushTransform(aboutCentre);
}

void PlayerView::popTransform() {
    if (!transformStack.empty()) transformStack.pop_back();
}

bool PlayerView::pushColorTransform(const TColorTransform& transform) {
    if (colorTransformStack.size() >= kMaxStackDepth) return false;
    if (colorTransformStack.capacity() < kMaxStackDepth) colorTransformStack.reserve(kMaxStackDepth);
    TColorTransform entry;
    if (!colorTransformStack.empty()) entry.multiply(colorTransformStack.back());
    entry.multiply(transform);
    colorTransformStack.push_back(entry);
    return true;
}

void PlayerView::popColorTransform() {
    if (!colorTransformStack.empty()) colorTransformStack.pop_back();
}

void PlayerView::clearTransformStacks() {
    transformStack.clear();
    colorTransformStack.clear();
}

const TTransform2D* PlayerView::getTopTransform() const {
    return transformStack.empty() ? nullptr : &transformStack.back();
}

const TColorTransform* PlayerView::getTopColorTransform() const {
    return colorTransformStack.empty() ? nullptr : &colorTransformStack.back();
}

void PlayerView::drawObjectsInRange(TList* list, double from, double to) {
    if (!list) return;
    for (int i = 0; i < list->count(); ++i) {
        auto* entry = static_cast<TDrawableObject*>(list->get(i));
        if (!entry) continue;
        if (keyLess(entry->sortKeyY, from)) continue;
        if (!keyLess(entry->sortKeyY, to)) break;
        drawEntry(*this, entry);
    }
}

int PlayerView::compareDrawObjects(TDrawableObject* a, TDrawableObject* b) {
    if (a == b) return 0;
    // A null entry (never listed, but a caller's list may hold one) goes first.
    if (!a || !b) return a ? 1 : -1;
    if (int c = compareKeys(a->sortKeyY, b->sortKeyY)) return c;
    if (int c = compareKeys(a->sortKeyZ, b->sortKeyZ)) return c;
    if (int c = compareKeys(a->sortKeyX, b->sortKeyX)) return c;
    return std::less<const TDrawableObject*>()(a, b) ? -1 : 1;
}

namespace {

// Keys every listed entry and sorts the list into drawing order.
void keyAndSortEntries(void** entries, int count) {
    if (count <= 0) return;
    std::vector<SortRecord>& records = sortRecords();
    records.clear();
    if (records.capacity() < static_cast<size_t>(count)) records.reserve(static_cast<size_t>(count));
    int nulls = 0;
    for (int i = 0; i < count; ++i) {
        auto* entry = static_cast<TDrawableObject*>(entries[i]);
        if (!entry) {
            ++nulls;
            continue;
        }
        entry->updateSortKey();
        records.push_back(SortRecord{orderValue(entry->sortKeyY), orderValue(entry->sortKeyZ),
                                     orderValue(entry->sortKeyX), entry});
    }
    std::sort(records.begin(), records.end(), RecordBefore());
    // Null entries (none are ever listed) go first, as compareDrawObjects orders them.
    for (int i = 0; i < nulls; ++i) entries[i] = nullptr;
    for (size_t i = 0; i < records.size(); ++i) entries[static_cast<size_t>(nulls) + i] = records[i].object;
}

}  // namespace

void PlayerView::keyAndSort(void** entries, int count) {
    keyAndSortEntries(entries, count);
}

void PlayerView::sortFrameDrawObjects() {
    // The list takes as many entries as it can hold; past that the objects listed last are
    // dropped, as appending them to the list would.
    while (frameDrawList.count() < static_cast<int64_t>(frameCollected.size())) {
        const int before = frameDrawList.count();
        frameDrawList.add(nullptr);
        if (frameDrawList.count() == before) {
            frameCollected.resize(static_cast<size_t>(before));
            break;
        }
    }
    const size_t count = frameCollected.size();
    TDrawableObject* const* objects = frameCollected.data();
    // Keyed in the order collected: the objects lie all over memory, and walking them in the
    // order they were just listed in is what the caches handle best.
    if (frameKeys.size() < count) frameKeys.resize(count);
    FrameKey* keys = frameKeys.data();
    for (size_t i = 0; i < count; ++i) {
        TDrawableObject* entry = objects[i];
        entry->updateSortKey();
        keys[i] =
            FrameKey{orderValue(entry->sortKeyY), orderValue(entry->sortKeyZ), orderValue(entry->sortKeyX)};
    }
    // The last order is a permutation of the places of a list of the same length; any other
    // length starts from the order collected.
    if (frameOrder.size() != count) {
        frameOrder.resize(count);
        for (size_t i = 0; i < count; ++i) frameOrder[i] = static_cast<int32_t>(i);
    }
    sortNearlySorted(frameOrder, PlaceBefore{keys, objects});
    // Entries past the count (left from a longer frame) are dropped, so nothing stale is ever
    // drawn or kept.
    const int total = static_cast<int>(count);
    for (int i = total; i < frameDrawList.count(); ++i) frameDrawList.set(i, nullptr);
    if (frameBandKeys.size() < count) frameBandKeys.resize(count);
    if (count > 0) {
        void** entries = &frameDrawList[0];
        const int32_t* order = frameOrder.data();
        double* bandKeys = frameBandKeys.data();
        for (size_t i = 0; i < count; ++i) {
            const auto place = static_cast<size_t>(order[i]);
            entries[i] = objects[place];
            bandKeys[i] = keys[place].y;
        }
    }
    frameDrawCount = total;
    // The list holds the objects now; the collection keeps none past the sort.
    frameCollected.clear();
}

// --- collecting ---------------------------------------------------------------------------------

void PlayerView::listObject(TKelnoVar* object) {
    if (TDrawableObject* drawable = asDrawableObject(object)) addDrawable(drawable);
}

void PlayerView::takeOwnTransforms(TDrawableObject* drawable) {
    if (const TTransform2D* top = getTopTransform()) {
        drawable->setOwnTransform(top);
    } else if (drawable->getOwnTransform()) {
        drawable->clearOwnTransform();
    }
    if (const TColorTransform* top = getTopColorTransform()) {
        drawable->setOwnColorTransform(top);
    } else if (drawable->getOwnColorTransform()) {
        drawable->clearOwnColorTransform();
    }
}

void PlayerView::addDrawable(TDrawableObject* drawable) {
    if (!drawable || !drawList) return;
    drawable->viewContext.layerBase = player_.viewLayerBase;
    drawable->viewContext.viewTransform = player_.viewTransform;
    drawable->viewContextCopied = true;
    // Most objects are listed under empty stacks and have no own transforms to let go of: the
    // transforms are taken apart from the common path.
    if (!transformStack.empty() || !colorTransformStack.empty() || drawable->getOwnTransform() ||
        drawable->getOwnColorTransform()) {
        takeOwnTransforms(drawable);
    }
    // The world pass collects into a vector of its own and writes its list once sorted.
    if (drawList == &frameDrawList) {
        frameCollected.push_back(drawable);
    } else {
        drawList->add(drawable);
    }
}

void PlayerView::collectDrawObjects() {
    TPlayer& p = player_;
    p.setViewTransform();
    if (hostedMode()) {
        // The world itself is shown by the 3D view; only the viewer's own objects are listed.
        if (p.drawFlags & 1) p.addDrawObjects(this);
    } else {
        // The neighbourhood row by row from the top, each row from left to right (cell index
        // column x 3 + row); the viewer comes right after the centre.
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                const int cell = column * 3 + row;
                TServerLevel* cellLevel = p.levelGrid[static_cast<size_t>(cell)];
                if (cell == 4 && !cellLevel) cellLevel = p.level;
                if (cellLevel) cellLevel->addDrawObjects(this);
                if (cell == 4 && (p.drawFlags & 1)) p.addDrawObjects(this);
            }
        }
        if (p.currentMap) {
            if ((p.drawFlags & 2) && p.mapPlayers) {
                for (int i = 0; i < p.mapPlayers->count(); ++i) {
                    auto* other = dynamic_cast<TLevelObject*>(static_cast<TKelnoVar*>(p.mapPlayers->get(i)));
                    if (!other || !other->level || other->getAttachedTo()) continue;
                    other->addDrawObjects(this);
                }
            }
            if (p.drawFlags & 4) {
                // A map frame searches the map's tree into a list of its own.
                TList found;
                p.currentMap->findNPCsInArea(&found, p.bufferOriginX + 64.0 * p.mapLevelX,
                                             p.bufferOriginY + 64.0 * p.mapLevelY, p.bufferWidth,
                                             p.bufferHeight, false);
                for (int i = 0; i < found.count(); ++i) {
                    if (auto* npc = dynamic_cast<TDrawableObject*>(static_cast<TKelnoVar*>(found.get(i)))) {
                        npc->addDrawObjects(this);
                    }
                }
            }
            if (p.drawFlags & 8) p.currentMap->addEffectDrawObjects(this, false);
        }
    }
    drawList = nullptr;
    // An unbalanced push never outlives the collection.
    clearTransformStacks();
}

TList* PlayerView::getDrawObjects() {
    PROFILE_SECTION("Game_Draw_GetDrawObjects");
    auto* list = new TList;
    drawList = list;
    collectDrawObjects();
    if (list->count() > 0) keyAndSort(&(*list)[0], list->count());
    return list;
}

void PlayerView::collectFrameDrawObjects() {
    PROFILE_SECTION("Game_Draw_GetDrawObjects");
    frameCollected.clear();
    drawList = &frameDrawList;
    collectDrawObjects();
    sortFrameDrawObjects();
}

void PlayerView::drawFrameBand(double from, double to) {
    if (frameDrawCount <= 0) return;
    void** entries = &frameDrawList[0];
    // The band keys are the entries' y keys as they were sorted (through orderValue), in the
    // list's order: the bands of one frame draw every entry exactly once, even if a drawing in
    // between keys an object again for another view.
    const double* keys = frameBandKeys.data();
    const double* end = keys + frameDrawCount;
    const double upper = orderValue(to);
    for (const double* key = std::lower_bound(keys, end, orderValue(from)); key != end && *key < upper;
         ++key) {
        drawEntry(*this, static_cast<TDrawableObject*>(entries[key - keys]));
    }
}

// --- one object into a control ------------------------------------------------------------------

void PlayerView::drawSingleObject(TKelnoVar* object) {
    auto* drawable = dynamic_cast<TDrawableObject*>(object);
    if (!drawable) return;
    // The object stands at canvas pixels: the view spans the main canvas from its corner, so
    // nothing that culls against the view is lost because the control sits away from it.
    // Without a canvas the view reaches the far corner of the area being drawn (the clip).
    Point2I extent;
    if (GuiCanvas* canvas = mainCanvas()) {
        extent = canvas->getExtent();
    } else {
        const RectD area = Draw_GetClip();
        extent = {saturateToInt32(area.x + area.width), saturateToInt32(area.y + area.height)};
    }
    TPlayer& p = player_;
    const int32_t savedX = p.viewX, savedY = p.viewY, savedWidth = p.viewWidth, savedHeight = p.viewHeight;
    const int32_t savedFlags = p.drawFlags;
    p.viewX = 0;
    p.viewY = 0;
    p.viewWidth = extent.x;
    p.viewHeight = extent.y;
    // Texts without a box of their own are placed in the view of the player being drawn.
    TPlayer::BeingDrawn scope(&p, true);

    TList list;
    drawList = &list;
    p.setViewTransform();
    p.drawFlags = 63;
    drawable->addDrawObjects(this);
    drawList = nullptr;
    // A single entry is drawn as it is, without a key.
    if (list.count() > 1) keyAndSort(&list[0], list.count());
    for (int i = 0; i < list.count(); ++i) {
        if (auto* entry = static_cast<TDrawableObject*>(list.get(i))) drawEntry(*this, entry);
    }
    clearTransformStacks();
    p.drawFlags = savedFlags;
    p.viewX = savedX;
    p.viewY = savedY;
    p.viewWidth = savedWidth;
    p.viewHeight = savedHeight;
}
