// The NPC packets on the recording world, dispatched to a client that could not connect (port
// 0): it is current, runs no thread and dispatches at once. The NPCs are recording objects of
// this file; every NPC entry of NetActorHooks records what it is asked ("newNpc 5",
// "placeNpcInLevel npc5 start.nw", ...), so the tests read which NPC operations a packet runs on which
// NPC and level, in order.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/TList.h"
#include "base/TStringList.h"
#include "client/hooks.h"
#include "net/ServerChange.h"
#include "net/ServerState.h"
#include "net/TClient.h"
#include "net/Wire.h"
#include "net/hooks.h"
#include "net/tests/FakeLevels.h"
#include "net/tests/RecordingWorld.h"
#include "script/ScriptEvent.h"
#include "script/TKelnoVar.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "testing/LogCapture.h"

// Everything below is local to this file (the tests build in unity batches).
namespace npc_packets_test {

using namespace net_test;

namespace {

// The length is passed along with the bytes, so data holding a zero byte, such as chars({0}) in
// the bad-data cases, is not cut short.
TString text(const std::string& bytes) {
    return TString(bytes.data(), static_cast<int>(bytes.size()));
}

// Encodes an id as packets carry it, in three bytes. The cases rely on that width: substr(0, 2) of
// the result is an id that is one byte short, and the id plus two more bytes makes the "5 bytes"
// case of packet 24.
std::string npcId(int64_t id) {
    TString out;
    wire::appendNumber(out, id, 3);
    return str(out);
}

// Puts one length byte, 32 plus the size, before the name: "walk" becomes the byte 36 and four
// letters. The sum has to fit a signed char, so names may have at most 95 characters.
std::string shortString(const std::string& name) {
    return static_cast<char>(32 + name.size()) + name;
}

// Null gives "null", which is how the expected lines show an NPC taken out of its level or a
// carried NPC that was let go.
std::string nameOf(TKelnoVar* object) {
    return object ? str(object->name) : "null";
}

void record(const std::string& line) {
    worldCalls().push_back(line);
}

// An NPC as the packets see it: its id, its level, and the built-in events it receives.
class RecordingNpc : public TKelnoVar {
public:
    // The name is derived from the id, so id 5 shows up as "npc5" in each recorded line.
    explicit RecordingNpc(int32_t npcId) : TKelnoVar(TString(("npc" + std::to_string(npcId)).c_str())), id(npcId) {}
    using TKelnoVar::receiveEvent;
    // Records the number of the event, not a name. The using declaration above keeps the base
    // class's other receiveEvent overloads visible, which this override would otherwise hide.
    void receiveEvent(script_event event) override {
        record("event " + nameOf(this) + " " + std::to_string(static_cast<int>(event)));
    }
    int32_t id;
    // Changed by NpcPackets::place, which keeps it in step with the level lists. Null means the
    // NPC stands in no level.
    TKelnoVar* level = nullptr;
};

class NpcPackets;
// The hook lambdas capture nothing, so they reach the running test through this pointer. It is set
// by the fixture's constructor and cleared by its destructor.
NpcPackets* g_fixture = nullptr;

class NpcPackets : public ::testing::Test {
protected:
    // The world member is already built here, so the NPC entries are written on top of what it
    // installed. Clearing the calls comes last: whatever connecting recorded must not show up in a
    // test's expected list.
    NpcPackets() {
        g_fixture = this;
        EXPECT_TRUE(server_change::connectToServer("Main", "127.0.0.1", 0));
        client = currentClient();
        fillNpcFakes();
        worldCalls().clear();
    }
    ~NpcPackets() override { g_fixture = nullptr; }

    void give(int id, const std::string& data) { client->dispatch(id, text(data)); }
    LevelFakes& levels() { return levelFakes(); }

    // Makes an NPC that is in no table and no level, and records nothing. The fixture keeps
    // ownership; callers get a plain pointer.
    RecordingNpc* make(int32_t id) {
        made.push_back(std::make_unique<RecordingNpc>(id));
        return made.back().get();
    }
    // Creates the list on first request, so the levelNpcList hook has a list to return even for a
    // level without NPCs. Each list is held by pointer, so a returned reference stays valid while
    // lists for other levels are added.
    TList& npcsOf(TKelnoVar* level) {
        auto& list = levelLists[level];
        if (!list) list = std::make_unique<TList>();
        return *list;
    }
    // Leaves the old level's list before joining the new one, so an NPC is in one list at most. A
    // null level only takes it out. Placing an NPC in the level it is already in moves it to the
    // end of the list.
    void place(RecordingNpc* npc, TKelnoVar* level) {
        if (npc->level) npcsOf(npc->level).remove(npc);
        npc->level = level;
        if (level) npcsOf(level).add(npc);
    }
    // An NPC of the packet level's id hash, or of the global table, already known.
    RecordingNpc* levelNpc(int32_t id, TKelnoVar* level) {
        // Sets up an NPC as if an earlier packet had made it. It goes past the hooks, so nothing
        // is recorded and the expected calls hold only what the tested packet does.
        RecordingNpc* npc = make(id);
        world.levelNpcs[id] = npc;
        place(npc, level);
        return npc;
    }
    RecordingNpc* globalNpc(int32_t id, TKelnoVar* level) {
        RecordingNpc* npc = make(id);
        world.globalNpcs[id] = npc;
        place(npc, level);
        return npc;
    }
    // Turns an object from a hook back into the fixture's NPC by comparing addresses, and gives
    // null for anything else. Deleted NPCs are still found, because they stay in made.
    RecordingNpc* find(TKelnoVar* object) {
        for (auto& npc : made) {
            if (npc.get() == object) return npc.get();
        }
        return nullptr;
    }

    static void fillNpcFakes() {
        NetActorHooks& actors = netActorHooks();
        // Only makes the object and enters it in neither id table. A test that needs a known NPC
        // adds it with levelNpc or globalNpc.
        actors.newNpc = [](int32_t id) -> TKelnoVar* {
            record("newNpc " + std::to_string(id));
            return g_fixture->make(id);
        };
        // Really enters the NPC in the world's global table under its id, so a test can look it up
        // there after the packet.
        actors.registerGlobalNpc = [](TKelnoVar* npc) {
            record("registerGlobalNpc " + nameOf(npc));
            g_fixture->world.globalNpcs[g_fixture->find(npc)->id] = npc;
        };
        // Takes the NPC out of its level's list and both id tables, but leaves the object alive in
        // made. Pointers that a test or the packet code still holds therefore stay valid until the
        // fixture ends.
        actors.deleteNpc = [](TKelnoVar* object) {
            record("deleteNpc " + nameOf(object));
            RecordingNpc* npc = g_fixture->find(object);
            g_fixture->place(npc, nullptr);
            g_fixture->world.levelNpcs.erase(npc->id);
            g_fixture->world.globalNpcs.erase(npc->id);
        };
        actors.setNpcActive = [](TKelnoVar* npc, bool active) {
            record("setNpcActive " + nameOf(npc) + " " + std::to_string(active));
        };
        // Moves the NPC as well as recording the call, so npcLevel afterwards answers with the
        // level it was given. The packet code reads that answer to decide whether a level NPC is
        // kept.
        actors.placeNpcInLevel = [](TKelnoVar* npc, TKelnoVar* level) {
            record("placeNpcInLevel " + nameOf(npc) + " " + nameOf(level));
            g_fixture->place(g_fixture->find(npc), level);
        };
        // Only NPCs from make may be passed to this entry, since the result of find is used
        // without a check for null.
        actors.npcLevel = [](TKelnoVar* npc) { return g_fixture->find(npc)->level; };
        actors.addToExtraNpcList = [](TKelnoVar* level, TKelnoVar* npc) {
            record("addToExtraNpcList " + nameOf(level) + " " + nameOf(npc));
        };
        // The quotes keep empty attributes visible: a packet with nothing after the id records ''
        // for a known NPC, which differs from not calling this entry.
        actors.applyNpcAttributes = [](TKelnoVar* npc, const TString& attributes) {
            record("applyNpcAttributes " + nameOf(npc) + " '" + str(attributes) + "'");
        };
        actors.loadNpcImage = [](TKelnoVar* npc) { record("loadNpcImage " + nameOf(npc)); };
        actors.attachWaitingPlayers = [](TKelnoVar* npc) { record("attachWaitingPlayers " + nameOf(npc)); };
        actors.dropCarriedNpc = [](TKelnoVar* player, TKelnoVar* npc) {
            record("dropCarriedNpc " + nameOf(player) + " " + nameOf(npc));
        };
        // Each coordinate is cut to its first four characters: 10 prints as "10.000000" and is
        // recorded as "10.0", while 0.5 is recorded as "0.50".
        actors.setNpcPosition = [](TKelnoVar* npc, double x, double y) {
            record("setNpcPosition " + nameOf(npc) + " " + std::to_string(x).substr(0, 4) + " " +
                   std::to_string(y).substr(0, 4));
        };
        actors.updateNpcTreePosition = [](TKelnoVar* npc) { record("updateNpcTreePosition " + nameOf(npc)); };
        // Hands out the live list, not a copy, so each deleteNpc shortens the very list that the
        // packet code was given.
        actors.levelNpcList = [](TKelnoVar* level) -> TList* { return &g_fixture->npcsOf(level); };
        actors.deleteAllNpcs = [] { record("deleteAllNpcs"); };
        actors.receiveKaniCode = [](const TString& name, const TString& className, const TString& code) {
            record("receiveKaniCode '" + str(name) + "' " + str(className) + " '" + str(code) + "'");
        };
        // Joins the lines with "|", so the expected text shows where one line ends and the next
        // begins.
        actors.receiveKaniFile = [](const TString& name, const TStringList& lines) {
            std::string joined;
            for (int i = 0; i < lines.count(); ++i) joined += (i ? "|" : "") + str(lines.get(i));
            record("receiveKaniFile '" + str(name) + "' " + joined);
        };
        // Asks the fixture's NPCs first, because they are not fake objects of the world and have
        // no fields there. Players fall through to their fake fields, and other objects answer 0.
        actorHooks().playerId = [](TKelnoVar* object) -> int32_t {
            if (RecordingNpc* npc = g_fixture->find(object)) return npc->id;
            return fakeFields(object) ? fakeFields(object)->id : 0;
        };
        localPlayerHooks().setCarriedNPC = [](TKelnoVar* player, TKelnoVar* npc) {
            record("setCarriedNPC " + nameOf(player) + " " + nameOf(npc));
        };
        netLocalPlayerHooks().removeWeapons = [](TKelnoVar* player) { record("removeWeapons " + nameOf(player)); };
    }

    testing_support::LogCapture log;
    // Members are destroyed in reverse order, so the level lists and the NPCs go before the world,
    // whose destructor deletes the connection that client points to.
    RecordingWorld world;
    TClient* client = nullptr;
    // Owns every NPC of the test, deleted ones included. Holding them by unique_ptr keeps their
    // addresses fixed when the vector grows.
    std::vector<std::unique_ptr<RecordingNpc>> made;
    std::map<TKelnoVar*, std::unique_ptr<TList>> levelLists;
};

using Calls = std::vector<std::string>;

// --- packet 3: NPC properties ----------------------------------------------------------------

TEST_F(NpcPackets, PropertiesMakeOrChangeALevelNpcOnlyWithAPacketLevel) {
    // A new NPC is placed and gets its image, and its attributes are applied only if bytes follow
    // the id. A known one is neither placed nor given an image again, but its attributes are
    // applied even when they are empty.
    TKelnoVar* start = levels().addLevel("start.nw");
    struct Case {
        const char* name;
        bool packetLevel;
        bool known;
        std::string data;
        Calls calls;
    } cases[] = {
        {"no packet level", false, false, npcId(5) + "abc", {}},
        {"only the id", true, false, npcId(5),
         {"newNpc 5", "setNpcActive npc5 1", "placeNpcInLevel npc5 start.nw", "loadNpcImage npc5"}},
        {"with attributes", true, false, npcId(5) + "abc",
         {"newNpc 5", "setNpcActive npc5 1", "placeNpcInLevel npc5 start.nw", "applyNpcAttributes npc5 'abc'",
          "loadNpcImage npc5"}},
        {"known", true, true, npcId(5) + "abc", {"setNpcActive npc5 1", "applyNpcAttributes npc5 'abc'"}},
        {"known, only the id", true, true, npcId(5), {"setNpcActive npc5 1", "applyNpcAttributes npc5 ''"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the NPC of the case before; otherwise id 5 would already be known in the cases
        // that expect newNpc.
        world.levelNpcs.clear();
        if (c.known) levelNpc(5, start);
        net_state::packetLevel = c.packetLevel ? start : nullptr;
        worldCalls().clear();
        give(3, c.data);
        EXPECT_EQ(worldCalls(), c.calls);
    }
}

TEST_F(NpcPackets, ALevelNpcThatNoLevelTookIsDeleted) {
    net_state::packetLevel = levels().addLevel("start.nw");
    // Replaces the fixture's answer, so the NPC seems to be in no level even after it was placed.
    // The calls must then end with deleteNpc, with no attributes applied and no image loaded.
    netActorHooks().npcLevel = [](TKelnoVar*) -> TKelnoVar* { return nullptr; };
    give(3, npcId(5) + "abc");
    EXPECT_EQ(worldCalls(), (Calls{"newNpc 5", "setNpcActive npc5 1", "placeNpcInLevel npc5 start.nw", "deleteNpc npc5"}));
}

TEST_F(NpcPackets, PropertiesMakeAGlobalNpcWithOrWithoutALevel) {
    TKelnoVar* start = levels().addLevel("start.nw");
    // Without a packet level the NPC is still made and registered, and it is placed in null. The
    // second half sets a level, which adds the addToExtraNpcList call between placing and the
    // attributes.
    give(3, npcId(1005));
    EXPECT_EQ(worldCalls(), (Calls{"newNpc 1005", "registerGlobalNpc npc1005", "setNpcActive npc1005 1",
                                   "placeNpcInLevel npc1005 null", "loadNpcImage npc1005",
                                   "attachWaitingPlayers npc1005"}));
    EXPECT_EQ(world.globalNpcs[1005]->name, "npc1005");

    worldCalls().clear();
    net_state::packetLevel = start;
    give(3, npcId(1006) + "xy");
    EXPECT_EQ(worldCalls(), (Calls{"newNpc 1006", "registerGlobalNpc npc1006", "setNpcActive npc1006 1",
                                   "placeNpcInLevel npc1006 start.nw", "addToExtraNpcList start.nw npc1006",
                                   "applyNpcAttributes npc1006 'xy'", "loadNpcImage npc1006",
                                   "attachWaitingPlayers npc1006"}));
}

TEST_F(NpcPackets, PropertiesOfAKnownGlobalNpcMoveItAndMakeItsCarriersLetGo) {
    TKelnoVar* start = levels().addLevel("start.nw");
    TKelnoVar* other = levels().addLevel("other.nw");
    globalNpc(1005, start);
    TKelnoVar* remote = world.makeObject("bob");
    // Both players are in the universe's list, and each is told to drop the NPC, in list order.
    // Neither has to be carrying it for the call to be made.
    currentUniverse->players->add(world.localPlayer);
    currentUniverse->players->add(remote);

    net_state::packetLevel = other;
    give(3, npcId(1005) + "q");
    EXPECT_EQ(worldCalls(), (Calls{"placeNpcInLevel npc1005 other.nw", "dropCarriedNpc localplayer npc1005",
                                   "dropCarriedNpc bob npc1005", "setNpcActive npc1005 1",
                                   "applyNpcAttributes npc1005 'q'"}));

    // The server controls the movement: carriers keep what they carry.
    worldCalls().clear();
    net_state::freezeIgnored = true;
    // The NPC is in other.nw already and is placed there again all the same, so placing does not
    // depend on the level having changed.
    give(3, npcId(1005));
    EXPECT_EQ(worldCalls(), (Calls{"placeNpcInLevel npc1005 other.nw", "setNpcActive npc1005 1",
                                   "applyNpcAttributes npc1005 ''"}));

    // Without a packet level it stays where it is, and its attributes still apply.
    worldCalls().clear();
    // Switched back so that the missing dropCarriedNpc lines below come from the missing packet
    // level and not from this flag.
    net_state::freezeIgnored = false;
    net_state::packetLevel = nullptr;
    give(3, npcId(1005) + "z");
    EXPECT_EQ(worldCalls(), (Calls{"setNpcActive npc1005 1", "applyNpcAttributes npc1005 'z'"}));
}

// --- bad data: every packet -------------------------------------------------------------------

TEST_F(NpcPackets, ShortDataZeroIdsUnknownNpcsAndNamesPastTheEndChangeNothing) {
    TKelnoVar* start = levels().addLevel("start.nw");
    net_state::packetLevel = start;
    levelNpc(5, start);
    globalNpc(1005, nullptr);
    // Ids 6, 7, 1006 and 0 belong to no NPC, and gone.nw is no loaded level. The odd length bytes
    // stand for impossible names: 31 gives length -1, 127 gives 95, and 40 before "walk" announces
    // 8 characters where 4 follow. Byte 32 is a valid length of 0, which leaves packet 150 without
    // a level name.
    const struct Case {
        int id;
        std::string data;
    } cases[] = {
        {3, ""},
        {3, "  "},
        {3, npcId(0) + "abc"},
        {24, npcId(5).substr(0, 2)},
        {24, npcId(0) + "  start.nw"},
        {24, npcId(6)},
        {24, npcId(1006) + "  start.nw"},
        {29, npcId(1005).substr(0, 2)},
        {29, npcId(1006)},
        // A level id never addresses the global table.
        {29, npcId(5)},
        {150, shortString("start.nw")},
        {150, shortString("start.nw") + "  "},
        {150, chars({32}) + "start.nw" + npcId(5)},
        {150, chars({31}) + "start.nw" + npcId(5)},
        {150, chars({127}) + "start.nw" + npcId(5)},
        {150, shortString("gone.nw") + npcId(5)},
        {131, npcId(5).substr(0, 2)},
        {131, npcId(0) + "code"},
        {131, npcId(7) + "code"},
        {134, ""},
        {134, chars({40}) + "walk"},
        {134, chars({31}) + "walk"},
        {195, ""},
        {195, chars({40}) + "walk"},
        {195, chars({0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " '" << c.data << "'");
        worldCalls().clear();
        give(c.id, c.data);
        EXPECT_EQ(worldCalls(), Calls{});
    }
    // The table sizes catch an NPC that was added or dropped without going through a recorded
    // hook.
    EXPECT_EQ(world.levelNpcs.size(), 1u);
    EXPECT_EQ(world.globalNpcs.size(), 1u);
}

// --- packet 24: NPC level ---------------------------------------------------------------------

TEST_F(NpcPackets, LevelPacketMovesTheNpcOrTakesItOutOfEveryLevel) {
    TKelnoVar* start = levels().addLevel("start.nw");
    levels().addLevel("other.nw");
    net_state::packetLevel = start;
    levelNpc(5, start);
    globalNpc(1005, start);
    // The two bytes after the id are x and y in half tiles, offset by 32: 52 gives 20 halves, so
    // 10.0, 60 gives 14.0, and 33 gives 0.5. The level name follows and is matched without its
    // folder or case, so "Levels/Other.NW" finds other.nw. With no name, or one that is not
    // loaded, the NPC leaves its level and no position is set.
    const struct Case {
        const char* name;
        std::string data;
        Calls calls;
    } cases[] = {
        {"5 bytes", npcId(5) + chars({52, 60}),
         {"placeNpcInLevel npc5 null", "updateNpcTreePosition npc5"}},
        {"only the id", npcId(1005), {"placeNpcInLevel npc1005 null", "updateNpcTreePosition npc1005"}},
        {"loaded level", npcId(1005) + chars({52, 60}) + "Levels/Other.NW",
         {"placeNpcInLevel npc1005 other.nw", "setNpcPosition npc1005 10.0 14.0", "updateNpcTreePosition npc1005"}},
        {"half tiles", npcId(1005) + chars({33, 32}) + "other.nw",
         {"placeNpcInLevel npc1005 other.nw", "setNpcPosition npc1005 0.50 0.00", "updateNpcTreePosition npc1005"}},
        {"unloaded level", npcId(1005) + chars({52, 60}) + "gone.nw",
         {"placeNpcInLevel npc1005 null", "updateNpcTreePosition npc1005"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        worldCalls().clear();
        give(24, c.data);
        EXPECT_EQ(worldCalls(), c.calls);
    }
}

// --- packets 29, 150, 151, 194: deletions -----------------------------------------------------

TEST_F(NpcPackets, DeletionsTakeTheAddressedNpcs) {
    TKelnoVar* start = levels().addLevel("start.nw");
    globalNpc(1005, nullptr);
    levelNpc(5, start);

    give(29, npcId(1005));
    EXPECT_EQ(worldCalls(), Calls{"deleteNpc npc1005"});

    // 150 does not need the packet level: the level is named.
    worldCalls().clear();
    // The name is written in another case than the level's own, and it still has to find start.nw.
    give(150, shortString("Start.NW") + npcId(5));
    EXPECT_EQ(worldCalls(), Calls{"deleteNpc npc5"});
}

TEST_F(NpcPackets, ClearingALevelKeepsItsGlobalNpcs) {
    TKelnoVar* start = levels().addLevel("start.nw");
    // Level and global NPCs alternate in the list. The ids 999 and 1000 lie on either side of the
    // split: 999 is deleted like 5, and 1000 stays like 1005.
    levelNpc(5, start);
    globalNpc(1005, start);
    levelNpc(999, start);
    globalNpc(1000, start);

    give(151, "");
    EXPECT_EQ(worldCalls(), Calls{}) << "no packet level";

    net_state::packetLevel = start;
    give(151, "ignored");
    EXPECT_EQ(worldCalls(), (Calls{"deleteNpc npc5", "deleteNpc npc999"}));
    // Stops the test if the count is wrong, before the two reads below index into the list. The
    // NPCs that stay must also keep their order.
    ASSERT_EQ(npcsOf(start).count(), 2);
    EXPECT_EQ(npcsOf(start).get(0), world.globalNpcs[1005]);
    EXPECT_EQ(npcsOf(start).get(1), world.globalNpcs[1000]);
}

TEST_F(NpcPackets, ClearingAllNpcsEmptiesTheWeaponsTheUniverseArrayAndTheCarriedNpc) {
    TKelnoVar* npc = globalNpc(1005, nullptr);
    currentUniverse->npcs->add(npc);
    give(194, "");
    // The weapons go before the NPCs are deleted.
    EXPECT_EQ(worldCalls(), (Calls{"removeWeapons localplayer", "setCarriedNPC localplayer null", "deleteAllNpcs"}));
    // The deleteAllNpcs entry only records here, so the array can be empty only because the packet
    // code emptied it.
    EXPECT_EQ(currentUniverse->npcs->count(), 0);
}

// --- packet 131: NPC script code ---------------------------------------------------------------

TEST_F(NpcPackets, ScriptCodeIsLoadedAndOnlyCodeRaisesPlayerEnters) {
    TKelnoVar* start = levels().addLevel("start.nw");
    net_state::packetLevel = start;
    RecordingNpc* sign = levelNpc(5, start);
    RecordingNpc* global = globalNpc(1005, nullptr);

    // Data that ends after the id counts as empty code: the NPC gets a script state but no code,
    // and no event is raised.
    give(131, npcId(5));
    EXPECT_NE(sign->scriptState, nullptr) << "the empty code reaches the NPC's script state";
    EXPECT_FALSE(sign->hasScriptCode());
    EXPECT_EQ(worldCalls(), Calls{});

    // Code the loader cannot read is its business; the NPC hears that a player entered.
    give(131, npcId(1005) + "not compiled code");
    EXPECT_NE(global->scriptState, nullptr);
    // The 0 is the number of the script_event as RecordingNpc prints it. It is raised here because
    // bytes followed the id, and the NPC needs no level for it.
    EXPECT_EQ(worldCalls(), Calls{"event npc1005 0"});
}

// --- packets 134 and 195: kani code and files --------------------------------------------------

TEST_F(NpcPackets, KaniCodeGoesToTheUniverseAndTheAnimation) {
    // The bytes after the name are the code, and the class is named "kani::" plus that name. Only
    // the receiveKaniCode lines are compared, so other recorded calls do not matter here.
    give(134, shortString("walk") + "CODE");
    EXPECT_EQ(worldCallsStartingWith({"receiveKaniCode"}), Calls{"receiveKaniCode 'walk' kani::walk 'CODE'"});
    EXPECT_EQ(currentUniverse->getClass("kani::walk", false) != nullptr, true);

    // An empty name still names a class; the animation side gives nothing for it.
    worldCalls().clear();
    // Byte 32 is a length of 0 with nothing behind it, so both the name and the code are empty.
    give(134, chars({32}));
    EXPECT_EQ(worldCallsStartingWith({"receiveKaniCode"}), Calls{"receiveKaniCode '' kani:: ''"});
}

TEST_F(NpcPackets, KaniFileHandsTheLinesToTheAnimation) {
    // The rest of the data is split at the commas into lines; the space inside "SETBACKTO idle"
    // does not split it.
    give(195, shortString("door") + "GANI0001,SETBACKTO idle");
    EXPECT_EQ(worldCalls(), Calls{"receiveKaniFile 'door' GANI0001|SETBACKTO idle"});
}

}  // namespace
}  // namespace npc_packets_test
