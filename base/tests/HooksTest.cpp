/*
 * Checks the hooks through which the base code reaches the surrounding program: what they do with
 * nothing installed, and that installed ones get the calls until their guard ends. The recording
 * hooks append to the shared calls vector, which the fixture empties before a case. The last test
 * covers how the two data folders are stored.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/FileSystem.h"
#include "base/LogForwarding.h"
#include "base/hooks.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"

// Everything below is local to this file (the tests build in unity batches).
namespace hooks_test {

namespace {

std::vector<std::string> calls;

struct RecordingHost : HostProgram {
    void setBusy(int flag) override { calls.push_back("busy " + std::to_string(flag)); }
    void mapFileName(const TString& name) override { calls.push_back(std::string("updated ") + name.text()); }
    void beforeScriptTick() override { calls.push_back("tick"); }
};
struct RecordingInputDeltas : InputDeltas {
    void resetInputDeltas() override { calls.push_back("reset"); }
};
struct SetupProgram : ProgramKind {
    bool setupProgram() override { return true; }
};
struct RecordingResources : GraphicsResources {
    void freeAllResources() override { calls.push_back("free"); }
};
struct RecordingScriptEvents : ScriptEvents {
    void levelFileUpdated(const TString& name) override {
        calls.push_back(std::string("level file ") + name.text());
    }
    void translationUpdated(const TString& domain) override {
        calls.push_back(std::string("translation ") + domain.text());
    }
};

class HooksTest : public ::testing::Test {
protected:
    void SetUp() override { calls.clear(); }

    ScopedValue<HostState> host_{hostState()};
    // Seams made without an implementation: the cases start from the default hooks, and what a
    // case installs on top ends before these do.
    ScopedSeam<HostProgram> hostProgram_;
    ScopedSeam<InputDeltas> inputDeltas_;
    ScopedSeam<ProgramKind> programKind_;
    ScopedSeam<GraphicsResources> graphics_;
    ScopedSeam<ImageSizes> imageSizes_;
    ScopedSeam<ScriptEvents> script_;
};

// Calls the recording services in a fixed order, which the expected list in the installed case
// repeats. Run with the defaults, it must leave the log empty.
void callEveryService() {
    hostProgram().setBusy(1);
    hostProgram().mapFileName("a.png");
    hostProgram().beforeScriptTick();
    inputDeltas().resetInputDeltas();
    graphicsResources().freeAllResources();
    scriptEvents().levelFileUpdated("l.nw");
    scriptEvents().translationUpdated("menu");
}

TEST_F(HooksTest, DefaultsDoNothingAndSuitAPlainClient) {
    callEveryService();
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(programKind().setupProgram());
    EXPECT_FALSE(hostedMode());
    EXPECT_EQ(graphicsResources().graphicsInformationLines(), nullptr);
    const ImageSize size = imageSizes().imageSize("a.png");
    // A size of 0 by 0 is the default answer for an image, so callers have to expect it when no
    // graphics code is installed.
    EXPECT_EQ(size.width, 0);
    EXPECT_EQ(size.height, 0);
    EXPECT_FALSE(scriptEvents().catchesLogMessages());
}

TEST_F(HooksTest, InstalledHooksReceiveTheCallsUntilTheGuardEnds) {
    {
        // Saves the state before hostedMode is set below, so the flag drops back to false when
        // this block ends.
        ScopedValue<HostState> host(hostState());
        RecordingHost recordingHost;
        RecordingInputDeltas deltas;
        SetupProgram setup;
        RecordingResources resources;
        RecordingScriptEvents events;
        // The seams come after the objects they install and are thus destroyed first, so no hook
        // is left pointing at a dead object.
        ScopedSeam<HostProgram> hostSeam(recordingHost);
        ScopedSeam<InputDeltas> deltasSeam(deltas);
        ScopedSeam<ProgramKind> setupSeam(setup);
        ScopedSeam<GraphicsResources> resourcesSeam(resources);
        ScopedSeam<ScriptEvents> eventsSeam(events);
        hostState().hostedMode = true;

        callEveryService();
        EXPECT_EQ(calls, (std::vector<std::string>{"busy 1", "updated a.png", "tick", "reset", "free",
                                                   "level file l.nw", "translation menu"}));
        EXPECT_TRUE(programKind().setupProgram());
        EXPECT_TRUE(hostedMode());
    }
    // Drops the lines recorded inside the block, so an empty log afterwards means the calls went
    // to the defaults again.
    calls.clear();
    callEveryService();
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(programKind().setupProgram());
    EXPECT_FALSE(hostedMode());
}

TEST_F(HooksTest, LogRecordsWaitForACatcher) {
    struct Catcher : ScriptEvents {
        bool catches = true;
        bool catchesLogMessages() override { return catches; }
    } catcher;
    ScopedSeam<ScriptEvents> seam(catcher);
    EXPECT_TRUE(scriptEvents().catchesLogMessages());
    // Changed while the hook is installed: the next question must already give the new answer, so
    // the value may not be remembered from the time of installing.
    catcher.catches = false;
    EXPECT_FALSE(scriptEvents().catchesLogMessages());
    EXPECT_FALSE(Seam<ScriptEvents>::defaults().catchesLogMessages());
}

TEST(HooksDataFolders, StoredWithForwardSlashesAndAFinalSlash) {
    ScopedValue<HostState> host(hostState());

    struct Case {
        const char* name;
        const char* given;
        const char* stored;
    };
    const std::vector<Case> cases = {
        {"already a folder path", "/opt/kelno/", "/opt/kelno/"},
        {"final slash added", "/opt/kelno", "/opt/kelno/"},
        {"backslashes normalised", "C:\\game\\data\\", "C:/game/data/"},
        {"mixed separators", "/home\\u/docs", "/home/u/docs/"},
        {"empty stays empty", "", ""},
    };
    for (const Case& c : cases) {
        setDataFolders(c.given, c.given);
        EXPECT_STREQ(getBaseFolder().text(), c.stored) << c.name;
        EXPECT_STREQ(getUserFolder().text(), c.stored) << c.name;
    }

    // Two different folders this time, to show that the documents folder is the user folder and
    // not the base folder.
    setDataFolders("/base/", "/user/");
    EXPECT_STREQ(getDocumentsFolder().text(), "/user/");
}

}  // namespace

}  // namespace hooks_test
