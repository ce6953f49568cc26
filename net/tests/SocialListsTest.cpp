// The social lists: the account files and their writes, the list server's buddy list, the staff
// tags, the player-list icons and the drawing decisions of a player's icon.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/FileSystem.h"
#include "base/TList.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "client/SessionState.h"
#include "graphics/DrawOperations.h"
#include "graphics/tests/RecordingPanel.h"
#include "net/ServerChange.h"
#include "net/SocialLists.h"
#include "net/hooks.h"
#include "net/tests/RecordingClient.h"
#include "net/tests/StandIns.h"
#include "script/TKelnoVar.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "script/TScriptUniverseProperties.h"
#include "script/hooks.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/StringHelpers.h"
#include "testing/TempDir.h"
#include "testing/WithoutPermissionOverride.h"
#include "testing/script/TestUniverse.h"

// Everything below is local to this file (the tests build in unity batches).
namespace social_lists_test {

namespace {

using net_test::asPlayer;
using net_test::objectOf;
using net_test::RecordingClient;
using testing_support::bytes;
using testing_support::str;

using testing_support::WithoutPermissionOverride;

// The social lists run here against a temporary user folder and fake players, and tests compare
// the lists, the files and the recorded calls. A player is a script object in the universe's
// player list, passed as a TServerPlayer; the fake actors find its fields by that object. Both
// fakes append what they are told to this one shared list, so a test empties it right before the
// step it checks. The lists under test are global as well, which is why the fixture clears them
// before and after each test.
std::vector<std::string>& calls() {
    static std::vector<std::string> list;
    return list;
}

// What the fake players hold: plain script objects stand in for them.
struct FakePlayer {
    // The tests fill this struct by position, as in {5, "", 1, 174, 0}: id, account, icon, marker
    // x, marker y. A field added or moved in between would shift their values. Id 0 stands for a
    // player for whom nothing is drawn.
    int32_t id = 1;
    std::string account;
    int icon = 0;
    // The waiting-message marker's source position; x below 0: none.
    int markerX = -1;
    int markerY = 0;
    MapIconState mapIcon = MapIconState::none;
};

class FakeActors final : public NetActors {
public:
    // Also the record of ownership: the fixture's destructor deletes each object that is a key
    // here.
    std::map<TKelnoVar*, FakePlayer> players;

    int32_t playerId(TServerPlayer* p) override { return p ? fields(p).id : 0; }
    TString account(TServerPlayer* p) override { return TString(fields(p).account.c_str()); }
    void setBuddy(TServerPlayer* p, bool buddy) override {
        // The bool is written as 1 or 0, and the account in the player's own case, giving
        // "setBuddy Ann 1".
        calls().push_back("setBuddy " + fields(p).account + " " + std::to_string(buddy));
    }
    int playerListIcon(TServerPlayer* p) override { return fields(p).icon; }
    bool pmWaitingMarker(TServerPlayer* p, int& x, int& y) override {
        // On false, x and y keep what the caller had in them.
        if (fields(p).markerX < 0) return false;
        x = fields(p).markerX;
        y = fields(p).markerY;
        return true;
    }
    MapIconState mapIconState(TServerPlayer* p) override { return fields(p).mapIcon; }
    void drawMapIcon(TServerPlayer*, double x, double y, double zoom) override {
        // std::to_string writes six decimals, hence "10.000000" in the expected drawing calls.
        calls().push_back("drawMapIcon " + std::to_string(x) + " " + std::to_string(y) + " " +
                          std::to_string(zoom));
    }

private:
    // Indexing the map adds a default entry for an object it does not know, and the fixture would
    // later delete that object. Ask about players made by addPlayer.
    FakePlayer& fields(TServerPlayer* p) { return players[objectOf(p)]; }
};

class FakeLocalPlayer final : public NetLocalPlayer {
public:
    void markPlayerListIconChanged() override { calls().push_back("markPlayerListIconChanged"); }
};

class SocialLists : public ::testing::Test {
protected:
    SocialLists() {
        calls().clear();
        // The previous folders were already saved by the member initialisers, which run before
        // this body.
        setDataFolders(TString((dir.path() + "data/").c_str()), TString(userFolder().c_str()));
        createFoldersForFile(TString(userFolder().c_str()));
        universe.open();
        clearAll();
    }
    ~SocialLists() override {
        clearAll();
        // The player list lets go of the objects before they are deleted, and both steps come
        // before the universe they belong to is closed.
        currentUniverse->allPlayers->clear();
        for (auto& [object, fields] : actors.players) delete object;
        universe.close();
        setDataFolders(savedBase_, savedUser_);
    }
    static void clearAll() {
        for (TStringList* list : {&buddyAccounts(), &mutedAccounts(), &ignoredAccounts(), &staffTags()})
            list->clear();
        clearPlayerListIcons();
        // Choosing icon 0 can itself record a mark, so the calls are emptied after it.
        setPlayerListIcon(0);
        calls().clear();
    }

    std::string userFolder() const { return dir.path() + "user/"; }
    std::string read(const char* name) const { return dir.read(std::string("user/") + name); }
    void write(const char* name, const std::string& text) const {
        dir.write(std::string("user/") + name, text);
    }

    // An online player (the universe's allplayers).
    TServerPlayer* addPlayer(const char* name, FakePlayer fields) {
        // Owned by the fixture through the actors' map; the fields are entered there before the
        // universe lists the player.
        auto* object = new TKelnoVar(TString(name));
        actors.players[object] = fields;
        currentUniverse->allPlayers->add(object);
        return asPlayer(object);
    }

    testing_support::TempDir dir;
    testing_support::TestUniverse universe;
    FakeActors actors;
    // Each seam is declared after its fake, so it is destroyed first and does not outlast the
    // fake.
    ScopedSeam<NetActors> actorsSeam_{actors};
    FakeLocalPlayer local;
    ScopedSeam<NetLocalPlayer> localSeam_{local};

private:
    // Read while the members are being set up, when the folders are still those from before the
    // test.
    TString savedBase_ = getBaseFolder();
    TString savedUser_ = getUserFolder();
};

// Entries with a blank or a comma, and empty ones, come out in quotes, so "ann", "bob smith" and
// "" give ann,"bob smith","" and an empty entry stays visible.
std::string joined(const TStringList& list) {
    return bytes(list.joinTokens());
}

// --- account files ---------------------------------------------------------------------------------

TEST_F(SocialLists, AccountFilesLoadLowerCasedAsTheyAre) {
    struct Case {
        const char* file;
        void (*load)();
        TStringList& list;
    };
    const Case cases[] = {{"buddyaccounts.txt", loadBuddyAccounts, buddyAccounts()},
                          {"mutedaccounts.txt", loadMutedAccounts, mutedAccounts()},
                          {"ignoredaccounts.txt", loadIgnoredAccounts, ignoredAccounts()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Neither blank lines nor repeats are taken out; CR LF ends a line too.
        write(c.file, "Ann\nBOB smith\r\n\nann\n");
        // Shows that loading replaces the list and does not add to it.
        c.list.add("stale");
        c.load();
        // Four lines give four entries: the line end after the last one does not start a fifth.
        EXPECT_EQ(joined(c.list), "ann,\"bob smith\",\"\",ann");
        // A missing file leaves the list empty.
        ASSERT_EQ(removeFile(TString((userFolder() + c.file).c_str())), 0);
        // The list still holds the four entries from above, so this also shows that a failed load
        // does not keep old ones.
        c.load();
        EXPECT_EQ(c.list.count(), 0);
    }
    // The three at once, as the game loads them.
    write("buddyaccounts.txt", "A\n");
    write("mutedaccounts.txt", "B\n");
    write("ignoredaccounts.txt", "C\n");
    loadAccountLists();
    // Each list holds a single one-letter entry, so the three joined texts run together as "abc"
    // when every file went to its own list.
    EXPECT_EQ(joined(buddyAccounts()) + joined(mutedAccounts()) + joined(ignoredAccounts()), "abc");
    // Lookups ignore case too: "B" and "C" are found although the lists hold them in lower case.
    EXPECT_TRUE(isBuddyAccount("a") && isMutedAccount("B") && isIgnoredAccount("C"));
    EXPECT_FALSE(isBuddyAccount("b") || isIgnoredAccount("a"));
}

TEST_F(SocialLists, MutingWritesTheFileOnlyForAChange) {
    struct Case {
        const char* account;
        bool muted;
        bool written;
        const char* file;  // afterwards
    };
    // The file is replaced by a mark after loading, so that a write shows.
    const Case cases[] = {
        {"Ann", true, false, "mark\n"},            // already muted (in another case)
        {"carl", true, true, "ann\nbob\ncarl\n"},  // appended
        {"zed", false, false, "mark\n"},           // unmuting someone not listed
        {"BOB", false, true, "ann\n"},             // removed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account);
        write("mutedaccounts.txt", "ann\nbob\n");
        loadMutedAccounts();
        write("mutedaccounts.txt", "mark\n");
        // The result tells whether the file was written, not whether the account is muted: muting
        // Ann gives false because "ann" is listed already, unmuting BOB gives true.
        EXPECT_EQ(updateMutedAccount(c.account, c.muted), c.written);
        EXPECT_EQ(read("mutedaccounts.txt"), c.file);
        EXPECT_EQ(isMutedAccount(c.account), c.muted);
    }
}

TEST_F(SocialLists, TheServersBuddyListIsWrittenAndMarkedOnlyWhenItChanges) {
    addPlayer("ann", {2, "Ann"});
    addPlayer("eve", {3, "eve"});
    write("buddyaccounts.txt", "ann\nbob\n");
    loadBuddyAccounts();
    write("buddyaccounts.txt", "mark\n");
    TStringList same(TString("Ann,BOB"));
    // Compared after lower-casing: Ann,BOB equals the loaded ann,bob, so there is neither a write
    // nor a call to a player.
    setBuddyAccounts(&same);
    EXPECT_EQ(read("buddyaccounts.txt"), "mark\n") << "the same entries in the same order";
    EXPECT_TRUE(calls().empty());

    TStringList reordered(TString("bob,ann,Eve"));
    // Order counts as a change. The file takes the new order in lower case, and every online
    // player is told again, even Ann, who was a buddy before; bob is not online and gets no call.
    setBuddyAccounts(&reordered);
    EXPECT_EQ(read("buddyaccounts.txt"), "bob\nann\neve\n");
    EXPECT_EQ(calls(), (std::vector<std::string>{"setBuddy Ann 1", "setBuddy eve 1"}));

    // No list: nobody is a buddy, and the file holds nobody.
    calls().clear();
    // Null works like an empty list: it differs from the three entries, so the online players are
    // each told 0.
    setBuddyAccounts(nullptr);
    EXPECT_EQ(buddyAccounts().count(), 0);
    EXPECT_EQ(read("buddyaccounts.txt"), "");
    EXPECT_EQ(calls(), (std::vector<std::string>{"setBuddy Ann 0", "setBuddy eve 0"}));
}

TEST_F(SocialLists, AFailedWriteKeepsTheOldFileAndIsReported) {
    write("buddyaccounts.txt", "ann\n");
    write("mutedaccounts.txt", "bob\n");
    loadAccountLists();
    testing_support::LogCapture log;
    const std::string folder = userFolder();
    // Without write permission on the folder, no file in it can be created, renamed or removed.
    // The modes of the two files themselves stay as they are.
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    // Carried out of the block so that the folder's mode is put back before the test can end as
    // skipped.
    bool checked = false;
    {
        WithoutPermissionOverride likeAnyUser;
        // Permission bits do not hold back a superuser whose override is active; the writes would
        // then succeed and the checks below would mean nothing.
        if (::geteuid() != 0 || likeAnyUser.active()) {
            checked = true;
            TStringList other(TString("zoe"));
            setBuddyAccounts(&other);
            EXPECT_FALSE(saveBuddyAccounts());
            // False has two meanings here, no change or a failed write. The next line tells them
            // apart: carl is on the list, so it was the write that failed.
            EXPECT_FALSE(updateMutedAccount("carl", true));
            EXPECT_TRUE(isMutedAccount("carl")) << "the list changed even so";
        }
    }
    // Comes before the skip and the remaining checks, as the temporary folder must be writable
    // again to be emptied.
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    if (!checked) GTEST_SKIP() << "the superuser's override cannot be put aside";
    EXPECT_EQ(read("buddyaccounts.txt"), "ann\n");
    EXPECT_EQ(read("mutedaccounts.txt"), "bob\n");
    const auto lines = log.texts("files");
    ASSERT_FALSE(lines.empty());
    // The first line concerns the buddy file because setBuddyAccounts is the first to try a write.
    EXPECT_EQ(lines.front(), "Couldn't open " + folder + "buddyaccounts.txt for writing!");
    // Nothing was left beside them.
    std::unique_ptr<TStringList> files(listFolder(TString(folder.c_str()), TString(), true, false));
    EXPECT_EQ(files->count(), 2);
}

TEST_F(SocialLists, TheBuddyListGoesToTheListServerWhenAClientExists) {
    buddyAccounts().add("ann");
    buddyAccounts().add("bob smith");
    sendBuddyList();  // no client: nothing, and no crash
    ScopedValue<TString> host(server_change::targetHost);
    server_change::targetHost = TString();
    // Made after the first sendBuddyList, so that the call above finds no client.
    auto* client = new net_test::RecordingClient;
    // Drops whatever making the client may have sent, leaving the packet under test.
    client->packets.clear();
    sendBuddyList();
    // The accounts follow three fixed tokens in the same comma-separated form; the one with a
    // blank is quoted.
    EXPECT_EQ(client->sent(154), std::vector<std::string>{"KelnoEngine,lister,buddylist,ann,\"bob smith\""});
    delete client;
}

// --- staff tags ----------------------------------------------------------------------------------

TEST_F(SocialLists, StaffGuilds) {
    initStaffTags();
    EXPECT_EQ(joined(staffTags()), "Coder),RC),LAT),Admin),GP,\"Senior GP\",FAQ");
    struct Case {
        const char* guild;
        bool staff;
    };
    // A tag with ")" is one guild; without, every guild that begins with it.
    for (const Case& c : {Case{"Admin", true}, Case{"RC", true}, Case{"Senior GP", true}, Case{"GPX", true},
                          Case{"FAQs", true}, Case{"Admins", false}, Case{"Coders", false}, Case{"rc", false},
                          Case{"", false}}) {
        EXPECT_EQ(isStaffGuild(c.guild), c.staff) << c.guild;
    }
    // Packet 47 replaces the tags.
    ScopedValue<TString> host(server_change::targetHost);
    server_change::targetHost = TString();
    RecordingClient client;
    // The whole set is exchanged, not extended: RC no longer counts afterwards. The quotes keep
    // the tag with a blank in one piece.
    client.dispatch(47, "Mods),\"Head Mods)\"");
    EXPECT_TRUE(isStaffGuild("Head Mods"));
    EXPECT_FALSE(isStaffGuild("RC"));
    // Empty text must leave no tag at all. An empty tag would be the beginning of every guild and
    // make them all staff.
    setStaffTags("");
    EXPECT_FALSE(isStaffGuild("Mods"));
}

// --- player-list icons ---------------------------------------------------------------------------

TEST_F(SocialLists, IconNamesKeepTheChosenIconInRange) {
    struct Case {
        int chosen;
        const char* names;
        int after;
        bool marked;
        const char* images;
    };
    // The choice is cut to the last index: 2 with two names becomes 1, 3 with three names becomes
    // 2, and with no names it is -1. A choice of -1 stays -1 when names arrive. Image names are
    // trimmed and lower-cased, and a part up to a slash is dropped, so X/Y.Z gives
    // plisticony.z.png.
    const Case cases[] = {
        {2, "Online,Away", 1, true, "plisticononline.png,plisticonaway.png"},
        {1, "Online,Away", 1, false, "plisticononline.png,plisticonaway.png"},
        {0, "", -1, true, ""},
        {-1, "Online", -1, false, "plisticononline.png"},
        {3, " Busy ,\"Do, not\",X/Y.Z", 2, true,
         "plisticonbusy.png,\"plisticondo, not.png\",plisticony.z.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names);
        setPlayerListIcon(c.chosen);
        // Setting up the case may have recorded a mark of its own.
        calls().clear();
        setPlayerListIcons(c.names);
        EXPECT_EQ(chosenPlayerListIcon(), c.after);
        // The mark follows the chosen index, not the names: the second row sets names but keeps
        // index 1 and records nothing.
        EXPECT_EQ(calls().size(), c.marked ? 1u : 0u);
        EXPECT_EQ(joined(playerListIconImages()), c.images);
    }
    // Packet 180 sets them as well; the names stay apart from the images, and scripts get the
    // names.
    ScopedValue<TString> host(server_change::targetHost);
    server_change::targetHost = TString();
    RecordingClient client;
    client.dispatch(180, "Online,Away,DND");
    EXPECT_EQ(joined(playerListIconNames()), "Online,Away,DND");
    TScriptProperty* function = TScriptUniverseProperties::get()->findProperty("getPlayerListIcons");
    ASSERT_NE(function, nullptr);
    // The script function returns a new array object that the caller has to give back, which
    // releaseVar does below.
    TKelnoVar* names = function->function({}).asObject();
    ASSERT_NE(names, nullptr);
    ASSERT_EQ(names->getArraySize(), 3);
    EXPECT_EQ(bytes(names->getArrayCellString(2)), "DND");
    machineServices().releaseVar(names);
    clearPlayerListIcons();
    // Counts cannot be negative, so a sum of 0 means that both lists are empty.
    EXPECT_EQ(playerListIconNames().count() + playerListIconImages().count(), 0);
}

TEST_F(SocialLists, ChoosingAnIconMarksOnlyAChange) {
    // The fixture has already chosen 0, so this changes nothing.
    setPlayerListIcon(0);
    EXPECT_TRUE(calls().empty());
    setPlayerListIcon(7);  // no range check here: the script setter bounds it
    setPlayerListIcon(7);
    // The second mark: one came from 0 to 7, none from 7 to 7, one from 7 to 1.
    setPlayerListIcon(1);
    EXPECT_EQ(calls().size(), 2u);
    EXPECT_EQ(chosenPlayerListIcon(), 1);
}

// --- drawing -------------------------------------------------------------------------------------

TEST_F(SocialLists, DrawingAPlayersIcon) {
    // Three names make 0 to 2 the valid icons; 3 and -1 below fall outside.
    setPlayerListIcons("Online,Away,DND");
    ScopedValue<TString> status(statusimage);
    statusimage = "state.png";
    struct Case {
        const char* what;
        FakePlayer player;
        bool small;
        bool showMessages;
        std::vector<std::string> drawn;
    };
    // The rows follow the order of choice. Without an id nothing is drawn; a waiting message, if
    // shown, replaces the icon; a map icon stands in for icon 0 or for one outside the names;
    // otherwise the icon's own image is drawn. Small means a scale of 0.8: 16 becomes 12.8, and
    // half the 3.2 left over moves 10, 20 to 11.6, 21.6 to keep it centred. A map icon gets the
    // unmoved position and the zoom.
    const std::vector<Case> cases = {
        {"no id", {0, "", 1}, false, true, {}},
        {"the second icon", {5, "", 1}, false, false, {"drawImage plisticonaway.png 10 20 16 16 0 0 16 16"}},
        {"small", {5, "", 2}, true, false, {"drawImage plisticondnd.png 11.6 21.6 12.8 12.8 0 0 16 16"}},
        {"a guild message waits",
         {5, "", 1, 174, 0},
         false,
         true,
         {"drawImage state.png 10 20 16 16 174 0 16 16"}},
        {"a message waits but is not shown",
         {5, "", 1, 174, 0},
         false,
         false,
         {"drawImage plisticonaway.png 10 20 16 16 0 0 16 16"}},
        {"icon 0 with a map icon that shows",
         {5, "", 0, -1, 0, MapIconState::drawn},
         false,
         false,
         {"drawMapIcon 10.000000 20.000000 1.000000"}},
        {"icon 0 with a clear map icon",
         {5, "", 0, -1, 0, MapIconState::clear},
         false,
         false,
         {"drawImage plisticononline.png 10 20 16 16 0 0 16 16"}},
        {"icon 1 with a map icon",
         {5, "", 1, -1, 0, MapIconState::drawn},
         false,
         false,
         {"drawImage plisticonaway.png 10 20 16 16 0 0 16 16"}},
        {"an icon past the names, small",
         {5, "", 3, -1, 0, MapIconState::clear},
         true,
         false,
         {"drawMapIcon 10.000000 20.000000 0.800000"}},
        {"a negative icon without a map icon", {5, "", -1}, false, false, {}},
    };
    RecordingPanel panel;
    TPanelInterface* saved = currentDrawingPanel();
    // The current panel is global and this one lives on the stack, so the old one has to be put
    // back before the test returns.
    setCurrentDrawingPanel(&panel);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TServerPlayer* player = addPlayer(c.what, c.player);
        panel.calls.clear();
        calls().clear();
        drawPlayerListIcon(10, 20, player, c.small, c.showMessages);
        std::vector<std::string> drawn;
        for (const PanelCall& call : panel.calls) {
            std::string line = bytes(call.operation) + " " + bytes(call.name);
            for (double v : call.values) {
                char number[32];
                // %g leaves out trailing zeros and rounds to six digits, so the expected text can
                // say 12.8 and 16.
                std::snprintf(number, sizeof number, " %g", v);
                line += number;
            }
            drawn.push_back(line);
        }
        // Map icon calls go to the other list and are added behind the panel's, so the order
        // between the two kinds is lost. No case expects both.
        for (const std::string& call : calls()) drawn.push_back(call);
        EXPECT_EQ(drawn, c.drawn);
    }
    // Without a player or a status image the marker is not asked for.
    panel.calls.clear();
    drawPlayerListIcon(0, 0, nullptr, false, true);
    statusimage = "";
    // The marker position is valid and messages are shown, so the empty status image alone makes
    // the player's own icon 2 appear.
    drawPlayerListIcon(0, 0, addPlayer("waiting", {5, "", 2, 158, 16}), false, true);
    // Put back before the ASSERT, which would leave the test at once if it failed.
    setCurrentDrawingPanel(saved);
    // One call for two drawings: the null player added nothing. The size has to be certain before
    // element 0 is read.
    ASSERT_EQ(panel.calls.size(), 1u);
    EXPECT_EQ(bytes(panel.calls[0].name), "plisticondnd.png");
}

}  // namespace

}  // namespace social_lists_test
