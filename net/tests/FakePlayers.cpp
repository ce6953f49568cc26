// The recording world's fakes for the player packets topic: remote players that the packets make,
// change and move between lists, the local player's attributes, hurt, sword test and actions,
// and a level's no-PK flag. Calls that change something are recorded in worldCalls() as
// "<entry> <object> <arguments>"; what later calls read back (the logged-off flag, waiting
// messages, last hit seconds, the hit points) is kept per object.
//
// setFakeFields reads "key=value" pairs separated by ";" and sets the object's fields, of remote
// players and of the local player alike: the shared ones of FakeActor (account, levelname, x, y,
// column, row, alignment, hp) and this file's (pm, width, height, canbehurt, swordreach, nopk).
// So a test gives a player its look the way the server's attributes would.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "base/TList.h"
#include "net/Wire.h"
#include "net/tests/FakeRequests.h"
#include "net/tests/RecordingWorld.h"
#include "script/TKelnoVar.h"

namespace net_test {

namespace {

RecordingWorld* g_playersWorld = nullptr;

using Values = std::map<std::string, std::string>;

// Values as the fuzz target may give them too: anything that is no number reads as 0.
double toDouble(const std::string& text) {
    const double value = std::strtod(text.c_str(), nullptr);
    return std::isfinite(value) ? value : 0;
}

int toInt(const std::string& text) {
    return static_cast<int>(std::clamp(toDouble(text), -1e9, 1e9));
}

std::map<TKelnoVar*, Values>& states() {
    static std::map<TKelnoVar*, Values> map;
    return map;
}

std::string get(TKelnoVar* object, const std::string& key, const std::string& fallback = "") {
    auto it = states().find(object);
    if (it == states().end()) return fallback;
    auto value = it->second.find(key);
    return value == it->second.end() ? fallback : value->second;
}

void put(TKelnoVar* object, const std::string& key, const std::string& value) {
    states()[object][key] = value;
}

bool flag(TKelnoVar* object, const std::string& key, bool fallback = false) {
    return get(object, key, fallback ? "1" : "0") == "1";
}

double number(TKelnoVar* object, const std::string& key, double fallback = 0) {
    const std::string text = get(object, key);
    return text.empty() ? fallback : toDouble(text);
}

std::string playerNameOf(TKelnoVar* object) {
    return object ? str(object->name) : "null";
}

// Numbers as %g prints them (1.5, -4, 1.5708); rounding noise around 0 prints as 0.
std::string num(double value) {
    if (std::abs(value) < 1e-9) value = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

void recordPlayerCall(const std::string& line) {
    worldCalls().push_back(line);
}

void takeHitPoints(TKelnoVar* player, double power) {
    if (FakeActor* fields = fakeFields(player)) fields->hitPoints -= power;
}

}  // namespace

void setFakeFields(TKelnoVar* object, const std::string& text) {
    FakeActor* fields = fakeFields(object);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(';', at);
        if (end == std::string::npos) end = text.size();
        const std::string pair = text.substr(at, end - at);
        at = end + 1;
        const size_t equals = pair.find('=');
        const std::string key = pair.substr(0, equals);
        const std::string value = equals == std::string::npos ? "1" : pair.substr(equals + 1);
        if (fields && key == "account")
            fields->account = value;
        else if (fields && key == "levelname")
            fields->levelName = value;
        else if (fields && key == "x")
            fields->x = toDouble(value);
        else if (fields && key == "y")
            fields->y = toDouble(value);
        else if (fields && key == "column")
            fields->mapColumn = toInt(value);
        else if (fields && key == "row")
            fields->mapRow = toInt(value);
        else if (fields && key == "alignment")
            fields->alignment = toInt(value);
        else if (fields && key == "hp")
            fields->hitPoints = toDouble(value);
        else
            put(object, key, value);
    }
}

void recordShowImgAttributes(TServerPlayer* typed, const char* data, int length) {
    TKelnoVar* player = objectOf(typed);
    if (!player) return;
    recordPlayerCall("applyShowImgAttributes " + playerNameOf(player) + " " +
                     std::string(data, static_cast<size_t>(length)));
}

void WorldActors::npcTileSize(TLevelObject* typed, double& width, double& height) {
    TKelnoVar* npc = objectOf(typed);
    width = npc ? number(npc, "width", 2) : 0;
    height = npc ? number(npc, "height", 2) : 0;
}

// Players write their id in two characters.
TString WorldActors::encodedId(TServerPlayer* object) {
    TString out;
    if (FakeActor* fields = fakeFields(object)) wire::appendNumber(out, fields->id, 2);
    return out;
}

bool WorldLocalPlayer::canBeHurt(TServerPlayer* player) {
    return player && flag(objectOf(player), "canbehurt", true);
}

void WorldLocalPlayer::hurt(TServerPlayer* typed, double power, double pushX, double pushY) {
    TKelnoVar* player = objectOf(typed);
    if (!player) return;
    recordPlayerCall("hurt " + playerNameOf(player) + " " + num(power) + " " + num(pushX) + " " + num(pushY));
    takeHitPoints(player, power);
}

// The player packets' flag and the requests' (peerFields) both mark the level.
bool WorldLevels::noPlayerKilling(TServerLevel* level) {
    if (!level) return false;
    return peerFields(level).noPlayerKilling || flag(objectOf(level), "nopk");
}

// A deleted player's state goes with it, so an object made later at the same address starts clean.
void forgetPlayerFakes(const void* object) {
    states().erase(objectOf(object));
}

void fillPlayerFakes(RecordingWorld& world) {
    g_playersWorld = &world;
    states().clear();
}

void resetPlayerFakes() {
    states().clear();
    g_playersWorld = nullptr;
}

}  // namespace net_test
