// The NPC model: construction and teardown, the registry, level membership and world-map
// activation, visibility, sizes, the per-frame steps, event delivery and log names.
#include "actors/TServerNPC.h"

#include <algorithm>
#include <cstdlib>

#include "anim/KaniParams.h"
#include "anim/StandardAnimations.h"
#include "anim/TKelnoAni.h"
#include "base/FileSystem.h"
#include "base/THashList.h"
#include "base/TStringList.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "graphics/ImageCache.h"
#include "graphics/TTexture.h"
#include "level/LevelQueries.h"
#include "level/TServerLevel.h"
#include "net/TClient.h"
#include "script/TNumberArrayVar.h"
#include "script/TProperties.h"
#include "script/TScriptUniverse.h"

namespace {

// Server mode 2 (packet 170) holds back weapons that the server does not protect.
constexpr int kProtectedWeaponsOnlyMode = 2;
constexpr script_event kPlayerEntersEvent = static_cast<script_event>(0);
// Three tiles of 16 pixels. getPixelSize also gives this size to an NPC that has an animation but
// no shape, image part or image.
constexpr int32_t kCharacterPixels = 48;

const TString& saveArrayName() {
    static const TString& name = *new TString("save");
    return name;
}

// The registry and the levels' id tables must use the same key for adding and removing. A negative
// id wraps: -1 becomes 4294967295.
uint32_t idKey(int32_t id) {
    return static_cast<uint32_t>(id);
}

TServerPlayer* asPlayer(TKelnoVar* object) {
    return dynamic_cast<TServerPlayer*>(object);
}

// The level's NPC lists without this NPC.
void leaveLevelLists(TServerLevel* level, TServerNPC* npc) {
    if (!level) return;
    // An NPC the level is deleting is out of its list already.
    if (level->npcLeaving != npc) level->npcs.remove(npc);
    // The key is built from the current id, so the id must still be the one the NPC was listed
    // under.
    level->npcsById.removeHashed(npc, idKey(npc->id));
    level->removeNearbyNPC(npc);
    if (level->movingNPCs) level->movingNPCs->remove(npc);
}

// The first character upper-cased (ASCII).
TString capitalized(const TString& text) {
    // "torch" becomes "Torch"; a text that starts with anything but a to z comes back unchanged.
    if (text.isEmpty()) return text;
    TString result = text;
    const char first = text.text()[0];
    if (first >= 'a' && first <= 'z') {
        const char upper = static_cast<char>(first - 'a' + 'A');
        result = TString(&upper, 1) + text.subString(1, text.length());
    }
    return result;
}

// The name of the level as a log line shows it: on a world map the member level the column
// and row select when the map lists one, else the map's own name.
TString levelNameForLog(TServerLevel* level, int32_t column, int32_t row) {
    if (!level->isMap || !level->levelNames) return level->levelName;
    // Row by row: on a map 10 levels wide, column 3 of row 2 is entry 23. The 64-bit product keeps
    // a huge row from overflowing.
    const int64_t index = static_cast<int64_t>(row) * level->mapWidth + column;
    // The column needs its own check against the width: column 12 of row 2 would give 32, a valid
    // index that belongs to column 2 of row 3.
    if (column < 0 || row < 0 || column >= level->mapWidth || index >= level->levelNames->count())
        return level->levelName;
    return level->levelNames->get(static_cast<int>(index));
}

}  // namespace

// --- life ------------------------------------------------------------------------------------------

TServerNPC::TServerNPC(int32_t npcId) : TServerPlayer(npcId) {
    // Set after the base constructor has run, so the NPC's own property table is the one that
    // stays.
    classTable = table();
    isNPC = true;
    visible = true;
    mode = 0;
    setSwordPower(0);
    setShieldPower(0);
    moveQueue = new TList;
    // The empty parentheses zero the cells. The script array is built on this pointer, so the
    // destructor deletes the array before it frees the cells.
    saveValues = new double[kSaveCells]();
    saveArray = new TNumberArrayVar<double>(saveArrayName(), saveValues, kSaveCells);
}

// Undoes every link to the NPC before its memory goes: passengers first, then the inner level, the
// registry, weapon lists, level lists and carriers. Those lists and fields hold plain pointers,
// which would dangle if one were missed.
TServerNPC::~TServerNPC() {
    // The passengers leave while the inner level they stand on still exists: their detach takes
    // them out of its player list.
    for (int i = attachedPlayers.count() - 1; i >= 0; --i) {
        // A detach can shrink the list by more than the one passenger, so the index is checked
        // again on each round.
        if (i >= attachedPlayers.count()) continue;
        auto* passenger = static_cast<TServerPlayer*>(attachedPlayers.get(i));
        if (passenger && passenger->getAttachedTo() == this) passenger->detach();
    }
    attachedPlayers.clear();

    // The records go while the queue still exists; only then is the queue itself deleted.
    freeMoveRecords();
    delete moveQueue;
    moveQueue = nullptr;
    delete innerLevel;
    innerLevel = nullptr;

    npcList().remove(this);
    // The table entry is found by the id, which must not have changed since the NPC was
    // registered.
    npcTable().removeHashed(this, idKey(id));
    TScriptUniverse* universe = currentUniverse;
    if (universe && universe->npcs) universe->npcs->remove(this);

    // A weapon leaves every local player's weapon list while it is still listed there, so each
    // player's selected weapon and sword stay inside the list.
    if (isWeapon) {
        if (TList* locals = &localPlayers()) {
            for (int i = 0; i < locals->count(); ++i) {
                TPlayer* local = localPlayerWorld().asLocalPlayer(static_cast<TKelnoVar*>(locals->get(i)));
                localPlayerWorld().removeWeapon(local, this);
            }
        }
    }

    // All levels and maps are searched, not just the NPC's own, so a listing left behind in a
    // former level goes too.
    for (int i = 0; i < levelList().count(); ++i)
        leaveLevelLists(static_cast<TServerLevel*>(levelList().get(i)), this);
    for (int i = 0; i < mapList().count(); ++i)
        leaveLevelLists(static_cast<TServerLevel*>(mapList().get(i)), this);
    // A level outside the lists (a test's, an inner level) must not keep it either.
    leaveLevelLists(level, this);
    if (mapLevel && mapLevel != level) leaveLevelLists(mapLevel, this);

    TList* locals = &localPlayers();
    for (int i = 0; locals && i < locals->count(); ++i) {
        auto* localObject = static_cast<TKelnoVar*>(locals->get(i));
        TPlayer* local = localPlayerWorld().asLocalPlayer(localObject);
        // The carried NPC is cleared in two places, through the local player's world and in the
        // player's own field; the loop below does the field for the other players online.
        if (localPlayerWorld().carriedNPC(local) == this) localPlayerWorld().setCarriedNPC(local, nullptr);
        if (TServerPlayer* p = asPlayer(localObject); p && p->carriedNPC == this) p->carriedNPC = nullptr;
    }
    if (universe && universe->allPlayers) {
        for (int i = 0; i < universe->allPlayers->count(); ++i) {
            TServerPlayer* p = asPlayer(static_cast<TKelnoVar*>(universe->allPlayers->get(i)));
            if (p && p->carriedNPC == this) p->carriedNPC = nullptr;
        }
    }

    delete saveArray;
    saveArray = nullptr;
    delete[] saveValues;
    saveValues = nullptr;
}

// --- the registry ----------------------------------------------------------------------------------

TServerNPC* modelNpcOf(TKelnoVar* object) {
    // Both the class and the flag must agree; a null object gives null.
    auto* npc = dynamic_cast<TServerNPC*>(object);
    return npc && npc->isNPC ? npc : nullptr;
}

TList& npcList() {
    // Made on first use and never deleted, so NPCs destroyed while the program ends can still take
    // themselves out.
    static TList* list = new TList;
    return *list;
}

THashList& npcTable() {
    static THashList* table = new THashList;
    return *table;
}

// --- level membership and the world map ----------------------------------------------------------

void TServerNPC::setLevel(TServerLevel* newLevel) {
    // Kept because level is overwritten below, and the moving lists are updated for the level left
    // as well as the one entered.
    TServerLevel* const oldLevel = level;
    if (level) {
        // Being in the same level is not enough to stop here: an NPC that the level's list has
        // lost goes on and is added again.
        if (level == newLevel && level->npcs.indexOf(this) >= 0) return;
        level->npcs.remove(this);
        level->npcsById.removeHashed(this, idKey(id));
    }
    level = newLevel;
    bspPending = true;
    // A moving NPC is stepped by the level it is in, and by no other.
    updateMovingListsForLevel(oldLevel);
    if (!newLevel) {
        mapLevel = nullptr;
        return;
    }
    newLevel->npcs.add(this);
    newLevel->npcsById.addHashed(this, idKey(id));
    if (newLevel->isMap) {
        // The NPC's column and row come from its attributes.
        mapLevel = newLevel;
        return;
    }
    mapLevel = nullptr;
    // On a single level the cell is the level's own. The setters are used, not the fields, so
    // passengers and the inner level get the same cell.
    setMapX(newLevel->mapX);
    setMapY(newLevel->mapY);
}

// Passengers and the inner level share the NPC's map column, so all of them change here together.
// The activation check comes last because it compares the new column with the local player's.
void TServerNPC::setMapX(int32_t column) {
    bspPending = true;
    mapX = column;
    for (int i = 0; i < attachedPlayers.count(); ++i) {
        if (auto* p = static_cast<TServerPlayer*>(attachedPlayers.get(i))) p->mapX = column;
    }
    if (innerLevel) innerLevel->mapX = column;
    updateMapActivation();
}

void TServerNPC::setMapY(int32_t row) {
    bspPending = true;
    mapY = row;
    for (int i = 0; i < attachedPlayers.count(); ++i) {
        if (auto* p = static_cast<TServerPlayer*>(attachedPlayers.get(i))) p->mapY = row;
    }
    if (innerLevel) innerLevel->mapY = row;
    updateMapActivation();
}

// Decides by distance whether an NPC on the local player's map is active. Without a level or a
// local player, or with the player on another map, the present state stays.
void TServerNPC::updateMapActivation() {
    if (!level) return;
    TServerPlayer* local = asPlayer(localPlayer());
    if (!local || local->mapLevel != level) return;
    // Widened before subtracting, so that far apart 32-bit cells cannot overflow.
    const int64_t dx = static_cast<int64_t>(local->mapX) - mapX;
    const int64_t dy = static_cast<int64_t>(local->mapY) - mapY;
    // The player's cell and its eight neighbours count as near. With the player at (5, 5), an NPC
    // at (6, 4) gives -1 and 1 and is active; one at (7, 5) gives -2 and is not.
    if (dx > -2 && dx < 2 && dy > -2 && dy < 2) {
        level->addNearbyNPC(this);
        setActive(true);
    } else {
        setActive(false);
    }
}

TServerLevel* TServerNPC::getScriptLevel() {
    // A weapon's script works in the level of the player who holds it; its own level serves only
    // when there is no local player.
    if (isWeapon) {
        if (TServerPlayer* local = asPlayer(localPlayer())) return local->getEffectiveLevel();
    }
    return getEffectiveLevel();
}

// --- activation and visibility ---------------------------------------------------------------------

void TServerNPC::setActive(bool on) {
    // An unchanged state ends here, so the activation hooks run once per change.
    if (active == on) return;
    active = on;
    // Events or moves may have gathered while the NPC was inactive; listing it again lets them be
    // worked off. This happens for an invisible NPC too.
    if (on && hasPendingWork()) addToActiveList();
    // The hooks follow the state isActive gives, which needs both flags. An invisible NPC only
    // keeps the new flag, and setVisible calls onActivate later if it is still active.
    if (!visible) return;
    if (on) {
        onActivate();
    } else {
        onDeactivate();
    }
}

bool TServerNPC::isActive() {
    return visible && active;
}

void TServerNPC::setVisible(bool value) {
    if (visible == value) return;
    visible = value;
    bspPending = true;
    // For an inactive NPC isActive is false before and after, so no hook is due.
    if (!active) return;
    if (value) {
        onActivate();
    } else {
        onDeactivate();
    }
}

// --- sizes -----------------------------------------------------------------------------------------

Point2I TServerNPC::getPixelSize() {
    // The first rule that fits wins: character, script shape, image part, whole image, animation.
    // A 32 by 32 part of a 128 by 128 image therefore measures 32 by 32.
    if (isCharacter) return {kCharacterPixels, kCharacterPixels};
    if (shapeKind == ShapeKind::rectangle || shapeKind == ShapeKind::tileTypes)
        return {shapeWidth, shapeHeight};
    if (imagePart[2] > 0 && imagePart[3] > 0) return {imagePart[2], imagePart[3]};
    // An image name settles the size even when no texture is found: the result is then 0 by 0, and
    // the animation is not asked.
    if (!image.isEmpty()) return getLoadedImageSize();
    if (getAni()) return {kCharacterPixels, kCharacterPixels};
    return {0, 0};
}

TTexture* TServerNPC::getImageTexture() {
    // Every frame asks for the image several times (order point, height, drawing, searches): a
    // lookup by name each time would cost more than the rest of the NPC's frame.
    const uint32_t generation = imageSizeGeneration();
    // The kept name shares the image's buffer until the image is set again: equal at once.
    if (imageTexture && generation == texturedImageGeneration &&
        (image.sharesBufferWith(texturedImage) || image == texturedImage)) {
        return imageTexture;
    }
    // Name and generation are kept with the texture, so a change of either leads to a new lookup.
    // A null texture is never taken as a kept result, so a failed lookup is tried again on the
    // next call.
    texturedImage = image;
    texturedImageGeneration = generation;
    imageTexture = findOrCreateTexture(image);
    return imageTexture;
}

Point2I TServerNPC::getLoadedImageSize() {
    TTexture* texture = getImageTexture();
    if (!texture) return {0, 0};
    return {texture->getWidth(), texture->getHeight()};
}

double TServerNPC::getz() {
    // A given absolute height and the height of an attached NPC do not depend on the ground under
    // it, so the ground is not looked at here.
    if ((zGiven && zAbsolute) || getAttachedTo()) return TServerPlayer::getz();
    // The common case is a level without heights: the ground reads 0 wherever the NPC stands, so
    // its order point is not needed.
    switch (localGround()) {
        case LocalGround::noLevel:
            return zGiven ? z : 0.0;
        case LocalGround::flat:
            // Flat ground is at 0 and holds the NPC up: a given z of -2 reads as 0 here, but stays
            // -2 without a level.
            return std::max(0.0, zGiven ? z : 0.0);
        case LocalGround::shaped:
            break;
    }
    return TServerPlayer::getz();
}

Point2F TServerNPC::getTileSize() {
    const Point2I pixels = getPixelSize();
    // Dividing by 16.0 keeps part tiles: 24 pixels are 1.5 tiles.
    return {static_cast<float>(pixels.x / 16.0), static_cast<float>(pixels.y / 16.0)};
}

void TServerNPC::setImage(const TString& name) {
    // Only a new name can change the size and with it the order point, so only then is the BSP
    // position marked as out of date.
    if (name != image) {
        image = name;
        bspPending = true;
    }
    // Done for an unchanged or empty name as well: setting an image always wakes the NPC.
    setActive(true);
}

Point2F TServerNPC::getOrderPoint() {
    const Point2F size = getTileSize();
    // The middle of the lower edge, in tiles across the whole map. At local (10, 20) in cell (0,
    // 0), an NPC of 3 by 3 tiles gives (11.5, 23).
    return {static_cast<float>(getlocalx() + mapX * kLevelSize + size.x / 2),
            static_cast<float>(getlocaly() + mapY * kLevelSize + size.y)};
}

Point2I TServerNPC::getScreenCenter(DrawContext* viewer) {
    const Point2I pos = getScreenPos(viewer);
    const Point2I size = getPixelSize();
    return {pos.x + size.x / 2, pos.y + size.y / 2};
}

// The id as three characters of 7 bits each, highest first, each raised by 32. 20000 splits into
// 1, 28 and 32 and is written as codes 33, 60 and 64; RecordReader::number3 turns them back into
// 20000.
TString TServerNPC::getIdCode() {
    // Ids above the limit are cut to it, so they all share one code.
    const int32_t packetId = id > kMaxPacketId ? kMaxPacketId : id;
    const char code[3] = {static_cast<char>((packetId >> 14) + 32),
                          static_cast<char>(((packetId >> 7) & 127) + 32),
                          static_cast<char>((packetId & 127) + 32)};
    return TString(code, 3);
}

// --- the per-frame steps ---------------------------------------------------------------------------

void TServerNPC::playAnimation() {
    if (counterFrames > 0) --counterFrames;
    // Most NPCs are images: nothing of theirs plays.
    if (showImgs.count() > 0 || scriptNPC || getAni()) TKaniObject::playAnimation();
    if (innerLevel) innerLevel->animate();
    // Comes last, so a change made by the animation or the inner level in this frame is still
    // placed in this frame.
    if (bspPending) updateBSPPosition();
}

// Moves a weapon to the local player, or an animation's script NPC to its owner, before the events
// run, so that their scripts see the present place.
void TServerNPC::processEvents() {
    if (destroyed) return;
    if (isWeapon) {
        TClient* client = currentClient();
        // Returns before any event is handled, so an unprotected weapon's scripts stay idle in
        // this mode.
        if (client && client->clientMode == kProtectedWeaponsOnlyMode && protectionLevel == 0) return;
        if (TServerPlayer* local = asPlayer(localPlayer())) {
            const Point2F size = getTileSize();
            // Centres the weapon on a point 1.5 tiles right of and 2 below the player's position.
            // With the player at (10, 20), a weapon of 1 by 1 tile lands at (11, 21.5).
            setlocalx(local->getlocalx() + 1.5 - size.x / 2);
            setlocaly(local->getlocaly() + 2 - size.y / 2);
            mapX = local->mapX;
            mapY = local->mapY;
            z = local->z;
            // The two flags tell getz how to read z, so the three are copied together.
            zGiven = local->zGiven;
            zAbsolute = local->zAbsolute;
            setdir(local->getdir());
            layer = local->layer;
        }
    } else if (TKaniObject* owner = aniOwner) {
        // Taken over as it is, without the centring a weapon gets.
        setlocalx(owner->getlocalx());
        setlocaly(owner->getlocaly());
        mapX = owner->mapX;
        mapY = owner->mapY;
        z = owner->z;
        zGiven = owner->zGiven;
        zAbsolute = owner->zAbsolute;
        setdir(owner->getdir());
        layer = owner->layer;
    }
    TKelnoVar::processEvents();
    // Events may have moved or resized the NPC, so it is placed again at once. A weapon only
    // follows its player and is left out here.
    if (bspPending && !isWeapon) updateBSPPosition();
}

bool TServerNPC::hasPendingWork() {
    if (destroyed) return false;
    // Queued moves count as work like waiting events do, so setActive puts an NPC with moves left
    // back on the active list.
    if (moveQueue && moveQueue->count() > 0) return true;
    return TKelnoVar::hasPendingWork();
}

// --- events ----------------------------------------------------------------------------------------

void TServerNPC::receiveEvent(const TString& function, const TString& event, TKelnoVar* params) {
    // Named events are the NPC's own: attachments and show-images do not hear them.
    TKelnoVar::receiveEvent(function, event, params);
}

void TServerNPC::receiveEvent(const TString& function, script_event event, TKelnoVar* params) {
    // A numbered event goes to both bases, unlike a named one. The calls name their class, so they
    // do not come back to this override.
    TKaniObject::receiveEvent(function, event, params);
    TKelnoVar::receiveEvent(function, event, params);
}

void TServerNPC::receiveEvent(const TString& event) {
    receiveEvent(TString(), event, nullptr);
}

void TServerNPC::receiveEvent(script_event event) {
    if (event == kPlayerEntersEvent) {
        TKelnoVar* localObject = localPlayer();
        TServerPlayer* local = asPlayer(localObject);
        // The sparring start is set before the event is delivered, so the NPC's script already
        // finds it in place.
        if (local && local->level && local->level->isSparringZone) {
            local->ratingShowFrames = 60;
            localPlayerWorld().setSparringStart(localPlayerWorld().asLocalPlayer(localObject));
        }
    }
    receiveEvent(TString(), event, nullptr);
}

// --- the universe's players ------------------------------------------------------------------------

TKelnoVar* TServerNPC::getUniversePlayer(int index) {
    // Index -1 stands for the object the script belongs to: the animation's owner, else the NPC
    // itself. Other indices outside the list give null.
    if (index == -1) return aniOwner ? static_cast<TKelnoVar*>(aniOwner) : this;
    TScriptUniverse* universe = currentUniverse;
    if (index < 0 || !universe || !universe->players || index >= universe->players->count()) return nullptr;
    return static_cast<TKelnoVar*>(universe->players->get(index));
}

// Show-images of an animation script belong to the animated object and those of a weapon to the
// local player. A weapon without a local player keeps its own.
TKelnoVar* TServerNPC::getShowImgOwner() {
    if (aniOwner) return aniOwner;
    if (isWeapon) {
        if (TKelnoVar* local = localPlayer()) return local;
    }
    return this;
}

// --- log names -------------------------------------------------------------------------------------

TString TServerNPC::getLogName() {
    if (aniOwner) {
        TString text;
        if (auto* ownerPlayer = dynamic_cast<TServerPlayer*>(aniOwner)) {
            text = ownerPlayer->getLogName();
            // When this is not the script of the player's main animation, the attributes are
            // searched for the one that runs it, and the name ends in, say, " attr[3]".
            if (ownerPlayer->scriptNPC != this) {
                for (int n = 1; n <= kAttributeCount; ++n) {
                    TKaniParam* param = ownerPlayer->attributeIfMade(n);
                    if (!param || !param->subObject || param->subObject->scriptNPC != this) continue;
                    text += " attr[";
                    text += static_cast<int32_t>(n);
                    text += "]";
                    break;
                }
            }
        } else if (aniOwner->isProjectile) {
            text = "Projectile";
            if (scriptAni) text += TString(" ") + scriptAni->name;
        } else if (scriptAni) {
            text = scriptAni->name;
        }
        return text.isEmpty() ? TString("Kani") : TString("Kani ") + text;
    }
    if (isWeapon) return TString("Weapon ") + name;
    // The name "unknown" counts as none, so a name is built from the image, the nick, the head or
    // the animation instead.
    if (!name.isEmpty() && name != "unknown") return name;

    TString text;
    TKelnoAni* ani = getAni();
    if (!image.isEmpty()) text = capitalized(getLowerFileTitle(image));
    if (text.isEmpty() && isCharacter) {
        if (!nick.isEmpty()) {
            text = nick;
        } else {
            text = getLowerFileTitle(headimg);
            // The title "head0" gives way to the animation's name when there is an animation.
            if (text == "head0" && ani) text = ani->name;
        }
    }
    if (text.isEmpty() && ani) text = ani->name;
    // The place tells apart NPCs that share an image, for example "Torch (in level" followed by
    // the level's name and the local position.
    if (level) {
        text += " (in level ";
        text += levelNameForLog(level, mapX, mapY);
        text += " at pos (";
        text += getlocalx();
        text += ", ";
        text += getlocaly();
        text += "))";
    }
    return text;
}

// --- brackets --------------------------------------------------------------------------------------

int32_t findClosingBracket(const TString& text) {
    const int32_t length = text.length();
    if (length < 1) return 0;
    const char* chars = text.text();
    const char open = chars[0];
    // A first character other than ( or [ is matched with a closing brace.
    const char close = open == '(' ? ')' : open == '[' ? ']' : '}';
    int32_t depth = 1;
    for (int32_t i = 1; i < length; ++i) {
        // Only brackets of the first one's kind are counted; other kinds inside are passed over,
        // matched or not.
        if (chars[i] == close) {
            if (--depth == 0) return i + 1;
        } else if (chars[i] == open) {
            ++depth;
        }
    }
    return 0;
}

// --- hook entries ----------------------------------------------------------------------------------

namespace {

// The player table's entry reads the carrier as every kani object does; a player's script may
// also stand it on an NPC.
void addAttachedToObjectSetter() {
    TServerPlayer::table()->addProperty(
        "attachedtoobject", 'o',
        [](TKelnoVar* o) -> TKelnoVar* {
            // An object that is no player reads as null, and the setter below ignores it.
            auto* p = dynamic_cast<TServerPlayer*>(o);
            return p ? p->getAttachedTo() : nullptr;
        },
        [](TKelnoVar* o, TKelnoVar* value) {
            if (auto* p = dynamic_cast<TServerPlayer*>(o)) p->setAttachedToObject(value);
        });
}

}  // namespace

void installNPCModel() {
    // The entry goes into the shared player table, so it serves all players, not a single object.
    addAttachedToObjectSetter();
}
