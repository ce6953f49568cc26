#include "anim/TKaniObject.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "anim/KaniParams.h"
#include "anim/KaniRecords.h"
#include "anim/NameTables.h"
#include "anim/TBSPTree.h"
#include "anim/TKelnoAni.h"
#include "base/MathUtil.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "client/settings/ClientOptions.h"
#include "script/hooks.h"

namespace {

// Positions within this of a whole tile count as on it (float rectangles drift by a hair).
constexpr double kTileTolerance = 0.0001;

// The "attr" and "colors" arrays: native, so that scripts refer to them on assignment instead of
// copying them, and closed to inserts, deletes and value writes (their elements are the object's
// own parameter and colour objects). A cell write still reaches the element, whose own write
// operations decide what it means; a plain native array would refuse it as read-only.
class TKaniObjectArray : public TKelnoVar {
public:
    explicit TKaniObjectArray(const char* arrayName) : TKelnoVar(arrayName) {
        objectKind = objectNative;
        valueKind = valueObject;
        arrayMarker = arrayMarkerArray;
        ensureElementList();
    }
    void setArrayCellFloat(int index, double value) override {
        if (TKelnoVar* element = cell(index)) element->writeFloat(value);
        invalidateString();
    }
    void setArrayCellString(int index, const TString& value) override {
        if (TKelnoVar* element = cell(index)) element->writeString(value);
        invalidateString();
    }
    void setArrayCellObject(int index, TKelnoVar* value) override {
        if (TKelnoVar* element = cell(index)) element->writeObject(value);
        invalidateString();
    }

private:
    TKelnoVar* cell(int index) const {
        TList* list = elementList();
        return list ? static_cast<TKelnoVar*>(list->get(index)) : nullptr;
    }
};

TKaniObject* asKaniObject(TKelnoVar* object) {
    return dynamic_cast<TKaniObject*>(object);
}

// std::floor, inline for the values a level's objects have: on the baseline instruction set the
// library's floor is a call, and every re-placement takes four. NaN and far values take the
// library's path.
inline double floorOf(double value) {
    if (!(value > -2147483648.0 && value < 2147483648.0)) return std::floor(value);
    const auto truncated = static_cast<int64_t>(value);
    return static_cast<double>(static_cast<double>(truncated) > value ? truncated - 1 : truncated);
}

// saturateToInt32 for a whole number, inline where it fits.
inline int32_t wholeToInt32(double whole) {
    if (whole >= -2147483648.0 && whole <= 2147483647.0) return static_cast<int32_t>(whole);
    return saturateToInt32(whole);
}

// A whole-tile length: the true length rounded down, and up by one when it lies more than the
// tolerance above that.
int32_t wholeTiles(double length) {
    const double whole = floorOf(length);
    return wholeToInt32(length - whole > kTileTolerance ? whole + 1 : whole);
}

TileRect tileRectOf(const RectF& r, bool atLeastOne) {
    const double left = floorOf(r.x + kTileTolerance);
    const double top = floorOf(r.y + kTileTolerance);
    TileRect tiles;
    tiles.x = wholeToInt32(left);
    tiles.y = wholeToInt32(top);
    tiles.width = wholeTiles(static_cast<double>(r.x) + r.width - left);
    tiles.height = wholeTiles(static_cast<double>(r.y) + r.height - top);
    if (atLeastOne) {
        tiles.width = std::max(tiles.width, 1);
        tiles.height = std::max(tiles.height, 1);
    }
    return tiles;
}

// In 64 bits: a rectangle near the ends of the int range must not wrap into the area.
bool overlapsArea(const TileRect& r, const TBSPTree& area) {
    return int64_t{r.x} + r.width >= area.x && r.x < int64_t{area.x} + area.width &&
           int64_t{r.y} + r.height >= area.y && r.y < int64_t{area.y} + area.height;
}

// Moves the object's entry of one tree kind from (tree, rect) to (newTree, newRect).
void placeInTree(void* item, TBSPTree*& tree, TileRect& rect, TBSPTree* newTree, const TileRect& newRect) {
    if (tree == newTree && rect == newRect) return;
    TBSPTree* const oldTree = tree;
    const TileRect oldRect = rect;
    const bool oldCounted = oldTree && overlapsArea(oldRect, *oldTree);
    const bool enter = newTree && newRect.width > 0 && newRect.height > 0 && overlapsArea(newRect, *newTree);
    bool moved = false;
    if (enter) {
        if (oldCounted && oldTree == newTree) {
            newTree->move(item, oldRect.x, oldRect.y, oldRect.width, oldRect.height, newRect.x, newRect.y,
                          newRect.width, newRect.height);
            moved = true;
        } else {
            newTree->insert(item, newRect.x, newRect.y, newRect.width, newRect.height);
        }
        tree = newTree;
    } else {
        tree = nullptr;
    }
    if (oldCounted && !moved) oldTree->remove(item, oldRect.x, oldRect.y, oldRect.width, oldRect.height);
    rect = newRect;
}

bool aniHoldsActor(const TKelnoAni* ani, const TKelnoAniActor* actor) {
    if (!ani || !actor) return false;
    for (int i = 0; i < ani->actorCount(); ++i) {
        if (ani->actorAt(i) == actor) return true;
    }
    return false;
}

// Every parameter and attribute object of the object, PARAM1..n then ATTR1..30.
template <typename Visit>
void forEachParam(TKaniObject& object, Visit visit) {
    for (int i = 0; i < object.params.count(); ++i) {
        if (auto* param = static_cast<TKaniParam*>(object.params.get(i))) visit(*param);
    }
    for (int n = 1; n <= TKaniObject::kAttributeCount; ++n) {
        if (TKaniParam* param = object.attributeIfMade(n)) visit(*param);
    }
}

}  // namespace

TKaniObject* TKaniObject::ObjectLink::get() const {
    // Only kani objects are ever stored.
    return static_cast<TKaniObject*>(handle.get());
}

// --- construction and destruction --------------------------------------------------------------

TKaniObject::TKaniObject(TServerLevel* level) : TLevelObject(level) {
    classTable = table();

    colors = new TKaniObjectArray("colors");
    const auto bodyColors = defaultBodyColors();
    for (int n = 0; n < kColorCount; ++n) {
        auto* color = new TColorVar(this, n);
        colors->insertArrayCell(-1, color);
        color->writeString(n < static_cast<int>(bodyColors.size()) ? bodyColors[n] : TString("black"));
    }

    actorFont = clientOptions().defaultFontName;
}

TKaniObject::~TKaniObject() {
    // Kept weakly for the actor records below: the animation is let go of first.
    TVarHandle playing(getAni());
    if (active) {
        active = false;
        onDeactivate();
    }
    setAniObject(nullptr);

    for (int i = 0; i < params.count(); ++i) delete static_cast<TKaniParam*>(params.get(i));
    params.clear();
    paramObjects.clear();

    machineServices().releaseVar(std::exchange(scriptNPC, nullptr));

    playerLookActor = nullptr;
    const auto* movie = static_cast<const TKelnoAni*>(playing.get());
    for (int i = 0; i < actorObjects.count(); ++i) {
        auto* actor = static_cast<TKaniObject*>(actorObjects.get(i));
        if (!actor) continue;
        // Taken out of its actor's instances now: a released actor may outlive this object in
        // the active list, and then it could no longer tell whether its actor record still lives.
        if (aniHoldsActor(movie, actor->actorRecord)) actor->actorRecord->instances.remove(actor);
        actor->actorRecord = nullptr;
        machineServices().releaseVar(actor);
    }
    actorObjects.clear();

    if (actorRecord) {
        // The record belongs to the owner's animation; once that is gone the record may be too.
        TKaniObject* host = owner;
        if (host && aniHoldsActor(host->getAni(), actorRecord)) actorRecord->instances.remove(this);
        actorRecord = nullptr;
    }

    for (int i = 0; i < showImgs.count(); ++i) deleteShowImg(i, false);
    showImgs.clear();

    delete std::exchange(colors, nullptr);
    delete std::exchange(attr, nullptr);

    const bool levelClosing = isLevelClosing(level);
    setLevel(nullptr);
    if (levelClosing) {
        leaveTrees();
    } else {
        updateBSPPosition();
    }
}

// --- activation --------------------------------------------------------------------------------

void TKaniObject::setActive(bool on) {
    if (active == on) return;
    active = on;
    if (on) {
        onActivate();
    } else {
        onDeactivate();
    }
}

void TKaniObject::onActivate() {
    unmadeAttributesActive = true;
    TKaniObject* script = asKaniObject(scriptNPC);
    if (script) script->setActive(true);
    for (int i = 0; i < showImgs.count(); ++i) {
        if (TKelnoVar* image = showImgAt(i)) showImages().setShowImgVisible(image, true);
    }
    forEachParam(*this, [](TKaniParam& param) {
        if (param.paramActive) return;
        param.paramActive = true;
        if (param.subObject) param.subObject->setActive(true);
    });
    for (int i = 0; i < actorObjects.count(); ++i) {
        if (auto* actor = static_cast<TKaniObject*>(actorObjects.get(i))) actor->setActive(true);
    }
    // Again: activating the parts may have run script that switched it off.
    if ((script = asKaniObject(scriptNPC))) script->setActive(true);
}

void TKaniObject::onDeactivate() {
    unmadeAttributesActive = false;
    if (TKaniObject* script = asKaniObject(scriptNPC)) script->setActive(false);
    // A level NPC keeps its show-images for when it comes back; anything else has no way back.
    const bool levelNPC = isNPC && !owner;
    for (int i = showImgs.count() - 1; i >= 0; --i) {
        if (levelNPC) {
            if (TKelnoVar* image = showImgAt(i)) showImages().setShowImgVisible(image, false);
        } else {
            deleteShowImg(i, true);
        }
    }
    forEachParam(*this, [](TKaniParam& param) {
        if (!param.paramActive) return;
        param.paramActive = false;
        if (param.subObject) param.subObject->setActive(false);
    });
    for (int i = 0; i < actorObjects.count(); ++i) {
        if (auto* actor = static_cast<TKaniObject*>(actorObjects.get(i))) actor->setActive(false);
    }
    if (scriptNPC) {
        TList* players = &localPlayers();
        for (int i = 0; i < players->count(); ++i) {
            TPlayer* player = localPlayerWorld().asLocalPlayer(static_cast<TKelnoVar*>(players->get(i)));
            localPlayerWorld().removeNPCFromLevel(player, scriptNPC);
        }
        if (TKaniObject* script = asKaniObject(scriptNPC)) script->setActive(false);
    }
}

// --- show-images -------------------------------------------------------------------------------

TKelnoVar* TKaniObject::showImgAt(int index) const {
    return static_cast<TKelnoVar*>(showImgs.get(index));
}

TServerLevel* TKaniObject::showImgLevel() const {
    if (level || !isNPC) return level;
    TKaniObject* host = owner;
    return host ? host->level : nullptr;
}

void TKaniObject::deleteShowImg(int index, bool erase) {
    if (index < 0 || index >= showImgs.count()) return;
    if (TKelnoVar* image = showImgAt(index)) {
        TServerLevel* imageLevel = showImgLevel();
        // Particles that still fly are left to run out in the level; particles that live
        // (nearly) for ever would keep a fading image for ever, so those go at once.
        if (imageLevel && showImages().showImgParticlesRunning(image)) {
            showImages().startShowImgFade(image);
            if (!clientLevels().addFadingShowImg(imageLevel, image)) machineServices().releaseVar(image);
        } else {
            machineServices().releaseVar(image);
        }
    }
    if (erase) {
        showImgs.removeAt(index);
    } else {
        // The entry would point at a released object until the caller empties the list.
        showImgs.set(index, nullptr);
    }
}

void TKaniObject::deleteAllShowImgs() {
    for (int i = 0; i < showImgs.count(); ++i) deleteShowImg(i, false);
    showImgs.clear();
}

void TKaniObject::moveShowImgsWithObject() {
    for (int i = 0; i < showImgs.count(); ++i) {
        if (TKelnoVar* image = showImgAt(i)) showImages().moveShowImgWithOwner(image);
    }
    if (TKaniObject* script = asKaniObject(scriptNPC)) script->moveShowImgsWithObject();
    if (!getAni()) return;
    for (int i = 0; i < paramObjects.count(); ++i) {
        if (auto* sub = static_cast<TKaniObject*>(paramObjects.get(i))) sub->moveShowImgsWithObject();
    }
}

// --- events ------------------------------------------------------------------------------------

void TKaniObject::receiveEvent(const TString& function, script_event event, TKelnoVar* params) {
    if (scriptNPC) scriptNPC->receiveEvent(function, event, params);
    for (int i = 0; i < paramObjects.count(); ++i) {
        auto* sub = static_cast<TKaniObject*>(paramObjects.get(i));
        if (sub && sub->scriptNPC) sub->scriptNPC->receiveEvent(function, event, params);
    }
    if (TKelnoAni* ani = getAni(); ani && ani->movie) {
        for (int i = 0; i < actorObjects.count(); ++i) {
            auto* actor = static_cast<TKaniObject*>(actorObjects.get(i));
            if (actor && actor->scriptNPC) actor->scriptNPC->receiveEvent(function, event, params);
        }
    }
    for (int i = 0; i < showImgs.count(); ++i) {
        if (TKelnoVar* image = showImgAt(i)) image->receiveEvent(function, event, params);
    }
}

void TKaniObject::receiveEvent(const TString& event) {
    receiveEvent(TString(), event, nullptr);
}

void TKaniObject::receiveEvent(script_event event) {
    receiveEvent(TString(), event, nullptr);
}

// --- geometry ----------------------------------------------------------------------------------

Point2F TKaniObject::getOrderPoint() {
    return {static_cast<float>(getWorldX() + 1.5), static_cast<float>(getWorldY() + 3.0)};
}

void TKaniObject::setlocalx(double value) {
    if (value == localx) return;
    TLevelObject::setlocalx(value);
    bspPending = true;
}

void TKaniObject::setlocaly(double value) {
    if (value == localy) return;
    TLevelObject::setlocaly(value);
    bspPending = true;
}

Point2I TKaniObject::getScreenPos(DrawContext* viewer) {
    return viewerScreenPos(viewer, this, getWorldX(), getWorldY(), true);
}

Point2I TKaniObject::getScreenCenter(DrawContext* viewer) {
    const Point2I pos = getScreenPos(viewer);
    return {pos.x + 24, pos.y + 32};
}

RectF TKaniObject::getShapeRectangle() {
    return {static_cast<float>(getWorldX()), static_cast<float>(getWorldY()), 3.0f, 3.0f};
}

RectF TKaniObject::getVisibleRectangle() {
    const double x = getWorldX();
    const double y = getWorldY() - getz();
    double left = x;
    double top = y;
    double right = x + 3.0;
    double bottom = y + 3.0;
    if (TKelnoAni* ani = getAni()) {
        const KaniBounds& b = ani->bounds;
        const double bx = x + b.x / 16.0;
        const double by = y + b.y / 16.0;
        left = std::min(left, bx);
        top = std::min(top, by);
        right = std::max(right, bx + b.width / 16.0);
        bottom = std::max(bottom, by + b.height / 16.0);
    }
    return {static_cast<float>(left), static_cast<float>(top), static_cast<float>(right - left),
            static_cast<float>(bottom - top)};
}

void TKaniObject::updateBSPPosition() {
    // The visible rectangle is worked out once: it places the object in the drawing tree and is
    // repainted (re-placing changes what is drawn where, not the rectangle itself).
    TBSPTree* const newVisibleTree = clientLevels().visibleTree(level);
    TBSPTree* const newShapeTree = clientLevels().shapeTree(level);
    const bool repaints = localPlayer() != nullptr;
    RectF visible;
    if (newVisibleTree || repaints) visible = getVisibleRectangle();
    TileRect newVisibleRect;
    TileRect newShapeRect;
    if (newVisibleTree) newVisibleRect = tileRectOf(visible, true);
    if (newShapeTree) newShapeRect = tileRectOf(getShapeRectangle(), false);
    void* const item = this;
    placeInTree(item, visibleTree, visibleTreeRect, newVisibleTree, newVisibleRect);
    placeInTree(item, shapeTree, shapeTreeRect, newShapeTree, newShapeRect);
    bspPending = false;
    if (repaints) repaintArea(visible);
}

void TKaniObject::leaveTrees() {
    void* const item = this;
    placeInTree(item, visibleTree, visibleTreeRect, nullptr, TileRect{});
    placeInTree(item, shapeTree, shapeTreeRect, nullptr, TileRect{});
    bspPending = false;
}

// --- attributes --------------------------------------------------------------------------------

TKelnoVar* TKaniObject::attributes() {
    if (attr) return attr;
    attr = new TKaniObjectArray("attr");
    attr->insertArrayCell(-1, new TKelnoVar(TString()));
    for (int n = 1; n <= kAttributeCount; ++n) {
        auto* cell = new TKaniParam(this, n, true);
        cell->paramActive = unmadeAttributesActive;
        attr->insertArrayCell(-1, cell);
    }
    return attr;
}

TKaniParam* TKaniObject::attributeIfMade(int n) const {
    if (!attr || n < 1 || n > kAttributeCount) return nullptr;
    const TList* elements = attr->elementList();
    return elements ? dynamic_cast<TKaniParam*>(static_cast<TKelnoVar*>(elements->get(n))) : nullptr;
}

// --- body image --------------------------------------------------------------------------------

void TKaniObject::setBodyImage(const TString& name, bool fromServer) {
    (void)fromServer;
    bodyimg = name;
    // Body images numbered 100 and up are drawn in their own colours.
    bodyColorable = true;
    const int body = name.indexOf(TString("body"));
    if (body < 0) return;
    const int digits = body + 4;
    const int dot = name.indexOf('.');
    if (dot > digits) bodyColorable = name.subString(digits, dot).toInt() <= 99;
}

// --- the animation -----------------------------------------------------------------------------

void TKaniObject::setAniObject(TKelnoAni* animation) {
    if (TKelnoAni* old = getAni()) old->removeUser(this);
    aniHandle.set(animation);
    if (animation) animation->addUser(this);
}
