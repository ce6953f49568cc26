// The shot report: a reported shot goes to the server as packet 48 with world x, world y, the z
// given, the normalised angle, the clamped vertical angle and speed, the gravity (the default one
// for a shot without its own), the animation with its parameters and the shoot parameters; a
// shot that is not to be reported (the server's own) sends nothing.
#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "anim/TLevelObject.h"
#include "client/SessionState.h"
#include "level/TProjectile.h"
#include "level/TServerLevel.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "net/hooks.h"
#include "net/tests/RecordingClient.h"
#include "script/TScriptMachine.h"

// Everything below is local to this file (the tests build in unity batches).
namespace projectile_report_test {

namespace {

constexpr double pi = std::numbers::pi;
constexpr int kShootPacket = 48;

// A client without a connection that keeps what it would send.
using net_test::RecordingClient;

class ProjectileReport : public ::testing::Test {
protected:
    ProjectileReport() : savedHost_(server_change::targetHost), savedGravity_(gravity) {
        // No server to connect to: the client fails at once and stays current.
        server_change::targetHost = TString();
        client_ = new RecordingClient;
        client_->packets.clear();
        shooter_.mapX = 1;
        shooter_.mapY = 0;
        currentPlayer = &shooter_;
        shootParamsText() = TString("p1,p2");
    }
    ~ProjectileReport() override {
        currentPlayer = nullptr;
        shootParamsText() = TString();
        delete client_;
        server_change::targetHost = savedHost_;
        gravity = savedGravity_;
    }

    // What sendShoot itself makes of those numbers.
    std::pair<int, std::string> expectedPacket(double x, double y, double z, double angle, double zangle,
                                               double speed, double g, const char* ani,
                                               const char* aniParams) {
        const size_t before = client_->packets.size();
        client_->sendShoot(x, y, z, angle, zangle, speed, g, TString(ani), TString(aniParams));
        EXPECT_EQ(client_->packets.size(), before + 1);
        auto packet = client_->packets.back();
        client_->packets.pop_back();
        return packet;
    }

    std::vector<std::pair<int, std::string>> shotPackets() const {
        std::vector<std::pair<int, std::string>> shots;
        for (const auto& packet : client_->packets) {
            if (packet.first == kShootPacket) shots.push_back(packet);
        }
        return shots;
    }

    TString savedHost_;
    double savedGravity_;
    RecordingClient* client_ = nullptr;
    TLevelObject shooter_{nullptr};
    TServerLevel level{TString("reported.lvl")};
};

TEST_F(ProjectileReport, AReportedShotCarriesItsNumbersInOrder) {
    ASSERT_EQ(currentClient(), client_);
    gravity = 3.0;
    struct Case {
        const char* name;
        double angle, zangle, speed, gravity;
        bool ownGravity;
        double wantAngle, wantZAngle, wantSpeed, wantGravity;
    };
    const Case cases[] = {
        {"speed 9 is reported as 5", pi / 4, 0.25, 9, 1.5, true, pi / 4, 0.25, 5, 1.5},
        {"the angle and vertical angle as they were brought into range", -pi / 2, 2, 2, 0.75, true,
         3 * pi / 2, pi / 2, 2, 0.75},
        {"without its own gravity the default one", 1, -0.5, 3, 1.5, false, 1, -0.5, 3, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        client_->packets.clear();
        TProjectile* p = level.shoot(70.25, 9.5, 4.5, c.angle, c.zangle, c.speed, c.gravity, c.ownGravity,
                                     TString("arrow.kani"), TString("a,b"), TString("p1,p2"), true);
        // (A missing animation is asked of the server as well; only the shot counts here.)
        const auto shots = shotPackets();
        ASSERT_EQ(shots.size(), 1u) << ::testing::PrintToString(client_->packets);
        const auto sent = shots[0];
        // The position after the shot's first frame, in world tiles.
        const double worldX = p->getlocalx() + 64.0 * p->mapX;
        const double worldY = p->getlocaly() + 64.0 * p->mapY;
        EXPECT_EQ(sent, expectedPacket(worldX, worldY, 4.5, c.wantAngle, c.wantZAngle, c.wantSpeed,
                                       c.wantGravity, "arrow.kani", "a,b"));
        EXPECT_NE(sent.second.find("p1,p2"), std::string::npos) << "the shoot parameters go with it";
    }
}

TEST_F(ProjectileReport, AShotNotToBeReportedSendsNothing) {
    level.shoot(10, 10, 0, 0, 0, 1, 0, true, TString(), TString(), TString(), false);
    EXPECT_TRUE(shotPackets().empty());
}

// A shot the server reports (report false): made, never reported back; a precise shot falls
// with its own gravity, a plain one with the default; the shooter is kept; the shoot parameters
// of requests read setshootparams' text.
TEST_F(ProjectileReport, ServerShotsAreMadeAndNotSentBack) {
    currentPlayer = nullptr;
    for (bool precise : {false, true}) {
        SCOPED_TRACE(precise ? "precise" : "plain");
        TProjectile* p = level.shoot(70, 10, 1, 0, 0, 1, 0.5, precise, TString("arrow.kani"), TString(),
                                     TString("s1,s2"), false);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->hasOwnGravity, precise);
        EXPECT_EQ(p->gravity, 0.5);
        ASSERT_NE(p->params, nullptr);
        EXPECT_EQ(p->params->getArraySize(), 2);
        TLevelObject shooter(nullptr);
        p->setFromPlayer(&shooter);
        EXPECT_EQ(p->getFromPlayer(), &shooter);
    }
    EXPECT_TRUE(shotPackets().empty()) << "a received shot is not sent back";
    EXPECT_EQ(netLevels().shootParams(), TString("p1,p2"));
}

}  // namespace

}  // namespace projectile_report_test
