// The script class "TServerNPC", parent "TServerPlayer": what scripts read and write on an NPC
// and the functions they call on it. The entries that only read or write a field live here; the
// ones that do more forward to the NPC (NPCScriptFunctions.cpp, NPCMoves.cpp). The show-image
// functions are display/'s (installDisplay adds them here).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <span>

#include "actors/LocalPlayerRules.h"
#include "actors/TServerNPC.h"
#include "anim/NameTables.h"
#include "anim/StandardAnimations.h"
#include "base/MathUtil.h"
#include "client/hooks.h"
#include "net/TClient.h"
#include "net/hooks.h"
#include "script/TKelnoVarProperties.h"
#include "script/TNumberArrayVar.h"
#include "script/TProperties.h"
#include "script/hooks.h"

namespace {

// The sprite carried for each name of carryObjectNames(), in its order ("none" carries none).
constexpr int32_t kCarrySprites[] = {261, 267, 265, 263, 239, 65, 66, 321, 347, 348, -1};
// carryObject() uses a name's position in carryObjectNames() as the index into this table. A name
// added there without a sprite here therefore stops the build instead of reading past the end.
static_assert(std::size(kCarrySprites) == decltype(carryObjectNames())::extent);

// Internal layers the shortcuts set: under players, the normal one, over players, the light.
constexpr int32_t kUnderPlayerLayer = -1;
constexpr int32_t kNormalLayer = 0;
constexpr int32_t kOverPlayerLayer = 1;
constexpr int32_t kLightLayer = 8;

// The cast gives null both for a null object and for an object of another class, so callers have
// to test the result before they use it.
TServerNPC* npcOf(TKelnoVar* o) {
    return dynamic_cast<TServerNPC*>(o);
}

// args[0] is the object the function was called on, and the script's own arguments start at
// args[1]. Just the first entry is checked here. The functions below read the later ones without a
// count check and rely on the caller filling what their signature string lists.
TServerNPC* npcOf(std::span<const TNativeValue> args) {
    return args.empty() ? nullptr : npcOf(args[0].asObject());
}

// --- properties ---------------------------------------------------------------------------------

void addReadOnly(TProperties* t, const char* name, bool (*getter)(TKelnoVar*)) {
    t->addProperty(name, 'b', getter, nullptr);
}

// The type letter has to agree with the types of the two lambdas: 'i' for int, 'd' for double, 'b'
// for bool, 's' for TString and 'o' for an object. When the object is not an NPC, a getter returns
// a neutral value and a setter does nothing. A null setter makes the property read-only.
void addProperties(TProperties* t) {
    t->addProperty(
        "actionplayer", 'i',
        [](TKelnoVar* o) -> int {
            TServerNPC* n = npcOf(o);
            return n ? n->getActionPlayerIndex() : -2;
        },
        nullptr);
    // This pair serves both "hearts" and "hp", so the two names read and write one value and
    // cannot drift apart.
    const TPropertyGetter hearts = [](TKelnoVar* o) -> double {
        TServerNPC* n = npcOf(o);
        return n ? n->getHP() : 0.0;
    };
    const TPropertySetter setHearts = [](TKelnoVar* o, double v) {
        if (TServerNPC* n = npcOf(o)) n->setHearts(v);
    };
    t->addProperty("hearts", 'd', hearts, setHearts);
    t->addProperty(
        "height", 'd',
        [](TKelnoVar* o) -> double {
            TServerNPC* n = npcOf(o);
            return n ? n->getTileSize().y : 0.0;
        },
        nullptr);
    t->addProperty("hp", 'd', hearts, setHearts);
    t->addProperty(
        "hurtdx", 'd',
        [](TKelnoVar* o) -> double {
            TServerNPC* n = npcOf(o);
            return n ? n->hurtDX : 0.0;
        },
        [](TKelnoVar* o, double v) {
            // NaN is sorted out first because its comparisons are all false, so std::clamp would
            // hand it back unchanged and it would stay in the field. Other values are cut to the
            // range: 2.5 is stored as 1.0 and -3 as -1.0.
            if (TServerNPC* n = npcOf(o)) n->hurtDX = std::isnan(v) ? 0.0 : std::clamp(v, -1.0, 1.0);
        });
    t->addProperty(
        "hurtdy", 'd',
        [](TKelnoVar* o) -> double {
            TServerNPC* n = npcOf(o);
            return n ? n->hurtDY : 0.0;
        },
        [](TKelnoVar* o, double v) {
            // Same range and NaN rule as for hurtdx; the two axes are limited separately, so 1.0
            // on both is accepted.
            if (TServerNPC* n = npcOf(o)) n->hurtDY = std::isnan(v) ? 0.0 : std::clamp(v, -1.0, 1.0);
        });
    t->addProperty(
        "image", 's',
        [](TKelnoVar* o) -> TString {
            TServerNPC* n = npcOf(o);
            return n ? n->getImage() : TString();
        },
        [](TKelnoVar* o, const TString& v) {
            TServerNPC* n = npcOf(o);
            // Writing the name the NPC already has ends here, so a script that assigns its image
            // again and again does not raise bspPending each time. The test looks at the image
            // field itself, while the getter goes through getImage().
            if (!n || v == n->image) return;
            n->setImage(v);
            // The flag is raised here and also by setShape(), setShape2() and setZoomEffect(): a
            // change of image, shape or zoom has to leave it set.
            n->bspPending = true;
        });
    t->addProperty(
        "isblocking", 'b',
        [](TKelnoVar* o) -> bool {
            TServerNPC* n = npcOf(o);
            return n && !n->dontBlock;
        },
        [](TKelnoVar* o, bool v) {
            TServerNPC* n = npcOf(o);
            if (!n) return;
            // The property is the inverse of dontBlock. The server's flag follows and the local
            // mark is dropped, just as in blockAgain() and dontBlock(), but the layer stays as it
            // is.
            n->dontBlock = !v;
            n->serverDontBlock = !v;
            n->localBlocking = false;
        });
    t->addProperty(
        "isblockingprojectiles", 'b',
        [](TKelnoVar* o) -> bool {
            TServerNPC* n = npcOf(o);
            return n && n->blocksProjectiles;
        },
        [](TKelnoVar* o, bool v) {
            if (TServerNPC* n = npcOf(o)) n->blocksProjectiles = v;
        });
    t->addProperty(
        "layer", 'i',
        [](TKelnoVar* o) -> int {
            TServerNPC* n = npcOf(o);
            return n ? n->getScriptLayer() : 0;
        },
        [](TKelnoVar* o, int v) {
            if (TServerNPC* n = npcOf(o)) n->setScriptLayer(v);
        });
    t->addProperty(
        "npcsindex", 'i',
        [](TKelnoVar* o) -> int {
            TServerNPC* n = npcOf(o);
            return n ? n->getNpcsIndex() : -1;
        },
        nullptr);
    // No NPC carries a pelt kind here; scripts still ask.
    for (const char* pelt : {"peltwithnpc", "peltwithbush", "peltwithsign", "peltwithvase", "peltwithstone",
                             "peltwithblackstone"})
        addReadOnly(t, pelt, [](TKelnoVar*) { return false; });
    t->addProperty(
        "save", 'o',
        [](TKelnoVar* o) -> TKelnoVar* {
            TServerNPC* n = npcOf(o);
            return n ? n->saveArray : nullptr;
        },
        nullptr);
    t->addProperty(
        "shieldpower", 'i',
        [](TKelnoVar* o) -> int {
            TServerNPC* n = npcOf(o);
            return n ? n->getShieldPower() : 0;
        },
        [](TKelnoVar* o, int v) {
            // Negative powers are raised to 0 before they reach the NPC, so -3 becomes 0. No upper
            // limit is applied at this point.
            if (TServerNPC* n = npcOf(o)) n->setShieldPower(std::max(v, 0));
        });
    t->addProperty(
        "sprite", 'i',
        [](TKelnoVar* o) -> int {
            TServerNPC* n = npcOf(o);
            // The && binds tighter than the ?:, so 0 comes back in two cases: the object is no
            // NPC, or the built-in rules are off. The setter has no such test and passes its value
            // on either way.
            return n && !builtInRulesOff() ? n->getSpriteNumber() : 0;
        },
        [](TKelnoVar* o, int v) {
            if (TServerNPC* n = npcOf(o)) n->setSprite(v);
        });
    t->addProperty(
        "swordpower", 'i',
        [](TKelnoVar* o) -> int {
            TServerNPC* n = npcOf(o);
            return n ? n->getSwordPower() : 0;
        },
        [](TKelnoVar* o, int v) {
            if (TServerNPC* n = npcOf(o)) n->setSwordPower(std::max(v, 0));
        });
    t->addProperty(
        "visible", 'b',
        [](TKelnoVar* o) -> bool {
            TServerNPC* n = npcOf(o);
            return n && n->visible;
        },
        [](TKelnoVar* o, bool v) {
            TServerNPC* n = npcOf(o);
            if (!n) return;
            // Goes through show() and hide(), like the script functions of those names, instead of
            // writing the field that the getter reads.
            v ? n->show() : n->hide();
        });
    t->addProperty(
        "width", 'd',
        [](TKelnoVar* o) -> double {
            TServerNPC* n = npcOf(o);
            return n ? n->getTileSize().x : 0.0;
        },
        nullptr);
    t->addProperty(
        "x", 'd',
        [](TKelnoVar* o) -> double {
            TServerNPC* n = npcOf(o);
            // Scripts see world coordinates: the position inside the level plus one level size for
            // each step of mapX. With a local x of 10 and mapX 2 the result is 10 + 2 *
            // kLevelSize. The setter takes the same kind of value, so reading x and writing it
            // back uses one scale.
            return n ? n->getlocalx() + n->mapX * TLevelObject::kLevelSize : 0.0;
        },
        [](TKelnoVar* o, double v) {
            if (TServerNPC* n = npcOf(o)) n->setWorldX(v);
        });
    t->addProperty(
        "y", 'd',
        [](TKelnoVar* o) -> double {
            TServerNPC* n = npcOf(o);
            return n ? n->getlocaly() + n->mapY * TLevelObject::kLevelSize : 0.0;
        },
        [](TKelnoVar* o, double v) {
            if (TServerNPC* n = npcOf(o)) n->setWorldY(v);
        });
}

// --- functions ------------------------------------------------------------------------------------

// A function without arguments that changes the NPC.
template <void (*change)(TServerNPC&)>
TNativeValue onNpc(std::span<const TNativeValue> args) {
    // The change is a template argument, so each use of onNpc makes a separate plain function that
    // addMethod can take by pointer. The null test is done once here, and the changes can work on
    // a reference.
    if (TServerNPC* n = npcOf(args)) change(*n);
    return {};
}

// Goes back to the normal layer as well, so it also undoes drawaslight, drawoverplayer and
// drawunderplayer. It clears both blocking flags and the local mark.
void blockAgain(TServerNPC& n) {
    n.layer = kNormalLayer;
    n.dontBlock = false;
    n.serverDontBlock = false;
    n.localBlocking = false;
}

// Leaves serverDontBlock untouched and raises localBlocking, so the value last set by a non-local
// call is still there beside the local choice.
void blockAgainLocal(TServerNPC& n) {
    n.layer = kNormalLayer;
    n.dontBlock = false;
    n.localBlocking = true;
}

// The counterpart of blockAgain(), except that the layer is kept: an NPC drawn over players stays
// there when it stops blocking.
void dontBlock(TServerNPC& n) {
    n.dontBlock = true;
    n.serverDontBlock = true;
    n.localBlocking = false;
}

// As in blockAgainLocal(), serverDontBlock keeps its value and localBlocking marks dontBlock as a
// local choice.
void dontBlockLocal(TServerNPC& n) {
    n.dontBlock = true;
    n.localBlocking = true;
}

template <bool TServerNPC::*flag, bool value>
void setFlag(TServerNPC& n) {
    // Flag and value are both fixed at compile time, so this one body serves the six functions for
    // carrying, pushing and pulling.
    n.*flag = value;
}

template <int32_t layer>
void setLayer(TServerNPC& n) {
    // Writes the internal layer number directly, whereas the "layer" property goes through
    // setScriptLayer() and getScriptLayer(). Keep the two apart when changing the constants.
    n.layer = layer;
}

void nothing(TServerNPC&) {}
void show(TServerNPC& n) {
    n.show();
}
void showLocal(TServerNPC& n) {
    n.showLocal();
}
void hide(TServerNPC& n) {
    n.hide();
}
void hideLocal(TServerNPC& n) {
    n.hideLocal();
}
void showCharacter(TServerNPC& n) {
    n.showCharacter();
}

TNativeValue carryObject(std::span<const TNativeValue> args) {
    TServerNPC* n = npcOf(args);
    // Without the built-in rules, or for an NPC that is not a character, the call has no effect.
    if (!n || builtInRulesOff() || !n->isCharacter) return {};
    const auto names = carryObjectNames();
    const TString& name = args[1].asText();
    for (size_t k = 0; k < names.size(); ++k) {
        // A name that is not in the list matches nothing, so the loop runs out and both the sprite
        // and the animation stay as they were.
        if (names[k] != name) continue;
        // The index found in the names picks the sprite: the third name, index 2, gives 265. This
        // holds as long as both lists keep the same order.
        n->setCarrySprite(kCarrySprites[k]);
        n->setStandardAni(standard_ani::carrystill, TString());
        break;
    }
    return {};
}

// The animation's script object (aniOwner set) belongs to its animation, not to the server.
TNativeValue destroyNpc(std::span<const TNativeValue> args) {
    TServerNPC* n = npcOf(args);
    if (!n || n->aniOwner) return {};
    // The client is told afterwards and is handed the same pointer, so this relies on destroy()
    // leaving the object in memory until the call below is done.
    n->destroy();
    if (TClient* client = currentClient()) client->sendNPCDeleted(n);
    return {};
}

// The local player is pushed away from the NPC's centre.
TNativeValue hurt(std::span<const TNativeValue> args) {
    if (TServerNPC* n = npcOf(args)) n->hurtPlayer(args[1].asInt());
    return {};
}

TNativeValue message(std::span<const TNativeValue> args) {
    TServerNPC* n = npcOf(args);
    if (!n) return {};
    n->chat = args[1].asText();
    n->setTimeoutFlag(0);
    return {};
}

// A scripted move from where the queue ends.
TNativeValue move(std::span<const TNativeValue> args) {
    // The script supplies three numbers and an int, as the signature "dddi" says. The last three
    // arguments of queueMove() are fixed here and cannot be chosen by the script.
    if (TServerNPC* n = npcOf(args))
        n->queueMove(args[1].asNumber(), args[2].asNumber(), args[3].asNumber(), args[4].asInt(), 0, 0,
                     false);
    return {};
}

TNativeValue setBow(std::span<const TNativeValue> args) {
    TServerNPC* n = npcOf(args);
    // With the built-in rules off the name is dropped and the previous bow image stays.
    if (n && !builtInRulesOff()) n->bowImage = args[1].asText();
    return {};
}

TNativeValue setCharAni(std::span<const TNativeValue> args) {
    if (TServerNPC* n = npcOf(args)) n->setCharAni(args[1].asText(), args[2].asText());
    return {};
}

TNativeValue setCharGender(std::span<const TNativeValue> args) {
    // Allocated once and not freed, so the text has no destructor that could run at exit while
    // something still compares with it.
    static const TString& maleText = *new TString("male");
    // Upper and lower case count as equal, so "MALE" sets the flag. Any other text clears it, the
    // empty one included.
    if (TServerNPC* n = npcOf(args)) n->male = args[1].asText().equalsNoCase(maleText);
    return {};
}

TNativeValue setImg(std::span<const TNativeValue> args) {
    if (TServerNPC* n = npcOf(args)) n->setImg(args[1].asText());
    return {};
}

TNativeValue setImgPart(std::span<const TNativeValue> args) {
    if (TServerNPC* n = npcOf(args))
        n->setImgPart(args[1].asText(), args[2].asInt(), args[3].asInt(), args[4].asInt(), args[5].asInt());
    return {};
}

// No shape or a rectangle only (compared unsigned, so negative kinds are refused too).
TNativeValue setShape(std::span<const TNativeValue> args) {
    TServerNPC* n = npcOf(args);
    // A kind of -1 turns into 4294967295 in the unsigned comparison and is refused. A refused call
    // leaves the previous shape and its size in place.
    if (!n || static_cast<uint32_t>(args[1].asInt()) > ShapeKind::rectangle) return {};
    n->shapeKind = args[1].asInt();
    // Width and height are stored as given, without the factor of 16 that setShape2() applies: 48
    // here is the same stored width as 3 there.
    n->shapeWidth = args[2].asInt();
    n->shapeHeight = args[3].asInt();
    n->bspPending = true;
    return {};
}

// The NPC's "shape" variable: the one shapeTiles names while it is still in the variable table
// (a script may have cleared its variables), else a new empty array.
TKelnoVar* shapeVariable(TServerNPC& n) {
    static const TString& shapeName = *new TString("shape");
    TKelnoVar* shape = n.findVar(shapeName);
    // The second test catches a variable that has the right name but is not the one shapeTiles
    // points at, for example after a script cleared its variables and made its own "shape".
    if (!shape || shape != n.shapeTiles) {
        shape = n.createVar(shapeName);
        if (!shape) return nullptr;
        // The new variable is turned into an array by hand: the element list, the object kind and
        // the array marker belong together. It is stored in shapeTiles once that is done, so the
        // next call finds it again.
        shape->ensureElementList();
        shape->valueKind = TKelnoVar::valueObject;
        shape->arrayMarker = TKelnoVar::arrayMarkerArray;
        n.shapeTiles = shape;
    }
    return shape;
}

// width and height in tiles; the tile types come from an array of at least width x height.
TNativeValue setShape2(std::span<const TNativeValue> args) {
    TServerNPC* n = npcOf(args);
    if (!n) return {};
    // 64-bit values keep the products below from overflowing. 100000 x 100000 tiles gives
    // 10000000000, which would not fit in 32 bits, and the product of two 32-bit numbers does fit
    // in 64.
    const int64_t width = args[1].asInt();
    const int64_t height = args[2].asInt();
    TKelnoVar* tiles = args[3].asObject();
    n->shapeKind = ShapeKind::tileTypes;
    // The stored size is in sixteenths of a tile, so 3 tiles become 48. A width of 200000000 would
    // give 3200000000 and is held at 2147483647 instead.
    n->shapeWidth = saturateInt64ToInt32(width * 16);
    n->shapeHeight = saturateInt64ToInt32(height * 16);
    TKelnoVar* shape = shapeVariable(*n);
    // Emptied before the new tiles are checked, so that a refused call does not leave the old tile
    // types behind.
    if (shape) shape->clearArray();
    // A 4 x 3 shape needs at least 12 elements; more are accepted. The NPC's own shape array
    // cannot be the source, because the line above has just emptied it.
    if (shape && tiles && tiles != shape && tiles->getArraySize() >= width * height) {
        shape->writeObject(tiles);
    } else {
        // The kind stays tileTypes, but with a size of 0 x 0 that matches the emptied array.
        n->shapeWidth = 0;
        n->shapeHeight = 0;
    }
    n->bspPending = true;
    return {};
}

TNativeValue setZoomEffect(std::span<const TNativeValue> args) {
    TServerNPC* n = npcOf(args);
    if (!n) return {};
    const double zoom = args[1].asNumber();
    // The comparison has to come before the assignment, or the old zoom would be gone and no
    // change could be seen.
    if (zoom != n->zoom) n->bspPending = true;
    n->zoom = zoom;
    return {};
}

// Each letter of the signature stands for one script argument, from args[1] on: "siiii" fills
// args[1] to args[5]. When a function here reads another argument or another type, its string must
// change with it.
void addNpcFunctions(TProperties* t) {
    const TString none;
    t->addMethod("blockagain", 'v', none, onNpc<blockAgain>);
    t->addMethod("blockagainlocal", 'v', none, onNpc<blockAgainLocal>);
    t->addMethod("canbecarried", 'v', none, onNpc<setFlag<&TServerNPC::canBeCarried, true>>);
    t->addMethod("cannotbecarried", 'v', none, onNpc<setFlag<&TServerNPC::canBeCarried, false>>);
    t->addMethod("canbepushed", 'v', none, onNpc<setFlag<&TServerNPC::canBePushed, true>>);
    t->addMethod("cannotbepushed", 'v', none, onNpc<setFlag<&TServerNPC::canBePushed, false>>);
    t->addMethod("canbepulled", 'v', none, onNpc<setFlag<&TServerNPC::canBePulled, true>>);
    t->addMethod("cannotbepulled", 'v', none, onNpc<setFlag<&TServerNPC::canBePulled, false>>);
    t->addMethod("carryobject", 'v', "s", carryObject);
    t->addMethod("destroy", 'v', none, destroyNpc);
    t->addMethod("dontblock", 'v', none, onNpc<dontBlock>);
    t->addMethod("dontblocklocal", 'v', none, onNpc<dontBlockLocal>);
    t->addMethod("drawaslight", 'v', none, onNpc<setLayer<kLightLayer>>);
    t->addMethod("drawoverplayer", 'v', none, onNpc<setLayer<kOverPlayerLayer>>);
    t->addMethod("drawunderplayer", 'v', none, onNpc<setLayer<kUnderPlayerLayer>>);
    t->addMethod("hide", 'v', none, onNpc<hide>);
    t->addMethod("hidelocal", 'v', none, onNpc<hideLocal>);
    t->addMethod("hurt", 'v', "i", hurt);
    t->addMethod("message", 'v', "s", message);
    t->addMethod("move", 'v', "dddi", move);
    t->addMethod("setbow", 'v', "s", setBow);
    t->addMethod("setcharani", 'v', "ss", setCharAni);
    t->addMethod("setchargender", 'v', "s", setCharGender);
    t->addMethod("setimg", 'v', "s", setImg);
    t->addMethod("setimgpart", 'v', "siiii", setImgPart);
    t->addMethod("setshape", 'v', "iii", setShape);
    t->addMethod("setshape2", 'v', "iio", setShape2);
    t->addMethod("setzoomeffect", 'v', "d", setZoomEffect);
    t->addMethod("show", 'v', none, onNpc<show>);
    t->addMethod("showcharacter", 'v', none, onNpc<showCharacter>);
    t->addMethod("showlocal", 'v', none, onNpc<showLocal>);
    // Accepted for old scripts; NPC timers run everywhere already.
    t->addMethod("timereverywhere", 'v', none, onNpc<nothing>);
}

// The parent is given by name. The link to its table is made later, by resolveParent() in
// registerServerNPCs().
TProperties* makeTServerNPCTable() {
    auto* t = new TProperties("TServerNPC", "TServerPlayer");
    addProperties(t);
    addNpcFunctions(t);
    return t;
}

}  // namespace

// The table is built on the first call, and later calls return the same one.
TProperties* TServerNPC::table() {
    // Never destroyed: NPCs may point at it while other statics are torn down.
    static TProperties* const instance = makeTServerNPCTable();
    return instance;
}

void registerServerNPCs() {
    // Parents first: the script start-up may have merged every table before this one existed.
    TKelnoVarProperties::get();
    // Called for its side effect of creating the table; the result is not needed. The NPC table
    // comes last because its parent, TServerPlayer, should have its own parent resolved by then.
    TKaniObject::table();
    TServerPlayer::table()->resolveParent();
    TServerNPC::table()->resolveParent();
}
