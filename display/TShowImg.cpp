// The show-image: kind switching, the image-string dispatcher, layers, owner following, the
// per-frame step, and the list of a player or NPC.
#include "display/TShowImg.h"

#include <cmath>

#include "actors/TServerNPC.h"
#include "base/FileSystem.h"
#include "base/MathUtil.h"
#include "base/TList.h"
#include "client/hooks.h"
#include "display/TParticleEmitter.h"
#include "net/ServerChange.h"
#include "player/TPlayer.h"

namespace {

// An entry of an owner's list (null: an emptied slot, or not a show-image).
TShowImg* entryAt(const TList& list, int32_t i) {
    // The entry is first taken as a TKelnoVar and then tested by dynamic_cast. Null passes through
    // both casts, which is how an emptied slot comes out as null, and callers must check for it.
    return dynamic_cast<TShowImg*>(static_cast<TKelnoVar*>(list.get(i)));
}

// Decides between a sprite name and an image name for a string without a kind mark: "ATTR1",
// "PARAM2" and a plain number such as "12" name sprites.
bool startsSpriteName(const TString& text) {
    return text.startsWith(TString("ATTR")) || text.startsWith(TString("PARAM")) || text.isNumber();
}

// The first byte of a shape's image string.
constexpr char kShapeMark = static_cast<char>(0xA3);

}  // namespace

// The first values object is made by hand because setKind reads values->kind before anything else,
// and values is still null here.
TShowImg::TShowImg(TServerLevel* level) : TLevelObject(level) {
    classTable = table();
    layer = kDefaultLayer;
    z = 0;
    values = new TShowImg_Image(this);
    addJoinedObject(values);
}

// std::exchange clears each member before the delete runs, so code reached from those destructors
// finds null and not a dying object. The values are unjoined before they are deleted, so the
// joined objects never hold a dangling pointer.
TShowImg::~TShowImg() {
    delete std::exchange(emitter, nullptr);
    removeJoinedObject(values);
    delete std::exchange(values, nullptr);
}

// --- kind ------------------------------------------------------------------------------------------

void TShowImg::setKind(int32_t kind) {
    // The range test relies on kSprite being the lowest and kShape the highest kind; a number
    // outside falls back to an image.
    if (kind < TShowImg_Values::kSprite || kind > TShowImg_Values::kShape) kind = TShowImg_Values::kImage;
    // Setting the present kind again keeps the values object with everything stored in it, and
    // leaves visible alone: a hidden image that gets a new name stays hidden, whereas a real
    // switch shows it.
    if (values->kind == kind) return;
    removeJoinedObject(values);
    // The old values go first: a kani actor or a point array must not outlive its kind.
    delete std::exchange(values, nullptr);
    // values is null while create runs, so the constructor of a kind must not reach back through
    // the show-image's values.
    values = TShowImg_Values::create(kind, this);
    addJoinedObject(values);
    if (!visible) {
        visible = true;
        values->show();
    }
}

// setKind has made sure of the class, which is what allows the static_cast here and in the five
// accessors below. The reference lasts until the next switch of kind, which deletes the object
// behind it.
TShowImg_Image& TShowImg::image() {
    setKind(TShowImg_Values::kImage);
    return static_cast<TShowImg_Image&>(*values);
}

TShowImg_Sprite& TShowImg::sprite() {
    setKind(TShowImg_Values::kSprite);
    return static_cast<TShowImg_Sprite&>(*values);
}

TShowImg_Text& TShowImg::text() {
    setKind(TShowImg_Values::kText);
    return static_cast<TShowImg_Text&>(*values);
}

TShowImg_Poly& TShowImg::poly() {
    setKind(TShowImg_Values::kPoly);
    return static_cast<TShowImg_Poly&>(*values);
}

TShowImg_Kani& TShowImg::kani() {
    setKind(TShowImg_Values::kKani);
    return static_cast<TShowImg_Kani&>(*values);
}

TShowImg_Shape& TShowImg::shape() {
    setKind(TShowImg_Values::kShape);
    return static_cast<TShowImg_Shape&>(*values);
}

// --- kind setters and getters ------------------------------------------------------------------

void TShowImg::setVisible(bool on) {
    // Without this test show and hide would run again on calls that change nothing.
    if (visible == on) return;
    visible = on;
    if (on) {
        values->show();
    } else {
        values->hide();
    }
}

void TShowImg::setImageName(const TString& name) {
    if (auto* polygon = valuesAs<TShowImg_Poly>()) {
        polygon->setTextureName(name);
        return;
    }
    image().setImageName(name);
}

TString TShowImg::getImageName() {
    // The getters use valuesAs, so reading a property does not switch the kind; a kind without an
    // image name reads as empty.
    if (auto* picture = valuesAs<TShowImg_Image>()) return picture->readString();
    if (auto* polygon = valuesAs<TShowImg_Poly>()) return getLowerFileNameOrUrl(polygon->textureName);
    return {};
}

void TShowImg::setText(const TString& font, const TString& style, const TString& newText) {
    text().setText(font, style, newText);
}

void TShowImg::setPolygon(int32_t type, TKelnoVar* points) {
    TShowImg_Poly& polygon = poly();
    polygon.setPoints(points);
    polygon.setPolygonType(type);
}

void TShowImg::setKaniAni(const TString& value) {
    kani().setAni(value);
}

// A write through kani() turns the show-image into a kani even when just a direction is given, and
// drops the values of the former kind.
void TShowImg::setKaniDir(int32_t direction) {
    kani().setDir(direction);
}

void TShowImg::setKaniDirAndAni(const TString& value) {
    kani().setDirAndAni(value);
}

void TShowImg::setPlayerLook(bool on) {
    kani().setPlayerLook(on);
}

int32_t TShowImg::getKaniDir() {
    auto* animation = valuesAs<TShowImg_Kani>();
    // Without a kani or its actor the direction reads as 2.
    return animation && animation->actor ? animation->actor->getdir() : 2;
}

bool TShowImg::getPlayerLook() {
    auto* animation = valuesAs<TShowImg_Kani>();
    return animation && animation->actor && animation->actor->embedded;
}

TString TShowImg::getKaniAni() {
    auto* animation = valuesAs<TShowImg_Kani>();
    return animation ? animation->getAniText() : TString();
}

void TShowImg::setPartRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    // No switch here either: a part given to a sprite or kani is dropped.
    if (auto* picture = valuesAs<TShowImg_Image>()) picture->setPartRect(x, y, w, h);
    if (auto* words = valuesAs<TShowImg_Text>()) words->setPartRect(x, y, w, h);
    if (auto* polygon = valuesAs<TShowImg_Poly>()) polygon->setPartRect(x, y, w, h);
}

// --- the image string ----------------------------------------------------------------------------

TString TShowImg::readString() {
    return values->readString();
}

void TShowImg::writeString(const TString& value) {
    // Handled first because the switch below reads the first byte. On a polygon the empty name
    // clears the texture and keeps the polygon.
    if (value.isEmpty()) {
        setImageName(value);
        return;
    }
    const TString rest = value.subString(1);
    switch (value.text()[0]) {
        case '#':
            poly().setPointsForm(rest);
            return;
        case '%':
            poly().setTexturedForm(rest);
            return;
        case '&':
            kani().setDirAndAni(rest);
            return;
        case '@':
            text().setTextForm(rest);
            return;
        // The mark is cast to char where it is defined, since 0xA3 is negative where char is
        // signed; compared as a plain 0xA3 it would not match there.
        case kShapeMark:
            shape().setShapeName(rest);
            return;
        default:
            break;
    }
    // The name is kept whole, as there is no mark to cut off. Other texts go to setImageName, so a
    // plain name written to a polygon becomes its texture.
    if (startsSpriteName(value)) {
        sprite().spriteName = value;
    } else {
        setImageName(value);
    }
}

void TShowImg::receiveEvent(const TString& function, script_event event, TKelnoVar* params) {
    // Only a kani actor's script takes the engine's events; the values object queues none.
    if (auto* animation = valuesAs<TShowImg_Kani>()) animation->receiveEvent(function, event, params);
    // Tests the field and not getEmitter, which would create an emitter for the sake of an event.
    if (emitter) emitter->receiveEvent(function, event, params);
}

// --- layers and place ----------------------------------------------------------------------------

void TShowImg::setLayer(int32_t code) {
    setScriptLayer(code, nullptr);
}

void TShowImg::setScriptLayer(int32_t code, TKaniObject* layerOwner) {
    if (code < 0) return;
    int32_t drawLayer = internalLayerOf(code);
    constexpr int32_t kFirstAbsoluteLayer = 8;
    // Codes 0, 1 and 2 become draw layers -1, 0 and 1 and are added to the owner's layer; code 3
    // becomes 8 and is taken as it is. With an owner on layer 5, code 2 gives 1 + 5 = 6. Without a
    // local player a weapon keeps its own layer as the base.
    if (layerOwner && drawLayer < kFirstAbsoluteLayer) {
        int32_t base = layerOwner->layer;
        // A weapon's pictures go with the player who holds it.
        auto* npc = dynamic_cast<TServerNPC*>(layerOwner);
        if (npc && npc->isWeapon) {
            if (TPlayer* holder = ownLocalPlayer()) base = holder->layer;
        }
        // Added in 64 bits and then saturated, so an extreme owner layer cannot overflow the sum.
        drawLayer = saturateInt64ToInt32(static_cast<int64_t>(drawLayer) + base);
    }
    layer = drawLayer;
    if (auto* animation = valuesAs<TShowImg_Kani>()) animation->syncPosition();
}

void TShowImg::setZChecked(double value) {
    // NaN fails both comparisons, and the isnan test below refuses it in a 3D world too. A value
    // of 200 passes only when server3D is set.
    const bool inRange = value >= kLowestScriptZ && value <= kHighestScriptZ;
    if (!inRange && !(server_change::server3D && !std::isnan(value))) {
        zGiven = false;
        return;
    }
    setz(value);
    zGiven = true;
}

// Returns false and leaves the three outputs untouched when the weakly held owner is gone.
bool TShowImg::ownerPlace(double& x, double& y, double& height) {
    TKaniObject* holder = owner;
    if (!holder) return false;
    x = holder->getlocalx() + kLevelSize * holder->mapX;
    y = holder->getlocaly() + kLevelSize * holder->mapY;
    height = holder->getz();
    return true;
}

void TShowImg::moveToOwner() {
    double x = 0;
    double y = 0;
    double height = 0;
    if (!ownerPlace(x, y, height)) return;
    setlocalx(x + attachOffset.x);
    setlocaly(y + attachOffset.y);
    // Directly: the script range of z does not apply and the own-height flag stays.
    setz(height + attachOffset.z);
}

void TShowImg::followOwner() {
    // Screen layers place the show-image in pixels, where an owner's position in tiles would mean
    // nothing.
    if (attachToOwner && layer < kFirstScreenLayer) moveToOwner();
}

void TShowImg::setAttachOffset(const Point3F& offset) {
    attachOffset = offset;
    followOwner();
}

void TShowImg::setAttachToOwner(bool on) {
    // Compares squares, so an offset within 0.01 on each axis counts as zero: 0.005 does, 0.02
    // (square 0.0004) does not. An offset that was set on purpose is thereby not overwritten
    // below.
    constexpr double kZeroSquare = 0.0001;
    const bool zeroOffset = attachOffset.x * attachOffset.x <= kZeroSquare &&
                            attachOffset.y * attachOffset.y <= kZeroSquare &&
                            attachOffset.z * attachOffset.z <= kZeroSquare;
    double x = 0;
    double y = 0;
    double height = 0;
    // Switched on where it stands: it keeps its distance to the owner from now on.
    if (!attachToOwner && on && layer < kFirstScreenLayer && localx != 0 && localy != 0 && zeroOffset &&
        ownerPlace(x, y, height)) {
        attachOffset = {narrowToFloat(localx - x), narrowToFloat(localy - y), narrowToFloat(z - height)};
    }
    // Set after the test above, which needs the old value to notice the switch.
    attachToOwner = on;
}

// --- the per-frame step --------------------------------------------------------------------------

void TShowImg::playAnimation() {
    // A spin of 2 turns the picture by 0.1 radians per step. Owner following comes next, so that
    // the kind's step and the particles work from this frame's place.
    if (values->spin != 0) values->rotation += values->spin * kFrameSeconds;
    followOwner();
    values->playAnimation();
    if (emitter) emitter->Particles_Move();
}

TParticleEmitter* TShowImg::getEmitter() {
    if (!emitter) emitter = new TParticleEmitter(this);
    return emitter;
}

// --- the list of a player or NPC -----------------------------------------------------------------

void TShowImgList::add(TShowImg* showImg) {
    if (!showImg) return;
    // Inserted before the first entry with a greater index.
    int32_t at = list_.count();
    // Because the list ascends, an equal index is met before a greater one, so a single walk finds
    // both the duplicate and the place. Adding 5 to 1, 4, 7 inserts at slot 2; with no greater
    // entry the new one goes to the end. Emptied slots are stepped over, not reused.
    for (int32_t i = 0; i < list_.count(); ++i) {
        TShowImg* entry = entryAt(list_, i);
        if (!entry) continue;
        if (entry->index == showImg->index) return;
        if (entry->index > showImg->index) {
            at = i;
            break;
        }
    }
    list_.insert(at, showImg);
}

TShowImg* TShowImgList::get(int32_t position) const {
    if (position < 0) return nullptr;
    for (int32_t i = 0; i < list_.count(); ++i) {
        TShowImg* entry = entryAt(list_, i);
        // The position counts down on present entries alone, since the short circuit skips the
        // decrement for an empty slot: in A, null, B position 1 gives B.
        if (entry && position-- == 0) return entry;
    }
    return nullptr;
}

// With indices 2, 5, 9, looking for 5 gives that entry and place 1; looking for 6 gives null and
// place 2, and 10 gives null and place 3. The place counts present entries, so it suits get() and
// is not a slot number of the underlying list.
TShowImg* TShowImgList::find(int32_t index, int32_t* place) const {
    // Lists hold a few dozen entries at most (an index travels in one byte): a walk costs less
    // than a binary search that must step over emptied slots.
    int32_t position = 0;
    TShowImg* found = nullptr;
    for (int32_t i = 0; i < list_.count(); ++i) {
        TShowImg* entry = entryAt(list_, i);
        if (!entry) continue;
        if (entry->index == index) found = entry;
        if (entry->index >= index) break;
        ++position;
    }
    if (place) *place = position;
    return found;
}

// Counts entries and not slots, to agree with the positions get() takes.
int32_t TShowImgList::count() const {
    int32_t entries = 0;
    for (int32_t i = 0; i < list_.count(); ++i) {
        if (entryAt(list_, i)) ++entries;
    }
    return entries;
}
