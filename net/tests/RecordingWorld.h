// The recording world the game-server client's tests (and the packet fuzz target) run against:
// recording fakes behind every table the client calls above itself, each appending one line to
// worldCalls() ("deletePlayer gone", "initTileBuffers localplayer", ...), a local player, remote players,
// weapons, NPCs and levels as plain script objects the test sets up, temporary user and data
// folders, and a fresh universe. Its destructor deletes the current client and puts every table
// and global back. Remote players that a folder's packet handler makes are real ones: the world
// deletes them the real way, when a handler asks it to and those left in the players' lists.
//
// Players, NPCs and levels reach the network code as classes it sees incomplete: the world's
// script objects stand in for them (net/tests/StandIns.h).
#pragma once

#include <chrono>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/TString.h"
#include "base/hooks.h"
#include "client/hooks.h"
#include "client/settings/hooks.h"
#include "net/TClient.h"
#include "net/hooks.h"
#include "net/tests/StandIns.h"
#include "script/hooks.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/TempDir.h"
#include "testing/script/ForwardingScriptActors.h"
#include "testing/script/TestUniverse.h"
#include "vm/hooks.h"

class GuiCanvas;
class TKelnoVar;
class TLevelObject;
class TList;

namespace net_test {

std::string str(const TString& text);

std::vector<std::string>& worldCalls();
// From now on the current universe's events go into worldCalls() as "event name", or with
// parameters as "event name(parameters)".
void recordUniverseEvents(bool withParameters);
// The recorded lines that begin with one of the prefixes, in order.
std::vector<std::string> worldCallsStartingWith(const std::vector<std::string>& prefixes);
// Records "applyShowImgAttributes <object> <data>" for a show-image record of a fake or real
// player (null: nothing). The record parser lies above this folder: tests of the folders that
// route records to it put a recorder behind that seam that calls this.
void recordShowImgAttributes(TServerPlayer* player, const char* data, int length);

// A player, NPC, weapon or level of the fake world: a named script object with the fields the
// hooks read.
struct FakeActor {
    int32_t id = 0;
    std::string account;
    std::string levelName;
    // The level's script object (a stand-in, or a real level a test made).
    TKelnoVar* level = nullptr;
    // The fields of NetActors.
    double x = 0;
    double y = 0;
    int mapColumn = 0;
    int mapRow = 0;
    int alignment = 0;
    double hitPoints = 3;
    int datagramPort = 0;
};

// The sound layer's stops, each recorded as its name. A test that records one of them its own
// way derives from it.
class RecordingSound : public SettingsSound {
public:
    void stopMidi() override;
    void stopAllSoundEffects() override;
};

// The world's answers behind the network's seams (net/hooks.h), spread over the topics' files
// (RecordingWorld.cpp, FakeLevels.cpp, FakePlayers.cpp, FakeRequests.cpp). A test that answers a
// method its own way derives from one and puts its recorder behind the seam for a scope.
class WorldLevels : public NetLevels {
public:
    TList* levelPlayers(TServerLevel* level) override;
    TString levelName(TServerLevel* level) override;
    bool noPlayerKilling(TServerLevel* level) override;
    uint32_t levelModificationTime(TServerLevel* level) override;
    TString shootParams() override;
};

class WorldActors : public NetActors {
public:
    void deletePlayer(TServerPlayer* player) override;
    int32_t playerId(TServerPlayer* object) override;
    TServerLevel* level(TServerPlayer* object) override;
    TString levelName(TServerPlayer* player) override;
    double localX(TServerPlayer* object) override;
    double localY(TServerPlayer* object) override;
    int mapColumn(TServerPlayer* object) override;
    int mapRow(TServerPlayer* object) override;
    int alignment(TServerPlayer* player) override;
    TString encodedId(TServerPlayer* object) override;
    int datagramPort(TServerPlayer* player) override;
    void npcTileSize(TLevelObject* npc, double& width, double& height) override;
    bool isWeapon(TServerPlayer* object) override;
    TString objectName(TServerPlayer* object) override;
    uint32_t datagramAddress(TServerPlayer* player) override;
    int statusAttribute(TServerPlayer* player) override;
    bool isMuted(TServerPlayer* player) override;
    bool isMuting(TServerPlayer* player) override;
    TServerLevel* innerLevel(TServerPlayer* player) override;
    void encodePeerMessage(TServerPlayer* player, TString& message) override;
    void decodePeerMessage(TServerPlayer* player, TString& datagram) override;
    void setIndicatorCounter(TServerPlayer* player, int frames) override;
};

class WorldLocalPlayer : public NetLocalPlayer {
public:
    TList* mapPlayers(TPlayer* player) override;
    TKelnoVar* findWeapon(TPlayer* player, const TString& name) override;
    void redrawTilesArea(TLevelObject* player, int layer, int x, int y, int width, int height) override;
    TString neighbourLevelName(TPlayer* player, int index) override;
    bool canBeHurt(TServerPlayer* player) override;
    void hurt(TServerPlayer* player, double power, double pushX, double pushY) override;
    TServerLevel* neighbourLevel(TPlayer* player, int index) override;
    void markDatagramPortChanged(TPlayer* player) override;
};

// The host as the world records it: "host_onGameWorldCleared", "host_connect <host> <port>
// <udp port>".
class WorldHost : public HostProgram {
public:
    void onGameWorldCleared() override;
    void connect(const TString& host, int port, int udpPort) override;
};

// The fake GUI: the world's main canvas while it has one, and the cursor switch recorded as
// "setCursorVisible <on>". A test that needs more of the GUI derives from it.
class RecordingGuiCore : public GuiCore {
public:
    GuiCanvas* mainCanvas() override;
    void setCursorVisible(GuiCanvas* canvas, bool on) override;
};

// The fakes' ids, accounts and level names (FakeActor); the rest answer as before the world. A
// test that fakes more actor answers derives from it.
class RecordingActors : public testing_support::ForwardingScriptActors {
public:
    int32_t playerId(TKelnoVar* p) override;
    TString playerAccount(TKelnoVar* p) override;
    TString playerLevelName(TKelnoVar* p) override;
};

class RecordingWorld {
public:
    // withUniverse: a fresh current universe (the tests of events and clearing need one).
    explicit RecordingWorld(bool withUniverse = true);
    ~RecordingWorld();
    RecordingWorld(const RecordingWorld&) = delete;
    RecordingWorld& operator=(const RecordingWorld&) = delete;

    // A named object the world owns (deleted by the world unless a fake deleted it first).
    TKelnoVar* makeObject(const std::string& name, const FakeActor& fields = {});
    // A remote player online (in the universe's allplayers) or known after leaving.
    TKelnoVar* addOnlinePlayer(const std::string& name, const FakeActor& fields = {});
    TKelnoVar* addKnownPlayer(const std::string& name, const FakeActor& fields = {});
    // A weapon of the local player, whose received events are recorded as
    // "event <weapon> <name> <parameters>".
    TKelnoVar* addWeapon(const std::string& name);
    // The local player becomes an object the caller made (a real local player of a folder above,
    // say), with the fields the fakes read for it; the caller deletes it after the world.
    void useLocalPlayer(TKelnoVar* player, const FakeActor& fields = {});
    // The same for a player online (a real remote player, say).
    TKelnoVar* addGivenOnlinePlayer(TKelnoVar* player, const FakeActor& fields = {});
    // The same for an object in no list of the world's (a real NPC, say).
    void addGivenObject(TKelnoVar* object, const FakeActor& fields = {});

    TKelnoVar* localPlayer = nullptr;
    // The fake GUI: a main canvas, or none.
    bool hasCanvas = true;

    testing_support::TempDir dir;
    std::string userFolder() const { return dir.path() + "user/"; }

private:
    ScopedValue<HostState> platform_{hostState()};
    WorldHost host_;
    ScopedSeam<HostProgram> hostSeam_{host_};
    WorldLevels netLevels_;
    ScopedSeam<NetLevels> netLevelSeam_{netLevels_};
    WorldActors netActors_;
    ScopedSeam<NetActors> netActorSeam_{netActors_};
    WorldLocalPlayer netLocalPlayer_;
    ScopedSeam<NetLocalPlayer> netLocalPlayerSeam_{netLocalPlayer_};
    RecordingActors actors_;
    ScopedSeam<ScriptActors> actorSeam_{actors_};
    // The fakes' levels answer levelOf; the rest answer the defaults.
    class FakeLevels : public VmLevels {
    public:
        TKelnoVar* levelOf(TKelnoVar* p) override;
    } levels_;
    ScopedSeam<VmLevels> levelSeam_{levels_};
    ScopedSeam<ClientActors> clientActors_;
    ScopedSeam<ClientLevels> clientLevels_;
    ScopedSeam<LocalPlayerWorld> localPlayers_;
    RecordingGuiCore guiCore_;
    ScopedSeam<GuiCore> guiCoreSeam_{guiCore_};
    RecordingSound sound_;
    ScopedSeam<SettingsSound> soundSeam_{sound_};
    // The defaults, as the tables the constructor clears.
    ScopedSeam<SettingsLocalPlayer> settingsPlayer_;
    testing_support::TestUniverse universe_;
    TString savedBase_;
    TString savedUser_;
};

// The connection's part of a change of server (net/ServerChange.h) without the world's steps,
// which the session runs around it and the folders below the session cannot call: the named
// server becomes the target and a new current client is made. False (nothing touched) for an
// empty host.
bool connectClient(const TString& name, const TString& host, int port);

// Runs step() until done() holds, a millisecond apart; false after 20 s.
template <typename Step, typename Done>
bool runUntil(Step step, Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        step();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Each packet topic's fakes, in a file of its own (FakeLevels.cpp, FakePlayers.cpp,
// FakeRequests.cpp): the world fills them as it is made and resets them as it goes.
void fillLevelFakes(RecordingWorld& world);
void resetLevelFakes();
void fillPlayerFakes(RecordingWorld& world);
void resetPlayerFakes();
// What the player packets' fakes keep of an object goes (it is being deleted).
void forgetPlayerFakes(const void* object);
void fillRequestFakes(RecordingWorld& world);
void resetRequestFakes();

// The bytes of the values, as packet data is written in tests.
inline std::string chars(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

// Plays the game thread's part of each frame (dispatch, flush) until done() holds; false after
// 20 s.
template <typename Done>
bool pumpUntil(Done done) {
    return runUntil(
        [] {
            if (TClient* client = currentClient()) client->dispatchReceivedPackets();
            if (TClient* client = currentClient()) client->flush();
        },
        done);
}

// The fields of a fake object or of an object a test gave the world (by its address, whichever
// class it is typed as); null for any other object.
FakeActor* fakeFields(const void* object);
// Sets an object's fields the way the server's attributes would: "key=value" pairs separated by
// ";" (FakePlayers.cpp lists the keys); a key the fakes do not know becomes a script variable.
void setFakeFields(TKelnoVar* object, const std::string& pairs);

}  // namespace net_test
