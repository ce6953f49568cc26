// Messages to everybody (packet 13) and private messages (37) from other players through the
// client's dispatch table, and the client's own private messages (packet 28): the events, the
// waiting texts, the histories and the automatic answer to ignored players.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/ChatPackets.h"
#include "actors/TServerPlayer.h"
#include "actors/tests/ChatTestWorld.h"
#include "base/TList.h"
#include "base/TStringList.h"
#include "client/settings/ClientOptions.h"
#include "net/PrivateMessages.h"
#include "net/TClient.h"
#include "testing/StringHelpers.h"
#include "tools/kasm/Kasm.h"

// Everything below is local to this file (the tests build in unity batches).
namespace chat_packets_test {

namespace {

using actors_test::ChatWorld;
using actors_test::historyRecords;
using testing_support::bytes;
using testing_support::str;

// --- packet bytes, written here rather than with the client's own codec -----------------------

std::string id2(int id) {
    // The id is split into two seven-bit halves, high half first, each shifted up by 32. So 7
    // becomes the bytes 32 and 39, and 200 (1 * 128 + 72) becomes 33 and 104, which reads "!h".
    return {static_cast<char>(32 + (id >> 7)), static_cast<char>(32 + (id & 127))};
}

// After the sender's id comes one length byte, again shifted by 32, so "hi" is announced by byte
// 34. One byte has room for 223 characters at most; a longer text would wrap the length.
std::string toall(int id, const std::string& text) {
    return id2(id) + static_cast<char>(32 + text.size()) + text;
}

// The quotes belong to the text: this is one quoted field with nothing after it, and it is used as
// a whole message both when received and when sent.
const std::string kIgnoreAnswer = "\"Your messages are ignored.\"";

// Each test gets a fresh world, so players, caught events and history files do not carry over from
// one test to the next.
class ChatPackets : public ::testing::Test {
protected:
    // The data starts behind the packet number, which is passed separately.
    void give(int id, const std::string& data) { world.client().dispatch(id, str(data)); }
    std::vector<std::string> toallsOf(TServerPlayer& p) { return testing_support::itemsOf(*p.toallMessages); }

    ChatWorld world;
};

// --- packet 13 -------------------------------------------------------------------------------

TEST_F(ChatPackets, ToallsRaiseTheirEventEachTimeAndAreKeptOnce) {
    TServerPlayer& ann = world.online(7, "ann", "Ann");
    give(13, toall(7, "hi"));
    give(13, toall(7, "hi"));
    give(13, toall(7, "ho"));
    // This text was kept before, but it is not the newest one any more, so it is stored again. A
    // repeat is left out just when it equals the last text kept, which is why the second "hi" is
    // missing from the list below.
    give(13, toall(7, "hi"));
    EXPECT_EQ(world.events(),
              (std::vector<std::string>{"ontoall hi", "ontoall hi", "ontoall ho", "ontoall hi"}));
    EXPECT_EQ(toallsOf(ann), (std::vector<std::string>{"hi", "ho", "hi"}));

    // With the three texts from above this makes 54, four more than the list holds. The oldest
    // four go (hi, ho, hi and t0), which leaves t1 at the front and t50 at index 49.
    for (int i = 0; i < 51; ++i) give(13, toall(7, "t" + std::to_string(i)));
    ASSERT_EQ(ann.toallMessages->count(), 50);
    EXPECT_EQ(bytes(ann.toallMessages->get(0)), "t1");
    EXPECT_EQ(bytes(ann.toallMessages->get(49)), "t50");
}

TEST_F(ChatPackets, ToallsThatAreDropped) {
    TServerPlayer& ann = world.online(7, "ann");
    TServerPlayer& bob = world.online(8, "bob");
    bob.ignored = true;
    struct Row {
        const char* name;
        std::string data;
    };
    // Each row stops at a different point: no length byte after the id, a length of 31 - 32 = -1,
    // an id that nobody online has, a sender marked as ignored, and not even an id.
    const Row rows[] = {
        {"too short", id2(7)},
        {"a negative length", id2(7) + char(31) + "hi"},
        {"an unknown sender", toall(9, "hi")},
        {"an ignored sender", toall(8, "hi")},
        {"no data", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        give(13, r.data);
        // Reading the events also empties the queue, so an event seen here belongs to this row
        // alone.
        EXPECT_TRUE(world.events().empty());
    }
    EXPECT_EQ(ann.toallMessages->count() + bob.toallMessages->count(), 0);

    // The options are shared by the whole program, so this one has to be turned back before the
    // length cases below, which expect their texts to be kept.
    clientOptions().noToAlls = true;
    give(13, toall(7, "hi"));
    EXPECT_TRUE(world.events().empty()) << "turned off";
    EXPECT_EQ(ann.toallMessages->count(), 0);
    clientOptions().noToAlls = false;

    // A length past the data takes what there is; a shorter one cuts the text.
    give(13, id2(7) + char(32 + 10) + "abc");
    give(13, id2(7) + char(32 + 1) + "xyz");
    // Ann's list holds these two texts and nothing else, which also shows that the dropped packets
    // above left no trace in it.
    EXPECT_EQ(toallsOf(ann), (std::vector<std::string>{"abc", "x"}));
}

// --- packet 37 -------------------------------------------------------------------------------

TEST_F(ChatPackets, PrivateMessagesGoToTheHistoryAndWait) {
    TServerPlayer& ann = world.online(7, "ann", "Ann (Guild)");
    // The rows build on each other: the waiting text is not cleared between them, so changing
    // their order changes what each one expects in "waiting".
    struct Row {
        const char* name;
        std::string message;
        std::string waiting;  // afterwards
        std::string stored;
    };
    const Row rows[] = {
        {"a plain message", "hello", "hello", "hello"},
        {"a second one is appended", "again", "hello,again", "again"},
        {"the mass-message field is dropped", "\"Mass message:\",hi", "hello,again,hi", "hi"},
        // The history holds the text as a token list, whose quote it is.
        {"a quote without a field end stays", "\"quoted", "hello,again,hi,\"quoted", "quoted"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        give(37, id2(7) + r.message);
        EXPECT_EQ(bytes(ann.pmText), r.waiting);
        // The world appends an event's second argument when there is one, so the bare name means
        // that the message text is not handed along as it is for "ontoall".
        EXPECT_EQ(world.events(), (std::vector<std::string>{"onpm"}));
        const std::vector<std::vector<std::string>> records = historyRecords(world.history("ann"));
        // back() on an empty vector is undefined, so the test has to stop here if no record was
        // written.
        ASSERT_FALSE(records.empty());
        // A record is its heading, cut before the time, then an empty line, then the text with one
        // line per token. Index 2 is therefore the first token of the message.
        EXPECT_EQ(records.back()[0], "Opposite");
        EXPECT_EQ(records.back()[2], r.stored);
    }
    EXPECT_NE(ann.pmTime, 0);
    // Only the first message of a waiting text is told on the console, without its text.
    EXPECT_EQ(world.log.texts("pms"), (std::vector<std::string>{"PM: received from ann:Ann (Guild)"}));
}

TEST_F(ChatPackets, AMassMessageWaitingFirstIsNotTold) {
    TServerPlayer& ann = world.online(7, "ann", "Ann");
    // A quoted field without its end stays in the text, marker and all.
    give(37, id2(7) + "\"Mass message:\" hi");
    // This one is plain, but it joins a text that is already waiting, so it is not told on the
    // console either.
    give(37, id2(7) + "more");
    EXPECT_EQ(bytes(ann.pmText), "\"Mass message:\" hi,more");
    EXPECT_TRUE(world.log.texts("pms").empty());
    // Once the waiting text is emptied, the next message counts as the first again and gets its
    // console line.
    ann.clearPMWaiting();
    give(37, id2(7) + "more");
    EXPECT_EQ(world.log.texts("pms"), (std::vector<std::string>{"PM: received from ann:Ann"}));
}

TEST_F(ChatPackets, TheIgnoreAnswerOnlyMarksTheSender) {
    TServerPlayer& ann = world.online(7, "ann");
    give(37, id2(7) + kIgnoreAnswer);
    give(37, id2(7) + kIgnoreAnswer);
    EXPECT_TRUE(ann.ignoring);
    // The event marks a change of the flag: the second answer finds it already set and raises
    // nothing.
    EXPECT_EQ(world.events(), (std::vector<std::string>{"onplayerchanges 7"})) << "once";
    EXPECT_TRUE(ann.pmText.isEmpty());
    EXPECT_FALSE(world.hasHistory("ann"));

    // An ordinary message shows that the sender is listening again, so it takes the flag back.
    give(37, id2(7) + "sorry");
    EXPECT_FALSE(ann.ignoring);
    give(37, id2(7) + kIgnoreAnswer);
    // Clearing the flag raised no change event of its own: the one here comes from the answer,
    // which could set the flag anew.
    EXPECT_EQ(world.events(), (std::vector<std::string>{"onpm", "onplayerchanges 7"}));
}

TEST_F(ChatPackets, AnIgnoredSenderGetsTheAnswerAndNothingIsKept) {
    // An id above 127 needs both bytes: 300 is 2 * 128 + 44. A mistake in the high half would not
    // show with a small id.
    TServerPlayer& bob = world.online(300, "bob");
    bob.ignored = true;
    TServerPlayer& server = world.online(9, "(npcserver)");
    server.ignored = true;
    give(37, id2(300) + "buy now");
    give(37, id2(9) + "hi");
    // The two leading bytes are the number of recipients in the same form as an id, here 0 and 1.
    // The braces matter: std::string(32, 33) would be 32 exclamation marks instead of these two
    // bytes.
    EXPECT_EQ(world.client().sent(28),
              (std::vector<std::string>{std::string{32, 33} + id2(300) + kIgnoreAnswer}))
        << "the server's own account gets no answer";
    EXPECT_TRUE(bob.pmText.isEmpty());
    EXPECT_TRUE(server.pmText.isEmpty());
    EXPECT_TRUE(world.events().empty());
    EXPECT_FALSE(world.hasHistory("bob")) << "nor a history of the answer";
    // The history's file name spells the brackets as their decimal character codes, 40 and 41.
    // Asking for the plain account name would look for the wrong file and pass without testing
    // anything.
    EXPECT_FALSE(world.hasHistory("%040npcserver%041"));
}

TEST_F(ChatPackets, PrivateMessagesThatAreDropped) {
    world.online(7, "ann");
    // No data, half an id, and a complete message from an id that nobody online has.
    for (const std::string& data : {std::string(), std::string(1, ' '), id2(8) + "hi"}) {
        give(37, data);
        EXPECT_TRUE(world.events().empty());
    }
    EXPECT_FALSE(world.hasHistory("ann"));
}

TEST_F(ChatPackets, TheWaitingTextStopsGrowingAtItsCap) {
    TServerPlayer& ann = world.online(7, "ann");
    // Six short of the cap leaves room for one comma and five characters, so the next message fits
    // exactly and even a single character after it does not.
    ann.pmText = str(std::string(kMaxWaitingPMText - 6, 'w'));
    give(37, id2(7) + "12345");  // exactly the cap with its comma
    EXPECT_EQ(ann.pmText.length(), kMaxWaitingPMText);
    give(37, id2(7) + "x");
    give(37, id2(7) + "y");
    EXPECT_EQ(ann.pmText.length(), kMaxWaitingPMText);
    // A message kept out of the waiting text still raises its event, and it still goes to the
    // history, as the three records below show.
    EXPECT_EQ(world.events(), (std::vector<std::string>{"onpm", "onpm", "onpm"}));
    const std::vector<std::vector<std::string>> records = historyRecords(world.history("ann"));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records.back()[2], "y");
    const std::vector<std::string> lines = world.log.texts("net");
    ASSERT_EQ(lines.size(), 2u) << "a line for each message kept out";
    // The line must not repeat the message. The check works because the message is one letter that
    // the line's own wording does not contain.
    EXPECT_EQ(lines[0].find('x'), std::string::npos);
}

// --- packet 28: sending --------------------------------------------------------------------

class PrivateMessageSending : public ChatPackets {};

TEST_F(PrivateMessageSending, OneRecipient) {
    TServerPlayer& ann = world.online(7, "ann", "Ann");
    TList to;
    to.add(&ann);
    world.client().sendPrivateMessage(&to, "hi,there");
    // The text travels unchanged, comma included; the history below is where the comma splits it
    // into two lines.
    EXPECT_EQ(world.client().sent(28), (std::vector<std::string>{std::string{32, 33} + id2(7) + "hi,there"}));
    EXPECT_EQ(historyRecords(world.history("ann")),
              (std::vector<std::vector<std::string>>{{"You", "", "hi", "there", ""}}));
    const std::vector<testing_support::CapturedLine> lines = world.log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "PM: sent to ann:Ann");
    EXPECT_EQ(lines[0].category, "pms");
    EXPECT_EQ((std::vector<double>{lines[0].red, lines[0].green, lines[0].blue}),
              (std::vector<double>{0, 0.5, 0}));
}

TEST_F(PrivateMessageSending, SeveralRecipientsGetAMassMessage) {
    TServerPlayer& ann = world.online(7, "ann", "Ann");
    // The offline player is put first in the list, so the test also shows that skipping it does
    // not disturb the count or the choice of the player named on the console.
    TServerPlayer& gone = world.offline(8, "gone");
    TServerPlayer& bob = world.online(200, "bob", "Bob");
    TList to;
    to.add(&gone);
    to.add(&ann);
    to.add(&bob);
    world.client().sendPrivateMessage(&to, "hi");
    // The count is 34 - 32 = 2, the recipients really addressed, not the three in the list. The
    // packet carries the bare text; the mass-message mark is added for the history.
    EXPECT_EQ(world.client().sent(28),
              (std::vector<std::string>{std::string{32, 34} + id2(7) + id2(200) + "hi"}));
    for (const char* account : {"ann", "bob"}) {
        EXPECT_EQ(historyRecords(world.history(account)),
                  (std::vector<std::vector<std::string>>{{"You", "", "Mass message:", "hi", ""}}))
            << account;
    }
    EXPECT_FALSE(world.hasHistory("gone"));
    EXPECT_EQ(world.log.texts("pms"), (std::vector<std::string>{"PM: sent to ann:Ann"}))
        << "the first sent to";
}

TEST_F(PrivateMessageSending, WhenNoHistoryIsKeptAndWhenNothingIsSent) {
    TList many;
    // One more than the 50 recipients up to which a history is kept. The ids run from 10 to 60 and
    // so stay clear of the 7 and 8 used below.
    for (int i = 0; i < 51; ++i) many.add(&world.online(10 + i, ("p" + std::to_string(i)).c_str()));
    world.client().sendPrivateMessage(&many, "hi");
    ASSERT_EQ(world.client().sent(28).size(), 1u);
    // id2 serves for the count here, since both have the same two-byte form: 51 becomes the bytes
    // 32 and 83.
    EXPECT_EQ(world.client().sent(28)[0].substr(0, 2), id2(51));
    EXPECT_FALSE(world.hasHistory("p0")) << "more than 50 recipients";

    TList one;
    one.add(&world.online(7, "ann"));
    world.client().sendPrivateMessage(&one, str(kIgnoreAnswer));
    // The packets pile up in the recording client, unlike the events, which are cleared when read.
    // This is the total so far, and the four calls below must leave it at 2.
    EXPECT_EQ(world.client().sent(28).size(), 2u);
    EXPECT_FALSE(world.hasHistory("ann")) << "the ignore answer";

    TList gone;
    gone.add(&world.offline(8, "gone"));
    TList empty;
    // Four ways to have nothing to send: no text, a list with just an offline player, an empty
    // list and no list.
    world.client().sendPrivateMessage(&one, "");
    world.client().sendPrivateMessage(&gone, "hi");
    world.client().sendPrivateMessage(&empty, "hi");
    world.client().sendPrivateMessage(nullptr, "hi");
    EXPECT_EQ(world.client().sent(28).size(), 2u);
}

// --- the player whose message opens first --------------------------------------------------

TEST_F(PrivateMessageSending, PendingMessagesOpenByPriority) {
    struct Row {
        const char* name;
        const char* waiting;
        bool staff;
        bool toall;
        // The lower number opens first: staff, private, guild, mass message, then messages to
        // everybody.
        int priority;
    };
    // The staff row carries the same text as the mass row, so its 0 shows that the staff flag is
    // looked at before the marker in the text.
    const Row rows[] = {
        {"nothing", "", false, false, noPendingPM},         {"messages to everybody", "", false, true, 4},
        {"staff", "\"Mass message:\",x", true, false, 0},   {"mass", "\"Mass message:\",x", false, false, 3},
        {"guild", "\"Guild message:\",x", false, false, 2}, {"private", "x", false, false, 1},
    };
    TList players;
    for (const Row& r : rows) {
        // Players are added in row order, so a player's index in this list is its row's index. The
        // choices below depend on that.
        TServerPlayer& p = world.online(20 + static_cast<int>(players.count()), r.name);
        p.pmText = r.waiting;
        p.isStaff = r.staff;
        if (r.toall) p.toallMessages->add("hello");
        EXPECT_EQ(pendingPMPriority(&p), r.priority) << r.name;
        players.add(&p);
    }
    // Of a guild message, a mass message and a staff member's message the staff one comes
    // first; on a tie the earlier player stays.
    struct Choice {
        std::vector<int> rows;
        int chosen;  // -1: none
        int priority;
    };
    // In {4, 3} the guild message (2) beats the mass message (3), so player 4 is chosen with
    // priority 2. In {1, 3} the mass message (3) beats the message to everybody (4).
    const Choice choices[] = {
        {{4, 3, 2}, 2, 0},         {{4, 3}, 4, 2},    {{1, 3}, 3, 3},
        {{0, 0}, -1, noPendingPM}, {{5, 4, 5}, 5, 1}, {{}, -1, noPendingPM},
    };
    for (const Choice& c : choices) {
        TList list;
        for (int row : c.rows) list.add(players.get(row));
        // Both outputs start with values that no row expects, so a call that finds nobody must be
        // seen to write null and noPendingPM itself.
        TServerPlayer* chosen = &world.local();
        int priority = -5;
        findPlayerWithPendingPM(&list, &chosen, &priority);
        EXPECT_EQ(chosen, c.chosen < 0 ? nullptr : players.get(c.chosen));
        EXPECT_EQ(priority, c.priority);
    }
    // A tie keeps the earlier player: the first of the two private ones.
    TServerPlayer& second = world.online(40, "second");
    second.pmText = "y";
    TList tie;
    // The player made later, with the higher id, goes first. Its win shows that the place in the
    // list decides a tie, not the id.
    tie.add(&second);
    tie.add(players.get(5));
    TServerPlayer* chosen = nullptr;
    int priority = 0;
    findPlayerWithPendingPM(&tie, &chosen, &priority);
    EXPECT_EQ(chosen, &second);
    // No list differs from an empty one: the empty list above sets the outputs to "none", while
    // this call returns with both as they were.
    findPlayerWithPendingPM(nullptr, &chosen, &priority);
    EXPECT_EQ(chosen, &second) << "no list: outputs untouched";
}

// --- the player list's windows ------------------------------------------------------------

// "-Playerlist"'s two functions note what they were given: the number of players (or the
// player's account) and the flag.
const char* const kPlayerListScript = R"(
        pushn 0
        ret
   pm:  .proc players flag
        this
        name "players"
        member
        name "players"
        obj
        size
        assign
        this
        name "flag"
        member
        name "flag"
        num
        assign
        pushn 0
        ret
   hist: this
        name "account"
        member
        params
        pushn 0
        elem
        name "account"
        member
        str
        assign
        pushn 0
        ret
   .func "public.openPMWindow" pm
   .func "public.openHistoryWindow" hist
)";

TEST_F(PrivateMessageSending, ThePlayerListOpensItsWindows) {
    TServerPlayer& ann = world.online(7, "ann");
    TServerPlayer& bob = world.online(8, "bob");
    TList players;
    players.add(&ann);
    players.add(&bob);
    // Without the object nothing happens.
    openPlayerListPMWindow(&players, true);
    openPlayerListHistoryWindow(&ann);

    TKelnoVar* list = world.addObject("-Playerlist");
    list->createScriptState();
    const kasm::AssembleResult code = kasm::assemble(kPlayerListScript);
    // If the script did not assemble, the checks below would fail for a misleading reason, so the
    // test stops here with the assembler's message.
    ASSERT_TRUE(code.ok) << code.error;
    list->loadCompiledScript(code.code());
    // The script's functions create these variables on their first run, so "(none)" means that the
    // function was not reached, which an empty string could not tell.
    auto noted = [list](const char* name) {
        TKelnoVar* var = list->findVar(TString(name));
        return var ? bytes(var->readString()) : std::string("(none)");
    };
    // The null calls have to come before the first real one for each window: what the script notes
    // stays on the object, and "(none)" could not be seen afterwards.
    openPlayerListPMWindow(nullptr, true);
    EXPECT_EQ(noted("players"), "(none)");
    openPlayerListPMWindow(&players, true);
    // The script notes the size of the array it was given, so "2" shows that both players arrived.
    EXPECT_EQ(noted("players"), "2");
    EXPECT_EQ(noted("flag"), "1");
    // The same players with the other flag: the noted value has to turn from 1 to 0, so the flag
    // is passed on with each call.
    openPlayerListPMWindow(&players, false);
    EXPECT_EQ(noted("flag"), "0");
    openPlayerListHistoryWindow(nullptr);
    EXPECT_EQ(noted("account"), "(none)");
    openPlayerListHistoryWindow(&bob);
    EXPECT_EQ(noted("account"), "bob");
}

}  // namespace
}  // namespace chat_packets_test
