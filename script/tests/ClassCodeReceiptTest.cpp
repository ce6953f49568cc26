/*
 * Checks what becomes of class code handed to receiveClassFile: an encoded copy goes to the cache
 * folder, the text is loaded into the class's script and passed to the offline store, and
 * onClassLoaded is raised. The recording machine makes scripts that keep each text they are given,
 * and it appends each store to a list. A listener catches the universe's event, and the tests read
 * its queued events back. The store list and requestedClasses() outlive a single test, so set-up
 * clears both.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/EncodedFile.h"
#include "base/FileSystem.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "script/ClassCodeReceipt.h"
#include "script/TScript.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "script/tests/ScriptFolderFixture.h"
#include "script/tests/ScriptMachineDouble.h"
#include "testing/LogCapture.h"
#include "testing/StringHelpers.h"

// Everything below is local to this file (the tests build in unity batches).
namespace class_code_receipt_test {

namespace {

using script_testing::RecordingScriptState;
using script_testing::ScriptMachineDouble;
using testing_support::bytes;
using testing_support::str;

// A class script that keeps the code it is given.
class CodeKeepingScript : public TScript {
public:
    explicit CodeKeepingScript(const TString& name) : TScript(name) {}
    void loadCode(const TString& code) override {
        // Only records the text, so a test can tell how often and in what order code was loaded
        // without compiling anything.
        loads.push_back(bytes(code));
        finished = 0;
    }
    std::vector<std::string> loads;
};

struct Stored {
    std::string kind, name, code;
};
// Shared by the machine that appends and the tests that read. SetUp empties it, so a test may
// count its entries from zero.
std::vector<Stored> stored;

// The recording machine, whose classes keep their code and whose offline stores are recorded.
class ReceivingMachine : public ScriptMachineDouble {
public:
    TScript* newScript(const TString& name) override { return new CodeKeepingScript(name); }
    void storeOfflineScript(const TString& kind, const TString& name, const TString& code) override {
        stored.push_back({bytes(kind), bytes(name), bytes(code)});
    }
};

// Eight bytes, the length a DES key has. CodeThatCannotBeCachedIsStillInstalled passes four bytes
// instead and expects no cache file.
const char key[] = "8bytekey";

class ClassCodeReceipt : public script_testing::ScriptFolderFixture {
protected:
    void SetUp() override {
        ScriptFolderFixture::SetUp();
        // Constructing a universe makes it the current one, so a universe left by an earlier test
        // has to be ruled out first.
        ASSERT_EQ(currentUniverse, nullptr);
        universe = new TScriptUniverse;
        listener = std::make_unique<TKelnoVar>("listener");
        // The listener must be catching before a test receives code, since its queued events are
        // the only record of the announcements.
        listener->createScriptState()->catchEvent("universe", "onClassLoaded", "onClassLoaded");
        requestedClasses().clear();
        stored.clear();
    }
    void TearDown() override {
        // The listener goes while the universe whose event it catches still exists.
        listener.reset();
        delete universe;
        requestedClasses().clear();
        ScriptFolderFixture::TearDown();
    }

    CodeKeepingScript* classScript(const char* name) {
        // The cast holds because classes get their scripts from ReceivingMachine::newScript, which
        // makes nothing but CodeKeepingScript. An unknown class gives null.
        return static_cast<CodeKeepingScript*>(universe->findClass(name));
    }
    // The class names announced to the listener, in order.
    std::vector<std::string> announced() const {
        std::vector<std::string> names;
        auto* state = static_cast<RecordingScriptState*>(listener->scriptState);
        for (const auto* event : state->queuedEvents()) {
            if (event->event != "onClassLoaded") continue;
            // A missing parameter array becomes a marker text, so the comparison fails readably
            // instead of dereferencing null.
            names.push_back(event->params ? bytes(event->params->getArrayCellString(0)) : "<no parameters>");
        }
        return names;
    }
    // The caller passes the name already escaped: a percent sign and three decimal digits stand
    // for a byte, so "my class" is "my%032class" (a space is 32). The folder a%046b is a.b written
    // the same way.
    std::string cachePath(const std::string& escapedName) const {
        return userPath("weblevels/classes/a%046b/" + escapedName + ".code");
    }

    // As a member it exists before SetUp runs and outlasts TearDown, so it covers the whole life
    // of the universe and the listener.
    ReceivingMachine machine;
    TScriptUniverse* universe = nullptr;
    std::unique_ptr<TKelnoVar> listener;
};

TEST_F(ClassCodeReceipt, CodeIsCachedInstalledAndAnnounced) {
    const TString code("compiled code bytes", 19);
    receiveClassFile(universe, "my class", code, kEncodedFileModeDes, key);

    const std::string path = cachePath("my%032class");
    EXPECT_EQ(bytes(getClassCodeFilename("my class")), path);
    bool crcOk = false;
    // The file is encoded, so it is decoded with the same mode and key before being compared with
    // the plain code.
    EXPECT_EQ(bytes(loadEncodedScriptFile(str(path), kEncodedFileModeDes,
                                          reinterpret_cast<const uint8_t*>(key), 0, crcOk)),
              bytes(code));

    CodeKeepingScript* script = classScript("my class");
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->loads, std::vector<std::string>{bytes(code)});
    EXPECT_EQ(script->pending, 0);
    // The test never asked for the class; the receipt itself enters it among the requested ones.
    EXPECT_GE(requestedClasses().indexOf("my class"), 0);
    EXPECT_EQ(announced(), std::vector<std::string>{"my class"});
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].kind, "class");
    EXPECT_EQ(stored[0].name, "my class");
    EXPECT_EQ(stored[0].code, bytes(code));
}

TEST_F(ClassCodeReceipt, AClassReceivedTwiceIsAnnouncedTwice) {
    // Marks the class as still waiting for code, so the zero checked at the end must come from the
    // receipts.
    universe->getClass("twice", false)->pending = 1;
    receiveClassFile(universe, "twice", "one", kEncodedFileModeDes, key);
    receiveClassFile(universe, "twice", "two", kEncodedFileModeDes, key);
    EXPECT_EQ(announced(), (std::vector<std::string>{"twice", "twice"}));
    EXPECT_EQ(classScript("twice")->loads, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(classScript("twice")->pending, 0);
    // Two receipts leave one entry, so a name is not listed twice.
    EXPECT_EQ(requestedClasses().count(), 1);
}

TEST_F(ClassCodeReceipt, AClassWithoutCodeDeletesItsCacheAndKeepsItsCode) {
    receiveClassFile(universe, "c", "old code", kEncodedFileModeDes, key);
    ASSERT_TRUE(isRegularFile(str(cachePath("c"))));
    // Empty code removes the cache file but is not loaded, so the script still holds "old code".
    // The receipt is announced and passed to the offline store all the same, which is why both
    // lists reach two.
    receiveClassFile(universe, "c", "", kEncodedFileModeDes, key);
    EXPECT_FALSE(isRegularFile(str(cachePath("c"))));
    EXPECT_EQ(classScript("c")->loads, std::vector<std::string>{"old code"});
    EXPECT_EQ(announced(), (std::vector<std::string>{"c", "c"}));
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].code, "");
}

// The rights are fixed when the class is made and compared with the server kind at receipt. Made
// under "Offline" and received under "a.b", the code is refused; made under "a.b" and received
// under "Login", it is loaded. The kani:: name is loaded with the very servers that refuse the
// third case.
TEST_F(ClassCodeReceipt, CodeIsLoadedOnlyUpToTheServerKindsRights) {
    struct Case {
        const char* className;
        const char* serverWhenMade;  // the class's rights come from the server kind then
        const char* serverNow;
        bool loaded;
    };
    const std::vector<Case> cases = {
        {"made on a game server", "a.b", "a.b", true},
        {"made offline, received offline", "Offline", "Offline", true},
        {"made offline, received from a game server", "Offline", "a.b", false},
        {"made on a login server, received from a game server", "login2", "a.b", false},
        {"made on a game server, received from a login server", "a.b", "Login", true},
        {"kani::made offline, server-side, received from a game server", "Offline", "a.b", true},
    };
    for (const Case& c : cases) {
        const std::string className = c.className;
        // The name must be set before getClass, which fixes the class's rights, and changed only
        // afterwards for the receipt.
        currentServerName() = c.serverWhenMade;
        universe->getClass(c.className, false);
        currentServerName() = c.serverNow;
        receiveClassFile(universe, c.className, "code", kEncodedFileModeDes, key);
        auto* script = classScript(className.c_str());
        ASSERT_NE(script, nullptr) << c.className;
        EXPECT_EQ(script->loads.size(), c.loaded ? 1u : 0u) << c.className;
        // Refused code also ends the wait; otherwise the class would stay pending for good.
        EXPECT_EQ(script->pending, 0) << c.className;
    }
    // Refusals are announced too: six cases give six events, though only four load code.
    EXPECT_EQ(announced().size(), cases.size());
}

TEST_F(ClassCodeReceipt, CodeThatCannotBeCachedIsStillInstalled) {
    // Has to exist before the receipts, since each of the two is expected to log one text.
    testing_support::LogCapture log;
    receiveClassFile(universe, "short key", "code", kEncodedFileModeDes, "1234");
    receiveClassFile(universe, "odd mode", "code", 7, key);
    EXPECT_FALSE(isRegularFile(str(cachePath("short%032key"))));
    EXPECT_FALSE(isRegularFile(str(cachePath("odd%032mode"))));
    EXPECT_EQ(classScript("short key")->loads.size(), 1u);
    EXPECT_EQ(classScript("odd mode")->loads.size(), 1u);
    EXPECT_EQ(log.texts().size(), 2u);
}

TEST_F(ClassCodeReceipt, ClassNamesCannotLeaveTheCacheFolder) {
    receiveClassFile(universe, "../../escape", "code", kEncodedFileModeDes, key);
    EXPECT_TRUE(isRegularFile(str(cachePath("%046%046%047%046%046%047escape"))));
    // Unescaped, the two parent steps would climb from weblevels/classes/a%046b to weblevels and
    // put the file here. With dots as %046 and slashes as %047 the whole name stays one file name.
    EXPECT_FALSE(isRegularFile(str(userPath("weblevels/escape.code"))));
}

}  // namespace

}  // namespace class_code_receipt_test
