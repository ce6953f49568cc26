// Refused and lost connections as kshot shows them (--until offline): the client falls back to
// the offline level, the player's sprite drawn there (walked right to the level's edge, out from
// under the box), nothing of the online player's texts above it, and the "Warning" message box:
// a dark-blue panel of 300 x 200 in the middle of the picture with white text inside. Each
// picture goes under $KELNO_TEST_PNG_DIR as kshot_offline_*.png. A game server that drops every
// client after its level is logged into again no more often than the pacing allows.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "startup/Startup.h"
#include "testing/InstallEnvironment.h"
#include "testing/TempDir.h"
#include "tools/kshot/tests/KshotRun.h"

// Everything below is local to this file (the tests build in unity batches).
namespace kshot_offline_fallback_test {

namespace {

[[maybe_unused]] const auto* const installed = installForTests<installEngine>();

using namespace kshot_test;

const std::string kDemoScenario = std::string(KELNO_DEMO_PEER_DIR) + "/offlinetutorial_b-2.peer";

// The message box: 300 x 200 in the middle of the 480 x 320 picture.
const Rect kBox{90, 60, 300, 200};
// Its panel, inside the skin's frame (a 20-pixel caption bar, 4-pixel sides and bottom).
const Rect kPanel{94, 80, 292, 176};
const Rgb kBoxBlue{28, 44, 92};

// Where the offline start puts the player, and the walk to the level's right edge that brings
// the player out from under the box.
constexpr double kOfflineX = 30.5, kOfflineY = 40;
constexpr int kWalkFrames = 70;

bool boxBlue(Rgb pixel) {
    return near(pixel, kBoxBlue, 12);
}

bool white(Rgb pixel) {
    return pixel.r > 200 && pixel.g > 200 && pixel.b > 200;
}

// The colours of the player's default look.
std::vector<Rgb> spriteColours() {
    std::vector<Rgb> colours = imageColours("body.png");
    for (const Rgb& colour : imageColours("head26.png")) colours.push_back(colour);
    return colours;
}

// A login server that sends the client on to a game server and then stops listening, so the
// re-login after the drop is refused; the game server sends a level of its own (not the offline
// one) and closes.
std::string gameServerDrops() {
    Board online;
    for (size_t i = 0; i < online.codes.size(); ++i) online.codes[i] = (i / 3) % 2 ? 8 : 2;
    return scenarioWithGame("unlisten login\n" + levelSteps("dropping.kelno", 20.5, 20.5, online) +
                            "close game\n");
}

class KshotOffline : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tileset.ok()) << "no pics1.png in " << KELNO_BUILD_DATA_DIR;
        double x = 0, y = 0;
        ASSERT_TRUE(readScenarioLevel(fileText(kDemoScenario), offlineBoard, x, y)) << kDemoScenario;
    }
    Tileset tileset;
    // The online demo serves the offline start level's board.
    Board offlineBoard;
};

TEST_F(KshotOffline, RefusedOrLostConnectionShowsTheOfflineLevelAndTheMessageBox) {
    struct Case {
        const char* name;
        std::string scenario;
        const char* message;
    };
    const Case cases[] = {
        {"refused", "listen login\nunlisten login\n", "The connection could not be established."},
        {"login_closes", "listen login\nclose login\n", "You have been disconnected from the game server."},
        {"game_drops", gameServerDrops(), "You have been disconnected from the game server."},
    };
    const std::vector<Rgb> sprite = spriteColours();
    ASSERT_FALSE(sprite.empty());
    const Origin origin = viewOriginFor(kOfflineX + kWalkFrames / 2.0, kOfflineY);

    for (const Case& c : cases) {
        for (const bool software : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (software ? " software" : " gles"));
            testing_support::TempDir folder;
            std::vector<std::string> arguments{"--peer",   folder.write("scenario.peer", c.scenario),
                                               "--until",  "offline",
                                               "--frames", std::to_string(kWalkFrames),
                                               "--keys",   "right",
                                               "-o",       folder.file("frame.png")};
            if (software) arguments.push_back("--software");
            ASSERT_EQ(runKshot(arguments, folder.file("kshot.log")), 0) << folder.read("kshot.log");
            const std::string log = folder.read("kshot.log");
            EXPECT_NE(log.find(c.message), std::string::npos) << log;
            const Picture picture = readPicture(folder.file("frame.png"));
            ASSERT_FALSE(picture.empty());
            writeForALook(std::string("kshot_offline_") + c.name + (software ? "_software" : "_gles"),
                          picture);

            // The box: its blue fills it and stops at its edges; white text only inside it.
            const int inside = kPanel.width * kPanel.height;
            EXPECT_GE(countPixels(picture, kPanel, boxBlue), inside * 8 / 10) << "no message box panel";
            const Rect outside[] = {{kBox.x - 8, 100, 6, 150},
                                    {kBox.x + kBox.width + 2, 100, 6, 150},
                                    {100, kBox.y + kBox.height + 2, 280, 6}};
            for (const Rect& ring : outside) {
                EXPECT_EQ(countPixels(picture, ring, boxBlue), 0)
                    << "the box reaches " << ring.x << "," << ring.y;
                EXPECT_EQ(countPixels(picture, ring, white), 0)
                    << "white beside the box at " << ring.x << "," << ring.y;
            }
            EXPECT_GE(countPixels(picture, kBox, white), 150) << "no text in the message box";

            // The offline level around the box, the player at its right edge, and no online
            // player's text above the player.
            for (const Rect& area : {Rect{0, 264, 480, 56}, Rect{0, 95, 86, 165}}) {
                EXPECT_GE(tileMatch(picture, offlineBoard, tileset, origin, area), 0.9)
                    << "not the offline level at " << area.x << "," << area.y;
            }
            EXPECT_GE(countNear(picture, {392, 100, 88, 120}, sprite), 150)
                << "no player sprite right of the box";
            EXPECT_EQ(countPixels(picture, {392, 70, 88, 68}, white), 0) << "text above the player";
        }
    }
}

// The logins that the pacing allows within `seconds`: the first, a re-login at once after the
// first drop, then one after each pause of 1, 2, 4 ... up to 30 s.
int allowedLogins(double seconds) {
    int logins = 2;
    double due = 0, pause = 1;
    while (due + pause <= seconds) {
        due += pause;
        pause = std::min(pause * 2, 30.0);
        ++logins;
    }
    return logins;
}

// Both servers take every client anew, and the game server drops each one right after its
// level: over three seconds of frames the client logs in again, but no more often than the
// pauses between re-logins allow for the time the whole run took.
TEST_F(KshotOffline, ReloginsAfterDropsArePaced) {
    std::string scenario = gameServerDrops();
    scenario.replace(scenario.find("listen login\n"), 13, "listen login repeat\n");
    scenario.replace(scenario.find("listen game\n"), 12, "listen game repeat\n");
    scenario.replace(scenario.find("unlisten login\n"), 15, "");

    testing_support::TempDir folder;
    const auto started = std::chrono::steady_clock::now();
    const int status = runKshot({"--peer", folder.write("scenario.peer", scenario), "--until", "start",
                                 "--frames", "150", "--frame-ms", "20", "-o", folder.file("frame.png")},
                                folder.file("kshot.log"));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const std::string log = folder.read("kshot.log");
    ASSERT_EQ(status, 0) << log;

    std::smatch found;
    ASSERT_TRUE(std::regex_search(log, found, std::regex("kshot: peer login accepted ([0-9]+) clients")))
        << log;
    const int logins = std::stoi(found[1]);
    EXPECT_GE(logins, 2) << "no re-login after the drop\n" << log;
    EXPECT_LE(logins, allowedLogins(seconds)) << "logins in " << seconds << " s\n" << log;
}

}  // namespace

}  // namespace kshot_offline_fallback_test
