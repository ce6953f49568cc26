// The local player's attributes on the wire: the encoder's exact bytes for every form and its
// extremes, the status bits and sprite code, the per-frame sender (what holds it back, what it
// sends, when the look goes with it), the attachment attributes, and the look's payload. The
// client has no socket and keeps the packets it would send.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "actors/TServerNPC.h"
#include "anim/TKelnoAni.h"
#include "base/hooks.h"
#include "client/hooks.h"
#include "client/settings/ClientOptions.h"
#include "level/TServerLevel.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "net/TStreamSocket.h"
#include "net/tests/FakeRequests.h"
#include "net/tests/RecordingClient.h"
#include "net/tests/RecordingWorld.h"
#include "net/tests/ServerControlledNetwork.h"
#include "player/TPlayer.h"
#include "player/tests/PlayerEnvironment.h"
#include "testing/ScopedSeam.h"

// Everything below is local to this file (the tests build in unity batches).
namespace player_attributes_test {

namespace {

// Takes the codes as ints from 0 to 255, so expected values above 127 need no casts. The result is
// a counted string, so a zero byte, as in the case of max hearts below a byte, is kept.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

// Copies by length and not up to a terminator, so an encoded zero byte stays part of the
// comparison.
std::string str(const TString& text) {
    return std::string(text.text(), static_cast<size_t>(text.length()));
}

// An animation of that name and standard type, made once and kept for the process.
TKelnoAni* animation(const char* name, int type) {
    // The map is held through a pointer that is never deleted, so the raw pointers handed out stay
    // valid for players of later tests and through the end of the process. The key holds the type
    // as well, so one name with two types gives two animations.
    static auto* made = new std::map<std::pair<std::string, int>, std::unique_ptr<TKelnoAni>>;
    // Indexing adds an empty slot for a new key, and the reference writes the animation straight
    // into it. References into a std::map stay valid when more entries are added.
    std::unique_ptr<TKelnoAni>& ani = (*made)[{name, type}];
    if (!ani) {
        ani = std::make_unique<TKelnoAni>(TString(name));
        ani->setStandardType(type);
    }
    return ani.get();
}

// A local player whose looks are recorded: "near" for the players near by, or the target's id.
class LookRecordingPlayer : public TPlayer {
public:
    LookRecordingPlayer() : TPlayer(1) {}
    // Records the call before the base runs, so an entry in `looks` tells that the look was asked
    // for, not that a datagram went out.
    void sendLook(TServerPlayer* target) override {
        looks.push_back(target ? std::to_string(target->id) : "near");
        TPlayer::sendLook(target);
    }
    std::vector<std::string> looks;
};

// A client without a socket that keeps what it would send.
using net_test::RecordingClient;

using Packets = std::vector<std::pair<int, std::string>>;
// The first half of a recorded packet is its id, the second its payload. The packets these tests
// expect from the attribute sender and from attaching carry this id.
constexpr int kPlayerPropsPacket = 2;

// Fixture for the encoder, the sender and the attachment. The environment is a base class and not
// a member, so it stands before `player` is constructed and goes after `player` is destroyed.
class PlayerAttributes : public ::testing::Test, public player_test::PlayerEnvironment {
protected:
    PlayerAttributes() {
        // Host and options are process-wide. goOnline and several cases overwrite them, so they
        // are kept here and put back in the destructor, or later tests would run with changed
        // values.
        savedHost_ = server_change::targetHost;
        savedOptions_ = clientOptions();
    }
    ~PlayerAttributes() override {
        // The client goes first, while the player it was given still lives and before the host and
        // options change back.
        client.reset();
        clientOptions() = savedOptions_;
        server_change::targetHost = savedHost_;
    }

    // A connection that failed at once (no host) stays current and sends into `packets`; the
    // server's first attributes have arrived and the stub datagram port is bound.
    RecordingClient& goOnline() {
        server_change::targetHost = TString();
        // An assignment builds the new client before it destroys the one already held. A test that
        // goes online more than once therefore resets `client` first.
        client = std::make_unique<RecordingClient>(&player);
        // While this flag is set the sender holds everything back, so without this line no test
        // would see a packet.
        client->firstAttributesPending = false;
        // Any port but 0 lets the look go with the attributes. As -1 is encoded as 0, tests that
        // send the port see three bytes of 32.
        client->udpPort = -1;
        return *client;
    }
    // Nothing marked, and the status compared already.
    void settle() {
        // A new player starts with marks of its own, which would otherwise turn up in the first
        // packet a test looks at.
        player.changedFlags.fill(false);
        // The sender compares the present status with this stored value and marks id 18 when they
        // differ. Storing it here keeps that id out of the next packet unless the test changes the
        // status.
        player.statusBits = player.getStatusBits();
        player.looks.clear();
        // Works offline too, where there is no client. To drop what was sent earlier it has to be
        // called after goOnline.
        if (client) client->packets.clear();
    }
    bool anyChanged() const {
        for (bool flag : player.changedFlags)
            if (flag) return true;
        return false;
    }

    // Declared before `client`, which holds a pointer to it, so the player is also destroyed after
    // the client.
    LookRecordingPlayer player;
    std::unique_ptr<RecordingClient> client;

private:
    TString savedHost_;
    ClientOptions savedOptions_;
};

// --- the encoder -------------------------------------------------------------------------------

struct EncoderCase {
    const char* name;
    int id;
    // Runs on a fresh player with default options, so a case states just what differs from those.
    std::function<void(TPlayer&)> setUp;
    // The value alone, without the id byte that precedes it in a packet.
    std::string expected;
};

TEST_F(PlayerAttributes, EncoderWritesEachFormAndSaturatesAtItsEnds) {
    const std::string long300(300, 'n');
    const std::string long230(230, 'l');
    const std::string long150(150, 'h');
    const auto none = [](TPlayer&) {};
    // Numbers go out with 32 added. Three hearts are 6 halves, 6 + 32 = 38, and a single byte is
    // held within 0 to 255 after the adding, so -40 gives 0. Money splits into 7-bit groups, but
    // the first byte may carry up to 223: 223 x 16384 + 127 x 128 + 127 = 3670015 is the largest,
    // written 255, 159, 159. Anything above it gives the same bytes, anything below 0 gives three
    // bytes of 32.
    const EncoderCase cases[] = {
        // A new player: 3 hearts of 3.
        {"max hearts", 1, none, bytes({35})},
        {"hearts in halves", 2, none, bytes({38})},
        {"half a heart more", 2, [](TPlayer& p) { p.setHP(2.5); }, bytes({37})},
        {"hearts not a number", 2, [](TPlayer& p) { p.setHP(std::nan("")); }, bytes({32})},
        {"hearts past a byte", 2, [](TPlayer& p) { p.setHP(1e300); }, bytes({255})},
        {"max hearts past a byte", 1, [](TPlayer& p) { p.setMaxHP(300); }, bytes({255})},
        {"max hearts below a byte", 1, [](TPlayer& p) { p.setMaxHP(-40); }, bytes({0})},
        {"money in three bytes", 3, [](TPlayer& p) { p.setKelnats(16384 + 128 * 3 + 5); }, bytes({33, 35, 37})},
        {"money at the largest", 3, [](TPlayer& p) { p.setKelnats(3670015); }, bytes({255, 159, 159})},
        {"money past the largest", 3, [](TPlayer& p) { p.setKelnats(3670016); }, bytes({255, 159, 159})},
        {"money below 0", 3, [](TPlayer& p) { p.setKelnats(-5); }, bytes({32, 32, 32})},
        {"id 7", 7, none, bytes({42})},
        // Sword: the classic images by number, whatever the power; any other image by name.
        {"sword3", 8,
         [](TPlayer& p) {
             // The number in the image name wins over the power: 3 + 32 = 35, although the power
             // is 5.
             p.sword = "sword3.png";
             p.setSwordPower(5);
         },
         bytes({35})},
        {"sword by name", 8,
         [](TPlayer& p) {
             // The power goes out with 30 added, 2 + 30 + 32 = 64, then the name's length, 9 + 32
             // = 41. The folder is cut off and the name put in lower case.
             p.sword = "Items/Blade.PNG";
             p.setSwordPower(2);
         },
         bytes({64, 41}) + "blade.png"},
        {"sword power 0", 8,
         [](TPlayer& p) {
             // Power 0 sends a single 32 and leaves the image out, even though one is set.
             p.sword = "blade.png";
             p.setSwordPower(0);
         },
         bytes({32})},
        {"sword power high", 8,
         [](TPlayer& p) {
             // The power is held to 20 before the 30 is added: 20 + 30 + 32 = 82.
             p.sword = "b.png";
             p.setSwordPower(1000);
         },
         bytes({82, 37}) + "b.png"},
        {"sword power negative", 8,
         [](TPlayer& p) {
             // The lower limit is -20, which gives -20 + 30 + 32 = 42 and so still lies above the
             // numbers of the classic images.
             p.sword = "b.png";
             p.setSwordPower(-1000);
         },
         bytes({42, 37}) + "b.png"},
        {"shield2", 9, [](TPlayer& p) { p.shield = "shield2.png"; }, bytes({34})},
        {"shield by name", 9, [](TPlayer& p) { p.shield = "Guard.png"; }, bytes({43, 41}) + "guard.png"},
        {"shield power 0", 9,
         [](TPlayer& p) {
             p.shield = "guard.png";
             p.setShieldPower(0);
         },
         bytes({32})},
        {"shield power high", 9,
         [](TPlayer& p) {
             // Shields add 10 where swords add 30, and their power stops at 3: 3 + 10 + 32 = 45.
             // In the case by name above, 43 stands for power 1.
             p.shield = "g.png";
             p.setShieldPower(9);
         },
         bytes({45, 37}) + "g.png"},
        // Head: numbered ".gif" heads by number, every other image by name with the marker.
        {"numbered head", 11, [](TPlayer& p) { p.headimg = "head7.gif"; }, bytes({39})},
        {"head by name", 11, [](TPlayer& p) { p.headimg = "Hero.PNG"; }, bytes({8 + 100 + 32}) + "hero.png"},
        {"numbered png head", 11, [](TPlayer& p) { p.headimg = "head7.png"; },
         bytes({9 + 100 + 32}) + "head7.png"},
        {"no head", 11, [](TPlayer& p) { p.headimg = TString(); }, bytes({32})},
        {"long head name", 11, [&](TPlayer& p) { p.headimg = TString(long150.c_str()); },
         bytes({232}) + std::string(100, 'h')},
        // Texts: nickname and chat cut to 200, any other text to 223 with the byte 255.
        {"long chat", 12, [&](TPlayer& p) { p.chat = TString(long300.c_str()); }, bytes({232}) + std::string(200, 'n')},
        {"long nickname", 0, [&](TPlayer& p) { p.nick = TString(long300.c_str()); },
         bytes({232}) + std::string(200, 'n')},
        {"long language", 52, [&](TPlayer& p) { p.language = TString(long230.c_str()); },
         bytes({255}) + std::string(223, 'l')},
        {"player id", 14, none, bytes({32, 33})},
        // Positions: half tiles in one byte, pixels signed in two.
        {"x in half tiles", 15, [](TPlayer& p) { p.setlocalx(30.5); }, bytes({93})},
        {"x in pixels", 78, [](TPlayer& p) { p.setlocalx(30.5); }, bytes({39, 112})},
        {"x negative in pixels", 78, [](TPlayer& p) { p.setlocalx(-0.25); }, bytes({32, 41})},
        {"x far right in half tiles", 15, [](TPlayer& p) { p.setlocalx(200); }, bytes({255})},
        {"x far left in half tiles", 15, [](TPlayer& p) { p.setlocalx(-100); }, bytes({0})},
        {"x far right in pixels", 78, [](TPlayer& p) { p.setlocalx(2000); }, bytes({255, 159})},
        {"x far left in pixels", 78, [](TPlayer& p) { p.setlocalx(-2000); }, bytes({255, 159})},
        {"y in half tiles", 16, [](TPlayer& p) { p.setlocaly(40); }, bytes({112})},
        // Sprite code: hurt, and the classic sprites of "def" by sprite number.
        {"hurt facing right", 17,
         [](TPlayer& p) {
             // The direction fills the two lowest bits and the sprite number lies above them: 4 x
             // 32 + 3 = 131, plus 32 gives 163.
             p.actionState = 3;
             p.setdir(3);
         },
         bytes({163})},
        {"def at its last step", 17,
         [](TPlayer& p) {
             // Step 39 is the last one with a sprite of its own, number 43. The case after it, one
             // step further, falls back to sprite 0 and leaves just the direction, 32 + 1 = 33.
             p.setAniObject(animation("def", 1));
             p.anistep = 39;
             p.setdir(1);
         },
         bytes({32 + 4 * 43 + 1})},
        {"def past the table", 17,
         [](TPlayer& p) {
             p.setAniObject(animation("def", 1));
             p.anistep = 40;
             p.setdir(1);
         },
         bytes({33})},
        {"another animation", 17,
         [](TPlayer& p) {
             // Outside "def" the step has no effect on the code: step 5 with direction 2 gives 32
             // + 2 = 34.
             p.setAniObject(animation("walk", 2));
             p.anistep = 5;
             p.setdir(2);
         },
         bytes({34})},
        // Carried sprite: a raw byte taken modulo 256 (the reader maps the low codes back up).
        {"not carrying", 19, [](TPlayer& p) { p.setCarrySprite(65); }, bytes({31})},
        {"carrying 100", 19,
         [](TPlayer& p) {
             // 100 goes out as 100 + 28 = 128. The sprites 65, 66 and 239 in the next cases do not
             // follow this sum but have codes of their own: 32, 232 and 233.
             p.setCarrying(true);
             p.setCarrySprite(100);
         },
         bytes({128})},
        {"carrying 65", 19,
         [](TPlayer& p) {
             p.setCarrying(true);
             p.setCarrySprite(65);
         },
         bytes({32})},
        {"carrying 66", 19,
         [](TPlayer& p) {
             p.setCarrying(true);
             p.setCarrySprite(66);
         },
         bytes({232})},
        {"carrying 239", 19,
         [](TPlayer& p) {
             p.setCarrying(true);
             p.setCarrySprite(239);
         },
         bytes({233})},
        {"carrying 321", 19,
         [](TPlayer& p) {
             // Here the sum passes a byte and wraps round instead of stopping at 255: 321 + 28 =
             // 349, and 349 - 256 = 93.
             p.setCarrying(true);
             p.setCarrySprite(321);
         },
         bytes({93})},
        {"level name without a level", 20, [](TPlayer& p) { p.levelName = "Levels/Start.NW"; },
         bytes({40}) + "start.nw"},
        {"empty text", 21, none, bytes({32})},
        {"blank 22", 22, none, bytes({32})},
        {"blank 23", 23, none, bytes({32})},
        {"blank 81", 81, none, bytes({32})},
        {"no carried NPC", 24, none, bytes({32, 32, 32})},
        {"port offline", 31, none, bytes({32, 32, 32})},
        {"options", 33,
         [](TPlayer&) {
             // The three settings put in the bits 1, 4 and 8. They are written to the process-wide
             // options, which the loop below resets before the next case.
             clientOptions().noMassMessages = true;
             clientOptions().noToAlls = true;
             clientOptions().voiceVolume = 0;
         },
         bytes({32 + 1 + 4 + 8})},
        {"body image", 35, [](TPlayer& p) { p.bodyimg = "Bodies/Body2.PNG"; }, bytes({41}) + "body2.png"},
        {"detached", 42, none, bytes({32, 32, 32, 32})},
        {"map cell", 43, [](TPlayer& p) { p.setMapLevelX(2); }, bytes({34})},
        {"map cell off the map", 44,
         [](TPlayer& p) {
             // A negative column means that there is no map cell at all, so the row goes out as 0
             // although it is set to 3.
             p.setMapLevelX(-1);
             p.setMapLevelY(3);
         },
         bytes({32})},
        // Height: the byte 31 and -816 without a height of its own, limits beyond -50 and 170.
        {"no height byte", 45, none, bytes({31})},
        {"height 10", 45,
         [](TPlayer& p) {
             // Whole tiles go out with 50 added, so that heights down to -50 fit: 10 + 50 + 32 =
             // 92. The limits give 170 + 50 + 32 = 252 and -50 + 50 + 32 = 32, one above the 31
             // that tells of no height.
             p.zGiven = true;
             p.z = 10;
         },
         bytes({92})},
        {"height 171", 45,
         [](TPlayer& p) {
             p.zGiven = true;
             p.z = 171;
         },
         bytes({252})},
        {"height -51", 45,
         [](TPlayer& p) {
             p.zGiven = true;
             p.z = -51;
         },
         bytes({32})},
        {"no height in sixteenths", 80, none, bytes({44, 129})},
        {"height 1.5 in sixteenths", 80,
         [](TPlayer& p) {
             // In sixteenths the count is doubled and the lowest bit holds the sign: 1.5 tiles are
             // 24 sixteenths, 24 x 2 = 48, sent as 0 and 48 with 32 added to both.
             p.zGiven = true;
             p.z = 1.5;
         },
         bytes({32, 80})},
        {"height 171 in sixteenths", 80,
         [](TPlayer& p) {
             // Held to 170 tiles: 170 x 16 x 2 = 5440 = 42 x 128 + 64, which gives 74 and 96.
             p.zGiven = true;
             p.z = 171;
         },
         bytes({74, 96})},
        {"height -60 in sixteenths", 80,
         [](TPlayer& p) {
             // Held to -50 tiles: 800 sixteenths doubled plus the sign bit are 1601 = 12 x 128 +
             // 65, which gives 44 and 97. The -816 for no height lies one tile lower, so the two
             // stay distinct.
             p.zGiven = true;
             p.z = -60;
         },
         bytes({44, 97})},
        {"platform number", 76, [](TPlayer& p) { p.attribute76Value = 1250; }, bytes({32, 41, 130})},
        {"community", 82, [](TPlayer& p) { p.communityName = "Kel"; }, bytes({35}) + "Kel"},
        {"kani attribute 1", 37, [](TPlayer& p) { p.setParamOrAttr(false, true, 1, "hat.png"); },
         bytes({39}) + "hat.png"},
        {"kani attribute 10", 54, [](TPlayer& p) { p.setParamOrAttr(false, true, 10, "x"); }, bytes({33}) + "x"},
        {"animation with parameters", 10,
         [](TPlayer& p) {
             // Name and parameters form one text joined by a comma, and the length byte counts
             // both: 8 + 32 = 40.
             p.setAniObject(animation("idle", 0));
             p.aniparams = "a,b";
         },
         bytes({40}) + "idle,a,b"},
        {"animation with blank parameters", 10,
         [](TPlayer& p) {
             // Parameters of blanks alone count as none, so no comma is added either.
             p.setAniObject(animation("idle", 0));
             p.aniparams = "  ";
         },
         bytes({36}) + "idle"},
        {"no animation", 10, none, bytes({32})},
    };
    for (const EncoderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before setUp, which may itself change the options. Without it the bits set by
        // the options case would stay for the cases after it.
        clientOptions() = ClientOptions();
        LookRecordingPlayer p;
        c.setUp(p);
        EXPECT_EQ(str(p.encodeAttribute(c.id)), c.expected);
    }
}

TEST_F(PlayerAttributes, IdsWithoutAValueEncodeAsNothing) {
    // The list also holds ids past both ends of the range, so a bad id gives an empty text and not
    // a read outside a table. Ids such as 21 and 22 differ from these: they have a value, if a
    // blank one.
    for (int id : {25, 27, 28, 29, 30, 34, 36, 50, 51, 77, 83, -1, 1000}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(player.encodeAttribute(id).isEmpty());
    }
}

TEST_F(PlayerAttributes, OnlineTheCarriedNpcAndThePortAreSent) {
    goOnline();
    TServerNPC npc(300);
    // The NPC lives on this test's stack and goes before the player does, so the pointer is taken
    // back below.
    player.setCarriedNPC(&npc);
    // 300 = 2 x 128 + 44, so the three groups are 0, 2 and 44.
    EXPECT_EQ(str(player.encodeAttribute(24)), bytes({32, 34, 76}));
    player.setCarriedNPC(nullptr);
    EXPECT_EQ(str(player.encodeAttribute(24)), bytes({32, 32, 32}));
    // The stub port -1 is sent as 0, not as bytes below the offset.
    EXPECT_EQ(str(player.encodeAttribute(31)), bytes({32, 32, 32}));
    client->udpPort = 14900;
    // 14900 = 116 x 128 + 52, so the groups are 0, 116 and 52.
    EXPECT_EQ(str(player.encodeAttribute(31)), bytes({32, 148, 84}));
}

// --- derived values -------------------------------------------------------------------------------

TEST_F(PlayerAttributes, StatusBitsSumTheStates) {
    // The bits are 1 for paused, 2 for hidden, 4 for male, 8 for dead, 16 for weapons allowed, 32
    // for hidesword and 64 for the server's flag. The counters behind hideplayer and hidesword
    // count as running at 0 already.
    struct Case {
        const char* name;
        std::function<void(TPlayer&)> setUp;
        int32_t bits;
    } cases[] = {
        // A new player is male and may use weapons.
        {"new", [](TPlayer&) {}, 4 + 16},
        {"menu open", [](TPlayer& p) { p.playState = 1; }, 1 + 4 + 16},
        {"menu open without the pause feature",
         [](TPlayer& p) {
             p.playState = 1;
             // Clears the feature bit 2. Without that feature an open menu does not set the pause
             // bit.
             p.setEnabledFeatures(0xFFFF & ~2);
         },
         4 + 16},
        {"hidden under the carried object", [](TPlayer& p) { p.actionState = 14; }, 2 + 4 + 16},
        {"hideplayer running", [](TPlayer& p) { p.blinkFrames = 0; }, 2 + 4 + 16},
        {"dead long enough",
         [](TPlayer& p) {
             p.playState = 2;
             // Dead is reported from a count of 28 on. At 27, in the next case, the status is
             // still that of a living player.
             p.actionCounter = 28;
         },
         8 + 4 + 16},
        {"dead not yet long enough",
         [](TPlayer& p) {
             p.playState = 2;
             p.actionCounter = 27;
         },
         4 + 16},
        {"not male", [](TPlayer& p) { p.male = false; }, 16},
        {"weapons off", [](TPlayer& p) { p.setWeaponsEnabled(false); }, 4},
        {"hidesword running", [](TPlayer& p) { p.flashFrames = 0; }, 4 + 16 + 32},
        {"the server's flag", [](TPlayer& p) { p.serverStatusFlag = true; }, 4 + 16 + 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LookRecordingPlayer p;
        c.setUp(p);
        EXPECT_EQ(p.getStatusBits(), c.bits);
    }
}

TEST_F(PlayerAttributes, AnInactiveApplicationPausesUnlessTheServerControlsTheMovement) {
    // Declared before the seam that points to it, so it outlives the seam.
    struct Inactive : HostProgram {
        int isApplicationActive() override { return 0; }
    } inactive;
    ScopedSeam<HostProgram> host(inactive);
    EXPECT_EQ(player.getStatusBits(), 1 + 4 + 16);
    net_test::ServerControlledNetwork controls;
    // Both causes of a pause now hold at once, the inactive application and the open menu, and
    // neither sets bit 1 while the server controls the movement.
    player.playState = 1;
    EXPECT_EQ(player.getStatusBits(), 4 + 16);
}

// --- the sender ---------------------------------------------------------------------------------

TEST_F(PlayerAttributes, NothingMarkedSendsNothingNotEvenTheLook) {
    goOnline();
    settle();
    player.sendChangedAttributes();
    EXPECT_TRUE(client->packets.empty());
    EXPECT_TRUE(player.looks.empty());
}

TEST_F(PlayerAttributes, WhileHeldBackNothingIsSentAndTheFlagsStay) {
    struct Case {
        const char* name;
        bool online;
        bool loading;
        bool pending;
    } cases[] = {
        {"offline", false, false, false},
        {"level loading", true, true, false},
        {"before the first own attributes", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The player is shared by the cases but the connection is not: the offline case needs no
        // client at all, and the others start with a new one.
        client.reset();
        if (c.online) goOnline();
        settle();
        player.setKelnats(player.getKelnats() + 1);
        // The status now differs from the one settle stored. If id 18 is still unmarked
        // afterwards, the sender turned back before it compared them.
        player.setWeaponsEnabled(!player.getWeaponsEnabled());
        player.levelLoading = c.loading;
        // Set this late because goOnline clears the flag.
        if (client) client->firstAttributesPending = c.pending;
        player.sendChangedAttributes();
        if (client) {
            EXPECT_TRUE(client->packets.empty());
        }
        EXPECT_TRUE(player.looks.empty());
        EXPECT_TRUE(player.isChanged(3));
        // Not even the status is compared.
        EXPECT_FALSE(player.isChanged(18));
        player.levelLoading = false;
    }
}

TEST_F(PlayerAttributes, ChangedIdsGoInOrderInOnePacketAndEveryFlagIsCleared) {
    goOnline();
    // The new player's own marks go out with the first packet.
    player.sendChangedAttributes();
    ASSERT_EQ(client->packets.size(), 1u);
    EXPECT_FALSE(anyChanged());

    // Starts from a known place so that the move to 30.5 is a real change. The marks of this first
    // move are cleared by settle.
    player.setlocalx(0);
    settle();
    player.setlocalx(30.5);
    player.setKelnats(3670016);
    // Id 25 has no value to encode. Its id byte still goes out, alone, and its flag is cleared
    // like the others.
    player.markChanged(25);
    player.sendChangedAttributes();
    // Read as id 3 (35) with the largest money, id 25 (57) with nothing after it, then id 78 (110)
    // with 30.5 tiles: 488 sixteenths doubled are 976 = 7 x 128 + 80.
    EXPECT_EQ(client->packets, (Packets{{kPlayerPropsPacket, bytes({35, 255, 159, 159, 57, 110, 39, 112})}}));
    EXPECT_FALSE(anyChanged());
    // Neither the position in pixels nor the money is part of the look.
    EXPECT_TRUE(player.looks.empty());
}

TEST_F(PlayerAttributes, ANewOrClosedDatagramSocketSendsThePortWithTheNextAttributes) {
    const bool savedNoUdp = clientOptions().noUdp;
    struct Case {
        const char* name;
        bool noUdp;
        int portBefore;
        bool sent;
    } cases[] = {
        // The stub socket's port is -1, which goes out as 0.
        {"a socket is made", false, 0, true},
        {"datagrams are turned off", true, -1, true},
        {"datagrams stay off", true, 0, false},
    };
    goOnline();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clientOptions().noUdp = c.noUdp;
        client->udpPort = c.portBefore;
        // Comes after the port is set and before the socket is made, so a mark on id 31 can come
        // from createUDPSocket alone.
        settle();
        client->createUDPSocket();
        EXPECT_EQ(player.isChanged(31), c.sent);
        player.sendChangedAttributes();
        // Both sending cases expect the same bytes: the stub's -1 and the 0 of a closed socket are
        // each written as three bytes of 32.
        const Packets expected =
            c.sent ? Packets{{kPlayerPropsPacket, bytes({32 + 31, 32, 32, 32})}} : Packets{};
        EXPECT_EQ(client->packets, expected);
    }
    clientOptions().noUdp = savedNoUdp;
}

TEST_F(PlayerAttributes, AStatusChangeIsMarkedAndSentInThatFrameWithTheLook) {
    goOnline();
    settle();
    // The setter itself does not mark id 18. The sender finds the difference, 20 before and 4 now,
    // and sends id 18 as 50 with the value 4 + 32.
    player.setWeaponsEnabled(false);
    player.sendChangedAttributes();
    EXPECT_EQ(client->packets, (Packets{{kPlayerPropsPacket, bytes({50, 32 + 4})}}));
    EXPECT_EQ(player.looks, std::vector<std::string>{"near"});
    // The sent bits are stored, so the next frame finds no difference and does not send them
    // again.
    EXPECT_EQ(player.statusBits, 4);
}

TEST_F(PlayerAttributes, TheLookGoesOnlyWithAMapListIdOrTheAnimation) {
    goOnline();
    struct Case {
        int id;
        bool look;
    } cases[] = {{10, true}, {15, true}, {16, true},  {17, true},  {19, true},  {43, true}, {44, true},
                 {45, true}, {0, false}, {12, false}, {78, false}, {79, false}, {80, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        settle();
        // Marking is enough, the value need not have changed. The attribute packet goes out in
        // every case, and just the look depends on the id.
        player.markChanged(c.id);
        player.sendChangedAttributes();
        EXPECT_EQ(client->packets.size(), 1u);
        EXPECT_EQ(player.looks, c.look ? std::vector<std::string>{"near"} : std::vector<std::string>{});
    }
    // Without datagrams (port 0) the look stays home.
    client->udpPort = 0;
    settle();
    player.markChanged(10);
    player.sendChangedAttributes();
    EXPECT_EQ(client->packets.size(), 1u);
    EXPECT_TRUE(player.looks.empty());
}

TEST_F(PlayerAttributes, TheShowImageToggleSkipsTheFrameAfterASend) {
    goOnline();
    settle();
    // With nothing marked, the sender still runs far enough to clear the toggle.
    player.showImgToggle = true;
    player.sendChangedAttributes();
    EXPECT_FALSE(player.showImgToggle);
    // Nothing to send: the toggle stays clear.
    player.sendChangedAttributes();
    EXPECT_FALSE(player.showImgToggle);
}

// --- attachment -------------------------------------------------------------------------------

TEST_F(PlayerAttributes, AttachingAndDetachingSendTheAttachmentAndThePosition) {
    goOnline();
    TServerNPC npc(300);
    npc.setlocalx(10);
    npc.setlocaly(20);
    player.setlocalx(30.5);
    player.setlocaly(30);
    settle();
    // Marks the position beforehand to show that attaching sends it itself, once, and clears the
    // flag, so the sender has nothing left to repeat.
    player.markChanged(78);
    player.attachToObject(&npc);
    // An NPC (0) with id 300, then the offset on it: 20.5 and 10 tiles in pixels.
    EXPECT_EQ(client->packets,
              (Packets{{kPlayerPropsPacket, bytes({74, 32, 32, 34, 76, 110, 37, 48, 111, 34, 96})}}));
    for (int id : {42, 78, 79}) EXPECT_FALSE(player.isChanged(id)) << id;

    client->packets.clear();
    // Detaching turns the offset back into a place in the level: 10 + 20.5 = 30.5 and 20 + 10 =
    // 30, the values the player had before.
    player.detach();
    EXPECT_EQ(client->packets,
              (Packets{{kPlayerPropsPacket, bytes({74, 32, 32, 32, 32, 110, 39, 112, 111, 39, 96})}}));
    // Detached again: nothing more to tell.
    client->packets.clear();
    player.detach();
    EXPECT_TRUE(client->packets.empty());
}

TEST_F(PlayerAttributes, OfflineAttachingSendsNothingAndKeepsTheFlags) {
    TServerNPC npc(300);
    settle();
    player.markChanged(78);
    player.attachToObject(&npc);
    EXPECT_TRUE(player.isChanged(78));
    // Called directly as well, since offline it must return without clearing flags. A cleared flag
    // would lose the change for a later connection.
    player.sendAttachAttributes();
    EXPECT_TRUE(player.isChanged(78));
    // The NPC is local to this test and is destroyed before the player, so the player must let go
    // of it here.
    player.detach();
}

// --- the look -----------------------------------------------------------------------------------

TEST_F(PlayerAttributes, TheLookCarriesOneByteValuesAndTheShortAnimationName) {
    player.setlocalx(30.5);
    player.setlocaly(40);
    player.setdir(2);
    player.setAniObject(animation("Walk.PNG", 2));
    // Starts at a value that is no kind, so a call that left it unset would fail the check below.
    int kind = -1;
    // Ids 15, 16, 17, 18, 19, then "walk.png" shortened.
    EXPECT_EQ(str(player.lookMessage(kind)), bytes({93, 112, 34, 52, 31}) + "WP");
    EXPECT_EQ(kind, 0);

    // With a height of its own (or on a map) the map form leads with the map cell.
    player.zGiven = true;
    player.z = 10;
    player.setMapLevelX(2);
    player.setMapLevelY(3);
    // The map form puts the cell (ids 43 and 44) in front and the height (id 45) behind x and y.
    // The rest keeps the order of the short form.
    EXPECT_EQ(str(player.lookMessage(kind)), bytes({34, 35, 93, 112, 92, 34, 52, 31}) + "WP");
    EXPECT_EQ(kind, 27);
}

// The look as datagrams on the recording world: a working datagram port, as another platform
// binds it, and a nearby player in the local player's level. The world's codec records each
// datagram as "datagram <recipient> <message>".
class LookDatagrams : public ::testing::Test {
protected:
    // Builds a connected world with one peer. The player is made local before connecting, and the
    // client's port is replaced afterwards because a port of 0 would keep the look back.
    LookDatagrams() {
        localPlayer.name = TString("localplayer");
        world.useLocalPlayer(&localPlayer);
        net_test::useFakeLevelPlayers();
        EXPECT_TRUE(net_test::connectClient("Main", "127.0.0.1", 0));
        TClient* client = currentClient();
        client->udpSocket = new TStreamSocket;
        client->udpPort = 14900;
        net_test::fakeFields(world.localPlayer)->id = 1;
        net_test::fakeFields(world.localPlayer)->level = &ownLevel;

        net_test::FakeActor fields;
        fields.id = 3;
        fields.levelName = "own.kelno";
        fields.level = &ownLevel;
        fields.datagramPort = 7003;
        peer.name = TString("peer");
        world.addGivenOnlinePlayer(&peer, fields);
        // The loopback address with its bytes in network order, as a little-endian machine holds
        // it.
        net_test::peerFields(&peer).address = 0x0100007F;
        // The peer has to be in the level's own list as well as have the level in its fields: a
        // look without a target goes to the nearby players there.
        net_test::peerFields(&ownLevel).players.add(&peer);
        // Drops what connecting and adding the peer recorded, so the tests see just their own
        // calls.
        net_test::worldCalls().clear();
    }
    std::vector<std::string> datagrams() { return net_test::worldCallsStartingWith({"datagram "}); }

    // Declared before the world, which hands them back as it goes.
    TPlayer localPlayer{1};
    TServerPlayer peer{3};
    net_test::RecordingWorld world;
    TServerLevel ownLevel{TString("Own.Kelno")};
};

TEST_F(LookDatagrams, TheLookGoesToTheNearbyPlayersOrToOneWithItsKind) {
    localPlayer.setlocaly(40);
    int kind = -1;
    // Taken before sending and with nothing changed in between, so both datagrams must carry
    // exactly this payload.
    const std::string payload = str(localPlayer.lookMessage(kind));
    ASSERT_EQ(kind, 0);
    localPlayer.sendLook(nullptr);
    localPlayer.sendLook(&peer);
    // The byte 32 in front is the kind, 0 + 32. With no target the peer gets the look as a nearby
    // player, with a target by name, and the two datagrams are alike.
    EXPECT_EQ(datagrams(), (std::vector<std::string>{"datagram peer " + bytes({32}) + payload,
                                                     "datagram peer " + bytes({32}) + payload}));

    // Offline nothing goes.
    delete currentClient();
    // Cleared after the client is gone, so nothing recorded while it closed is taken for a look.
    net_test::worldCalls().clear();
    localPlayer.sendLook(&peer);
    EXPECT_TRUE(datagrams().empty());
}

}  // namespace

}  // namespace player_attributes_test
