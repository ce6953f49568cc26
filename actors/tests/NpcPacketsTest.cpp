// The NPC packets on real NPCs, levels and players, dispatched to a game-server client whose
// connect could not start (no target host): it is current, runs no thread and dispatches at once.
// Levels are listed in the level list, global NPCs sit in the real registry; what a packet made
// is deleted with the fixture.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "actors/NpcPackets.h"
#include "actors/TServerNPC.h"
#include "actors/TServerPlayer.h"
#include "actors/tests/NpcTestWorld.h"
#include "base/THashList.h"
#include "base/TList.h"
#include "base/TString.h"
#include "level/TServerLevel.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "net/Wire.h"
#include "script/TScriptUniverse.h"
#include "testing/LogCapture.h"
#include "testing/StringHelpers.h"
#include "testing/script/TestUniverse.h"
#include "vm/TVarHandle.h"

// Everything below is local to this file (the tests build in unity batches).
namespace npc_packets_test {

namespace {

using actors_test::CountingNpc;
using testing_support::bytes;

// A game-server client whose connect could not start: current all the same, so the engine is
// online and packets dispatch at once; what it would send is dropped.
class QuietClient : public TClient {
public:
    // Both arguments are null, so the client gets nothing to work with but the global state. The
    // fixture empties server_change::targetHost before it constructs this object; with a host set,
    // the connect could start.
    QuietClient() : TClient(nullptr, nullptr) {}
    void sendPacket(int, const TString&) override {}
};

// Takes raw character codes and adds no offset. A protocol number n has to be passed as n + 32, so
// {41 + 32, 1 + 32} is attribute 41 with the value 1. Codes above 127 are allowed and keep their
// bit pattern in the char.
std::string chars(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

// Lets the wire code itself write the id, at a width of 3 characters. The tests rely on that
// width: substr(0, 2) of the result is an id cut one character short.
std::string npcId(int64_t id) {
    TString out;
    wire::appendNumber(out, id, 3);
    return bytes(out);
}

// The length is a single character of 32 plus the size, so "start.nw" with its 8 characters gets
// code 40 in front. A name may have at most 223 characters, because 32 + 223 = 255 is the last
// code that fits.
std::string shortString(const std::string& name) {
    return static_cast<char>(32 + name.size()) + name;
}

// An attribute record that sets the NPC's chat text (attribute 15), which nothing else changes.
std::string chatRecord(const std::string& text) {
    // For "abc" this gives code 47 (15 + 32), code 35 (3 + 32) and then the text.
    return chars({15 + 32}) + shortString(text);
}

// Looks in the global table alone, whatever the packet level is. The id is hashed as an unsigned
// value, the same way globalNpc stores it, so negative ids match as well. The cast is unchecked
// and relies on the table holding nothing but TServerNPC objects; an unknown id gives null.
TServerNPC* registered(int32_t id) {
    return static_cast<TServerNPC*>(npcTable().findByHash(static_cast<uint32_t>(id)));
}

// Asks the id table of the one level, so equal ids in two levels stay apart. The result is null
// both for an id the level does not have and for an entry of another type.
TServerNPC* inLevel(TServerLevel* level, int32_t id) {
    return dynamic_cast<TServerNPC*>(level->npcsById.findByHash(static_cast<uint32_t>(id)));
}

// Each test builds its NPCs with levelNpc and globalNpc or through packet 3, sets
// client->packetLevel where the packet depends on it, and feeds bytes through give. Results are
// read back from the level, the registry and the universe. A test that expects an NPC to die holds
// it in a TVarHandle, which reads null afterwards, since a plain pointer would dangle.
class NpcPackets : public ::testing::Test {
protected:
    NpcPackets() {
        // The order matters: the host is saved and emptied before the client exists, because the
        // client's constructor is what would connect. The universe is opened first too, so it is
        // there when the client is made.
        savedHost_ = server_change::targetHost;
        server_change::targetHost = TString();
        universe.open();
        client = std::make_unique<QuietClient>();
    }
    ~NpcPackets() override {
        // Teardown runs from the dependents down. NPCs go while their levels, the client and the
        // universe still exist, and the player list is emptied through currentUniverse before the
        // universe closes. The host is restored last, when no client is left to use it.
        deleteAllNpcs();
        currentUniverse->allPlayers->clear();
        client.reset();
        universe.close();
        server_change::targetHost = savedHost_;
    }

    // The length is passed along with the bytes, so a zero byte inside the data does not end it.
    // Dispatch runs the packet before it returns, which lets the tests check its effects on the
    // very next line.
    void give(int id, const std::string& data) {
        client->dispatch(id, TString(data.data(), static_cast<int>(data.size())));
    }

    // A listed level.
    TServerLevel* level(const char* name) { return &world.level(name, true); }

    // An NPC of the level, owned by it, as packet 3 leaves one.
    template <typename Npc = TServerNPC>
    Npc* levelNpc(int32_t id, TServerLevel* where) {
        // setLevel is what enters the NPC in the level and hands over ownership, so the caller
        // must not delete the result. The global registry is left alone, even for an id of 1000 or
        // more; one test uses that to place a misleading NPC.
        auto* npc = new Npc(id);
        npc->setLevel(where);
        return npc;
    }
    // A registered global NPC, in the level when one is given.
    template <typename Npc = TServerNPC>
    Npc* globalNpc(int32_t id, TServerLevel* where) {
        auto* npc = new Npc(id);
        // The registry is a list and a hash table, and both have to be filled: npcList() gives the
        // counts and the order, npcTable() answers lookups by id. An NPC in just one of them would
        // be a state these tests do not mean to check.
        npcList().add(npc);
        npcTable().addHashed(npc, static_cast<uint32_t>(id));
        if (where) npc->setLevel(where);
        return npc;
    }

    testing_support::LogCapture log;
    testing_support::TestUniverse universe;
    std::unique_ptr<QuietClient> client;
    // Declared after the universe and the client and therefore destroyed before them, though only
    // once the destructor body has deleted the NPCs and closed the universe.
    actors_test::NpcWorld world;

private:
    TString savedHost_;
};

// --- packet 3: NPC properties ----------------------------------------------------------------

TEST_F(NpcPackets, PropertiesMakeOrChangeALevelNpcOnlyWithAPacketLevel) {
    TServerLevel* start = level("start.nw");
    // made tells whether the packet has to create the NPC or find the one already there; chat is
    // the text expected afterwards, empty when the packet carries no attributes.
    struct Case {
        const char* name;
        bool packetLevel;
        bool known;
        std::string data;
        bool made;
        std::string chat;
    } cases[] = {
        {"no packet level", false, false, npcId(5) + chatRecord("abc"), false, ""},
        {"only the id", true, false, npcId(5), true, ""},
        {"with attributes", true, false, npcId(5) + chatRecord("abc"), true, "abc"},
        {"known", true, true, npcId(5) + chatRecord("abc"), false, "abc"},
        {"known, only the id", true, true, npcId(5), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same id 5 is used in all cases, so the NPC of the previous case has to go. Otherwise
        // a case meant to make a new NPC would find the old one, with its old chat text.
        start->deleteAllNPCs();
        TServerNPC* known = nullptr;
        if (c.known) {
            known = levelNpc(5, start);
            // Switched off beforehand, so that the isActive check further down proves that the
            // packet activates a known NPC too.
            known->setActive(false);
        }
        client->packetLevel = c.packetLevel ? start : nullptr;
        give(3, c.data);
        TServerNPC* npc = inLevel(start, 5);
        if (!c.packetLevel) {
            EXPECT_EQ(npc, nullptr);
            EXPECT_EQ(start->npcs.count(), 0);
            continue;
        }
        ASSERT_NE(npc, nullptr);
        EXPECT_EQ(start->npcs.count(), 1);
        // known is null in the cases that create the NPC, so the comparison is true there; for a
        // known NPC it is false only if the packet kept the very same object.
        EXPECT_EQ(npc != known, c.made);
        EXPECT_EQ(npc->level, start);
        EXPECT_TRUE(npc->isActive());
        EXPECT_EQ(bytes(npc->chat), c.chat);
        EXPECT_EQ(npcList().count(), 0) << "a level NPC stays out of the global registry";
    }
}

TEST_F(NpcPackets, PropertiesMakeAGlobalNpcWithOrWithoutALevel) {
    TServerLevel* start = level("start.nw");
    // The test supplies the nearby list, so that the second NPC, the one made with a packet level,
    // has a list to be entered in.
    start->nearbyNPCs = new TList;
    TServerPlayer& rider = world.player(7);
    // The id is set while no NPC 1005 exists, so the attachment checked below can come about only
    // when packet 3 makes that NPC.
    rider.attachId = 1005;
    currentUniverse->allPlayers->add(&rider);

    // No packet level is set yet. An id of 1000 or more does not need one: the NPC goes into the
    // registry and belongs to no level.
    give(3, npcId(1005));
    TServerNPC* first = registered(1005);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(npcList().indexOf(first), 0);
    EXPECT_TRUE(first->isActive());
    EXPECT_EQ(first->level, nullptr);
    EXPECT_EQ(rider.getAttachedTo(), first) << "a player that waited for the NPC stands on it";

    client->packetLevel = start;
    give(3, npcId(1006) + chatRecord("xy"));
    TServerNPC* second = registered(1006);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(npcList().count(), 2);
    EXPECT_TRUE(second->isActive());
    EXPECT_EQ(second->level, start);
    EXPECT_EQ(inLevel(start, 1006), second);
    ASSERT_EQ(start->nearbyNPCs->count(), 1);
    EXPECT_EQ(start->nearbyNPCs->get(0), second);
    EXPECT_EQ(bytes(second->chat), "xy");
    currentUniverse->allPlayers->clear();
}

// A server that fills the local player's cells of a map with NPCs: each new one is listed as
// nearby once, and making and deleting them costs linear time (searching the nearby list and the
// registry for each made it grow with the square: about 13 s for 100,000 here). Timed only in an optimised
// build without sanitizers, where the bound is generous.
TEST_F(NpcPackets, AFloodOfNearbyNpcsOnAMapIsListedOnceEach) {
    TServerLevel* map = &world.level("flood.kmap", true, true);
    TServerPlayer& local = world.makeLocalPlayer();
    // The local player stands in cell (1, 1) of the map, the same cell the records below name. The
    // nearby list is about the local player's cells, so NPCs of a distant cell would not test it.
    local.mapLevel = map;
    local.mapX = 1;
    local.mapY = 1;
    client->packetLevel = map;
    // The map lists each NPC of the local player's cells once, however many come.
    constexpr int count = 2000;
    // The cell: record 41 the column, 42 the row.
    const std::string cell = chars({41 + 32, 1 + 32, 42 + 32, 1 + 32});
    // The ids run from 5000 to 6999, all global and all different, so each packet makes a new NPC
    // instead of changing a known one.
    for (int i = 0; i < count; ++i) give(3, npcId(5000 + i) + cell);
    ASSERT_NE(map->nearbyNPCs, nullptr);
    EXPECT_EQ(map->nearbyNPCs->count(), count);
    EXPECT_EQ(npcList().count(), count);
    // The count alone could hide one NPC listed twice and another left out. A set of the pointers
    // has 2000 members only if all the entries differ.
    std::set<const void*> listed;
    for (int i = 0; i < map->nearbyNPCs->count(); ++i) listed.insert(map->nearbyNPCs->get(i));
    EXPECT_EQ(listed.size(), size_t{count});
    deleteAllNpcs();
    EXPECT_EQ(npcList().count(), 0);
    EXPECT_EQ(map->npcs.count(), 0);
}

TEST_F(NpcPackets, PropertiesOfAKnownGlobalNpcMoveItAndMakeItsCarriersLetGo) {
    TServerLevel* start = level("start.nw");
    TServerLevel* other = level("other.nw");
    TServerNPC* npc = globalNpc(1005, start);
    npc->setActive(false);
    TServerPlayer& local = world.makeLocalPlayer();
    TServerPlayer& bob = world.player(2);
    currentUniverse->allPlayers->add(&local);
    currentUniverse->allPlayers->add(&bob);
    // The two carriers are tracked in different places: what the local player carries is kept by
    // the test world, what bob carries is in his own field. The packet has to clear both.
    world.localCarries = npc;
    bob.carriedNPC = npc;
    // Any sprite other than -1 will do. -1 is the value for carrying nothing, so the check below
    // sees the reset.
    bob.setCarrySprite(5);

    client->packetLevel = other;
    // Three things are due from one packet: the move from start to other, the carriers letting go,
    // and the chat text from the attribute record.
    give(3, npcId(1005) + chatRecord("q"));
    EXPECT_EQ(npc->level, other);
    EXPECT_EQ(inLevel(start, 1005), nullptr);
    EXPECT_EQ(world.localCarries, nullptr);
    EXPECT_EQ(bob.carriedNPC, nullptr);
    EXPECT_EQ(bob.getCarrySprite(), -1);
    EXPECT_TRUE(npc->isActive());
    EXPECT_EQ(bytes(npc->chat), "q");

    // The server controls the movement: carriers keep what they carry.
    world.localCarries = npc;
    bob.carriedNPC = npc;
    // With this flag set, the same kind of packet must leave the carriers alone, although a packet
    // level is still set.
    client->freezeIgnored = true;
    give(3, npcId(1005));
    EXPECT_EQ(npc->level, other);
    EXPECT_EQ(world.localCarries, npc);
    EXPECT_EQ(bob.carriedNPC, npc);
    EXPECT_EQ(bytes(npc->chat), "q") << "an empty record changes nothing";

    // Without a packet level it stays where it is, and its attributes still apply.
    world.localCarries = nullptr;
    bob.carriedNPC = nullptr;
    client->freezeIgnored = false;
    // The packet level is removed and the NPC switched off again, to show that activation and
    // attributes do not depend on a level, while the move does.
    client->packetLevel = nullptr;
    npc->setActive(false);
    give(3, npcId(1005) + chatRecord("z"));
    EXPECT_EQ(npc->level, other);
    EXPECT_TRUE(npc->isActive());
    EXPECT_EQ(bytes(npc->chat), "z");
    currentUniverse->allPlayers->clear();
}

// --- bad data: every NPC packet --------------------------------------------------------------

TEST_F(NpcPackets, ShortDataZeroIdsUnknownNpcsAndNamesPastTheEndChangeNothing) {
    TServerLevel* start = level("start.nw");
    client->packetLevel = start;
    // Handles instead of pointers: if a packet wrongly deleted one of the NPCs, the handle reads
    // null and the state says "gone" instead of touching freed memory.
    const TVarHandle sign(levelNpc(5, start));
    const TVarHandle global(globalNpc(1005, nullptr));
    // What a packet could change of the two NPCs and the lists that hold them.
    auto state = [&] {
        std::string out;
        for (const TVarHandle* handle : {&sign, &global}) {
            auto* npc = static_cast<TServerNPC*>(handle->get());
            if (!npc) {
                out += "gone;";
                continue;
            }
            // The script state is part of the text because packet 131 creates one even for empty
            // code, so its presence shows that the packet reached this NPC.
            out += std::to_string(npc->id) + " in " + (npc->level ? bytes(npc->level->fileName) : "none") +
                   " at " + std::to_string(npc->getlocalx()) + "," + std::to_string(npc->getlocaly()) +
                   (npc->scriptState ? " with script;" : ";");
        }
        // The two counts reveal an NPC that was made or removed without any change to the two
        // watched ones.
        return out + " level " + std::to_string(start->npcs.count()) + ", registry " +
               std::to_string(npcList().count());
    };
    const std::string before = state();
    // The name lengths of packet 150 are the subtle cases. Code 32 is a length of 0, code 31 a
    // length of -1, and code 127 a length of 95 where only 11 characters follow (8 of the name and
    // 3 of the id). The substr(0, 2) ids lack their last character, and ids 6, 7 and 1006 name
    // NPCs that do not exist.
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " '" << c.data << "'");
        give(c.id, c.data);
        // Compared with the state from before the first case, so a change made by one packet also
        // shows up in the cases after it.
        EXPECT_EQ(state(), before);
    }
}

// --- packet 24: NPC level ---------------------------------------------------------------------

TEST_F(NpcPackets, LevelPacketMovesTheNpcOrTakesItOutOfEveryLevel) {
    TServerLevel* start = level("start.nw");
    TServerLevel* other = level("other.nw");
    client->packetLevel = start;
    const TVarHandle sign(levelNpc(5, start));
    TServerNPC* npc = globalNpc(1005, start);
    // The cases below run one after the other on this NPC and each starts where the last one left
    // it, so the first needs a known position.
    npc->setlocalx(0);
    npc->setlocaly(0);
    // The two characters after the id are the position in half tiles: 52 - 32 = 20 gives x 10 and
    // 60 - 32 = 28 gives y 14, while {33, 32} gives 0.5 and 0. "Levels/Other.NW" shows that folder
    // and case do not matter. For a level that is not loaded the NPC leaves its level but keeps
    // the old position, so 0.5 stays although 10 was sent.
    const struct Case {
        const char* name;
        std::string data;
        TServerLevel* level;
        double x, y;
    } cases[] = {
        {"only the id", npcId(1005), nullptr, 0, 0},
        {"loaded level", npcId(1005) + chars({52, 60}) + "Levels/Other.NW", other, 10, 14},
        {"half tiles", npcId(1005) + chars({33, 32}) + "other.nw", other, 0.5, 0},
        {"unloaded level", npcId(1005) + chars({52, 60}) + "gone.nw", nullptr, 0.5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        give(24, c.data);
        EXPECT_EQ(npc->level, c.level);
        EXPECT_EQ(npc->getlocalx(), c.x);
        EXPECT_EQ(npc->getlocaly(), c.y);
        EXPECT_EQ(registered(1005), npc) << "a global NPC in no level stays registered";
    }
    EXPECT_EQ(inLevel(start, 1005), nullptr);
    EXPECT_EQ(inLevel(other, 1005), nullptr);

    // A level NPC that leaves its level for none is owned by nothing any more: it goes.
    give(24, npcId(5) + chars({52, 60}));
    EXPECT_EQ(sign.get(), nullptr);
    EXPECT_EQ(start->npcs.count(), 0);

    // The same end for a named level that is not loaded: to a level NPC that is as good as no
    // level, and it is deleted.
    const TVarHandle wanderer(levelNpc(6, start));
    give(24, npcId(6) + chars({52, 60}) + "gone.nw");
    EXPECT_EQ(wanderer.get(), nullptr);

    // One that moves to a loaded level belongs to that level.
    TServerNPC* mover = levelNpc(7, start);
    give(24, npcId(7) + chars({52, 60}) + "other.nw");
    EXPECT_EQ(mover->level, other);
    EXPECT_EQ(inLevel(other, 7), mover);
    EXPECT_EQ(mover->getlocalx(), 10);
}

// --- packets 29, 150, 151: deletions ----------------------------------------------------------

TEST_F(NpcPackets, DeletionsTakeTheAddressedNpcs) {
    TServerLevel* start = level("start.nw");
    const TVarHandle global(globalNpc(1005, nullptr));
    const TVarHandle sign(levelNpc(5, start));

    // No packet level is set in this test, so a global NPC is deleted by its id alone.
    give(29, npcId(1005));
    EXPECT_EQ(global.get(), nullptr);
    EXPECT_EQ(registered(1005), nullptr);
    EXPECT_EQ(npcList().count(), 0);
    EXPECT_NE(sign.get(), nullptr);

    // 150 does not need the packet level: the level is named.
    give(150, shortString("Start.NW") + npcId(5));
    EXPECT_EQ(sign.get(), nullptr);
    EXPECT_EQ(start->npcs.count(), 0);
}

TEST_F(NpcPackets, ClearingALevelKeepsItsGlobalNpcs) {
    TServerLevel* start = level("start.nw");
    // Level and global NPCs alternate in the order 5, 1005, 999, 1000. A loop that removed entries
    // while stepping forward would skip a neighbour and be caught, and 999 and 1000 sit on either
    // side of the border between the two kinds.
    const TVarHandle five(levelNpc(5, start));
    TServerNPC* global = globalNpc(1005, start);
    const TVarHandle last(levelNpc(999, start));
    TServerNPC* first = globalNpc(1000, start);

    give(151, "");
    EXPECT_EQ(start->npcs.count(), 4) << "no packet level";

    client->packetLevel = start;
    // The data has no meaning for this packet; the packet level alone decides what is cleared.
    give(151, "ignored");
    EXPECT_EQ(five.get(), nullptr);
    EXPECT_EQ(last.get(), nullptr);
    ASSERT_EQ(start->npcs.count(), 2);
    // The survivors must also keep their order, not just their number.
    EXPECT_EQ(start->npcs.get(0), global);
    EXPECT_EQ(start->npcs.get(1), first);
}

// --- packet 131: NPC script code ---------------------------------------------------------------

TEST_F(NpcPackets, ScriptCodeIsLoadedAndOnlyCodeRaisesPlayerEnters) {
    TServerLevel* start = level("start.nw");
    client->packetLevel = start;
    // CountingNpc records the built-in events it receives, which is how the test tells a raised
    // event from a silent load.
    auto* sign = levelNpc<CountingNpc>(5, start);
    auto* global = globalNpc<CountingNpc>(1005, nullptr);

    // An id with nothing after it is a valid packet with empty code, unlike a cut-off id, which
    // changes nothing.
    give(131, npcId(5));
    EXPECT_NE(sign->scriptState, nullptr) << "the empty code reaches the NPC's script state";
    EXPECT_FALSE(sign->hasScriptCode());
    EXPECT_TRUE(sign->builtinEvents.empty());

    // Code the loader cannot read is its business; the NPC hears that a player entered.
    give(131, npcId(1005) + "not compiled code");
    EXPECT_NE(global->scriptState, nullptr);
    // Event 0 is "playerenters". It has to arrive exactly once, and at the addressed NPC only.
    EXPECT_EQ(global->builtinEvents, std::vector<int>{0});
    EXPECT_TRUE(sign->builtinEvents.empty());
}

// --- the registry through several packets -------------------------------------------------------

TEST_F(NpcPackets, GlobalNpcsAreMadeWithoutALevelFoundAgainAndDeleted) {
    give(3, npcId(5));
    EXPECT_EQ(npcList().count(), 0) << "a level NPC without a packet level";

    give(3, npcId(1005));
    TServerNPC* npc = registered(1005);
    ASSERT_NE(npc, nullptr);
    EXPECT_EQ(npc->id, 1005);
    EXPECT_EQ(npc->level, nullptr);
    EXPECT_EQ(npcList().count(), 1);
    // findNPCById applies the same id rule as the packets, so a global NPC is found although no
    // packet level is set.
    EXPECT_EQ(findNPCById(1005), npc);

    give(3, npcId(1005));
    EXPECT_EQ(npcList().count(), 1) << "known: found again, not made twice";
    EXPECT_EQ(registered(1005), npc);

    give(29, npcId(1005));
    EXPECT_EQ(npcList().count(), 0);
    EXPECT_EQ(registered(1005), nullptr);
    EXPECT_EQ(findNPCById(1005), nullptr);
}

TEST_F(NpcPackets, ClearingAllNpcsDeletesGlobalNpcsInNoLevel) {
    TServerLevel* start = level("start.nw");
    const TVarHandle sign(levelNpc(5, start));
    give(3, npcId(1006));
    give(3, npcId(1007));
    // One NPC is entered in the universe's own list as well, so that the last check shows
    // deleteAllNpcs emptying that list too.
    currentUniverse->npcs->add(registered(1006));
    const TVarHandle first(registered(1006));
    const TVarHandle second(registered(1007));
    // A single call has to reach three kinds of NPC: one owned by a level, one in the registry
    // only, and one that is also in the universe's list.
    deleteAllNpcs();
    // Emptying the registry alone would leave both owned by nothing.
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_EQ(second.get(), nullptr);
    EXPECT_EQ(sign.get(), nullptr);
    EXPECT_EQ(npcList().count(), 0);
    EXPECT_EQ(registered(1006), nullptr);
    EXPECT_EQ(registered(1007), nullptr);
    EXPECT_EQ(currentUniverse->npcs->count(), 0);
}

TEST_F(NpcPackets, AKnownGlobalNpcPutInALevelIsLetGoByItsCarriers) {
    TServerPlayer& carrier = world.player(1);
    TServerPlayer& bystander = world.player(2);
    give(3, npcId(1005));
    TServerNPC* npc = registered(1005);
    ASSERT_NE(npc, nullptr);
    currentUniverse->allPlayers->add(&carrier);
    currentUniverse->allPlayers->add(&bystander);
    carrier.carriedNPC = npc;
    carrier.setCarrySprite(5);
    // The bystander shows a carry sprite without carrying this NPC. If the packet reset sprites
    // for all players and not just for the carriers of the NPC, the 7 would be lost.
    bystander.setCarrySprite(7);
    TServerLevel* start = level("start.nw");

    // Without a packet level the NPC is not moved and stays carried.
    give(3, npcId(1005));
    EXPECT_EQ(carrier.carriedNPC, npc);

    client->packetLevel = start;
    client->freezeIgnored = true;
    give(3, npcId(1005));
    EXPECT_EQ(carrier.carriedNPC, npc) << "the server controls the movement";

    // The packet and the level are the same as before and just this flag differs, so the letting
    // go can be put down to the flag alone.
    client->freezeIgnored = false;
    give(3, npcId(1005));
    EXPECT_EQ(carrier.carriedNPC, nullptr);
    EXPECT_EQ(carrier.getCarrySprite(), -1);
    EXPECT_EQ(bystander.getCarrySprite(), 7) << "carried nothing of it";
    currentUniverse->allPlayers->clear();
}

// --- packets 165 and 189: NPC movements ----------------------------------------------------------

const NpcMove& queuedMove(const TServerNPC& npc, int index) {
    // The queue holds untyped pointers, hence the cast. The index must be below the queue's count,
    // and the reference is good only until the move is cancelled or has run its course.
    return *static_cast<const NpcMove*>(npc.moveQueue->get(index));
}

// A signed two-character number of sixteenths of a tile.
std::string signedSixteenths(int sixteenths) {
    // The magnitude is doubled and bit 0 carries the sign, then the value is split into two
    // characters of 7 bits. 480 (30 tiles) becomes 960, which is 7 and 64, so codes 39 and 96; -8
    // (half a tile back) becomes 17, so codes 32 and 49.
    const int magnitude = sixteenths < 0 ? -sixteenths : sixteenths;
    const int value = magnitude * 2 + (sixteenths < 0 ? 1 : 0);
    return chars({(value >> 7) + 32, (value & 127) + 32});
}

TEST_F(NpcPackets, MovementRecordsQueueMovesFromTheirStarts) {
    TServerLevel* start = level("start.nw");
    client->packetLevel = start;
    TServerNPC* npc = levelNpc(5, start);
    // Seven characters: 92 and 96 are the start in half tiles (60 and 64, so 30 and 32). 134 and
    // 132 are the distance around a zero at code 132, so 1 tile and 0. 32 and 42 are the time, 10
    // steps of 0.05, and 40 is option value 8.
    const std::string halfTileRecord = chars({92, 96, 134, 132, 32, 42, 40});
    // Eleven characters: four signed numbers in sixteenths give the start (30, -0.5) and the
    // distance (-0.0625, 0.0625). Then 32 and 50 are 18 steps of 0.05, so 0.9, and the last one is
    // option value 2.
    const std::string preciseRecord = signedSixteenths(480) + signedSixteenths(-8) + signedSixteenths(-1) +
                                      signedSixteenths(1) + chars({32, 50, 32 + 2});
    struct Case {
        const char* name;
        int packet;
        std::string data;
        int queued;
        double x, y, dx, dy, time;
        int options;
    } cases[] = {
        {"165", 165, npcId(5) + halfTileRecord, 1, 30, 32, 1, 0, 0.5, 8},
        {"165, a shorter remainder ignored", 165, npcId(5) + halfTileRecord + chars({92, 96, 134}), 1, 30, 32,
         1, 0, 0.5, 8},
        {"165, two records", 165, npcId(5) + halfTileRecord + halfTileRecord, 2, 30, 32, 1, 0, 0.5, 8},
        {"189", 189, npcId(5) + preciseRecord, 1, 30, -0.5, -0.0625, 0.0625, 0.9, 2},
        {"189, a shorter remainder ignored", 189, npcId(5) + preciseRecord + preciseRecord.substr(0, 10), 1,
         30, -0.5, -0.0625, 0.0625, 0.9, 2},
        {"189, only the id", 189, npcId(5), 0, 0, 0, 0, 0, 0, 0},
        {"165, short id", 165, npcId(5).substr(0, 2), 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Moves are appended, so the queue of the previous case has to be emptied or the counts
        // would add up.
        npc->cancelQueuedMoves();
        give(c.packet, c.data);
        ASSERT_EQ(npc->moveQueue->count(), c.queued);
        // The level lists the NPC as moving exactly while moves are queued. In the cases that
        // queue nothing this also shows that cancelling took it off the list again. The list may
        // not exist yet, hence the null test.
        EXPECT_EQ(start->movingNPCs && start->movingNPCs->indexOf(npc) >= 0, c.queued > 0);
        if (c.queued == 0) continue;
        const NpcMove& first = queuedMove(*npc, 0);
        EXPECT_EQ(first.startX, c.x);
        EXPECT_EQ(first.startY, c.y);
        EXPECT_EQ(first.dx, c.dx);
        EXPECT_EQ(first.dy, c.dy);
        if (c.queued == 1) {
            EXPECT_DOUBLE_EQ(first.time, c.time);
        }
        EXPECT_EQ(first.options, c.options);
    }

    // The 165 record glides from (30, 32) to (31, 32) in ten frames and then tells the script.
    npc->cancelQueuedMoves();
    give(165, npcId(5) + halfTileRecord);
    // A tenth of a tile per frame: after nine frames the NPC is at 30 + 0.9, compared with a
    // tolerance because of rounding. The tenth frame has to land on 31 exactly and remove the move
    // from the queue.
    for (int i = 0; i < 9; ++i) start->animateNPCs();
    EXPECT_NEAR(npc->getlocalx(), 30.9, 1e-9);
    start->animateNPCs();
    EXPECT_EQ(npc->getlocalx(), 31.0);
    EXPECT_EQ(npc->getlocaly(), 32.0);
    EXPECT_EQ(npc->moveQueue->count(), 0);
}

TEST_F(NpcPackets, MovementsFindTheirNpcByTheIdRule) {
    TServerLevel* packetLevel = level("start.nw");
    TServerLevel* elsewhere = level("other.nw");
    TServerNPC* levelFive = levelNpc(5, packetLevel);
    TServerNPC* otherFive = levelNpc(5, elsewhere);
    TServerNPC* global = globalNpc(1005, elsewhere);
    // A global NPC with id 0 is put into the registry and into the packet level, so the last case
    // proves that id 0 is refused by rule and not merely unknown.
    TServerNPC* zero = globalNpc(0, packetLevel);
    const std::string record = chars({92, 96, 134, 132, 32, 42, 40});
    struct Case {
        const char* name;
        int id;
        bool packetLevelSet;
        TServerNPC* moved;
    } cases[] = {
        {"level NPC of the packet level", 5, true, levelFive},
        {"level NPC without a packet level", 5, false, nullptr},
        {"global NPC in another level", 1005, true, global},
        {"global NPC without a packet level", 1005, false, global},
        {"id 0", 0, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (TServerNPC* npc : {levelFive, otherFive, global, zero}) npc->cancelQueuedMoves();
        client->packetLevel = c.packetLevelSet ? packetLevel : nullptr;
        give(165, npcId(c.id) + record);
        // All four NPCs are checked, so a move that went to the other NPC with id 5 would show up,
        // not just one that is missing.
        for (TServerNPC* npc : {levelFive, otherFive, global, zero})
            EXPECT_EQ(npc->moveQueue->count(), npc == c.moved ? 1 : 0) << npc->id;
    }
}

// Every way the server deletes an NPC or moves it to another level leaves no level stepping it
// (the sanitizer sees a dead NPC stepped).
TEST_F(NpcPackets, DeletedOrMovedNpcsLeaveEveryMovingList) {
    const std::string record = chars({92, 96, 134, 132, 32, 42, 32});
    struct Case {
        const char* name;
        int packet;  // 194: the NPC part, deleteAllNpcs
        int id;
        bool deleted;
        bool moved;
    } cases[] = {
        {"29", 29, 1005, true, false},
        {"150", 150, 5, true, false},
        {"151", 151, 5, true, false},
        {"194", 194, 5, true, false},
        {"194, global", 194, 1005, true, false},
        {"24, to another level", 24, 1005, false, true},
        {"24, level NPC to none", 24, 5, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TServerLevel* start = level("start.nw");
        TServerLevel* other = level("other.nw");
        client->packetLevel = start;
        // The same border as in the packets: ids below 1000 are made as level NPCs, the others as
        // registered global ones.
        TServerNPC* npc = c.id < 1000 ? levelNpc(c.id, start) : globalNpc(c.id, start);
        const TVarHandle held(npc);
        // A second moving NPC in the same level, so the moving list has another entry beside the
        // one under test when that one is taken out.
        TServerNPC* bystander = levelNpc(7, start);
        give(165, npcId(c.id) + record);
        give(165, npcId(7) + record);
        ASSERT_EQ(start->movingNPCs->count(), 2);
        // A second list that names it (a map's, rebuilt from its NPCs).
        other->movingNPCs = new TList;
        // A moved NPC must get into this list through the packet itself, so it is not entered by
        // hand; the count of 1 below would prove nothing otherwise.
        if (!c.moved) other->movingNPCs->add(npc);

        if (c.packet == 29) give(29, npcId(c.id));
        if (c.packet == 150) give(150, shortString("start.nw") + npcId(c.id));
        if (c.packet == 151) give(151, "");
        if (c.packet == 194) deleteAllNpcs();
        if (c.packet == 24) give(24, npcId(c.id) + chars({52, 60}) + (c.moved ? "other.nw" : ""));

        EXPECT_EQ(held.get() == nullptr, c.deleted);
        if (c.deleted) {
            EXPECT_EQ(other->movingNPCs->count(), 0);
        }
        if (c.moved) {
            ASSERT_EQ(other->movingNPCs->count(), 1) << "its new level steps it";
            EXPECT_EQ(other->movingNPCs->get(0), npc);
        }
        // npc may be deleted by now. Its address is only compared here, not followed.
        for (int i = 0; i < start->movingNPCs->count(); ++i) EXPECT_NE(start->movingNPCs->get(i), npc);
        // Both levels are stepped after the deletion, because a forgotten entry does its harm when
        // the list is used.
        start->animateNPCs();
        other->animateNPCs();
        if (c.moved) {
            // Packet 24 put the NPC at x 10, but the queued move starts at x 30. One frame takes
            // it a tenth of its 1 tile, to 30.1.
            EXPECT_NEAR(npc->getlocalx(), 30.1, 1e-9) << "the move begins at its own start";
        }
        // The NPCs are deleted while both levels are still in the level list; only then are the
        // levels taken off it, since the next case lists its levels under the same names.
        deleteAllNpcs();
        (void)bystander;
        levelList().remove(start);
        levelList().remove(other);
    }
}

// --- finding the NPC a packet names -------------------------------------------------------------

TEST_F(NpcPackets, NpcIdsBelowAThousandBelongToThePacketLevel) {
    TServerLevel* packetLevel = level("start.nw");
    TServerNPC* levelFirst = levelNpc(1, packetLevel);
    TServerNPC* levelLast = levelNpc(999, packetLevel);
    // The NPCs without a variable are decoys on the wrong side of the border: 1000 in the level,
    // and 999, 0 and -1 in the global table. A lookup in the wrong table would return one of them
    // instead of the expected result.
    levelNpc(1000, packetLevel);
    TServerNPC* globalFirst = globalNpc(1000, nullptr);
    globalNpc(999, nullptr);
    globalNpc(0, nullptr);
    globalNpc(-1, nullptr);

    struct Row {
        const char* name;
        int32_t id;
        bool packetLevelSet;
        TServerNPC* expected;
    };
    // The rows test both sides of each border: 0 and 1, then 999 and 1000. Without a packet level
    // 999 is not found, although the global table holds an NPC with that id.
    const std::vector<Row> rows = {
        {"0 is no NPC", 0, true, nullptr},
        {"negative", -1, true, nullptr},
        {"most negative", INT32_MIN, true, nullptr},
        {"1 in the packet level", 1, true, levelFirst},
        {"999 in the packet level", 999, true, levelLast},
        {"999 without a packet level", 999, false, nullptr},
        {"1000 from the global table", 1000, true, globalFirst},
        {"1000 without a packet level", 1000, false, globalFirst},
        {"missing from the global table", 5000, true, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        client->packetLevel = row.packetLevelSet ? packetLevel : nullptr;
        EXPECT_EQ(findNPCById(row.id), row.expected);
    }
}

}  // namespace
}  // namespace npc_packets_test
