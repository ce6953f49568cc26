#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/FileSystem.h"
#include "base/hooks.h"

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
void recordTranslation(const TString& name) {
    calls.push_back(std::string("translation ") + name.text());
}
void recordFree() {
    calls.push_back("free");
}

class HooksTest : public ::testing::Test {
protected:
    void SetUp() override {
        calls.clear();
        resetHostHooks();
    }
    void TearDown() override { resetHostHooks(); }
};

void callEveryService() {
    host_setBusy(1);
    host_fileUpdated("a.png");
    host_afterScriptTick();
    host_resetInputDeltas();
    reloadTranslationFile("menu_de.po");
    freeAllResources();
}

TEST_F(HooksTest, DefaultsDoNothingAndSuitAPlainClient) {
    callEveryService();
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(isNotSetupProgram());
    EXPECT_FALSE(hostedMode());
}

TEST_F(HooksTest, InstalledHooksReceiveTheCallsUntilReset) {
    HostHooks& hooks = hostHooks();
    hooks.setBusy = recordBusy;
    hooks.fileUpdated = recordFileUpdated;
    hooks.afterScriptTick = recordTick;
    hooks.resetInputDeltas = recordReset;
    hooks.reloadTranslationFile = recordTranslation;
    hooks.freeAllResources = recordFree;
    hooks.setupProgram = true;
    hooks.hostedMode = true;

    callEveryService();
    EXPECT_EQ(calls, (std::vector<std::string>{"busy 1", "updated a.png", "tick", "reset",
                                               "translation menu_de.po", "free"}));
    EXPECT_FALSE(isNotSetupProgram());
    EXPECT_TRUE(hostedMode());

    resetHostHooks();
    calls.clear();
    callEveryService();
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(isNotSetupProgram());
    EXPECT_FALSE(hostedMode());
}

TEST(HooksDataFolders, StoredWithForwardSlashesAndAFinalSlash) {
    TString oldBase = getBaseFolder();
    TString oldUser = getUserFolder();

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

    setDataFolders(oldBase, oldUser);
}

}  // namespace
