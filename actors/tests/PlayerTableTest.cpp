// The script class "TServerPlayer" beyond the position: counter bounds, read-only entries, the
// waiting-message functions, the nickname split into name and guild with the events it raises,
// and the attribute number conversions. Read and written through the class table as the script
// machine does.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "actors/TServerNPC.h"
#include "actors/TServerPlayer.h"
#include "actors/tests/PlayerTestWorld.h"
#include "anim/StandardAnimations.h"
#include "base/TStringList.h"
#include "client/hooks.h"
#include "script/TProperties.h"
#include "script/TScriptMachine.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "testing/StringHelpers.h"
#include "testing/vm/VmTestWorld.h"
#include "vm/TQueuedEvent.h"
#include "vm/TScriptStateImpl.h"

// Everything below is local to this file (the tests build in unity batches).
namespace player_table_test {

namespace {

using actors_test::PlayerWorld;
using testing_support::bytes;

// Drives script entries by name through their readers, writers and functions, and compares what a
// script would see with the C++ fields of players made by PlayerWorld. The first fixture has no
// script universe; PlayerNicks derives from it and adds a script world with one object that
// catches events, so a nickname change can be judged by the player ids its events carry. Queued
// events build up until they are cleared, so those tests empty the queue between steps. Tests that
// put players into the universe's lists take them out again at the end.
TScriptProperty* entry(const char* name) {
    return actors_test::playerEntry(name);
}

// The object travels as the first argument and the extras follow it. The result is read as a bool,
// so a caller that only wants the side effect, as with showprofile, ignores it.
bool call(const char* name, TKelnoVar* object, std::vector<TNativeValue> extra = {}) {
    std::vector<TNativeValue> args{TNativeValue::ofObject(object)};
    args.insert(args.end(), extra.begin(), extra.end());
    return entry(name)->function(args).asBool();
}

class PlayerTable : public ::testing::Test {
protected:
    // Being a base class member, it is built before the script world that PlayerNicks adds and
    // destroyed after it.
    PlayerWorld world_;
};

// Two rules are at work. Bombs, darts and kelnats ignore a write outside their range: -1 after 99
// bombs still reads 99, not 0. The ap and mp entries pull the value to the nearest bound instead,
// so 150 reads 100 and -3 reads 0. For glovepower only the lower bound is covered.
TEST_F(PlayerTable, CountersKeepTheirBounds) {
    struct Row {
        const char* name;
        double written;
        // What the same entry gives back right after the write. For a refused write this depends
        // on the rows above, so moving or removing a row can change what later ones expect.
        double read;
    };
    // In order on one player: an ignored write keeps the value before it.
    const Row rows[] = {
        {"bombs", 99, 99},
        {"bombs", 100, 99},
        {"bombs", -1, 99},
        {"bombs", 0, 0},
        {"darts", 42, 42},
        {"darts", 100, 42},
        {"darts", -5, 42},
        {"kelnats", 9999999, 9999999},
        {"kelnats", 10000000, 9999999},
        {"kelnats", -1, 9999999},
        {"rupees", 25, 25},
        {"kelnats", 30, 30},
        {"rupees", 10000000, 30},
        {"ap", 150, 100},
        {"ap", -3, 0},
        {"ap", 61, 61},
        {"mp", -5, 0},
        {"mp", 130, 100},
        {"mp", 7, 7},
        {"glovepower", -1, 0},
        {"glovepower", 3, 3},
    };
    TServerPlayer& p = world_.player();
    for (const Row& row : rows) {
        entry(row.name)->writeFloat(&p, row.written);
        EXPECT_EQ(entry(row.name)->readFloat(&p), row.read) << row.name << " written " << row.written;
    }
    // Both names reach one count. In the rows, 30 goes in through kelnats and the refused rupees
    // write then reads 30; separate counts would have given the earlier 25.
    EXPECT_EQ(entry("rupees")->readFloat(&p), entry("kelnats")->readFloat(&p));
}

// Only the presence of a setter is looked at, not what it does. The names are listed by hand, so a
// new entry is covered once it is added to one of the two lists.
TEST_F(PlayerTable, OnlyTheseEntriesAcceptWrites) {
    const std::set<std::string> writable = {
        "ap",   "bombs", "darts",   "glovepower", "kelnats",   "mp",       "rupees", "isbuddy", "isignored",
        "nick", "chat",  "headimg", "headset",    "shieldimg", "swordimg", "x",      "y"};
    const char* readOnly[] = {
        "fullhearts",    "hearts",         "hp",           "maxhp",    "shieldpower",    "swordpower",
        "account",       "communityname",  "guild",        "id",       "isadmin",        "ischannel",
        "ischannelopen", "ischanneluser",  "isexternal",   "isfemale", "isignoring",     "isloggedin",
        "ismale",        "ismuted",        "ismuting",     "language", "languagedomain", "messagebubble",
        "platform",      "playerlisticon", "playersindex", "rating",   "ratingd",        "attached",
        "levelname"};
    for (const std::string& name : writable) EXPECT_TRUE(entry(name.c_str())->setter) << name;
    for (const char* name : readOnly) EXPECT_FALSE(entry(name)->setter) << name;
}

TEST_F(PlayerTable, HeartsAndPowersAreReadOnlyOnAPlayer) {
    TServerPlayer& p = world_.player();
    p.setHP(2.5);
    p.setSwordPower(2);
    p.setShieldPower(3);
    // 0.5 differs from all the values set above, so a write that got through would show in the
    // reads below.
    for (const char* name : {"hearts", "hp", "swordpower", "shieldpower"}) entry(name)->writeFloat(&p, 0.5);
    EXPECT_EQ(entry("hearts")->readFloat(&p), 2.5);
    EXPECT_EQ(entry("hp")->readFloat(&p), 2.5);
    EXPECT_EQ(entry("swordpower")->readFloat(&p), 2);
    EXPECT_EQ(entry("shieldpower")->readFloat(&p), 3);
}

// The NPC's table inherits this one and makes the four writable for NPCs.
TEST_F(PlayerTable, HeartsAndPowersAreWritableOnAnNPC) {
    TProperties* npcTable = TServerNPC::table();
    // With a shared table the look-ups below would find the player's own entries, which have no
    // setter for these four names.
    if (npcTable == TServerPlayer::table()) GTEST_SKIP() << "NPCs have no table of their own yet";
    npcTable->resolveParent();
    for (const char* name : {"hearts", "hp", "swordpower", "shieldpower"}) {
        TScriptProperty* npcEntry = npcTable->findProperty(TString(name));
        ASSERT_NE(npcEntry, nullptr) << name;
        EXPECT_TRUE(npcEntry->setter) << name;
    }
    EXPECT_NE(npcTable->findProperty(TString("ismasspm")), nullptr) << "inherited from the player's";
}

TEST_F(PlayerTable, WaitingMessageMarksNeedTheQuotedMarkers) {
    struct Row {
        const char* text;
        bool staff;
        bool mass;
        bool guild;
        bool waiting;
        // 4 for staff, 1 for a mass message, 2 for a guild message, 3 for other waiting text and
        // -1 for none. Staff comes before the kind of message: the same quoted mass text gives 1
        // in the second row and 4 in the sixth.
        int bubble;
    };
    // The quotation marks belong to the marker and its case counts. Without the quotes, or with a
    // small "mass", the text still waits but is an ordinary message with bubble 3.
    const Row rows[] = {
        {"Mass message: hi", false, false, false, true, 3},
        {"\"Mass message:\" hi", false, true, false, true, 1},
        {"\"mass message:\" hi", false, false, false, true, 3},
        {"Guild message: hi", false, false, false, true, 3},
        {"\"Guild message:\" hi", false, false, true, true, 2},
        {"\"Mass message:\" hi", true, true, false, true, 4},
        {"", false, false, false, false, -1},
    };
    TServerPlayer& p = world_.player();
    for (const Row& row : rows) {
        p.pmText = row.text;
        p.isStaff = row.staff;
        EXPECT_EQ(call("ismasspm", &p), row.mass) << row.text;
        EXPECT_EQ(call("isguildpm", &p), row.guild) << row.text;
        EXPECT_EQ(call("pmswaiting", &p), row.waiting) << row.text;
        EXPECT_EQ(entry("messagebubble")->readFloat(&p), row.bubble) << row.text;
    }
    // The last row left the staff flag off, so with the text cleared the message to everybody is
    // all that can move the bubble from -1 to 0.
    p.pmText.clear();
    p.toallMessages->add(TString("hello all"));
    EXPECT_EQ(entry("messagebubble")->readFloat(&p), 0) << "only a message to everybody";
}

TEST_F(PlayerTable, ExternalWindowsAndTheProfileWithoutAUniverse) {
    TServerPlayer& p = world_.player();
    // The precondition of the whole test: the calls below have to cope with no universe at all. A
    // universe left current by another test would make their results mean something else, so the
    // test stops here.
    ASSERT_EQ(static_cast<TScriptUniverse*>(currentUniverse), nullptr);
    EXPECT_FALSE(call("openExternalPM", &p, {TNativeValue::ofBool(true)}));
    EXPECT_FALSE(call("openExternalPM", &p, {TNativeValue::ofBool(false)}));
    EXPECT_FALSE(call("openExternalHistory", &p));
    call("showprofile", &p);  // nothing to tell
    EXPECT_EQ(entry("playersindex")->readFloat(&p), -1);
}

TEST_F(PlayerTable, IdentityReadsAndTheLanguageDomain) {
    TServerPlayer& p = world_.player(7);
    p.male = false;
    p.language = "German";
    p.rating = 1620;
    p.ratingDeviation = 80;
    EXPECT_EQ(entry("id")->readFloat(&p), 7);
    EXPECT_TRUE(entry("isfemale")->readFloat(&p));
    EXPECT_FALSE(entry("ismale")->readFloat(&p));
    EXPECT_EQ(bytes(entry("languagedomain")->readString(&p)), "de");
    EXPECT_EQ(entry("rating")->readFloat(&p), 1620);
    EXPECT_EQ(entry("ratingd")->readFloat(&p), 80);
    // A language without a known domain falls back to "en".
    p.language = "Klingon";
    EXPECT_EQ(bytes(entry("languagedomain")->readString(&p)), "en");

    entry("isbuddy")->writeFloat(&p, 1);
    entry("isignored")->writeFloat(&p, 1);
    EXPECT_TRUE(p.buddy);
    EXPECT_TRUE(p.ignored);
    // Written through the entry but checked on the field, which shows where the setter stores it:
    // swordimg ends up in sword.
    entry("swordimg")->writeString(&p, TString("sword3.png"));
    entry("chat")->writeString(&p, TString("hello"));
    EXPECT_EQ(bytes(p.sword), "sword3.png");
    EXPECT_EQ(bytes(p.chat), "hello");
}

TEST_F(PlayerTable, AttachedOnlyToTheNPCWhoseScriptRuns) {
    TServerPlayer& p = world_.player(1);
    TServerPlayer& carrier = world_.player(2);
    TServerPlayer& other = world_.player(3);
    p.setAttachedTo(&carrier);
    EXPECT_EQ(entry("attachedtoobject")->readObject(&p), static_cast<TKelnoVar*>(&carrier));
    EXPECT_FALSE(entry("attached")->readFloat(&p)) << "no script runs";
    // The entry compares the carrier with the NPC whose script is running, so the same attachment
    // reads true here and false once another one is current.
    currentNPC = &carrier;
    EXPECT_TRUE(entry("attached")->readFloat(&p));
    currentNPC = &other;
    EXPECT_FALSE(entry("attached")->readFloat(&p));
    // currentNPC is shared beyond this test and the fixture does not restore it. A failed EXPECT
    // does not leave the test, so the reset is reached even then.
    currentNPC = nullptr;
    p.setAttachedTo(nullptr);
}

TEST(PlayerAttributeIds, KaniAttributeNumbersRoundTrip) {
    // Shows that the two conversions undo each other, which would also hold if both were shifted
    // by the same amount; the fixed pairs below pin the actual numbers.
    for (int n = 1; n <= 30; ++n) EXPECT_EQ(attributeIdToAttrIndex(attrIndexToAttributeId(n)), n) << n;
    // The pairs sit on both sides of two jumps: 1 and 5 are index plus 36, 6 and 9 plus 40, 10 and
    // 30 plus 44. The ids therefore skip from 41 to 46 and from 49 to 54.
    const std::pair<int, int> edges[] = {{1, 37}, {5, 41}, {6, 46}, {9, 49}, {10, 54}, {30, 74}};
    for (const auto& [index, id] : edges) EXPECT_EQ(attrIndexToAttributeId(index), id) << index;
}

TEST(PlayerGuilds, ExtractGuild) {
    struct Row {
        const char* text;
        const char* guild;
    };
    // The guild is the text from the first "(" to the next ")" after it, with its spaces kept. A
    // ")" before that is passed over, a second pair is ignored, and a missing ")" means no guild.
    const Row rows[] = {{"Bob (Knights)", "Knights"},
                        {"Bob", ""},
                        {"", ""},
                        {"Bob (Knights", ""},
                        {"(Knights) Bob", "Knights"},
                        {"Bob ( Big Knights )", " Big Knights "},
                        {"Bob) (x)", "x"},
                        {"Bob (a) (b)", "a"}};
    for (const Row& row : rows) EXPECT_EQ(bytes(extractGuild(TString(row.text))), row.guild) << row.text;
}

// The nickname written by the server or by a script splits into the plain name and the guild.
class PlayerNicks : public PlayerTable {
protected:
    PlayerNicks() {
        catcher_ = vm_.addObject("catcher");
        // Has to come before the cast, which reads the scriptState of the object.
        catcher_->createScriptState();
        state_ = dynamic_cast<TScriptStateImpl*>(catcher_->scriptState);
        state_->catchEvent("universe", "onPlayerChanges", TString());
        // Starts the tests with an empty queue, whatever the setup put there.
        state_->clearEventQueue();
    }

    // The ids of the players the scripts were told about, in order.
    std::vector<int> changed() {
        std::vector<int> ids;
        for (int i = 0; i < state_->queuedCount(); ++i) {
            TKelnoVar* params = state_->queuedAt(i)->params;
            // Cell 1 of the parameters holds the player's id. An event without parameters becomes
            // -1000, so it shows up as a mismatch in the expected list instead of a null access.
            ids.push_back(params ? static_cast<int>(params->getArrayCellFloat(1)) : -1000);
        }
        // Each call thus reports only what happened since the last one, and a call whose result is
        // dropped serves as a reset.
        state_->clearEventQueue();
        return ids;
    }

    testing_support::VmTestWorld vm_;
    TKelnoVar* catcher_ = nullptr;
    TScriptStateImpl* state_ = nullptr;
};

TEST_F(PlayerNicks, NameAndGuild) {
    struct Row {
        const char* nick;
        const char* plain;
        const char* guild;
    };
    // The plain name is what stands before the first "(", trimmed at both ends. It is cut there
    // even if the bracket never closes, and is empty if the bracket comes first. The nick itself
    // keeps the text as written, spaces included.
    const Row rows[] = {{"Bob (Knights)", "Bob", "Knights"},
                        {"Bob", "Bob", ""},
                        {"Bob (Knights", "Bob", ""},
                        {"(Knights) Bob", "", "Knights"},
                        {"  Bob   (Knights)", "Bob", "Knights"}};
    TServerPlayer& p = world_.player(12);
    for (const Row& row : rows) {
        entry("nick")->writeString(&p, TString(row.nick));
        EXPECT_EQ(bytes(p.nick), row.nick);
        EXPECT_EQ(bytes(p.plainNick), row.plain) << row.nick;
        EXPECT_EQ(bytes(p.guild), row.guild) << row.nick;
        EXPECT_EQ(bytes(entry("guild")->readString(&p)), row.guild) << row.nick;
        // One event for each write, and the queue is emptied for the next row.
        EXPECT_EQ(changed(), std::vector<int>{12}) << row.nick;
    }
}

TEST_F(PlayerNicks, AnNPCsNickTellsNobody) {
    TServerPlayer& npc = world_.player(40);
    // Set before the nickname, since setNick looks at it: the guild is still split off, but no
    // event is raised.
    npc.isNPC = true;
    npc.setNick(TString("Guard (Castle)"));
    EXPECT_EQ(bytes(npc.guild), "Castle");
    EXPECT_TRUE(changed().empty());
}

TEST_F(PlayerNicks, AnExternalPlayerIsNeverStaff) {
    TServerPlayer& p = world_.player(5);
    // Starts as true, so the false below can only come from setNick clearing it.
    p.isStaff = true;
    p.external = true;
    p.setNick(TString("Ann (Staff)"));
    EXPECT_FALSE(p.isStaff);
}

TEST_F(PlayerNicks, TheLocalPlayersNewGuildTellsAboutBothGuilds) {
    TServerPlayer& local = world_.player(1);
    local.isLocalPlayer = true;
    local.setNick(TString("Me (Old)"));
    TServerPlayer& oldMate = world_.player(2);
    oldMate.setNick(TString("A (Old)"));
    TServerPlayer& newMate = world_.player(3);
    newMate.setNick(TString("B (New)"));
    TServerPlayer& stranger = world_.player(4);
    stranger.setNick(TString("C (Else)"));
    TServerPlayer& guildless = world_.player(5);
    guildless.setNick(TString("D"));
    // The local player is not put into this list, yet its own id is expected first in each result
    // below.
    TList& known = *vm_.universe()->allPlayers;
    for (TServerPlayer* p : {&oldMate, &newMate, &stranger, &guildless})
        known.add(static_cast<TKelnoVar*>(p));
    // Drops the events raised by the nicknames given during the setup.
    changed();

    local.setNick(TString("Me (New)"));
    // Going from Old to New names the player itself, then 2 from the guild it left and 3 from the
    // one it joined. 4 belongs to another guild and 5 to none.
    EXPECT_EQ(changed(), (std::vector<int>{1, 2, 3}));
    local.setNick(TString("Me2 (New)"));
    EXPECT_EQ(changed(), std::vector<int>{1}) << "the guild stayed";
    local.setNick(TString("Me"));
    // Leaving New names 3 again. Player 5 has an empty guild too, but two empty guilds do not
    // count as the same one.
    EXPECT_EQ(changed(), (std::vector<int>{1, 3})) << "an empty guild has no members";
    for (TServerPlayer* p : {&oldMate, &newMate, &stranger, &guildless})
        known.remove(static_cast<TKelnoVar*>(p));
}

TEST_F(PlayerNicks, ShowProfileAndThePlayersIndex) {
    TServerPlayer& p = world_.player(9);
    TServerPlayer& q = world_.player(10);
    state_->catchEvent("universe", "onOpenProfileWindow", TString());
    TList& players = *vm_.universe()->players;
    players.add(static_cast<TKelnoVar*>(&q));
    // The index is the position in the universe's players list: -1 while only q is in it, then 1
    // once p is added behind q.
    EXPECT_EQ(entry("playersindex")->readFloat(&p), -1);
    players.add(static_cast<TKelnoVar*>(&p));
    EXPECT_EQ(entry("playersindex")->readFloat(&p), 1);
    call("showprofile", &p);
    ASSERT_EQ(state_->queuedCount(), 1);
    // This event carries the player object itself in cell 0, unlike the change events, whose id is
    // read from cell 1.
    EXPECT_EQ(state_->queuedAt(0)->params->getArrayCellObject(0), static_cast<TKelnoVar*>(&p));
    state_->clearEventQueue();
    players.remove(static_cast<TKelnoVar*>(&p));
    players.remove(static_cast<TKelnoVar*>(&q));
}

}  // namespace

}  // namespace player_table_test
