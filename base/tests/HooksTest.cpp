#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/FileSystem.h"
#include "base/LogForwarding.h"
#include "base/hooks.h"
#include "testing/ScopedHooks.h"

// Everything below is local to this file (the tests build in unity batches).
namespace hooks_test {

namespace {

std::vector<std::string> calls;

void recordBusy(int flag) {
    calls.push_back("busy " + std::to_string(flag));
}
void recordFileUpdated(const TString& name) {
    calls.push_back(std::string("updated ") + name.text());
}
void recordTick() {
    calls.push_back("tick");
}
void recordReset() {
    calls.push_back("reset");
}
void recordFree() {
    calls.push_back("free");
}
void recordLevelFile(const TString& name) {
    calls.push_back(std::string("level file ") + name.text());
}
void recordTranslationUpdated(const TString& domain) {
    calls.push_back(std::string("translation ") + domain.text());
}

class HooksTest : public ::testing::Test {
protected:
    void SetUp() override {
        calls.clear();
        platform_.clear();
        graphics_.clear();
        script_.clear();
    }

    ScopedHooks<PlatformHooks> platform_{platformHooks()};
    ScopedHooks<GraphicsHooks> graphics_{graphicsHooks()};
    ScopedHooks<ScriptHooks> script_{scriptHooks()};
};

void callEveryService() {
    host_setBusy(1);
    host_mapFileName("a.png");
    host_beforeScriptTick();
    host_resetInputDeltas();
    freeAllResources();
    raiseLevelFileUpdated("l.nw");
    raiseTranslationUpdated("menu");
}

TEST_F(HooksTest, DefaultsDoNothingAndSuitAPlainClient) {
    callEveryService();
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(isNotSetupProgram());
    EXPECT_FALSE(hostedMode());
    EXPECT_EQ(graphicsInformationLines(), nullptr);
    const ImageSize size = imageSizeOf("a.png");
    EXPECT_EQ(size.width, 0);
    EXPECT_EQ(size.height, 0);
    EXPECT_FALSE(scriptCatchesLogMessages());
}

TEST_F(HooksTest, InstalledHooksReceiveTheCallsUntilTheGuardEnds) {
    {
        ScopedHooks platform(platformHooks());
        ScopedHooks graphics(graphicsHooks());
        ScopedHooks script(scriptHooks());
        platform->setBusy = recordBusy;
        platform->mapFileName = recordFileUpdated;
        platform->beforeScriptTick = recordTick;
        platform->resetInputDeltas = recordReset;
        platform->setupProgram = [] { return true; };
        platform->hostedMode = true;
        graphics->freeAllResources = recordFree;
        script->levelFileUpdated = recordLevelFile;
        script->translationUpdated = recordTranslationUpdated;

        callEveryService();
        EXPECT_EQ(calls, (std::vector<std::string>{"busy 1", "updated a.png", "tick", "reset", "free",
                                                   "level file l.nw", "translation menu"}));
        EXPECT_FALSE(isNotSetupProgram());
        EXPECT_TRUE(hostedMode());
    }
    calls.clear();
    callEveryService();
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(isNotSetupProgram());
    EXPECT_FALSE(hostedMode());
}

TEST_F(HooksTest, LogRecordsNeedBothEntriesAndACatcher) {
    script_->catchesLogMessages = [] { return true; };
    EXPECT_FALSE(scriptCatchesLogMessages());
    script_->deliverLogRecord = [](const TLogRecord&) {};
    EXPECT_TRUE(scriptCatchesLogMessages());
    script_->catchesLogMessages = [] { return false; };
    EXPECT_FALSE(scriptCatchesLogMessages());
}

TEST(HooksDataFolders, StoredWithForwardSlashesAndAFinalSlash) {
    ScopedHooks platform(platformHooks());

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

    setDataFolders("/base/", "/user/");
    EXPECT_STREQ(getDocumentsFolder().text(), "/user/");
}

}  // namespace

}  // namespace hooks_test
