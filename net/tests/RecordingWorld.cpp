/*
 * Gives packet handlers a world of fake players, levels, weapons and sound, and writes what they
 * ask of it as lines into one shared list that tests compare. The world's constructor installs the
 * fakes and makes a local player; its destructor undoes this and resets the connection state. In
 * between, the fakes answer from the fields stored with each object, which fakeFields finds either
 * among the objects a test handed over or among the live fakes. The list, both tables and the
 * world pointer are shared by the whole process, so only one world may exist at a time.
 */
#include "net/tests/RecordingWorld.h"

#include <set>

#include "base/TList.h"
#include "client/GameState.h"
#include "client/SessionState.h"
#include "net/Lookups.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "net/TStreamSocket.h"
#include "script/TEventObject.h"
#include "script/TKelnoVar.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"

namespace net_test {

// Declared ahead of its definition because deleteMadePlayers, further up, has to recognise the
// objects a test handed over.
std::map<TKelnoVar*, FakeActor>& givenObjects();

namespace {

// An object with stored answers in place of behaviour. Its address has to be entered in liveFakes
// by whoever makes it, or fakeFields will not recognise it.
class FakeObject : public TKelnoVar {
public:
    FakeObject(const std::string& name, const FakeActor& f) : TKelnoVar(TString(name.c_str())), fields(f) {}
    ~FakeObject() override;
    FakeActor fields;
};

// Every fake object alive, so the hooks never take a foreign object for one.
std::set<TKelnoVar*>& liveFakes() {
    static std::set<TKelnoVar*> set;
    return set;
}

// Leaves the set on its own, so a fake may be deleted by the code under test or by the world, and
// no stale address remains for a later lookup or a second delete.
FakeObject::~FakeObject() {
    liveFakes().erase(this);
}

// Lets RecordingGuiCore read the running world's settings. Valid from the world's constructor to
// the end of its destructor.
RecordingWorld* g_world = nullptr;
// The actors' answers as the folders above installed them (null without them): players that a
// folder's packet handler made are real ones, which the world deletes that way.
NetActors* g_realActors = nullptr;
// A fake canvas pointer: compared, never dereferenced.
GuiCanvas* const fakeCanvas = reinterpret_cast<GuiCanvas*>(0x1000);

std::string nameOf(TKelnoVar* object) {
    return object ? std::string(object->name.text(), static_cast<size_t>(object->name.length())) : "null";
}

void record(const std::string& line) {
    worldCalls().push_back(line);
}

// Records the events a weapon receives, as its script state would queue them.
class RecordingWeapon : public FakeObject {
public:
    using FakeObject::FakeObject;
    // Writes "event", the weapon's name, the event and, if there are any, its parameters. The
    // function name is not recorded.
    void receiveEvent(const TString& function, const TString& event, TKelnoVar* params) override {
        std::string text =
            "event " + nameOf(this) + " " + std::string(event.text(), static_cast<size_t>(event.length()));
        if (params) text += " " + describe(params);
        record(text);
        (void)function;
    }
    // Arrays as [a,b,[c]].
    static std::string describe(TKelnoVar* value) {
        if (value->arrayMarker != TKelnoVar::arrayMarkerArray) {
            const TString s = value->readString();
            return std::string(s.text(), static_cast<size_t>(s.length()));
        }
        std::string out = "[";
        for (int i = 0; i < value->getArraySize(); ++i) {
            if (i) out += ",";
            out += describe(value->getArrayCellObject(i));
        }
        return out + "]";
    }
};

// The players a packet handler made and left in the players' lists: neither the world's fakes nor
// objects a test gave it.
void deleteMadePlayers(TKelnoVar* localPlayer) {
    // Without real actors below the fakes there is nothing that could delete a real player, so the
    // lists are left alone.
    if (!g_realActors) return;
    TList* online = currentUniverse ? currentUniverse->allPlayers : nullptr;
    // A set, because a player can be in both lists and must be deleted once. Collecting first also
    // keeps the lists unchanged while they are walked.
    std::set<TKelnoVar*> made;
    for (TList* list : {&knownPlayers(), online}) {
        for (int i = 0; list && i < list->count(); ++i) {
            auto* object = static_cast<TKelnoVar*>(list->get(i));
            if (object && object != localPlayer && !liveFakes().count(object) &&
                !givenObjects().count(object)) {
                made.insert(object);
            }
        }
    }
    for (TKelnoVar* object : made) {
        // Taken out of both lists before it is deleted, so neither is left holding a dead pointer.
        knownPlayers().remove(object);
        if (online) online->remove(object);
        g_realActors->deletePlayer(asPlayer(object));
    }
}

class EventRecorder : public TEventObject {
public:
    // With parameters, a line reads "event name(text)", and the brackets stay empty if there are
    // none. Without, the line is just "event name".
    explicit EventRecorder(bool withParameters) : withParameters_(withParameters) {}
    void dispatchEvent(const TString& eventName, TKelnoVar* params) override {
        std::string line = "event " + str(eventName);
        if (withParameters_) line += "(" + (params ? str(params->readString()) : std::string()) + ")";
        worldCalls().push_back(line);
    }
    // Claims a catcher for every event, so that none is held back for want of a listener before it
    // reaches dispatchEvent.
    bool hasCatchersFor(const TString&) const override { return true; }

private:
    bool withParameters_;
};

}  // namespace

std::string str(const TString& text) {
    return std::string(text.text(), static_cast<size_t>(text.length()));
}

// The name is recorded while the object still exists. What happens next depends on the owner: the
// world's fakes are deleted here, objects a test handed over are left to the test, and other
// players go to the real actors if there are any.
void WorldActors::deletePlayer(TServerPlayer* p) {
    TKelnoVar* player = objectOf(p);
    if (!player) return;
    forgetPlayerFakes(player);
    record("deletePlayer " + nameOf(player));
    if (liveFakes().count(player)) {
        delete player;
    } else if (!givenObjects().count(player) && g_realActors) {
        g_realActors->deletePlayer(p);
    }
}

// The ids and level names are those the script layer's fakes answer too (RecordingActors).
int32_t WorldActors::playerId(TServerPlayer* o) {
    // An object without fake fields answers 0, as do the other numeric getters below; names come
    // back empty and levels null.
    return fakeFields(o) ? fakeFields(o)->id : 0;
}

TServerLevel* WorldActors::level(TServerPlayer* o) {
    return fakeFields(o) ? asLevel(fakeFields(o)->level) : nullptr;
}

TString WorldActors::levelName(TServerPlayer* o) {
    return fakeFields(o) ? TString(fakeFields(o)->levelName.c_str()) : TString();
}

double WorldActors::localX(TServerPlayer* o) {
    return fakeFields(o) ? fakeFields(o)->x : 0.0;
}

double WorldActors::localY(TServerPlayer* o) {
    return fakeFields(o) ? fakeFields(o)->y : 0.0;
}

int WorldActors::mapColumn(TServerPlayer* o) {
    return fakeFields(o) ? fakeFields(o)->mapColumn : 0;
}

int WorldActors::mapRow(TServerPlayer* o) {
    return fakeFields(o) ? fakeFields(o)->mapRow : 0;
}

int WorldActors::alignment(TServerPlayer* o) {
    return fakeFields(o) ? fakeFields(o)->alignment : 0;
}

int WorldActors::datagramPort(TServerPlayer* o) {
    return fakeFields(o) ? fakeFields(o)->datagramPort : 0;
}

// The weapons are those addWeapon made.
bool WorldActors::isWeapon(TServerPlayer* o) {
    return dynamic_cast<RecordingWeapon*>(objectOf(o)) != nullptr;
}

TString WorldActors::objectName(TServerPlayer* o) {
    return o ? objectOf(o)->name : TString();
}

// Searches all live fakes for a weapon with exactly this name, whichever player asks. The set is
// ordered by address, so names should be unique within a test. Null without a player or a match.
TKelnoVar* WorldLocalPlayer::findWeapon(TPlayer* player, const TString& name) {
    if (!player) return nullptr;
    for (TKelnoVar* object : liveFakes()) {
        if (dynamic_cast<RecordingWeapon*>(object) && object->name == name) return object;
    }
    return nullptr;
}

GuiCanvas* RecordingGuiCore::mainCanvas() {
    // Read on each call, so a test can give or take away the canvas midway.
    return g_world->hasCanvas ? fakeCanvas : nullptr;
}

void RecordingGuiCore::setCursorVisible(GuiCanvas*, bool on) {
    record("setCursorVisible " + std::to_string(on));
}

int32_t RecordingActors::playerId(TKelnoVar* p) {
    return fakeFields(p) ? fakeFields(p)->id : 0;
}

TString RecordingActors::playerAccount(TKelnoVar* p) {
    return fakeFields(p) ? TString(fakeFields(p)->account.c_str()) : TString();
}

TString RecordingActors::playerLevelName(TKelnoVar* p) {
    return fakeFields(p) ? TString(fakeFields(p)->levelName.c_str()) : TString();
}

TKelnoVar* RecordingWorld::FakeLevels::levelOf(TKelnoVar* p) {
    return fakeFields(p) ? fakeFields(p)->level : nullptr;
}

// Swaps the event object of the universe's script state for a recorder and deletes the one it had.
// It needs an open universe and does nothing without one, so call it after the world is made.
void recordUniverseEvents(bool withParameters) {
    if (!currentUniverse) return;
    TScriptState* state = currentUniverse->createScriptState();
    delete state->eventObject;
    state->eventObject = new EventRecorder(withParameters);
}

// Returned by reference so that tests can clear it between steps.
std::vector<std::string>& worldCalls() {
    static std::vector<std::string> calls;
    return calls;
}

// Keeps the recorded order. The break lists a line once even if it matches several prefixes.
std::vector<std::string> worldCallsStartingWith(const std::vector<std::string>& prefixes) {
    std::vector<std::string> found;
    for (const std::string& line : worldCalls()) {
        for (const std::string& prefix : prefixes) {
            if (line.compare(0, prefix.size(), prefix) == 0) {
                found.push_back(line);
                break;
            }
        }
    }
    return found;
}

// False means only that the host was empty and nothing was tried. True says that an attempt was
// started, not that the connection stands.
bool connectClient(const TString& name, const TString& host, int port) {
    if (host.isEmpty()) return false;
    server_change::aimAtServer(name, host, port);
    server_change::openServerConnection();
    return true;
}

// The objects a test gave the world (its own players, say), with their fields.
std::map<TKelnoVar*, FakeActor>& givenObjects() {
    static std::map<TKelnoVar*, FakeActor> map;
    return map;
}

// Objects a test handed over are looked up first, since they are of other types and must not reach
// the cast below. That cast is made only for addresses in liveFakes, so foreign objects and null
// give null. The pointer refers to the stored fields themselves, so a test can change an answer
// through it.
FakeActor* fakeFields(const void* address) {
    TKelnoVar* object = objectOf(address);
    if (auto given = givenObjects().find(object); given != givenObjects().end()) return &given->second;
    if (!object || !liveFakes().count(object)) return nullptr;
    return &static_cast<FakeObject*>(object)->fields;
}

void RecordingSound::stopMidi() {
    record("stopMidi");
}

void RecordingSound::stopAllSoundEffects() {
    record("stopAllSoundEffects");
}

void WorldHost::onGameWorldCleared() {
    record("host_onGameWorldCleared");
}

void WorldHost::connect(const TString& host, int port, int udpPort) {
    record("host_connect " + std::string(host.text()) + " " + std::to_string(port) + " " +
           std::to_string(udpPort));
}

RecordingWorld::RecordingWorld(bool withUniverse) {
    g_world = this;
    worldCalls().clear();
    // The folders in use are remembered before they are replaced, so the destructor can put them
    // back.
    savedBase_ = getBaseFolder();
    savedUser_ = getUserFolder();
    setDataFolders(TString((dir.path() + "data/").c_str()), TString(userFolder().c_str()));
    // The tables that only the folders above the network client fill start empty, so the fakes
    // stand alone also in a binary that installed those folders (their packet handlers stay).
    g_realActors =
        &netActorSeam_.previous() == &Seam<NetActors>::defaults() ? nullptr : &netActorSeam_.previous();
    fillLevelFakes(*this);
    fillPlayerFakes(*this);
    fillRequestFakes(*this);
    if (withUniverse) universe_.open();
    localPlayer = makeObject("localplayer");
    localPlayers().add(localPlayer);
    currentServerName() = "Offline";
    // Sets the byte counters to zero, so traffic of an earlier test is not counted in this one.
    exchangeBytesReceived(0);
    exchangeBytesSent(0);
}

RecordingWorld::~RecordingWorld() {
    // The connection goes first, while the fakes and the local player it may still reach are in
    // place.
    delete currentClient();
    resetLevelFakes();
    resetPlayerFakes();
    resetRequestFakes();
    pendingServerConnect = "";
    server_change::serverLoginNumber = 0;
    server_change::serverTime = 0;
    server_change::largeFileSize = 0;
    server_change::targetHost = "";
    server_change::targetPort = 0;
    server_change::lastServerName = "";
    server_change::server3D = false;
    server_change::port3D = 0;
    // Has to run before the next lines drop the real actors, the player lists and the table of
    // given objects, because it uses all three to find and delete the players that handlers made.
    deleteMadePlayers(localPlayer);
    g_realActors = nullptr;
    knownPlayers().clear();
    localPlayers().remove(localPlayer);
    givenObjects().clear();
    // Emptied before the universe closes, so that it holds no pointers to the fakes, which are
    // deleted further down.
    if (currentUniverse && currentUniverse->allPlayers) currentUniverse->allPlayers->clear();
    universe_.close();
    // What a fake did not delete goes now.
    std::set<TKelnoVar*> rest = liveFakes();
    // Each fake erases itself from this set when it is deleted, which would upset a loop over the
    // set itself. The loop therefore runs over the copy, and the emptied set makes those erasures
    // harmless.
    liveFakes().clear();
    for (TKelnoVar* object : rest) delete object;
    currentServerName() = "Offline";
    setDataFolders(savedBase_, savedUser_);
    g_world = nullptr;
}

// The world owns the result and deletes it at the end unless something else did so earlier. The
// object is in no player list yet.
TKelnoVar* RecordingWorld::makeObject(const std::string& name, const FakeActor& fields) {
    auto* object = new FakeObject(name, fields);
    liveFakes().insert(object);
    return object;
}

// Without a universe the player is still made and returned, but it is listed nowhere.
TKelnoVar* RecordingWorld::addOnlinePlayer(const std::string& name, const FakeActor& fields) {
    TKelnoVar* player = makeObject(name, fields);
    if (currentUniverse && currentUniverse->allPlayers) currentUniverse->allPlayers->add(player);
    return player;
}

// Enters the player in the known players only; it does not appear among the universe's online
// players.
TKelnoVar* RecordingWorld::addKnownPlayer(const std::string& name, const FakeActor& fields) {
    TKelnoVar* player = makeObject(name, fields);
    knownPlayers().add(player);
    return player;
}

// The former local player only leaves the list; it remains a live fake and is deleted with the
// world. The new one stays the property of the test, because the world never deletes objects it
// was given.
void RecordingWorld::useLocalPlayer(TKelnoVar* player, const FakeActor& fields) {
    localPlayers().remove(localPlayer);
    localPlayer = player;
    givenObjects()[player] = fields;
    localPlayers().add(player);
}

// Like addOnlinePlayer, but for an object the test made and must delete itself. Its fields are
// stored before it is listed.
TKelnoVar* RecordingWorld::addGivenOnlinePlayer(TKelnoVar* player, const FakeActor& fields) {
    givenObjects()[player] = fields;
    if (currentUniverse && currentUniverse->allPlayers) currentUniverse->allPlayers->add(player);
    return player;
}

// Stores the answers only and adds the object to no list. Giving the same object again replaces
// its fields.
void RecordingWorld::addGivenObject(TKelnoVar* object, const FakeActor& fields) {
    givenObjects()[object] = fields;
}

// The type is what marks it as a weapon: isWeapon and findWeapon both test for RecordingWeapon, so
// an object from makeObject is never taken for one.
TKelnoVar* RecordingWorld::addWeapon(const std::string& name) {
    auto* weapon = new RecordingWeapon(name, FakeActor{});
    liveFakes().insert(weapon);
    return weapon;
}

}  // namespace net_test
