// The scripts' server commands against a recording client and a recording host: text requests and
// commands only from a weapon (not the engine's own), clientrc only with rights, the hosted
// client's split between host and server by the request kinds; the remote-control text, the
// server triggers, the file requests, an upload only of an offered file and only once, the two
// echo functions, class loading and the staff guilds.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/Log.h"
#include "base/hooks.h"
#include "net/ServerChange.h"
#include "net/SocialLists.h"
#include "net/TClient.h"
#include "net/tests/RecordingClient.h"
#include "net/tests/RecordingWorld.h"
#include "script/ScriptNative.h"
#include "script/TScript.h"
#include "script/TScriptMachine.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "script/TScriptUniverseProperties.h"
#include "script/hooks.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/TempDir.h"
#include "testing/client/ScopedLocalPlayers.h"
#include "testing/script/ForwardingScriptActors.h"
#include "vm/Install.h"

// Everything below is local to this file (the tests build in unity batches).
namespace server_commands_test {

namespace {

using net_test::RecordingClient;
using Packets = std::vector<std::pair<int, std::string>>;

// Packet numbers, the first half of each recorded pair. They are written out here, so a number
// changed on the sending side fails the comparisons.
constexpr int kTextRequest = 152;
constexpr int kTextCommand = 154;
constexpr int kToRc = 79;
constexpr int kTrigger = 38;
constexpr int kFilesMove = 96;
constexpr int kFileDeletion = 97;
constexpr int kFileRename = 98;

TNativeValue text(const char* value) {
    return TNativeValue::ofText(TString(value));
}

// Gives the object value the letter 'X' in place of its own. It is used for the last argument of
// sendtext, which a row may also leave out altogether.
TNativeValue optional(TKelnoVar* object) {
    TNativeValue v = TNativeValue::ofObject(object);
    v.letter = 'X';
    return v;
}

// Calls a script function by its global name. A function that returns a value cannot use ASSERT,
// so a missing entry is reported and an empty value returned instead of calling through nothing.
TNativeValue call(const char* name, std::vector<TNativeValue> args) {
    TScriptProperty* entry = TScriptUniverseProperties::get()->findProperty(TString(name));
    EXPECT_TRUE(entry && entry->function) << name;
    return entry && entry->function ? entry->function(args) : TNativeValue{};
}

// Weapons are the objects the test names; the local player's features are the test's.
class TestActors : public testing_support::ForwardingScriptActors {
public:
    bool isServerWeapon(TKelnoVar* object) override { return weapons.count(object) > 0; }
    // The bits are given only for the object set as `local`; null and any other player have none.
    uint32_t enabledFeatures(TKelnoVar* player) override { return player && player == local ? features : 0; }
    std::set<TKelnoVar*> weapons;
    TKelnoVar* local = nullptr;
    uint32_t features = 0;
};

// Writes each call as one line with its fields divided by "|". An empty field still shows: a
// request, which has no data, ends in "|", as in "text Sword|getstats|opt|".
class RecordingHost : public HostProgram {
public:
    void sendText(const TString& sender, const TString& command, const TString& option,
                  const TString& data) override {
        calls.push_back("text " + net_test::str(sender) + "|" + net_test::str(command) + "|" +
                        net_test::str(option) + "|" + net_test::str(data));
    }
    void sendRequest(const TString& command, const TString& parameters) override {
        calls.push_back("request " + net_test::str(command) + "|" + net_test::str(parameters));
    }
    std::vector<std::string> calls;
};

// Keeps the messages scripts cause and ignores the script state they came from, so a test can
// count refusals.
class RecordingDiagnostics : public VmMachineServices {
public:
    void scriptDebugMessage(TScriptState*, const TString& message) override {
        messages.push_back(net_test::str(message));
    }
    std::vector<std::string> messages;
};

// The object whose script runs while it lives.
class Running {
public:
    explicit Running(TKelnoVar* object) : saved_(currentUniverse->machine) {
        machine_.currentObject = object;
        currentUniverse->machine = &machine_;
    }
    ~Running() { currentUniverse->machine = saved_; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    TScriptMachine machine_;
    TScriptMachine* saved_;
};

class ServerCommands : public ::testing::Test {
protected:
    // savedHost_ already holds the old host here, since members are built before the body runs,
    // and puts it back at the end. The host is emptied before the client is made, and packets
    // recorded during construction are thrown away, so tests start from an empty list.
    ServerCommands() {
        server_change::targetHost = TString();
        client = std::make_unique<RecordingClient>();
        client->packets.clear();
        data = world.makeObject("data");
        // The comma is deliberate input: the value is appended as it is, so a command reads
        // "Sword,change,opt,d1,d2".
        data->writeString("d1,d2");
    }
    // The client goes first, while the world and the seams it may use are still in place.
    ~ServerCommands() override { client.reset(); }

    // A weapon of that name and rights, with a script state (for the diagnostics).
    TKelnoVar* weapon(const char* name, int rights) {
        TKelnoVar* made = world.makeObject(name);
        // The rights decide whether clientrc is allowed. Being a weapon is separate and comes from
        // the set in `actors`, which is why an object with rights can still be refused.
        made->setProtectedObject(rights);
        made->createScriptState();
        actors.weapons.insert(made);
        return made;
    }

    net_test::RecordingWorld world;
    ScopedValue<TString> savedHost_{server_change::targetHost};
    TestActors actors;
    // Declared after the object it installs, as are the other seams, so it is taken out before
    // that object is destroyed.
    ScopedSeam<ScriptActors> actorSeam_{actors};
    RecordingHost host;
    ScopedSeam<HostProgram> hostSeam_{host};
    RecordingDiagnostics diagnostics;
    ScopedSeam<MachineServices> diagnosticSeam_{diagnostics};
    testing_support::LogCapture log;
    std::unique_ptr<RecordingClient> client;
    TKelnoVar* data = nullptr;
};

TEST_F(ServerCommands, TextRequestsAndCommandsComeOnlyFromWeaponsToServerOrHost) {
    struct Row {
        const char* name;
        const char* function;
        const char* sender;  // a weapon's name, or null for an object that is no weapon
        int rights;
        bool hosted;
        const char* kind;
        bool withData;
        Packets packets;
        std::vector<std::string> host;
        size_t diagnostics;
    };
    // The sender is checked first: no weapon, or the engine's own in any letter case, sends
    // nothing and gives no message. clientrc needs positive rights, and 200 in a signed byte is
    // -56. Hosted, "irc" still goes to the server; other kinds go to the host, as "getstats" for a
    // request and "setstats" for a command, while kinds starting with "change" keep their name. A
    // command without data goes out only for kinds starting with "add" or "delete" and for exactly
    // "irc" or "lister", so "ircx" sends nothing.
    const Row rows[] = {
        {"clientrc without rights", "requesttext", "Sword", 0, false, "clientrc", false, {}, {}, 1},
        {"clientrc above 127 reads negative",
         "requesttext",
         "Sword",
         200,
         false,
         "clientrc",
         false,
         {},
         {},
         1},
        {"clientrc with rights",
         "requesttext",
         "Sword",
         1,
         false,
         "clientrc",
         false,
         {{kTextRequest, "Sword,clientrc,opt"}},
         {},
         0},
        {"a request",
         "requesttext",
         "Sword",
         0,
         false,
         "lister",
         false,
         {{kTextRequest, "Sword,lister,opt"}},
         {},
         0},
        {"not from a weapon", "requesttext", nullptr, 1, false, "lister", false, {}, {}, 0},
        {"the engine's weapon", "requesttext", "KelnoEngine", 1, false, "lister", false, {}, {}, 0},
        {"hosted, a kind of the list",
         "requesttext",
         "Sword",
         0,
         true,
         "irc",
         false,
         {{kTextRequest, "Sword,irc,opt"}},
         {},
         0},
        {"hosted, another kind",
         "requesttext",
         "Sword",
         0,
         true,
         "stats",
         false,
         {},
         {"text Sword|getstats|opt|"},
         0},
        {"no data: change does nothing", "sendtext", "Sword", 0, false, "change", false, {}, {}, 0},
        {"no data: add sends empty data",
         "sendtext",
         "Sword",
         0,
         false,
         "addx",
         false,
         {{kTextCommand, "Sword,addx,opt,"}},
         {},
         0},
        {"no data: delete",
         "sendtext",
         "Sword",
         0,
         false,
         "deletex",
         false,
         {{kTextCommand, "Sword,deletex,opt,"}},
         {},
         0},
        {"no data: irc",
         "sendtext",
         "Sword",
         0,
         false,
         "irc",
         false,
         {{kTextCommand, "Sword,irc,opt,"}},
         {},
         0},
        {"no data: lister",
         "sendtext",
         "Sword",
         0,
         false,
         "lister",
         false,
         {{kTextCommand, "Sword,lister,opt,"}},
         {},
         0},
        {"no data: ircx", "sendtext", "Sword", 0, false, "ircx", false, {}, {}, 0},
        {"with data",
         "sendtext",
         "Sword",
         0,
         false,
         "change",
         true,
         {{kTextCommand, "Sword,change,opt,d1,d2"}},
         {},
         0},
        {"a command of the engine's weapon", "sendtext", "kelnoengine", 0, false, "addx", true, {}, {}, 0},
        {"hosted, another kind is set",
         "sendtext",
         "Sword",
         0,
         true,
         "stats",
         true,
         {},
         {"text Sword|setstats|opt|d1,d2"},
         0},
        {"hosted, change keeps its kind",
         "sendtext",
         "Sword",
         0,
         true,
         "changex",
         true,
         {},
         {"text Sword|changex|opt|d1,d2"},
         0},
        {"hosted, irc goes to the server",
         "sendtext",
         "Sword",
         0,
         true,
         "irc",
         true,
         {{kTextCommand, "Sword,irc,opt,d1,d2"}},
         {},
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        client->packets.clear();
        host.calls.clear();
        diagnostics.messages.clear();
        // Set for each row, so that a hosted row does not carry over into the next one.
        hostState().hostedMode = row.hosted;
        TKelnoVar* sender = row.sender ? weapon(row.sender, row.rights) : world.makeObject("notaweapon");
        // Lives until the end of the iteration, so the previous machine is back before the next
        // sender is made.
        Running running(sender);
        std::vector<TNativeValue> args = {text(row.kind), text("opt")};
        // Without data the argument is missing from the list, not passed as null.
        if (row.withData) args.push_back(optional(data));
        call(row.function, args);
        EXPECT_EQ(client->packets, row.packets);
        EXPECT_EQ(host.calls, row.host);
        // An assertion and not an expectation, since the first message is read below.
        ASSERT_EQ(diagnostics.messages.size(), row.diagnostics);
        if (row.diagnostics) {
            EXPECT_EQ(diagnostics.messages[0], "Unauthorized attempt to use clientrc");
        }
    }
}

TEST_F(ServerCommands, RemoteControlTextsAndServerTriggers) {
    struct Row {
        const char* name;
        bool hosted;
        const char* function;
        const char* first;
        const char* second;
        // The trigger action the client sends, or null for none; other packets by their data.
        const char* action;
        Packets packets;
        std::vector<std::string> host;
    };
    // The kind picks the action: "weapon" and "gui" become "serverside", "npc" becomes
    // "servernpc", and another kind sends nothing. In hosted mode a trigger goes to the host alone
    // as "gui,p", while remote-control text goes to the server and, behind "rc,,", to the host
    // too. Kinds are compared with their letter case, so "Gui" is not known.
    const Row rows[] = {
        {"rc text", false, "sendtorc", "hi", nullptr, nullptr, {{kToRc, "hi"}}, {}},
        {"rc text hosted goes both ways",
         true,
         "sendtorc",
         "hi",
         nullptr,
         nullptr,
         {{kToRc, "hi"}},
         {"request trigger|rc,,hi"}},
        {"weapon", false, "triggerserver", "weapon", "-w,p", "serverside", {}, {}},
        {"gui", false, "triggerserver", "gui", "p", "serverside", {}, {}},
        {"npc", false, "triggerserver", "npc", "p", "servernpc", {}, {}},
        {"another kind", false, "triggerserver", "level", "p", nullptr, {}, {}},
        {"hosted", true, "triggerserver", "gui", "p", nullptr, {}, {"request trigger|gui,p"}},
        {"hosted, another kind", true, "triggerserver", "Gui", "p", nullptr, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        client->packets.clear();
        host.calls.clear();
        hostState().hostedMode = row.hosted;
        std::vector<TNativeValue> args = {text(row.first)};
        if (row.second) args.push_back(text(row.second));
        call(row.function, args);
        Packets expected = row.packets;
        if (row.action) {
            // The sender's own form: no NPC, position 0, 0.
            RecordingClient& own = *client;
            // Lets the client build the expected trigger packet itself, so the test does not spell
            // out its bytes. The packets recorded by the call are set aside first and put back
            // afterwards, because sendTriggerAction writes to the same list.
            const Packets got = own.packets;
            own.packets.clear();
            own.sendTriggerAction(nullptr, 0, 0, row.action, row.second);
            ASSERT_EQ(own.packets.size(), 1U);
            EXPECT_EQ(own.packets[0].first, kTrigger);
            expected = own.packets;
            own.packets = got;
        }
        EXPECT_EQ(client->packets, expected);
        EXPECT_EQ(host.calls, row.host);
    }
}

// Unlike texts and commands, these need no running weapon: no current object is set up here.
TEST_F(ServerCommands, FileRequestsGoToTheServerOnlyWithAClient) {
    call("requestfiledeletion", {text("a/b.txt")});
    call("requestfilerename", {text("a/b.txt"), text("c.txt")});
    call("requestfilesmove", {text("b.txt,c.txt"), text("dir")});
    ASSERT_EQ(client->packets.size(), 3U);
    // The directory is cut off, so "a/b.txt" goes out as "b.txt". For the rename and the move only
    // the packet number is checked.
    EXPECT_EQ(client->packets[0], (std::pair<int, std::string>{kFileDeletion, "b.txt"}));
    EXPECT_EQ(client->packets[1].first, kFileRename);
    EXPECT_EQ(client->packets[2].first, kFilesMove);
    // Once the client is gone the same calls must return quietly instead of reaching through a
    // null client.
    client.reset();
    call("requestfiledeletion", {text("a/b.txt")});
    call("sendtorc", {text("x")});
    call("triggerserver", {text("gui"), text("x")});
    EXPECT_EQ(currentClient(), nullptr);
}

TEST_F(ServerCommands, AnUploadTakesAnOfferedFileOnce) {
    testing_support::TempDir files;
    const std::string picked = files.write("picked.jpeg", "jpeg bytes");
    // This file does exist, so the refusal below comes from the missing offer and not from a
    // failed read.
    const std::string other = files.write("other.txt", "secret");
    ASSERT_TRUE(client->offerFileForUpload(TString(picked.c_str())));
    // A second offer whose path differs by one trailing letter. It has to stay in the list when
    // the first is used up, which shows that the whole path is compared, not its beginning.
    client->offerFileForUpload(TString((picked + "x").c_str()));

    call("uploadfile", {text(other.c_str())});
    EXPECT_TRUE(client->uploads.empty()) << "a file the user never offered stays here";
    call("uploadfile", {text(picked.c_str())});
    ASSERT_EQ(client->uploads.size(), 1U);
    // The name sent is the last part of the path; the directory on the user's disk is left out.
    EXPECT_EQ(net_test::str(client->uploads[0].fileName), "picked.jpeg");
    EXPECT_EQ(client->offeredFiles().size(), 1U) << "only the path uploaded left the list";
    call("uploadfile", {text(picked.c_str())});
    EXPECT_EQ(client->uploads.size(), 1U) << "the offer is used up";
}

TEST_F(ServerCommands, EchoesReachTheConsoleWithoutALocalPlayerOrWithItsFeatureBit) {
    TKelnoVar* player = world.makeObject("me");
    struct Row {
        const char* name;
        bool local;
        uint32_t features;
        bool logged;
    };
    // 0x7FFF has every bit below 0x8000 set, so the second row shows that no other low bit will
    // do. In the first row the features are 0 and the line is logged all the same, as the bit
    // counts only when there is a local player.
    const Row rows[] = {
        {"no local player", false, 0, true},
        {"a local player without the bit", true, 0x7FFF, false},
        {"a local player with the bit", true, 0x8000, true},
    };
    testing_support::ScopedLocalPlayers locals;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        locals.set(row.local ? player : nullptr);
        // Set even in the row without a local player: `locals` says whether there is one, this
        // field just whose features are reported.
        actors.local = player;
        actors.features = row.features;
        for (const char* function : {"sendrpgmessage", "savelog"}) {
            log.clear();
            call(function, {text("hello")});
            const std::vector<testing_support::CapturedLine> lines = log.lines();
            ASSERT_EQ(lines.size(), row.logged ? 1U : 0U) << function;
            // A row that logs nothing has no line to look at, so the checks below would read past
            // the end.
            if (!row.logged) continue;
            EXPECT_EQ(lines[0].text, "hello");
            EXPECT_EQ(lines[0].category, "echo");
            EXPECT_EQ(lines[0].red, 1.0);
            EXPECT_EQ(lines[0].green, 0.0);
            EXPECT_EQ(lines[0].blue, 1.0);
        }
    }
}

TEST_F(ServerCommands, ClassesLoadUpToTenThousandAndReadLoadedWithoutPendingCode) {
    TScriptUniverse* universe = currentUniverse;
    // Asking about a class nobody has loaded answers false.
    EXPECT_FALSE(call("isClassLoaded", {text("a")}).asBool());
    call("loadclass", {text("a")});
    TScript* a = universe->findClass("a");
    ASSERT_NE(a, nullptr);
    // Set by hand to stand for code still on its way: the class is already known to the universe,
    // yet it must not read as loaded until the mark is gone.
    a->pending = 1;
    EXPECT_FALSE(call("isClassLoaded", {text("a")}).asBool()) << "its code is awaited";
    a->pending = 0;
    EXPECT_TRUE(call("isClassLoaded", {text("a")}).asBool());

    // Starts at the present count, so that with new names the total ends at exactly 10000; a name
    // already taken would leave it short, which the assertion after the loop would catch.
    for (int i = universe->classes->count(); i < 10000; ++i)
        universe->getClass(TString("c") + TString(i), false);
    ASSERT_EQ(universe->classes->count(), 10000);
    // At the limit the call is ignored without an error, and no entry is made for the name.
    call("loadclass", {text("late")});
    EXPECT_EQ(universe->findClass("late"), nullptr);
}

// The name has to reach the end of a tag: "Senior GP" does, while "Senior" is only its beginning
// and is refused. An empty name is no staff guild either.
TEST_F(ServerCommands, StaffGuildsAreTheTagsClosedByAParenthesis) {
    initStaffTags();
    EXPECT_TRUE(call("isadminguild", {text("Senior GP")}).asBool());
    EXPECT_FALSE(call("isadminguild", {text("Senior")}).asBool());
    EXPECT_FALSE(call("isadminguild", {text("")}).asBool());
    // The tags are global, so they are emptied again for later tests.
    setStaffTags("");
}

}  // namespace

}  // namespace server_commands_test
