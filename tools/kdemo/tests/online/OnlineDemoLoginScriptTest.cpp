// The online demo's login with a login server's script at work, against the whole engine: the
// screen that a login server sends (protection level 1) sets the login data through the client
// functions and is refused what only the built-in scripts may do, and the client still logs in
// and enters the demo level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <chrono>
#include <thread>

#include "base/Clock.h"
#include "base/hooks.h"
#include "client/settings/LoginInfo.h"
#include "level/TServerLevel.h"
#include "net/TClient.h"
#include "net/tests/DemoPeers.h"
#include "script/TKelnoVar.h"
#include "script/TScriptUniverse.h"
#include "session/Connection.h"
#include "session/Frame.h"
#include "session/Game.h"
#include "session/Session.h"
#include "startup/Startup.h"
#include "testing/LogCapture.h"
#include "testing/TempDir.h"
#include "tools/kasm/Kasm.h"
#include "tools/kdemo/tests/online/OnlineDemo.h"
#include "vm/ClientFunctionGate.h"
#include "vm/ScriptEvents.h"

// Everything below is local to this file (the tests build in unity batches).
namespace login_script_rights_test {

namespace {

using namespace online_demo;

// What a login screen does when the user confirms: nickname, account and password, read back,
// then a try at what it may not do. "screenran" shows that the run went past the refusal.
const char* const kLoginScreen = R"(
        .events playerenters
        mark
        pushs "Kay"
        callf "Zerazuzev_setNickName"
        pop
        mark
        pushs "ann"
        callf "Zerazuzev_setAccountName"
        pop
        mark
        pushs "secret-pw"
        callf "Zerazuzev_setPassWord"
        pop
        name "screennick"
        mark
        callf "Zerazuzev_getEditNickName"
        assign
        mark
        pushn 5
        pushs "levels/a.nw"
        callf "Zerazuzev_setFileModTime"
        pop
        name "screenran"
        pushn 1
        assign
        pushn 0
        ret
)";

TEST(LoginScriptRights, ALoginScreenSetsTheLoginDataAndTheDemoLoginStillEntersTheLevel) {
    testing_support::TempDir user;
    ASSERT_TRUE(startOnlineDemoClient(user));
    testing_support::LogCapture log;
    vm::resetClientFunctionGateLog();
    resetLoginInfo();
    createGame();

    demo_peers::DemoPeers peers;
    std::string error;
    ASSERT_TRUE(demo_peers::startDemoPeers(peers, error)) << error;
    ASSERT_TRUE(connectToLoginServer());
    ASSERT_EQ(isOfflineOrLoginServer(), 1);

    const kasm::AssembleResult assembled = kasm::assemble(kLoginScreen);
    ASSERT_TRUE(assembled.ok) << assembled.error;
    auto* screen = new TKelnoVar(TString("loginscreen"));
    screen->setProtectedObject(1);
    currentUniverse->addObject(screen);
    screen->loadCompiledScript(assembled.code());
    screen->receiveEvent(static_cast<script_event>(findScriptEvent("playerenters")));
    currentUniverse->scriptTime = getAbsoluteTime();
    currentUniverse->tick();

    TKelnoVar* ran = currentUniverse->findVar("screenran");
    ASSERT_NE(ran, nullptr);
    EXPECT_EQ(ran->readFloat(), 1);
    TKelnoVar* nick = currentUniverse->findVar("screennick");
    ASSERT_NE(nick, nullptr);
    EXPECT_EQ(std::string(nick->readString().text()), "Kay");
    EXPECT_EQ(std::string(loginNickname().text()), "Kay");
    EXPECT_EQ(std::string(loginAccountName().text()), "ann");
    EXPECT_EQ(std::string(loginPassword().text()), "secret-pw");
    EXPECT_EQ(
        log.texts("scripts"),
        std::vector<std::string>{
            "Zerazuzev_setFileModTime is for the built-in scripts only: refused to a login server's script"});

    // The login goes on to the game server and the demo level.
    // The level's time comes last (packet 39 stores it in the level and writes the cache).
    const bool cached = runFramesUntil([] {
        TServerLevel* level = findLevel(demoLevel);
        return level && level->modTime == demoLevelTime;
    });
    ASSERT_TRUE(cached) << ::testing::PrintToString(log.texts());
    EXPECT_TRUE(peers.login->failures().empty() && peers.game->failures().empty());
    EXPECT_EQ(std::string(currentServerName().text()), "Demo");
    ASSERT_NE(currentClient(), nullptr);
    EXPECT_EQ(currentClient()->loginStage, 6);

    if (currentUniverse && currentUniverse->findVar("loginscreen") == screen)
        currentUniverse->removeObject(screen);
    screen->destroy();
    delete screen;
    endFrame(50);
    for (TString& host : loginHosts) host = "";
    loginPort = 14900;
    resetLoginInfo();
}

}  // namespace

}  // namespace login_script_rights_test
