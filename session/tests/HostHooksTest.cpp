#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/hooks.h"
#include "client/Host.h"
#include "session/Session.h"
#include "session/tests/ClientTestSupport.h"
#include "testing/ScopedHooks.h"

// Everything below is local to this file (the tests build in unity batches).
namespace host_hooks_test {

namespace {

using client_test::calls;
using client_test::ClientFixture;

class HostHooks : public ClientFixture {};

TEST_F(HostHooks, UnsetHooksGiveTheirDefaults) {
    platform_.clear();
    host_openURL("http://example.org/", true);
    host_openURLInWindow("http://example.org/", 10, 20);
    host_setLanguage("English");
    host_setWindowMode("800x600");
    host_setFullScreenMode("640x480");
    host_setBusy(1);
    host_setConnectionMessage("gone");
    host_connect("host", 14803, 0);
    host_sendText("weapon", "command", "option", "data");
    host_sendRequest("getweapon", "-Sword");
    host_beforeScriptTick();
    host_onGameWorldCleared();
    host_releaseHandle(this);
    host_mapFileName("a.png");
    host_onFirstGui();
    EXPECT_EQ(host_getGroundHeight(3.5, 7.25), 0.0);
    EXPECT_EQ(host_hidesCursor(nullptr, nullptr), 1);
    EXPECT_TRUE(host_setPendingRequests(true));
    EXPECT_FALSE(host_setPendingRequests(false));
    EXPECT_EQ(host_isApplicationActive(), 1);
    EXPECT_EQ(host_allowParticleMove(), 1);
    EXPECT_EQ(host_getHostObject(), nullptr);
    EXPECT_EQ(host_createShapeObject(), nullptr);
    EXPECT_FALSE(host_showMessageBox("Title", "Text", false));
    EXPECT_FALSE(host_selectPath("picker", "/some/folder"));
    EXPECT_TRUE(calls().empty());
}

TEST(HostQuit, UnsetEndsTheProcessWithStatusZero) {
    ScopedHooks<PlatformHooks> platform(platformHooks());
    platform.clear();
    EXPECT_EXIT(host_quit(), ::testing::ExitedWithCode(0), "");
}

// Each setter stores its hook and hands back what it stored.
template <typename Hook>
void expectSetterStores(Hook (*setter)(Hook), Hook hook, Hook PlatformHooks::*field, const char* name) {
    SCOPED_TRACE(name);
    EXPECT_EQ(setter(hook), hook);
    EXPECT_EQ(platformHooks().*field, hook);
}

TEST_F(HostHooks, EverySetterReturnsThePointerItStored) {
#define KELNO_EXPECT_SETTER(setter, field, ...) \
    expectSetterStores<decltype(PlatformHooks::field)>(setter, [] __VA_ARGS__, &PlatformHooks::field, #setter)
    KELNO_EXPECT_SETTER(setSetLanguage, setLanguage, (const char*){});
    KELNO_EXPECT_SETTER(
        setHidesCursor, hidesCursor, (const void*, const void*) { return 0; });
    KELNO_EXPECT_SETTER(setSetWindowMode, setWindowMode, (const char*){});
    KELNO_EXPECT_SETTER(setSetFullScreenMode, setFullScreenMode, (const char*){});
    KELNO_EXPECT_SETTER(setSetBusy, setBusy, (int){});
    KELNO_EXPECT_SETTER(setShowMessageBox, showMessageBox, (const char*, const char*, bool){});
    KELNO_EXPECT_SETTER(setOpenURL, openURL, (const char*, bool){});
    KELNO_EXPECT_SETTER(setOpenURLInWindow, openURLInWindow, (const char*, int, int){});
    KELNO_EXPECT_SETTER(setSetConnectionMessage, setConnectionMessage, (const char*){});
    KELNO_EXPECT_SETTER(setConnect, connect, (const char*, int, int){});
    KELNO_EXPECT_SETTER(setSendText, sendText, (const char*, const char*, const char*, const char*){});
    KELNO_EXPECT_SETTER(
        setCreateShapeObject, createShapeObject, ()->void* { return nullptr; });
    KELNO_EXPECT_SETTER(
        setGetHostObject, getHostObject, ()->void* { return nullptr; });
    KELNO_EXPECT_SETTER(setSendRequest, sendRequest, (const char*, const char*){});
    KELNO_EXPECT_SETTER(setBeforeScriptTick, beforeScriptTick, (){});
    KELNO_EXPECT_SETTER(setOnGameWorldCleared, onGameWorldCleared, (){});
    KELNO_EXPECT_SETTER(setReleaseHandle, releaseHandle, (void*){});
    KELNO_EXPECT_SETTER(
        setGetGroundHeight, getGroundHeight, (double, double) { return 1.0; });
    KELNO_EXPECT_SETTER(setMapFileName, mapFileName, (const TString&){});
    KELNO_EXPECT_SETTER(
        setSetPendingRequests, setPendingRequests, (bool) { return false; });
    KELNO_EXPECT_SETTER(
        setIsApplicationActive, isApplicationActive, () { return 0; });
    KELNO_EXPECT_SETTER(
        setAllowParticleMove, allowParticleMove, () { return 0; });
    KELNO_EXPECT_SETTER(setQuit, quit, (){});
    KELNO_EXPECT_SETTER(setOnFirstGui, onFirstGui, (){});
    KELNO_EXPECT_SETTER(setSelectPath, selectPath, (const char*, const char*){});
#undef KELNO_EXPECT_SETTER
}

std::vector<std::string> hostCalls;

TEST_F(HostHooks, SetHooksGetTheCharactersAndGiveTheirAnswers) {
    hostCalls.clear();
    setOpenURL([](const char* url, bool flag) {
        hostCalls.push_back(std::string(url) + " " + std::to_string(flag));
    });
    setGetGroundHeight([](double x, double y) { return x + y; });
    setSetPendingRequests([](bool) { return true; });
    setHidesCursor([](const void*, const void*) { return 0; });
    setSelectPath(
        [](const char* object, const char* path) { hostCalls.push_back(std::string(object) + " " + path); });

    host_openURL("http://example.org/page", false);
    EXPECT_EQ(host_getGroundHeight(1.5, 2.0), 3.5);
    EXPECT_TRUE(host_setPendingRequests(false));
    EXPECT_EQ(host_hidesCursor(nullptr, nullptr), 0);
    EXPECT_TRUE(host_selectPath("picker", "/home/user/maps"));
    EXPECT_EQ(hostCalls, (std::vector<std::string>{"http://example.org/page 0", "picker /home/user/maps"}));
}

TEST_F(HostHooks, AClosedMainWindowSetsTheQuitFlagThenAsksTheHost) {
    EXPECT_FALSE(quitFlag);
    graphicsClient().requestQuit();
    EXPECT_TRUE(quitFlag);
    EXPECT_EQ(calls(), (std::vector<std::string>{"host_quit"}));
}

TEST_F(HostHooks, ScreenSizeIsZeroWithoutAMainWindow) {
    EXPECT_EQ(getScreenWidth(), 0);
    EXPECT_EQ(getScreenHeight(), 0);
}

TEST(BuildTime, DateBlankTime) {
    const TString text = buildTimeText();
    ASSERT_EQ(text.length(), 20);
    EXPECT_EQ(text.charAt(11), ' ');
    EXPECT_EQ(text.charAt(14), ':');
    EXPECT_EQ(text.charAt(17), ':');
}

TEST_F(HostHooks, TheProgramIsTheInstallerWhenItsNameHoldsSetup) {
    struct Case {
        const char* path;
        bool notSetup;
    };
    for (const Case c : {Case{"/opt/kelno/bin/kelno", true}, Case{"/opt/kelno/KelnoSetup", false},
                         Case{"/opt/setup/kelno", true}, Case{"", true}}) {
        SCOPED_TRACE(c.path);
        programPath = c.path;
        EXPECT_EQ(isNotSetupProgram(), c.notSetup);
    }
}

}  // namespace

}  // namespace host_hooks_test
