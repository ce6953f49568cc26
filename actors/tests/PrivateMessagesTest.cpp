// A player's private-message state: the message mark, clearing the waiting message, the coding
// of direct datagrams, and the history files written to and read from the user folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "actors/TServerPlayer.h"
#include "actors/tests/ChatTestWorld.h"
#include "base/FileSystem.h"
#include "base/TStringList.h"
#include "client/settings/ClientOptions.h"
#include "net/hooks.h"
#include "script/hooks.h"
#include "testing/ScopedSeam.h"
#include "testing/StringHelpers.h"
#include "testing/client/ScopedLocalPlayers.h"

// Everything below is local to this file (the tests build in unity batches).
namespace private_messages_test {

namespace {

using actors_test::ChatWorld;
using actors_test::historyRecords;
using testing_support::bytes;
using testing_support::itemsOf;
using testing_support::str;

// Exercises a player's private-message handling through a test world that supplies online and
// offline players, recorded script events and a user folder for files. The tests move from the
// state of a waiting message, through the scrambling of direct datagrams, to the history files.
// History tests write with savePMToHistory or put raw text in the folder, then check the file
// itself, the entries read back, or both. Googletest builds a new fixture for each test, so
// players and their sequence counters start afresh, while the rows of a table share one player and
// must reset what they change.
class PrivateMessages : public ::testing::Test {
protected:
    // The list that readPMHistory returns belongs to the caller, so it is held in a unique_ptr and
    // its items are copied out before it is freed. A record gives two entries, its header and then
    // its message lines joined by commas, so message k sits at index 2k + 1. The pointer is used
    // unchecked: a missing file must still give a list.
    std::vector<std::string> readBack(TServerPlayer& p) {
        std::unique_ptr<TStringList> entries(p.readPMHistory());
        return itemsOf(*entries);
    }

    ChatWorld world;
};

// --- the waiting message ---------------------------------------------------------------------

TEST_F(PrivateMessages, TheMarkFollowsTheKindOfWaitingMessage) {
    struct Row {
        const char* name;
        const char* waiting;
        bool staff;
        bool toall;
        int sprite;
        int offset;  // 99: left as it was
    };
    // The rows also settle which source wins. The fourth has both a waiting mass message and a
    // message to everybody, and gets 158 from the waiting text rather than the 142 that the list
    // alone gives. The prefix counts with its quotes, as the last row shows.
    const Row rows[] = {
        {"nothing", "", false, false, -1, 99},
        {"messages to everybody only", "", false, true, 142, 0},
        {"a staff player's mass message shows as staff", "\"Mass message:\",hi", true, false, 158, 16},
        {"mass message", "\"Mass message:\",hi", false, true, 158, 0},
        {"guild message", "\"Guild message:\",hi", false, false, 174, 0},
        {"private message", "hi", false, false, 142, 16},
        {"the field without its quotes is a private message", "Mass message:,hi", false, false, 142, 16},
    };
    TServerPlayer& p = world.online(7, "ann");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        p.pmText = r.waiting;
        p.isStaff = r.staff;
        // One player serves every row, so a "hello" left from an earlier row would give the
        // "nothing" kind of row a mark.
        p.toallMessages->clear();
        if (r.toall) p.toallMessages->add("hello");
        // Both start at values that no row expects as a written result: a sprite of -1 therefore
        // has to be set by the call, while an offset still at 99 shows it was not touched.
        int32_t sprite = 5;
        int32_t offset = 99;
        p.getPMWaitingSprite(sprite, offset);
        EXPECT_EQ(sprite, r.sprite);
        EXPECT_EQ(offset, r.offset);
    }
}

TEST_F(PrivateMessages, ClearingTheWaitingMessage) {
    TServerPlayer& ann = world.online(7, "ann");
    // A marker that the clock will not produce, so any new stamp shows as a change from 1.
    ann.pmTime = 1;
    ann.clearPMWaiting();
    EXPECT_EQ(ann.pmTime, 1) << "nothing waited";
    EXPECT_TRUE(world.events().empty());

    ann.pmText = "hi";
    ann.clearPMWaiting();
    EXPECT_TRUE(ann.pmText.isEmpty());
    EXPECT_NE(ann.pmTime, 1);
    EXPECT_EQ(ann.leaveTime, 0) << "online: not dropped";
    // The next check finds the events empty although this one was recorded, so reading them also
    // takes them out of the world.
    EXPECT_EQ(world.events(), (std::vector<std::string>{"onplayerchanges 7"}));

    // An offline player may go from now on; an NPC's scripts hear nothing.
    TServerPlayer& gone = world.offline(8, "bob");
    gone.pmText = "hi";
    gone.isNPC = true;
    gone.clearPMWaiting();
    // An offline player gets the same stamp in both fields, which is what lets it be dropped; the
    // online player above kept a leaveTime of 0.
    EXPECT_EQ(gone.leaveTime, gone.pmTime);
    EXPECT_NE(gone.leaveTime, 0);
    EXPECT_TRUE(world.events().empty());
}

// --- direct datagrams ------------------------------------------------------------------------

TEST_F(PrivateMessages, PeerMessagesCarryASequenceAndAreScrambledByBothIds) {
    TServerPlayer& five = world.online(5, "five");
    // Each byte is XORed with both ids combined, and the order of the ids does not matter, so
    // either end computes the same key. For "hi" with sequence 0 the bytes are 0 ^ 6 = 6, 'h' ^ 6
    // = 'n' and 'i' ^ 6 = 'o'.
    const uint8_t key = 5 ^ ChatWorld::localId;  // 6
    const std::string first = bytes(five.encodePeerMessage("hi"));
    EXPECT_EQ(first, (std::string{char(0 ^ key), char('h' ^ key), char('i' ^ key)}));
    // An empty message still uses up a sequence number: here 1, sent as the single byte 1 ^ 6 = 7.
    EXPECT_EQ(bytes(five.encodePeerMessage("")), std::string(1, char(1 ^ key)));
    // Numbers 0 and 1 are spent, so these 254 messages use 2 to 255 and the next one wraps to 0.
    // That one spends 0 again, which is why the exchange further down sends sequence 1.
    for (int i = 2; i < 256; ++i) five.encodePeerMessage("x");
    EXPECT_EQ(bytes(five.encodePeerMessage("")), std::string(1, char(0 ^ key))) << "wraps after 256";

    // The same key undoes it; a repeated sequence byte is dropped, the next one taken again.
    struct Step {
        std::string plain;  // sequence byte first
        const char* decoded;
    };
    // A message is dropped when its sequence equals the last one taken, not when it is older: 0 is
    // accepted again after 1. The receive counter starts at -1, so a first 0 is not mistaken for a
    // repeat. A lone sequence byte decodes to nothing but still counts, so the 255 that follows it
    // is dropped. The explicit length of 1 keeps the zero byte, which would otherwise end the
    // literal.
    const Step steps[] = {
        {std::string("\x00", 1) + "a", "a"}, {std::string("\x00", 1) + "b", ""},
        {std::string("\x01", 1) + "c", "c"}, {std::string("\x00", 1) + "d", "d"},
        {std::string("\xff", 1), ""},        {std::string("\xff", 1) + "e", ""},
    };
    for (const Step& s : steps) {
        std::string scrambled = s.plain;
        for (char& c : scrambled) c = static_cast<char>(static_cast<uint8_t>(c) ^ key);
        EXPECT_EQ(bytes(five.decodePeerMessage(str(scrambled))), s.decoded) << s.plain;
    }
    EXPECT_EQ(five.peerReceiveSequence, 255);
    // Without a sequence byte there is nothing to compare or store, so the counter must stay at
    // 255.
    EXPECT_EQ(bytes(five.decodePeerMessage("")), "") << "empty data";
    EXPECT_EQ(five.peerReceiveSequence, 255);

    // The network client's datagram exchange reaches the same coding.
    TString datagram = "hi";
    // These calls change the datagram in place. The same player can decode what it encoded because
    // the key is symmetric, and sequence 1 is accepted because the last one received was 255.
    netActors().encodePeerMessage(&five, datagram);
    EXPECT_EQ(bytes(datagram), (std::string{char(1 ^ key), char('h' ^ key), char('i' ^ key)}));
    netActors().decodePeerMessage(&five, datagram);
    EXPECT_EQ(bytes(datagram), "hi");
    // The 'x' is not scrambled, which makes no difference: the repeated sequence drops the message
    // whatever its body holds.
    netActors().decodePeerMessage(&five, datagram = str(std::string{char(1 ^ key), 'x'}));
    EXPECT_EQ(bytes(datagram), "") << "the same sequence again";
    netActors().encodePeerMessage(nullptr, datagram = "hi");
    EXPECT_EQ(bytes(datagram), "");
}

TEST_F(PrivateMessages, PeerMessagesNeedALocalPlayer) {
    TServerPlayer& five = world.online(5, "five");
    // For the rest of the test there is no local player, hence no second id to build the key from.
    // Both directions then give empty data and leave their counters at the starting values, so no
    // sequence number is lost.
    testing_support::ScopedLocalPlayers noLocalPlayer;
    EXPECT_EQ(bytes(five.encodePeerMessage("hi")), "");
    EXPECT_EQ(five.peerSendSequence, 0) << "nothing was sent";
    // The escape ends before the 'x', which is no hex digit, so this is byte 6 and an 'x':
    // sequence 0 under the key of the test above, which would be accepted if a local player
    // existed.
    EXPECT_EQ(bytes(five.decodePeerMessage("\x06x")), "");
    EXPECT_EQ(five.peerReceiveSequence, -1);
}

// --- the history -----------------------------------------------------------------------------

TEST_F(PrivateMessages, RecordsAreWrittenAsTokenLinesAndReadBackNewestFirst) {
    TServerPlayer& ann = world.online(7, "ann");
    ann.savePMToHistory("You", "first");
    ann.savePMToHistory("Opposite", "two,lines");
    // Commas separate the lines of a message, and a line "---" ends a record in the file. Written
    // as it stands, the middle line would cut this record in two, so it gets one more dash.
    ann.savePMToHistory("Opposite", "a,---,b");
    ann.savePMToHistory("You", "   ");
    ann.savePMToHistory("You", "");

    const std::string text = world.history("ann");
    EXPECT_EQ(historyRecords(text), (std::vector<std::vector<std::string>>{
                                        {"You", "", "first", ""},
                                        {"Opposite", "", "two", "lines", ""},
                                        {"Opposite", "", "a", "----", "b", ""},
                                    }))
        << "blanks only are not saved; a message line never ends a record";
    // The parsed records above show just the name from the header, so the bracketed part and the
    // closing colon are checked on the raw text.
    EXPECT_EQ(text.substr(0, 5), "You (");
    EXPECT_EQ(text.substr(text.find('\n') - 2, 2), "):");
    const std::vector<std::string> entries = readBack(ann);
    // Three saved records give six entries, the last saved first. The extra dash is not taken away
    // on reading, so "a,---,b" comes back as "a,----,b".
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[0].substr(0, 10), "Opposite (");
    EXPECT_EQ(entries[1], "a,----,b");
    EXPECT_EQ(entries[3], "two,lines");
    EXPECT_EQ(entries[4].substr(0, 5), "You (");
    EXPECT_EQ(entries[5], "first");

    // The history is the user's own.
    struct stat info {};
    ASSERT_EQ(::stat(world.userFolder().file("pms/messages_ann.txt").c_str(), &info), 0);
    // The mask drops the file-type bits that st_mode also holds and leaves the permissions: read
    // and write for the owner, nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(PrivateMessages, AnOpenHistoryReadableByOthersIsMadeTheUsersOwn) {
    TServerPlayer& ann = world.online(7, "ann");
    const std::string path = world.userFolder().file("pms/messages_ann.txt");
    // A file that cannot be examined gives 0, which fails the comparison with 0600 instead of
    // passing unnoticed.
    auto modeOf = [&] {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0u;
    };
    for (const bool writing : {true, false}) {
        SCOPED_TRACE(writing ? "appending" : "reading");
        world.userFolder().write("pms/messages_ann.txt", "A\n\nold\n\n---\n");
        // The mode is set explicitly, since the one a new file gets depends on the process umask.
        // Appending and reading must each tighten it on their own, so the file is opened up again
        // in each round.
        ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
        if (writing) {
            ann.savePMToHistory("You", "new");
        } else {
            EXPECT_EQ(readBack(ann).size(), 2u);
        }
        EXPECT_EQ(modeOf(), 0600u);
    }
}

TEST_F(PrivateMessages, NothingIsSavedWhenTheUserSaysSo) {
    TServerPlayer& ann = world.online(7, "ann");
    clientOptions().dontSavePms = true;
    ann.savePMToHistory("You", "hi");
    EXPECT_FALSE(world.hasHistory("ann"));
}

TEST_F(PrivateMessages, ReadingKeepsTheNewestFiftyRecordsAndSkipsShortOnes) {
    TServerPlayer& ann = world.online(7, "ann");
    for (int i = 0; i < 60; ++i)
        ann.savePMToHistory(i % 2 ? "Opposite" : "You", str("m" + std::to_string(i)));
    const std::vector<std::string> entries = readBack(ann);
    // Fifty records of two entries each. The newest is m59, an odd number and so from "Opposite";
    // the fiftieth from the end is m10, whose message is entry 2 * 49 + 1 = 99.
    ASSERT_EQ(entries.size(), 100u);
    EXPECT_EQ(entries[1], "m59");
    EXPECT_EQ(entries[0].substr(0, 10), "Opposite (");
    EXPECT_EQ(entries[99], "m10");

    struct Row {
        const char* name;
        const char* file;
        std::vector<std::string> entries;
    };
    // A complete record is a header, a blank line, the message lines, a blank line and "---". When
    // the end is missing, the last line is given up, so "m", "n", "last" leaves "m,n", and with
    // one line fewer the record is skipped. An empty message line reads back as a quoted empty
    // token. A skipped record must not swallow the one after it.
    const std::vector<Row> rows = {
        {"a last record without its end, 5 lines", "H1\n\nm\nn\nlast\n", {"H1", "m,n"}},
        {"a last record without its end, 4 lines", "H1\n\nm\nlast\n", {}},
        {"a record of 3 lines before its end is skipped", "H1\n\n\n---\nH2\n\nm\n\n---\n", {"H2", "m"}},
        {"an empty message line", "H1\n\n\n\n---\n", {"H1", "\"\""}},
        {"a short first record ends at its own end", "H1\n---\nH2\n\nx\n\n---\n", {"H2", "x"}},
    };
    TServerPlayer& bob = world.online(8, "bob");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        world.userFolder().write("pms/messages_bob.txt", r.file);
        EXPECT_EQ(readBack(bob), r.entries);
    }
    TServerPlayer& nobody = world.online(9, "nobody");
    EXPECT_TRUE(readBack(nobody).empty()) << "no file";
}

TEST_F(PrivateMessages, OnlyTheTailOfAHugeHistoryIsRead) {
    TServerPlayer& ann = world.online(7, "ann");
    // One record longer than what is read, then two small ones: the cut lands in the long one,
    // whose rest is skipped up to its end.
    std::string file = "Old (x):\n\n" + std::string(TServerPlayer::kPMHistoryReadLimit, 'a') + "\n\n---\n";
    file += "H1\n\nm1\n\n---\nH2\n\nm2\n\n---\n";
    world.userFolder().write("pms/messages_ann.txt", file);
    EXPECT_EQ(readBack(ann), (std::vector<std::string>{"H2", "m2", "H1", "m1"}));

    // A cut right before a record's end: the record after it is whole and read.
    const std::string last = "H2\n\nm2\n\n---\n";
    // The parts around the 'b' run are 4 bytes for "---" and its newline, 4 for the header and
    // blank line, 6 for the closing lines, and the last record. Subtracting 4, the last record's
    // size and 10 makes the tail exactly the read limit, so the cut falls just before the old
    // record's "---". One byte off and the case would test another cut, hence the assertion.
    const std::string filler =
        "H1\n\n" + std::string(TServerPlayer::kPMHistoryReadLimit - 4 - last.size() - 10, 'b') + "\n\n---\n";
    ASSERT_EQ(("---\n" + filler + last).size(), static_cast<size_t>(TServerPlayer::kPMHistoryReadLimit));
    world.userFolder().write("pms/messages_ann.txt", "Old (x):\n\nold\n\n---\n" + filler + last);
    const std::vector<std::string> entries = readBack(ann);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0], "H2");
    EXPECT_EQ(entries[2], "H1");
}

TEST_F(PrivateMessages, TheCommunityNameTakesTheHistoryOverUnlessItIsAGuest) {
    struct Row {
        const char* name;
        const char* community;
        bool communityFileBefore;
        // The files afterwards and the file the new record went to.
        bool accountFile;
        bool communityFile;
        const char* written;
    };
    const Row rows[] = {
        {"no community name", "", false, true, false, "ann"},
        {"the account itself", "ann", false, true, false, "ann"},
        {"a guest", "guest", false, true, false, "ann"},
        {"a community name moves the account's history", "AnnC", false, false, true, "AnnC"},
        {"an existing community history stays beside it", "AnnC", true, true, true, "AnnC"},
    };
    ChatWorld& fresh = world;
    TServerPlayer& ann = fresh.online(7, "ann");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Rows share one folder and one player, so both files go first; otherwise a community
        // history made by one row would look like an existing one to the next.
        for (const char* name : {"ann", "AnnC"})
            removeFile(str(fresh.userFolder().file(std::string("pms/messages_") + name + ".txt")));
        ann.communityName = r.community;
        fresh.userFolder().write("pms/messages_ann.txt", "A\n\nold\n\n---\n");
        if (r.communityFileBefore) fresh.userFolder().write("pms/messages_AnnC.txt", "C\n\nother\n\n---\n");
        ann.savePMToHistory("You", "new");
        EXPECT_EQ(fresh.hasHistory("ann"), r.accountFile);
        EXPECT_EQ(fresh.hasHistory("AnnC"), r.communityFile);
        const std::vector<std::vector<std::string>> records = historyRecords(fresh.history(r.written));
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records.back(), (std::vector<std::string>{"You", "", "new", ""}));
        if (std::string(r.written) == "AnnC" && !r.communityFileBefore) {
            // The old record stands in front of the new one under the community name, so the file
            // was taken over with its content before the new record was appended.
            EXPECT_EQ(records.front(), (std::vector<std::string>{"A", "", "old", ""})) << "moved, not copied";
        }
        // Entry 1 is the newest message, so reading has to choose the same file that writing
        // chose.
        EXPECT_EQ(readBack(ann)[1], "new");
    }
}

TEST_F(PrivateMessages, TheServersOwnHistoryStartsAgainPastItsLimit) {
    TServerPlayer& server = world.online(7, "(npcserver)");
    TServerPlayer& ann = world.online(8, "ann");
    // The message alone is as long as the limit, so the whole file is past it. The same text goes
    // to both players, leaving the name as what decides between starting again and appending.
    const std::string big = "H\n\n" + std::string(TServerPlayer::kNpcServerHistoryLimit, 'x') + "\n\n---\n";
    // The brackets of the name are written as a percent sign and three decimal digits: '(' is 40
    // and ')' is 41.
    world.userFolder().write("pms/messages_%040npcserver%041.txt", big);
    world.userFolder().write("pms/messages_ann.txt", big);
    server.savePMToHistory("Opposite", "again");
    ann.savePMToHistory("Opposite", "again");
    EXPECT_EQ(historyRecords(world.history("%040npcserver%041")),
              (std::vector<std::vector<std::string>>{{"Opposite", "", "again", ""}}));
    EXPECT_EQ(historyRecords(world.history("ann")).size(), 2u) << "every other history grows";

    // Just below the limit it still grows.
    world.userFolder().write("pms/messages_%040npcserver%041.txt", "H\n\nsmall\n\n---\n");
    server.savePMToHistory("Opposite", "more");
    EXPECT_EQ(historyRecords(world.history("%040npcserver%041")).size(), 2u);
}

TEST_F(PrivateMessages, HistoryNamesStayInsideTheUserFolder) {
    TServerPlayer& sly = world.online(7, "../x");
    // The community name replaces the account in the file name, so it must be coded too: each '/'
    // becomes %047 and the path cannot leave the folder.
    sly.communityName = "/etc/y";
    sly.savePMToHistory("Opposite", "hi");
    EXPECT_TRUE(world.hasHistory("%047etc%047y"));
    EXPECT_FALSE(world.userFolder().exists("x.txt"));
    EXPECT_FALSE(world.userFolder().exists("messages_..%047x.txt"));
    // Dots are coded as well (46), so ".." does not survive as a path step.
    EXPECT_EQ(bytes(TServerPlayer::pmHistoryFile("../x")),
              world.userFolder().path() + "pms/messages_%046%046%047x.txt");
}

}  // namespace
}  // namespace private_messages_test
