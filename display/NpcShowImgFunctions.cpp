// The NPC show-image functions (NpcShowImgFunctions.h).
#include "display/NpcShowImgFunctions.h"

#include <cmath>
#include <span>

#include "actors/TServerNPC.h"
#include "actors/TServerWeapon.h"
#include "base/MathUtil.h"
#include "base/TList.h"
#include "base/TString.h"
#include "base/hooks.h"
#include "display/TShowImg.h"
#include "display/TShowImgValues.h"
#include "script/ScriptNative.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"

namespace {

// Polygon types of showpoly and showpoly2.
constexpr int32_t kPolygon = 2;
// showpoly and showpoly2 share one body, showPoly, and differ only in which of these two values
// reaches setPolygon.
constexpr int32_t kPolygon2 = 3;
constexpr int32_t kKaniDirections = 4;

// args[0] is the object the script function was called on; the script's own arguments start at
// args[1]. An empty list, a null object or an object that is not an NPC gives null, and each
// function then returns without doing anything.
TServerNPC* npcOf(std::span<const TNativeValue> args) {
    return args.empty() ? nullptr : dynamic_cast<TServerNPC*>(args[0].asObject());
}

// Never null: when the NPC names no owner, or one that is not a TKaniObject, the NPC itself stands
// in. The show functions rely on this and dereference the result unchecked.
TKaniObject* showImgOwner(TServerNPC& npc) {
    auto* owner = dynamic_cast<TKaniObject*>(npc.getShowImgOwner());
    return owner ? owner : &npc;
}

// A script position: NaN would reach the drawing's integer conversions.
double position(double value) {
    // Only NaN is replaced, by 0; an infinite value passes through unchanged.
    return std::isnan(value) ? 0.0 : value;
}

// Hosted, script show-images stay on the screen layers.
int32_t scriptLayer(int32_t layer) {
    // Lower layers are raised to the first screen layer and higher ones are kept. Outside hosted
    // mode the layer is returned as it came.
    return hostedMode() && layer < TShowImg::kFirstScreenLayer ? TShowImg::kFirstScreenLayer : layer;
}

// What every show function starts with: visible, no part, one layer over the owner.
void resetForScript(TShowImg& showImg, TKaniObject& owner) {
    // The sum is taken in 64 bits because an owner already on layer 2147483647 would overflow an
    // int32_t; it saturates there instead. The hosted limit is applied last, to the finished
    // layer.
    showImg.layer = scriptLayer(saturateInt64ToInt32(int64_t{owner.layer} + 1));
    showImg.setVisible(true);
    showImg.setPartRect(0, 0, 0, 0);
}

void place(TShowImg& showImg, double x, double y, double z) {
    showImg.setlocalx(position(x));
    showImg.setlocaly(position(y));
    showImg.setz(position(z));
}

TShowImg* existing(TServerNPC& npc, int32_t index) {
    return TShowImgList(npc.showImgs).find(index);
}

// The effects' show-image: an animation's script object makes a missing one for its owner.
TShowImg* effectTarget(TServerNPC& npc, int32_t index) {
    // A show-image found here keeps its owner, since the lookup returns before findOrAddShowImg
    // could set one. For an NPC without aniOwner a missing index stays missing, and the calling
    // function then changes nothing.
    if (TShowImg* found = existing(npc, index)) return found;
    return npc.aniOwner ? findOrAddShowImg(npc, index, npc.aniOwner) : nullptr;
}

// Also wraps null, which is what the object-returning functions answer when they are not called on
// an NPC.
TNativeValue result(TShowImg* showImg) {
    return TNativeValue::ofObject(showImg);
}

// --- the functions -----------------------------------------------------------------------------

TNativeValue findImg(std::span<const TNativeValue> args) {
    TServerNPC* npc = npcOf(args);
    if (!npc) return result(nullptr);
    const int32_t index = args[1].asInt();
    // A show-image that exists is returned untouched, with its owner, layer, part and place. Only
    // a new one is reset and put at its owner's world position, so a script can look one up
    // without disturbing it.
    if (TShowImg* found = existing(*npc, index)) return result(found);
    TKaniObject* owner = showImgOwner(*npc);
    TShowImg* showImg = findOrAddShowImg(*npc, index, owner);
    resetForScript(*showImg, *owner);
    place(*showImg, owner->getWorldX(), owner->getWorldY(), owner->getz());
    return result(showImg);
}

// showimg (index, image, x, y) and showimg2 with z.
template <bool withZ>
TNativeValue showImage(std::span<const TNativeValue> args) {
    TServerNPC* npc = npcOf(args);
    if (!npc) return result(nullptr);
    TKaniObject* owner = showImgOwner(*npc);
    TShowImg* showImg = findOrAddShowImg(*npc, args[1].asInt(), owner);
    // The reset comes before the image and place are set: an index used before may still carry a
    // part rectangle, a layer or a hidden state from its last use.
    resetForScript(*showImg, *owner);
    showImg->setImageName(args[2].asText());
    // args[5] is read only in the form with z, because showimg's signature ends at args[4].
    // Without z the owner's height is used.
    place(*showImg, args[3].asNumber(), args[4].asNumber(), withZ ? args[5].asNumber() : owner->getz());
    return result(showImg);
}

// showpoly (index, points) with type 2, showpoly2 with type 3.
template <int32_t type>
TNativeValue showPoly(std::span<const TNativeValue> args) {
    TServerNPC* npc = npcOf(args);
    if (!npc) return result(nullptr);
    TKaniObject* owner = showImgOwner(*npc);
    TShowImg* showImg = findOrAddShowImg(*npc, args[1].asInt(), owner);
    resetForScript(*showImg, *owner);
    showImg->setPolygon(type, args[2].asObject());
    // Only the height is set besides the polygon; this function leaves the show-image's own x and
    // y alone.
    showImg->setz(owner->getz());
    return result(showImg);
}

// showtext (index, x, y, font, style, text) and showtext2 with z after y.
template <bool withZ>
TNativeValue showText(std::span<const TNativeValue> args) {
    TServerNPC* npc = npcOf(args);
    if (!npc) return result(nullptr);
    TKaniObject* owner = showImgOwner(*npc);
    TShowImg* showImg = findOrAddShowImg(*npc, args[1].asInt(), owner);
    resetForScript(*showImg, *owner);
    // Index of the font argument, with style and text right behind it. For showtext that is 4, 5
    // and 6; the extra z of showtext2 at args[4] moves them to 5, 6 and 7.
    const int font = withZ ? 5 : 4;
    place(*showImg, args[2].asNumber(), args[3].asNumber(), withZ ? args[4].asNumber() : owner->getz());
    showImg->setText(args[font].asText(), args[font + 1].asText(), args[font + 2].asText());
    return result(showImg);
}

// showani (index, x, y, direction, animation) and showani2 with z after y: the owner's own
// layer, not one above it.
template <bool withZ>
TNativeValue showAni(std::span<const TNativeValue> args) {
    TServerNPC* npc = npcOf(args);
    if (!npc) return result(nullptr);
    TKaniObject* owner = showImgOwner(*npc);
    TShowImg* showImg = findOrAddShowImg(*npc, args[1].asInt(), owner);
    // The direction sits at args[4], or at args[5] when z comes before it; the animation name
    // follows it.
    const int direction = withZ ? 5 : 4;
    // resetForScript is not used here because it would put the layer one above the owner. The part
    // is therefore cleared and the layer set by hand, and the visible state is not set in this
    // function.
    showImg->zGiven = true;
    showImg->zAbsolute = true;
    showImg->setPartRect(0, 0, 0, 0);
    showImg->layer = scriptLayer(owner->layer);
    place(*showImg, args[2].asNumber(), args[3].asNumber(), withZ ? args[4].asNumber() : owner->getz());
    // Direction and animation go to setKaniDirAndAni as one text. Direction 6 with the animation
    // "walk" becomes "2,walk", as 6 % 4 is 2.
    TString text(args[direction].asInt() % kKaniDirections);
    text += ",";
    text += args[direction + 1].asText();
    showImg->setKaniDirAndAni(text);
    return result(showImg);
}

TNativeValue changeImgColors(std::span<const TNativeValue> args) {
    TServerNPC* npc = npcOf(args);
    TShowImg* showImg = npc ? effectTarget(*npc, args[1].asInt()) : nullptr;
    if (!showImg) return {};
    // The script table's rules for the colour.
    TShowImg_Values& values = *showImg->values;
    // The four numbers go through setters rather than into the fields, in the order red, green,
    // blue, alpha.
    values.setRed(args[2].asNumber());
    values.setGreen(args[3].asNumber());
    values.setBlue(args[4].asNumber());
    values.setAlpha(args[5].asNumber());
    return {};
}

TNativeValue changeImgMode(std::span<const TNativeValue> args) {
    TServerNPC* npc = npcOf(args);
    TShowImg* showImg = npc ? effectTarget(*npc, args[1].asInt()) : nullptr;
    if (!showImg) return {};
    showImg->values->setMode(args[2].asInt());
    return {};
}

TNativeValue changeImgZoom(std::span<const TNativeValue> args) {
    TServerNPC* npc = npcOf(args);
    TShowImg* showImg = npc ? effectTarget(*npc, args[1].asInt()) : nullptr;
    // Unlike the colours and the mode, the zoom is written straight into the field, narrowed to
    // float.
    if (showImg) showImg->values->zoom = static_cast<float>(args[2].asNumber());
    return {};
}

TNativeValue changeImgPart(std::span<const TNativeValue> args) {
    TServerNPC* npc = npcOf(args);
    // Looks up only: changing the part of a missing index does nothing, even for an animation's
    // script object, where the colour, mode and zoom functions would make one.
    TShowImg* showImg = npc ? existing(*npc, args[1].asInt()) : nullptr;
    if (showImg) showImg->setPartRect(args[2].asInt(), args[3].asInt(), args[4].asInt(), args[5].asInt());
    return {};
}

// Script layers 0 to 2 lie about the NPC's own layer (a weapon's: the local player's).
TNativeValue changeImgVis(std::span<const TNativeValue> args) {
    TServerNPC* npc = npcOf(args);
    TShowImg* showImg = npc ? existing(*npc, args[1].asInt()) : nullptr;
    if (showImg) showImg->setScriptLayer(args[2].asInt(), npc);
    return {};
}

TNativeValue hideImg(std::span<const TNativeValue> args) {
    TServerNPC* npc = npcOf(args);
    TShowImg* showImg = npc ? existing(*npc, args[1].asInt()) : nullptr;
    if (!showImg) return {};
    // A script index is a label, not a place in the list: index 200 may well sit at position 0.
    // Deletion goes by position, so it has to be looked up first.
    const int position = npc->showImgs.indexOf(showImg);
    if (position >= 0) npc->deleteShowImg(position, true);
    return {};
}

// From the last to the first, so the positions not yet visited stay where they are.
TNativeValue hideImgs(std::span<const TNativeValue> args) {
    TServerNPC* npc = npcOf(args);
    if (!npc) return {};
    const int32_t from = args[1].asInt();
    const int32_t to = args[2].asInt();
    // Both ends belong to the range, so equal values hide a single index and a reversed range
    // hides nothing.
    if (from > to) return {};
    for (int position = npc->showImgs.count() - 1; position >= 0; --position) {
        auto* showImg = dynamic_cast<TShowImg*>(npc->showImgAt(position));
        if (showImg && showImg->index >= from && showImg->index <= to) npc->deleteShowImg(position, true);
    }
    return {};
}

// One row of the registration table. The signature has one letter for each script argument,
// beginning at args[1]: i is read with asInt, d with asNumber, s with asText and o with asObject.
// The result is 'o' for functions returning a show-image and 'v' for those returning nothing.
struct Function {
    const char* name;
    char result;
    const char* signature;
    TNativeFunction function;
};

// The functions index args by position and check no count beyond the empty list, so a signature
// and the positions its function reads must change together. "iddsss", for example, covers args[1]
// to args[6], the last one showText<false> reads.
constexpr Function kFunctions[] = {
    {"changeimgcolors", 'v', "idddd", changeImgColors},
    {"changeimgmode", 'v', "ii", changeImgMode},
    {"changeimgpart", 'v', "iiiii", changeImgPart},
    {"changeimgvis", 'v', "ii", changeImgVis},
    {"changeimgzoom", 'v', "id", changeImgZoom},
    {"findimg", 'o', "i", findImg},
    {"hideimg", 'v', "i", hideImg},
    {"hideimgs", 'v', "ii", hideImgs},
    {"showani", 'o', "iddis", showAni<false>},
    {"showani2", 'o', "idddis", showAni<true>},
    {"showimg", 'o', "isdd", showImage<false>},
    {"showimg2", 'o', "isddd", showImage<true>},
    {"showpoly", 'o', "io", showPoly<kPolygon>},
    {"showpoly2", 'o', "io", showPoly<kPolygon2>},
    {"showtext", 'o', "iddsss", showText<false>},
    {"showtext2", 'o', "idddsss", showText<true>},
};

}  // namespace

TShowImg* findOrAddShowImg(TServerNPC& npc, int32_t index, TKaniObject* owner) {
    TShowImgList list(npc.showImgs);
    TShowImg* showImg = list.find(index);
    if (!showImg) {
        // Without an owner the new show-image goes into the NPC's level.
        showImg = new TShowImg(owner ? owner->level : npc.level);
        showImg->index = index;
        list.add(showImg);
    }
    // Set for found show-images too, so reusing an index hands it to the current owner. The level
    // of a found one is not changed here.
    showImg->owner = owner;
    return showImg;
}

void registerNpcShowImgFunctions() {
    TProperties* npcTable = TServerNPC::table();
    for (const Function& f : kFunctions) npcTable->addMethod(f.name, f.result, f.signature, f.function);
    // A table merged before these existed copied the NPC table's entries then: it gets the new
    // ones too, unless it has its own of that name.
    TProperties* weaponTable = TServerWeapon::table();
    // A weapon table not merged yet needs nothing here, as it takes these entries along when it is
    // merged.
    if (!weaponTable->merged) return;
    for (const Function& f : kFunctions) {
        const TString name(f.name);
        if (weaponTable->findProperty(name)) continue;
        if (TScriptProperty* entry = npcTable->findProperty(name)) weaponTable->add(entry);
    }
}
