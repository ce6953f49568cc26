// The player's event fan-out (weapons, the players around it, its level or map), the level-entry
// notice and the chat text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "anim/TLevelObject.h"
#include "base/hooks.h"
#include "client/hooks.h"
#include "level/TServerLevel.h"
#include "net/NetClientNetwork.h"
#include "net/tests/OnlineSwitch.h"
#include "player/TPlayer.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/StringHelpers.h"

// Everything below is local to this file (the tests build in unity batches).
namespace player_events_test {

namespace {

using testing_support::bytes;

// Listeners write through this global because those handed to a level have no link to the fixture.
// It points at the fixture's lines while a test runs and is null otherwise.
std::vector<std::string>* journal = nullptr;

// Anything that receives events: notes its label, the event id and the parameters it got.
class Listener : public TLevelObject {
public:
    explicit Listener(const char* label) : label(label) {}
    // Builds one line per event. Event 16 with the cells 65, a and 0 reads "sword 16 [65,a,0]".
    // Without parameters there are no brackets at all, which differs from the "[]" of an empty
    // array. The base class is not called, so a listener only records.
    void receiveEvent(const TString& function, script_event event, TKelnoVar* params) override {
        (void)function;
        std::string line = label + " " + std::to_string(static_cast<int>(event));
        if (params) {
            line += " [";
            for (int i = 0; i < params->getArraySize(); ++i)
                line += (i ? "," : "") + bytes(params->getArrayCellString(i));
            line += "]";
        }
        // Events that arrive outside a test's lifetime, when no journal is set, are dropped.
        if (journal) journal->push_back(line);
    }
    std::string label;
};

// The player's weapon list as scripts see it: an array of weapon objects.
class WeaponArray : public TKelnoVar {
public:
    int getArraySize() override { return static_cast<int>(items.size()); }
    // An index outside the array gives null instead of reading past the vector.
    TKelnoVar* getArrayCellObject(int index) override {
        return index >= 0 && index < getArraySize() ? items[static_cast<size_t>(index)] : nullptr;
    }
    std::vector<TKelnoVar*> items;
};

std::vector<std::string>* sentChat = nullptr;

// The network client with the nearby chat recorded.
class ChatNetwork final : public NetClientNetwork {
public:
    // Records the text and does not call the base, so the message stops here.
    void sendNearbyChat(const TString& text) override {
        if (sentChat) sentChat->push_back(bytes(text));
    }
};

class PlayerEvents : public ::testing::Test {
protected:
    PlayerEvents() : network_(currentServerName()) {
        journal = &lines;
        sentChat = &chats;
        player = new TPlayer(1);
        // The fixture's array stands in for the player's own weapon list, which is kept so the
        // destructor can put it back.
        savedWeapons_ = player->weapons;
        weapons.items = {&sword, &bow};
        player->weapons = &weapons;
        level = new TServerLevel(TString("square.kelno"));
        level->players.add(&walker);
        level->players.add(&sitter);
        level->npcs.add(new Listener("npc"));
    }
    // The order matters. The player gets its own weapon list back and leaves its level and map
    // while they still exist; only then are the player, the level and the map deleted. The globals
    // are cleared last, so events raised during the teardown still find a live journal.
    ~PlayerEvents() override {
        player->weapons = savedWeapons_;
        if (player->level) player->setLevel(nullptr);
        player->currentMap = nullptr;
        delete player;
        delete level;
        delete map;
        journal = nullptr;
        sentChat = nullptr;
    }

    ScopedValue<TString> network_;
    net_test::OnlineSwitch server_;
    ChatNetwork clientNetwork_;
    // Declared after the network it installs, so it is taken down before that object is destroyed.
    ScopedSeam<ClientNetwork> clientNetworkSeam_{clientNetwork_};
    std::vector<std::string> lines;
    std::vector<std::string> chats;
    TPlayer* player = nullptr;
    TKelnoVar* savedWeapons_ = nullptr;
    WeaponArray weapons;
    Listener sword{"sword"};
    Listener bow{"bow"};
    Listener walker{"walker"};
    Listener sitter{"sitter"};
    TServerLevel* level = nullptr;
    TServerLevel* map = nullptr;
};

TEST_F(PlayerEvents, AnEventReachesTheWeaponsThenThePlayersThenTheLevel) {
    player->setLevel(level);
    player->triggerEvent(static_cast<script_event>(3));
    EXPECT_EQ(lines, (std::vector<std::string>{"sword 3", "bow 3", "walker 3", "sitter 3", "npc 3"}));
}

TEST_F(PlayerEvents, OnAMapTheMapsPlayersAndTheMapTakeTheLevelsPlace) {
    // The level is set as well, with its walker, sitter and NPC, so their absence from the result
    // shows that the map replaces the level instead of adding to it.
    map = new TServerLevel(TString("world.gmap"));
    map->npcs.add(new Listener("map npc"));
    TList mapPlayers;
    Listener traveller("traveller");
    mapPlayers.add(&traveller);
    player->setLevel(level);
    player->currentMap = map;
    TList* savedMapPlayers = player->mapPlayers;
    // The list is a local of this test. The player's own must be back before the local goes out of
    // scope and the fixture deletes the player.
    player->mapPlayers = &mapPlayers;
    player->triggerEvent(static_cast<script_event>(12));
    player->mapPlayers = savedMapPlayers;
    EXPECT_EQ(lines, (std::vector<std::string>{"sword 12", "bow 12", "traveller 12", "map npc 12"}));
}

TEST_F(PlayerEvents, WithoutALevelOnlyThePlayerHearsIt) {
    player->triggerEvent(static_cast<script_event>(3));
    // The weapons count as part of the player, so they hear the event even without a level.
    EXPECT_EQ(lines, (std::vector<std::string>{"sword 3", "bow 3"}));
}

TEST_F(PlayerEvents, ParametersArriveAsAnArrayOfTheCommaSeparatedParts) {
    player->setLevel(level);
    // The text is split at the commas, and the listener joins the cells again in the same order.
    player->triggerEventWithParams(static_cast<script_event>(16), TString("65,a,0"));
    EXPECT_EQ(lines, (std::vector<std::string>{"sword 16 [65,a,0]", "bow 16 [65,a,0]", "walker 16 [65,a,0]",
                                               "sitter 16 [65,a,0]", "npc 16 [65,a,0]"}));
}

TEST_F(PlayerEvents, EnteringALevelGreetsThePlayerAndRemembersTheLevel) {
    player->setLevel(level);
    player->mapLevelX = 2;
    player->mapLevelY = 1;
    player->notifyLevelEntered();
    // Asserted, not just expected, because the next two checks index into the list.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "sword 0");
    EXPECT_EQ(lines[1], "bow 0");
    for (const std::string& line : lines) EXPECT_NE(line, "walker 0") << "other players are not told";
    EXPECT_NE(std::find(lines.begin(), lines.end(), "npc 0"), lines.end()) << "the level greets its NPCs";
    EXPECT_EQ(bytes(player->levelEntryText), bytes(level->levelName));
    // The two map coordinates differ, so this check would also catch them being swapped.
    EXPECT_EQ(player->levelEntryA, 2);
    EXPECT_EQ(player->levelEntryB, 1);
}

TEST_F(PlayerEvents, EnteringNothingOnlyGreetsThePlayer) {
    // A text set beforehand shows that without a level the remembered one is left as it was.
    player->levelEntryText = TString("before.kelno");
    player->notifyLevelEntered();
    EXPECT_EQ(lines, (std::vector<std::string>{"sword 0", "bow 0"}));
    EXPECT_EQ(bytes(player->levelEntryText), "before.kelno");
}

TEST_F(PlayerEvents, ChatIsSentOnceAndOnlyWhenAsked) {
    struct Step {
        const char* text;
        bool send;
        bool online;
        // What reaches the players near by, and whether attribute 12 is marked.
        std::vector<std::string> sent;
        bool marked;
    };
    // The steps build on each other, since the chat text carries over. The second "hi" equals the
    // first, so it is neither sent nor marked. "quiet" is stored without being sent or marked, and
    // "offline" is marked although nothing goes out. The empty text differs from "offline", so
    // clearing the chat is sent as a message too.
    const Step steps[] = {
        {"hi", true, true, {"hi"}, true},   {"hi", true, true, {}, false}, {"quiet", false, true, {}, false},
        {"offline", true, false, {}, true}, {"", true, true, {""}, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string("chat \"") + step.text + "\"");
        server_.setOnline(step.online);
        chats.clear();
        // Only the mark and the recorded messages are reset between steps; the chat text must
        // stay, because the next step is compared with it.
        player->clearChanged(12);
        player->setChat(TString(step.text), step.send);
        EXPECT_EQ(bytes(player->chat), step.text);
        EXPECT_EQ(chats, step.sent);
        EXPECT_EQ(player->isChanged(12), step.marked);
    }
}

}  // namespace

}  // namespace player_events_test
