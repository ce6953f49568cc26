// Re-logins after a lost game server, against the whole engine and the online demo's servers
// served to every client: each game connection brings the player into the demo level and is then
// dropped by the server. The first drop logs in again at once; so does the next, because the login
// in between reached a level, which ends the run of paced re-logins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/TList.h"
#include "base/hooks.h"
#include "client/settings/LoginInfo.h"
#include "level/TServerLevel.h"
#include "net/TClient.h"
#include "player/TPlayer.h"
#include "session/Connection.h"
#include "session/Frame.h"
#include "session/Game.h"
#include "session/Session.h"
#include "testing/LogCapture.h"
#include "testing/TempDir.h"
#include "testing/peer/PeerScenario.h"
#include "tools/kdemo/tests/online/OnlineDemo.h"

// Everything below is local to this file (the tests build in unity batches).
namespace online_relogin_test {

namespace {

using namespace online_demo;

TPlayer* localPlayer() {
    return localPlayers().count() > 0 ? dynamic_cast<TPlayer*>(static_cast<TKelnoVar*>(localPlayers().get(0)))
                                      : nullptr;
}

// The demo's scenario up to the level and its time, served to one client after another by both
// peers; the game server closes each connection half a second after the level.
std::string droppingScenario(std::string& error) {
    std::string text =
        testing_support::readFileBytes(std::string(KELNO_DEMO_PEER_DIR) + "/offlinetutorial_b-2.peer");
    const size_t end = text.find("# The base package");
    const size_t login = text.find("listen login\n");
    const size_t game = text.find("listen game\n");
    if (end == std::string::npos || login == std::string::npos || game == std::string::npos) {
        error = "the demo scenario changed its form";
        return {};
    }
    text.resize(end);
    text.replace(game, 12, "listen game repeat\n");
    text.replace(login, 13, "listen login repeat\n");
    return text + "wait game 0.5\nclose game\n";
}

TEST(OnlineRelogin, ALoginThatReachesALevelEndsTheRunSoTheNextDropLogsInAtOnce) {
    testing_support::TempDir user;
    ASSERT_TRUE(startOnlineDemoClient(user));
    testing_support::LogCapture log;
    resetLoginInfo();
    resetPacedRelogin();
    createGame();

    std::string error;
    const std::string text = droppingScenario(error);
    ASSERT_FALSE(text.empty()) << error;
    testing_support::PeerScenario scenario;
    ASSERT_TRUE(scenario.load(text, error)) << error;
    ASSERT_TRUE(scenario.start());
    loginHosts[0] = "127.0.0.1";
    loginPort = scenario.peer("login")->port();

    // For each drop after the player had reached the level: whether the frame that handled it
    // already connected to the login server again.
    std::vector<bool> reloggedAtOnce;
    bool inLevel = false;
    ASSERT_TRUE(connectToLoginServer());
    const bool done = runFramesUntil([&] {
        TPlayer* me = localPlayer();
        const bool onGameServer = currentClient() && isOfflineOrLoginServer() == 0;
        if (onGameServer && me && me->level) {
            inLevel = true;
        } else if (inLevel && !onGameServer) {
            inLevel = false;
            reloggedAtOnce.push_back(currentClient() != nullptr && isOfflineOrLoginServer() == 1);
        }
        return reloggedAtOnce.size() >= 2;
    });
    ASSERT_TRUE(done) << ::testing::PrintToString(log.texts());
    EXPECT_EQ(reloggedAtOnce, (std::vector<bool>{true, true}));
    EXPECT_EQ(scenario.peer("game")->clientsAccepted(), 2);

    // The login the last drop started goes with the test's servers.
    delete currentClient();
    resetPacedRelogin();
    endFrame(50);
    for (TString& host : loginHosts) host = "";
    loginPort = 14900;
    resetLoginInfo();
}

}  // namespace

}  // namespace online_relogin_test
