// The script class "TServerPlayer": a player's world position, counters and powers, identity and
// social state, look and chat, and the functions about waiting messages and the profile. Its
// parent is "TKaniObject"; x and y here replace the level object's entries. The counters go
// through the player's virtual accessors, so a local player's table serves the same entries and
// marks its changes. The table also serves NPCs, whose own table makes some entries writable.
#include <algorithm>
#include <cmath>

#include "actors/TServerPlayer.h"
#include "actors/TServerWeapon.h"
#include "anim/StandardAnimations.h"
#include "base/FileSystem.h"
#include "base/TStringList.h"
#include "client/ConnectMessage.h"
#include "client/hooks.h"
#include "script/TKelnoVarProperties.h"
#include "script/TProperties.h"
#include "script/TScriptMachine.h"
#include "script/TScriptUniverse.h"

namespace {

// The accessors, script methods and lookup functions in this file all reach the player through
// this cast. It gives null both for a null pointer and for an object of another class, so one null
// check in the caller covers both cases.
TServerPlayer* playerOf(TKelnoVar* o) {
    return dynamic_cast<TServerPlayer*>(o);
}

// A weapon's script moving the player counts as a move from the server (the idle counter
// restarts); an ordinary NPC's does not.
void noteWeaponMove(TServerPlayer& player, double value, double current) {
    // Does nothing when no NPC's script is running. The flag is only ever raised here, never
    // lowered, and callers pass the position from before their write, because after it there would
    // be no old value left to compare.
    TKelnoVar* npc = currentNPC;
    if (npc && isWeaponObject(npc) && value != current) player.movedFlag = true;
}

// Off a world map the board's edges hold the player: low..high; NaN reads as 0.
double boardClamp(const TServerPlayer& player, double value, double low, double high) {
    // NaN has to go first: every comparison with NaN is false, so std::clamp would hand it back
    // unchanged and it would end up in the player's position.
    if (std::isnan(value)) value = 0;
    if (player.mapLevel) return value;
    return std::clamp(value, low, high);
}

// Accessor bodies over the player p; a non-player object reads 0, "" or false and ignores writes.
#define PLAYER_GET(type, fallback, expr)               \
    [](TKelnoVar* o) -> type {                         \
        TServerPlayer* p = playerOf(o);                \
        return p ? static_cast<type>(expr) : fallback; \
    }
// The body sees the player as p and the script's value as value. A comma outside parentheses would
// split the body into two macro arguments; braces do not protect it, so keep commas inside calls
// such as std::clamp(value, 0, 100).
#define PLAYER_SET(type, body)                    \
    [](TKelnoVar* o, type value) {                \
        if (TServerPlayer* p = playerOf(o)) body; \
    }
// The cast in PLAYER_GET covers the whole expression, so an accessor that returns a fraction loses
// it here; entries that must keep it use PLAYER_NUMBER.
#define PLAYER_INT(expr) PLAYER_GET(int32_t, 0, expr)
#define PLAYER_BOOL(expr) PLAYER_GET(bool, false, expr)
#define PLAYER_TEXT(expr) PLAYER_GET(TString, TString(), expr)
#define PLAYER_NUMBER(expr) PLAYER_GET(double, 0.0, expr)

// A write of lowest..highest goes through; any other value is dropped.
#define PLAYER_SET_IN_RANGE(lowest, highest, setter)                   \
    PLAYER_SET(int32_t, {                                              \
        if (value >= (lowest) && value <= (highest)) p->setter(value); \
    })

// This tests a prefix, not a search: a marker further on in the waiting text does not count. An
// empty text or a non-player gives false.
bool pmTextStartsWith(TKelnoVar* o, const char* marker) {
    TServerPlayer* p = playerOf(o);
    return p && p->pmText.startsWith(TString(marker));
}

// A native method finds the object it works on in the first argument. An empty list and an object
// that is no player both come back as null.
TServerPlayer* methodPlayer(std::span<const TNativeValue> args) {
    return args.empty() ? nullptr : playerOf(args[0].object);
}

// This looks at the text alone, while getMessageBubble puts the staff check first. For a staff
// player's guild message this answers true although the bubble is 4 and not 2.
TNativeValue isguildpmMethod(std::span<const TNativeValue> args) {
    TServerPlayer* p = methodPlayer(args);
    return TNativeValue::ofBool(p && pmTextStartsWith(p, kGuildMessageMarker));
}

TNativeValue ismasspmMethod(std::span<const TNativeValue> args) {
    TServerPlayer* p = methodPlayer(args);
    return TNativeValue::ofBool(p && pmTextStartsWith(p, kMassMessageMarker));
}

// Only the player's own waiting text counts here. With that empty and entries in toallMessages,
// this answers false while getMessageBubble gives 0.
TNativeValue pmswaitingMethod(std::span<const TNativeValue> args) {
    TServerPlayer* p = methodPlayer(args);
    return TNativeValue::ofBool(p && !p->pmText.isEmpty());
}

// The external message windows do not exist on this client.
TNativeValue noExternalWindowMethod(std::span<const TNativeValue>) {
    return TNativeValue::ofBool(false);
}

TNativeValue showprofileMethod(std::span<const TNativeValue> args) {
    TServerPlayer* p = methodPlayer(args);
    TScriptUniverse* universe = currentUniverse;
    // Without a player or a universe no event is raised; the script gets the same empty value
    // either way and cannot tell the difference.
    if (p && universe) universe->triggerEvent("onOpenProfileWindow", "o", static_cast<TKelnoVar*>(p));
    return TNativeValue();
}

// The counters and powers; bounds as the server keeps them.
void addCounterEntries(TProperties* t) {
    // Out-of-range writes are pulled to the nearest bound, unlike those to bombs or darts: 150
    // stores 100 and -5 stores 0.
    t->addProperty("ap", 'i', PLAYER_INT(p->getAlignment()),
                   PLAYER_SET(int32_t, p->setAlignment(std::clamp(value, 0, 100))));
    // A write outside the range leaves the old count: with 40 bombs, writing 100 keeps 40 and does
    // not fill up to 99.
    t->addProperty("bombs", 'i', PLAYER_INT(p->getBombsCount()), PLAYER_SET_IN_RANGE(0, 99, setBombsCount));
    t->addProperty("darts", 'i', PLAYER_INT(p->getArrows()), PLAYER_SET_IN_RANGE(0, 99, setArrows));
    t->addProperty("fullhearts", 'i', PLAYER_INT(p->getMaxHP()), nullptr);
    // Only the lower end is bounded here: -2 becomes 0, and large values reach the setter
    // unchanged.
    t->addProperty("glovepower", 'i', PLAYER_INT(p->getGlovePower()),
                   PLAYER_SET(int32_t, p->setGlovePower(std::max(value, 0))));
    t->addProperty("kelnats", 'i', PLAYER_INT(p->getKelnats()), PLAYER_SET_IN_RANGE(0, 9999999, setKelnats));
    t->addProperty("hearts", 'd', PLAYER_NUMBER(p->getHP()), nullptr);
    t->addProperty("hp", 'd', PLAYER_NUMBER(p->getHP()), nullptr);
    t->addProperty("maxhp", 'i', PLAYER_INT(p->getMaxHP()), nullptr);
    t->addProperty("mp", 'i', PLAYER_INT(p->getMagicPoints()),
                   PLAYER_SET(int32_t, p->setMagicPoints(std::clamp(value, 0, 100))));
    // A second name for the counter behind "kelnats", with the same accessors and limits, so a
    // write to one shows in the other. Change both entries together.
    t->addProperty("rupees", 'i', PLAYER_INT(p->getKelnats()), PLAYER_SET_IN_RANGE(0, 9999999, setKelnats));
    t->addProperty("shieldpower", 'i', PLAYER_INT(p->getShieldPower()), nullptr);
    t->addProperty("swordpower", 'i', PLAYER_INT(p->getSwordPower()), nullptr);
}

void addIdentityEntries(TProperties* t) {
    t->addProperty("account", 's', PLAYER_TEXT(p->account), nullptr);
    t->addProperty("communityname", 's', PLAYER_TEXT(p->communityName), nullptr);
    t->addProperty("guild", 's', PLAYER_TEXT(p->guild), nullptr);
    t->addProperty("id", 'i', PLAYER_INT(p->id), nullptr);
    t->addProperty("isadmin", 'b', PLAYER_BOOL(p->isStaff), nullptr);
    t->addProperty("isbuddy", 'b', PLAYER_BOOL(p->buddy), PLAYER_SET(bool, p->buddy = value));
    t->addProperty("ischannel", 'b', PLAYER_BOOL(p->channel), nullptr);
    t->addProperty("ischannelopen", 'b', PLAYER_BOOL(p->channelOpen), nullptr);
    t->addProperty("ischanneluser", 'b', PLAYER_BOOL(p->channelUser), nullptr);
    t->addProperty("isexternal", 'b', PLAYER_BOOL(p->external), nullptr);
    // Derived from the same field as "ismale", so for a player exactly one of the two is true. For
    // a non-player both read false.
    t->addProperty("isfemale", 'b', PLAYER_BOOL(!p->male), nullptr);
    t->addProperty("isignored", 'b', PLAYER_BOOL(p->ignored), PLAYER_SET(bool, p->ignored = value));
    t->addProperty("isignoring", 'b', PLAYER_BOOL(p->ignoring), nullptr);
    t->addProperty("isloggedin", 'b', PLAYER_BOOL(p->loggedIn), nullptr);
    t->addProperty("ismale", 'b', PLAYER_BOOL(p->male), nullptr);
    t->addProperty("ismuted", 'b', PLAYER_BOOL(p->muted), nullptr);
    t->addProperty("ismuting", 'b', PLAYER_BOOL(p->muting), nullptr);
    t->addProperty("language", 's', PLAYER_TEXT(p->language), nullptr);
    t->addProperty("languagedomain", 's', PLAYER_TEXT(getLanguageCode(p->language)), nullptr);
    // A non-player reads 0 here, not the -1 that a player without messages gives.
    t->addProperty("messagebubble", 'i', PLAYER_INT(p->getMessageBubble()), nullptr);
    t->addProperty("nick", 's', PLAYER_TEXT(p->nick), PLAYER_SET(const TString&, p->setNick(value)));
    t->addProperty("platform", 's', PLAYER_TEXT(p->platform), nullptr);
    t->addProperty("playerlisticon", 'i', PLAYER_INT(p->playerListIcon), nullptr);
    t->addProperty(
        "playersindex", 'i',
        [](TKelnoVar* o) -> int32_t {
            TServerPlayer* p = playerOf(o);
            TScriptUniverse* universe = currentUniverse;
            // -1 stands for a missing player, universe or player list, so 0 remains a real
            // position.
            if (!p || !universe || !universe->players) return -1;
            return universe->players->indexOf(static_cast<TKelnoVar*>(p));
        },
        nullptr);
    t->addProperty("rating", 'd', PLAYER_NUMBER(p->rating), nullptr);
    t->addProperty("ratingd", 'd', PLAYER_NUMBER(p->ratingDeviation), nullptr);
}

void addLookEntries(TProperties* t) {
    // Only while an NPC's script runs: whether this player rides that NPC.
    t->addProperty(
        "attached", 'b',
        [](TKelnoVar* o) -> bool {
            TServerPlayer* p = playerOf(o);
            TKelnoVar* npc = currentNPC;
            // The test of npc matters: without it, a player attached to nothing would match a
            // missing current NPC, null against null, and read as attached.
            return p && npc && static_cast<TKelnoVar*>(p->getAttachedTo()) == npc;
        },
        nullptr);
    // Writing it attaches the player to an NPC (the attachment's own code).
    t->addProperty(
        "attachedtoobject", 'o',
        [](TKelnoVar* o) -> TKelnoVar* {
            TServerPlayer* p = playerOf(o);
            return p ? static_cast<TKelnoVar*>(p->getAttachedTo()) : nullptr;
        },
        nullptr);
    t->addProperty("chat", 's', PLAYER_TEXT(p->chat), PLAYER_SET(const TString&, p->chat = value));
    // Goes through setHeadImage, as the "headset" setter does, while "shieldimg" and "swordimg"
    // assign their fields directly.
    t->addProperty("headimg", 's', PLAYER_TEXT(p->headimg),
                   PLAYER_SET(const TString&, p->setHeadImage(value)));
    t->addProperty("levelname", 's', PLAYER_TEXT(p->levelName), nullptr);
    t->addProperty("shieldimg", 's', PLAYER_TEXT(p->shield), PLAYER_SET(const TString&, p->shield = value));
    t->addProperty("swordimg", 's', PLAYER_TEXT(p->sword), PLAYER_SET(const TString&, p->sword = value));
}

void addPlayerFunctions(TProperties* t) {
    t->addMethod("isguildpm", 'b', TString(), isguildpmMethod);
    t->addMethod("ismasspm", 'b', TString(), ismasspmMethod);
    t->addMethod("pmswaiting", 'b', TString(), pmswaitingMethod);
    t->addMethod("openExternalHistory", 'b', TString(), noExternalWindowMethod);
    t->addMethod("openExternalPM", 'b', TString("b"), noExternalWindowMethod);
    t->addMethod("showprofile", 'v', TString(), showprofileMethod);
}

#undef PLAYER_SET_IN_RANGE
#undef PLAYER_NUMBER
#undef PLAYER_TEXT
#undef PLAYER_BOOL
#undef PLAYER_INT
#undef PLAYER_SET
#undef PLAYER_GET

TProperties* makeTServerPlayerTable() {
    auto* t = new TProperties("TServerPlayer", "TKaniObject");
    addCounterEntries(t);
    addIdentityEntries(t);
    addLookEntries(t);
    addPlayerFunctions(t);
    t->addProperty(
        "headset", 'i',
        [](TKelnoVar* o) -> int32_t {
            TServerPlayer* p = playerOf(o);
            if (!p) return -1;
            TString name = p->headimg;
            return getImageNumber(name, TString("head"));
        },
        [](TKelnoVar* o, int32_t n) {
            TServerPlayer* p = playerOf(o);
            // Numbers outside 0..99 are dropped and the head stays as it was. A valid number is
            // built into a file name, so 7 gives "head7.png".
            if (!p || n < 0 || n >= 100) return;
            TString name("head");
            name += n;
            name += ".png";
            p->setHeadImage(name);
        });
    t->addProperty(
        "x", 'd',
        [](TKelnoVar* o) -> double {
            TServerPlayer* p = playerOf(o);
            // Scripts see world coordinates: the position inside the level plus the level's column
            // on the map times the level size. The setter subtracts the same offset.
            return p ? p->getlocalx() + p->mapX * TLevelObject::kLevelSize : 0.0;
        },
        [](TKelnoVar* o, double v) {
            TServerPlayer* p = playerOf(o);
            if (!p) return;
            noteWeaponMove(*p, v, p->getlocalx());
            // The clamp works on the script's value before the map offset is taken off. Without a
            // map level, 70 becomes 62.5 and -3 becomes -1.5; with one, the value passes
            // unbounded.
            p->setlocalx(boardClamp(*p, v, -1.5, 62.5) - p->mapX * TLevelObject::kLevelSize);
        });
    t->addProperty(
        "y", 'd',
        [](TKelnoVar* o) -> double {
            TServerPlayer* p = playerOf(o);
            return p ? p->getlocaly() + p->mapY * TLevelObject::kLevelSize : 0.0;
        },
        [](TKelnoVar* o, double v) {
            TServerPlayer* p = playerOf(o);
            if (!p) return;
            noteWeaponMove(*p, v, p->getlocaly());
            // The vertical limits differ from the horizontal ones: -1 to 62, so 62.5 is allowed
            // for x but becomes 62 for y.
            p->setlocaly(boardClamp(*p, v, -1.0, 62.0) - p->mapY * TLevelObject::kLevelSize);
        });
    return t;
}

}  // namespace

// The quotation marks and the colon belong to the marker: a waiting text must begin with exactly
// these characters to count as a mass message.
const char* const kMassMessageMarker = "\"Mass message:\"";
const char* const kGuildMessageMarker = "\"Guild message:\"";

int32_t TServerPlayer::getMessageBubble() {
    // With no text of the player's own, 0 means that toallMessages has entries and -1 that nothing
    // waits. A null list counts as empty.
    if (pmText.isEmpty()) return toallMessages && toallMessages->count() > 0 ? 0 : -1;
    // Must stay ahead of the marker tests: a mass message from a staff player gives 4, not 1.
    if (isStaff) return 4;
    if (pmText.startsWith(TString(kMassMessageMarker))) return 1;
    if (pmText.startsWith(TString(kGuildMessageMarker))) return 2;
    return 3;
}

// The ids lie in three blocks with gaps between them: index 5 gives 41, 6 gives 46, 9 gives 49 and
// 10 gives 54. Ids 42..45 and 50..53 are never produced from indexes of 0 or more.
int attrIndexToAttributeId(int index) {
    if (index <= 5) return index + 36;
    if (index <= 9) return index + 40;
    return index + 44;
}

// Undoes attrIndexToAttributeId: 41 gives 5, 46 gives 6, 54 gives 10. Pass only ids from that
// function's blocks, since an id in a gap lands on another id's index: 50 also gives 10.
int attributeIdToAttrIndex(int attributeId) {
    if (attributeId > 53) return attributeId - 44;
    if (attributeId >= 46) return attributeId - 40;
    return attributeId - 36;
}

TProperties* TServerPlayer::table() {
    // Never destroyed: players may point at it while other statics are torn down.
    static TProperties* const instance = makeTServerPlayerTable();
    return instance;
}

void registerServerPlayers() {
    // Parents first: the script start-up may have merged every table before this one existed.
    TKelnoVarProperties::get();
    // Called for its effect, not its result: it makes sure the parent table is built before the
    // next line resolves the parent, which the player table knows only by name.
    TKaniObject::table();
    TServerPlayer::table()->resolveParent();
}

// 0 is also the answer for null and for an object that is no player, so a caller cannot tell those
// from a player whose id is 0.
int32_t playerIdOf(TKelnoVar* object) {
    TServerPlayer* player = playerOf(object);
    return player ? player->id : 0;
}

TString playerAccountOf(TKelnoVar* object) {
    TServerPlayer* player = playerOf(object);
    return player ? player->account : TString();
}

TString playerLevelNameOf(TKelnoVar* object) {
    TServerPlayer* player = playerOf(object);
    return player ? player->levelName : TString();
}

// Without a player no feature bit is set, so a test for any feature fails. The cast keeps the bit
// pattern of a signed value.
uint32_t enabledFeaturesOf(TKelnoVar* object) {
    TServerPlayer* player = playerOf(object);
    return player ? static_cast<uint32_t>(player->getEnabledFeatures()) : 0u;
}
