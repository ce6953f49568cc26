#include "actors/TServerWeapon.h"

#include "actors/FileRefreshers.h"
#include "base/EncodedFile.h"
#include "base/FileSystem.h"
#include "base/Log.h"
#include "base/hooks.h"
#include "net/TClient.h"
#include "script/ScriptEvent.h"
#include "script/TProperties.h"
#include "script/hooks.h"
#include "vm/OfflineScripts.h"

namespace {

// The inherited data a weapon does not show: it has no place, look, counters or identity of its
// own (it follows the local player), so scripts reading them would read stale NPC fields. Every
// function stays, and so do actionplayer, image, visible and the player-list names.
constexpr const char* hiddenWeaponProperties[] = {
    "account",
    "alpha",
    "ani",
    "aniparams",
    "anistep",
    "ap",
    "attached",
    "attachid",
    "attachtype",
    "attachedtoobject",
    "attr",
    "blue",
    "body",
    "bodyimg",
    "bombs",
    "chat",
    "colors",
    "darts",
    "dir",
    "fullhearts",
    "glovepower",
    "kmap",
    "kelnats",
    "green",
    "guild",
    "head",
    "headimg",
    "headset",
    "hearts",
    "height",
    "hp",
    "hurtdx",
    "hurtdy",
    "id",
    "isadmin",
    "isblocking",
    "isblockingprojectiles",
    "isbuddy",
    "ischannel",
    "ischannelopen",
    "ischanneluser",
    "isexternal",
    "isfemale",
    "isignored",
    "isignoring",
    "isloggedin",
    "ismale",
    "ismuted",
    "ismuting",
    "language",
    "languagedomain",
    "layer",
    "level",
    "maxhp",
    "messagebubble",
    "mode",
    "mp",
    "nick",
    "npcsindex",
    "peltwithnpc",
    "peltwithbush",
    "peltwithsign",
    "peltwithvase",
    "peltwithstone",
    "peltwithblackstone",
    "platform",
    "playersindex",
    "rating",
    "ratingd",
    "red",
    "rotation",
    "rupees",
    "save",
    "shield",
    "shieldimg",
    "shieldpower",
    "stretchx",
    "stretchy",
    "sprite",
    "sword",
    "swordimg",
    "swordpower",
    "width",
    "x",
    "y",
    "z",
    "zoom",
};

// The longest file name the file systems take.
constexpr int maxFileNameBytes = 255;

// The built-in event a weapon hears when its code starts.
constexpr script_event playerEntersEvent = static_cast<script_event>(0);

const TString& weaponKind() {
    static const TString& kind = *new TString("weapon");
    return kind;
}

TProperties* makeTServerWeaponTable() {
    // The parent is whatever table NPCs carry, so the weapon inherits every NPC entry.
    auto* t = new TProperties("TServerWeapon", TServerNPC::table()->name);
    // A weapon is the script's own object: its scripts keep values and array cells in it, which
    // other native objects refuse.
    t->writesAllowed = 1;
    t->addProperty(
        "isweapon", 'b', [](TKelnoVar*) -> bool { return true; }, nullptr);
    for (const char* name : hiddenWeaponProperties) t->hideProperty(name);
    return t;
}

}  // namespace

TServerWeapon::TServerWeapon(const TString& weaponName) : TServerNPC(-1) {
    name = weaponName;
    classTable = table();
    isWeapon = true;
}

// Leaving the local players' weapon lists happens in the element's own teardown (the array
// forgets an element deleted from outside it); the weapon has nothing of its own to free.
TServerWeapon::~TServerWeapon() = default;

TProperties* TServerWeapon::table() {
    // Never destroyed: weapons may point at it while other statics are torn down.
    static TProperties* const instance = makeTServerWeaponTable();
    return instance;
}

TString getWeaponCodeFilename(const TString& weaponName) {
    const TString fileName = percentEscapeFileName(weaponName) + ".code";
    if (fileName.length() > maxFileNameBytes) return TString();
    return getUserFolder() + "weblevels/weapons/" + percentEscapeFileName(currentServerName()) + "/" +
           fileName;
}

void TServerWeapon::receiveCode(const TString& code, int mode, const uint8_t* key) {
    setProtectedObject(isOfflineOrLoginServer());
    const TString path = getWeaponCodeFilename(name);
    // The writer logs what failed on the disk; this line says which weapon lost its copy. Only
    // mode 1 writes at all: other modes are not the client's to store.
    if (mode == kEncodedFileModeDes && (path.isEmpty() || !saveEncodedScriptFile(path, code, mode, key))) {
        logFailure("Couldn't cache the code of weapon " + name, "scripts");
    }
    loadCompiledScript(code);
    machineServices().storeOfflineScript(weaponKind(), name, code);
    receiveEvent(playerEntersEvent);
    // Nothing of the weapon is touched after its script ran: "playerenters" may destroy it.
    processEvents();
}

void TServerWeapon::loadCachedCode(int mode, const uint8_t* key, uint32_t crc) {
    TClient* client = currentClient();
    if (!client) return;
    const TString path = getWeaponCodeFilename(name);
    bool valid = false;
    const TString code = path.isEmpty() ? TString() : loadEncodedScriptFile(path, mode, key, crc, valid);
    if (!valid) {
        client->requestWeapon(name);
        return;
    }
    loadCompiledScript(code);
    storeOfflineScriptIfNewer(weaponKind(), name, code, path);
    receiveEvent(playerEntersEvent);
    processEvents();
}

bool isWeaponObject(TKelnoVar* object) {
    auto* npc = dynamic_cast<TServerNPC*>(object);
    return npc && npc->isWeapon;
}

void installWeapons() {
    // Parents first: the script start-up may have merged every table before this one existed.
    TServerNPC::table()->resolveParent();
    TServerWeapon::table()->resolveParent();
    installActorFileRefreshers();
}
