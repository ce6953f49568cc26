/*
 * Checks how calls made through hostProgram() behave with no host installed and with a test host
 * installed, then checks a few nearby program-level helpers. A ScopedSeam decides which host is in
 * place for the length of a test: built without an argument it leaves the defaults, built with an
 * object it routes calls to that object's overrides. Results are judged by return values and by
 * two logs, the fixture's calls() and the local hostCalls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/hooks.h"
#include "client/Host.h"
#include "session/Session.h"
#include "session/tests/ClientTestSupport.h"
#include "testing/ScopedSeam.h"

// Everything below is local to this file (the tests build in unity batches).
namespace host_hooks_test {

namespace {

using client_test::calls;
using client_test::ClientFixture;

class HostHooks : public ClientFixture {};

TEST_F(HostHooks, UnsetHooksGiveTheirDefaults) {
    ScopedSeam<HostProgram> none;
    hostProgram().openURL("http://example.org/", true);
    hostProgram().openURLInWindow("http://example.org/", 10, 20);
    hostProgram().setLanguage("English");
    hostProgram().setWindowMode("800x600");
    hostProgram().setFullScreenMode("640x480");
    hostProgram().setBusy(1);
    hostProgram().setConnectionMessage("gone");
    hostProgram().connect("host", 14803, 0);
    hostProgram().sendText("weapon", "command", "option", "data");
    hostProgram().sendRequest("getweapon", "-Sword");
    hostProgram().beforeScriptTick();
    hostProgram().onGameWorldCleared();
    hostProgram().releaseHandle(this);
    hostProgram().mapFileName("a.png");
    hostProgram().onFirstGui();
    EXPECT_EQ(hostProgram().getGroundHeight(3.5, 7.25), 0.0);
    EXPECT_EQ(hostProgram().hidesCursor(nullptr, nullptr), 1);
    // The default hands its argument back, so both values are tried; a fixed answer would fail one
    // of the two lines.
    EXPECT_TRUE(hostProgram().setPendingRequests(true));
    EXPECT_FALSE(hostProgram().setPendingRequests(false));
    EXPECT_EQ(hostProgram().isApplicationActive(), 1);
    EXPECT_EQ(hostProgram().allowParticleMove(), 1);
    EXPECT_EQ(hostProgram().getHostObject(), nullptr);
    EXPECT_EQ(hostProgram().createShapeObject(), nullptr);
    EXPECT_FALSE(hostProgram().showMessageBox("Title", "Text", false));
    EXPECT_FALSE(host_selectPath("picker", "/some/folder"));
    EXPECT_TRUE(calls().empty());
}

TEST(HostQuit, UnsetEndsTheProcessWithStatusZero) {
    ScopedSeam<HostProgram> none;
    // EXPECT_EXIT runs the statement in a child process, so ending that process leaves the test
    // runner alive to check the status.
    EXPECT_EXIT(hostProgram().quit(), ::testing::ExitedWithCode(0), "");
}

// Lives at namespace scope because the member functions of a class defined inside a test body
// cannot use that test's local variables. It outlasts a single run, hence the clear() before use.
std::vector<std::string> hostCalls;

TEST_F(HostHooks, SetHooksGetTheCharactersAndGiveTheirAnswers) {
    hostCalls.clear();
    struct Host : HostProgram {
        void openURL(const TString& url, bool flag) override {
            // to_string takes the bool as an int, so false is logged as "0", giving the trailing "
            // 0" in the expected entry.
            hostCalls.push_back(std::string(url.text()) + " " + std::to_string(flag));
        }
        double getGroundHeight(double x, double y) override { return x + y; }
        bool setPendingRequests(bool) override { return true; }
        int hidesCursor(const void*, const void*) override { return 0; }
        bool selectPath(const TString& object, const char* path) override {
            hostCalls.push_back(std::string(object.text()) + " " + path);
            return true;
        }
    } host;
    // Declared after host, so it is destroyed first and the installed object outlives the seam.
    ScopedSeam<HostProgram> seam(host);

    hostProgram().openURL("http://example.org/page", false);
    EXPECT_EQ(hostProgram().getGroundHeight(1.5, 2.0), 3.5);
    // Passing false separates the override, which returns true regardless, from the default, which
    // would answer false.
    EXPECT_TRUE(hostProgram().setPendingRequests(false));
    EXPECT_EQ(hostProgram().hidesCursor(nullptr, nullptr), 0);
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
    // Eleven characters of date, a blank at index 11 and eight of time make 20. ASSERT stops the
    // test on a different length, before the indexed reads below.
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
    // The match looks at the file name alone: "KelnoSetup" counts, while a "setup" directory above
    // "kelno" does not.
    for (const Case c : {Case{"/opt/kelno/bin/kelno", true}, Case{"/opt/kelno/KelnoSetup", false},
                         Case{"/opt/setup/kelno", true}, Case{"", true}}) {
        SCOPED_TRACE(c.path);
        programPath = c.path;
        EXPECT_EQ(!programKind().setupProgram(), c.notSetup);
    }
}

}  // namespace

}  // namespace host_hooks_test
