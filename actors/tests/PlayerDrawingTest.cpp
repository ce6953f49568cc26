// How another player is drawn for a viewing local player: what it lists, the order and places of
// ground effect, hop shadow, body and carried object, the labels with their countdowns, the
// name colours and the footstep sounds. The viewer's drawing entries record what reaches them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "actors/TServerPlayer.h"
#include "actors/tests/PlayerTestWorld.h"
#include "actors/tests/ServerRulesSwitch.h"
#include "anim/DrawContext.h"
#include "anim/StandardAnimations.h"
#include "anim/TKelnoAni.h"
#include "base/TStringList.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "client/settings/ClientOptions.h"
#include "level/TServerLevel.h"
#include "net/hooks.h"
#include "testing/ScopedSeam.h"

namespace player_drawing_test {
namespace {

// One drawing request in the order it reached the view. Since later calls paint over earlier ones,
// tests compare positions in the list to prove what lies behind what. Members a kind does not use
// keep their defaults.
struct Call {
    std::string kind;  // "sprite", "centered", "text", "image", "sheet"
    int sprite = -1;
    std::string text;
    double x = 0;
    double y = 0;
    int colour = 0;
    bool deferred = false;
};

struct Sound {
    std::string file;
    double x = 0;
    double y = 0;
};

struct Recorder {
    TServerPlayer* viewer = nullptr;
    std::vector<Call> calls;
    std::vector<Sound> sounds;
    std::vector<int> actionStates;
    uint32_t displayOptions = 0x10;
    bool ratingDisplay = false;
};

Recorder*& recorder() {
    static Recorder* instance = nullptr;
    return instance;
}

// A one-step animation whose only sprite is "body.png" at the object's position.
std::unique_ptr<TKelnoAni> bodyAnimation(const char* name, int kind) {
    auto animation = std::make_unique<TKelnoAni>(name);
    TStringList lines;
    for (const char* line : {"SINGLEDIRECTION", "SPRITE 1 body.png 0 0 32 32", "ANI", "1 0 0", "ANIEND"})
        lines.add(TString(line));
    animation->loadFromText(&lines);
    // The text lines carry no kind, so it is set separately. Animations made here therefore share
    // one picture and differ just in name and kind, which lets a test change the pose without
    // changing the body's image call.
    animation->setStandardType(kind);
    return animation;
}

// An NPC as this folder sees one: it answers whether it is a character and has an image.
class FakeNpc : public TServerPlayer {
public:
    using TServerPlayer::TServerPlayer;
    bool isCharacterNPC() override { return character; }
    bool hasOwnImage() override { return image; }
    bool character = false;
    bool image = false;
};

// The local player's hiding state, which the local player keeps.
class HidingLocal : public TServerPlayer {
public:
    using TServerPlayer::TServerPlayer;
    // Both answers come from plain fields, so a test can put the player in any mix of countdown
    // and action state without running the game that leads there.
    int32_t getHideCountdown() override { return countdown; }
    int32_t getActionState() override { return state; }
    int32_t countdown = 0;
    int32_t state = 0;
};

// A show-image stand-in: records that it was listed.
class FakeShowImg : public TDrawableObject {
public:
    FakeShowImg(int width, int height) : size{width, height} {}
    // Draws nothing and just counts, so the test can tell an image that was listed from one that
    // was passed over.
    void addDrawObjects(DrawContext*) override { ++listed; }
    Point2I size;
    int listed = 0;
};

// A stand-in player of the test's own with its attribute and colour arrays, taken apart again at
// the end of its scope.
template <typename Player>
struct Owned : Player {
    // The values are given once the Player part is complete and taken apart while it is still
    // whole: a derived destructor's body runs before the base destructors.
    explicit Owned(int32_t id) : Player(id) { kani_test::KaniWorld::giveValues(*this); }
    ~Owned() override { kani_test::KaniWorld::dismantle(*this); }
};

// The kind used for each classic pose.
constexpr int kKindIdle = 0;
constexpr int kKindLift = 9;   // classic sprite 23
constexpr int kKindRide = 19;  // classic sprite 37
constexpr int kKindHidden = 13;
constexpr int kKindWalk = 2;

// Each test sets up the watched player "other", draws it through the recording view and reads the
// calls back. The viewer is a second player whose features and frame counter influence what is
// drawn.
class PlayerDrawing : public ::testing::Test {
protected:
    PlayerDrawing() {
        recorder() = &rec;

        rec.viewer = &viewer;
        viewer.isLocalPlayer = true;
        other.setAniObject(idle.get());
        // -1 means no rating label. 0 would still show it for one last frame, as the label order
        // test relies on.
        other.ratingShowFrames = -1;
        // Standing place and draw place start out equal, so tests that don't care about the
        // difference can expect everything around 10, 20.
        other.localx = other.drawX = 10;
        other.localy = other.drawY = 20;
        // A map square is 64 tiles wide and high, so these add 1 * 64 = 64 to x and 2 * 64 = 128
        // to y. That is where the + 64 and + 128 in the expected world positions come from.
        other.mapX = 1;
        other.mapY = 2;
    }

    // The switches, options and image names put back here are shared by all tests in the program,
    // and a value left behind would change how the next test draws. This body runs before the
    // members are destroyed, so the recorder is already unset when the players go.
    ~PlayerDrawing() override {
        recorder() = nullptr;
        serverRules.set(false);
        resetClientOptions();
        statusimage = TString();
        bombImage1 = TString();
        bombImage2 = TString();
    }

    // Draws the other player once, recording afresh.
    void drawOther() {
        // Clears the drawing calls but not the sounds or action states; tests that check those
        // clear them themselves. A draw also runs the label countdowns, so one call of this method
        // stands for one frame.
        rec.calls.clear();
        other.draw(viewerView);
    }

    std::vector<Call> callsOf(const std::string& kind) const {
        std::vector<Call> result;
        for (const Call& call : rec.calls)
            if (call.kind == kind) result.push_back(call);
        return result;
    }

    // The position of the first call of that kind and number (sprite) or text; -1 when none.
    int indexOf(const std::string& kind, int sprite, const std::string& text = "") const {
        // A negative sprite and an empty text each match anything, so indexOf("image", -1,
        // "body.png") searches by text alone. The first match counts, and a lower index means
        // drawn earlier, hence further behind.
        for (size_t i = 0; i < rec.calls.size(); ++i) {
            const Call& call = rec.calls[i];
            if (call.kind == kind && (sprite < 0 || call.sprite == sprite) &&
                (text.empty() || call.text == text))
                return static_cast<int>(i);
        }
        return -1;
    }

    std::vector<std::string> texts() const {
        std::vector<std::string> result;
        for (const Call& call : callsOf("text")) result.push_back(call.text);
        return result;
    }

    // Declared first: the players hold their animations weakly and go before them.
    std::unique_ptr<TKelnoAni> idle = bodyAnimation("idle", kKindIdle);
    std::unique_ptr<TKelnoAni> lift = bodyAnimation("lift", kKindLift);
    // The level a test puts the other player in; it outlives the players.
    TServerLevel level{TString("here.kelno")};
    // Comes after the animations and the level, so it is destroyed before them, and its players
    // with it. Moving it above them would leave the players pointing at freed objects.
    actors_test::PlayerWorld world;
    Recorder rec;
    // The view of the viewing local player (Recorder::viewer).
    struct RecordingViewer final : DrawContext {
        TKaniObject* viewerObject() override { return recorder()->viewer; }
        // The effects that alternate by frame read their frame here, so a test picks a frame by
        // setting viewer.frameCounter.
        int frameCounter() override { return recorder()->viewer ? recorder()->viewer->frameCounter : 0; }
        void drawSpriteAt(int sprite, double x, double y) override {
            recorder()->calls.push_back({"sprite", sprite, "", x, y});
        }
        void drawSpriteCentered(int sprite, double x, double y) override {
            recorder()->calls.push_back({"centered", sprite, "", x, y});
        }
        // Recorded in the same list as the drawing, so a test can see which sheet was chosen right
        // before a sprite. An empty text means the override was taken off.
        void setSpriteSheetOverride(const TString& image) override {
            recorder()->calls.push_back({"sheet", -1, image.text()});
        }
        void drawWorldText(const TString& text, double x, double y, int colour, bool deferred) override {
            recorder()->calls.push_back({"text", -1, text.text(), x, y, colour, deferred});
        }
        // Packs the source corner and size into two numbers: a corner at 204, 60 becomes 204060
        // and a size of 14 by 14 becomes 14014. The unnamed parameters are not recorded.
        void drawWorldImage(const TString& image, double x, double y, bool, int sx, int sy, int width,
                            int height, double) override {
            // The talk mark's part rectangle rides in sprite/colour; the body has its own.
            recorder()->calls.push_back({"image", sx * 1000 + sy, image.text(), x, y, width * 1000 + height});
        }
        uint32_t displayOptions() override { return recorder()->displayOptions; }
        bool ratingDisplayOn() override { return recorder()->ratingDisplay; }
    } recordingViewer_;
    DrawContext* const viewerView = &recordingViewer_;
    struct RecordingActionStates : NetLocalPlayer {
        void setActionState(TServerPlayer*, int state) override { recorder()->actionStates.push_back(state); }
    } net_;
    // Has to follow net_, which it is given by reference: members are built in order of
    // declaration and destroyed in reverse, so the seam is gone before the object it refers to.
    // The sound seam below depends on the same order.
    ScopedSeam<NetLocalPlayer> netSeam_{net_};
    struct RecordingSounds : PlatformShell {
        void playSoundAtPosition(const TString& file, double x, double y) override {
            recorder()->sounds.push_back({file.text(), x, y});
        }
    } sounds_;
    ScopedSeam<PlatformShell> shell_{sounds_};
    actors_test::ServerRulesSwitch serverRules;
    TServerPlayer& viewer = world.player(99);
    TServerPlayer& other = world.player(5);
};

// The rows sit on both sides of each break in the ramp (0 and 1, 26 and 27, 49 and 50, 55 and 56,
// 60 and 61, 70 and 71, 99 and 100), while -5 and 150 show that values beyond the ends take the
// end colours. From 26 to 50 the red and green fit 255 * (alignment - 26) / 24 without the
// fraction: 27 gives 10 and 49 gives 244.
TEST(AlignmentColour, FollowsTheRampFromDarkBlueThroughWhiteToRedThenTeal) {
    struct Case {
        int alignment;
        int r, g, b;
    } cases[] = {
        {-5, 0, 0, 64},      {0, 0, 0, 64},       {1, 64, 64, 128},    {26, 0, 0, 255},
        {27, 10, 10, 255},   {49, 244, 244, 255}, {50, 255, 255, 255}, {55, 255, 255, 255},
        {56, 230, 255, 230}, {60, 128, 255, 128}, {61, 128, 255, 128}, {70, 242, 255, 13},
        {71, 255, 247, 0},   {99, 255, 0, 0},     {100, 0, 196, 224},  {150, 0, 196, 224},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        // Red is in the highest of the three bytes: alignment 27 gives 10, 10, 255, packed as
        // 0x0A0AFF.
        EXPECT_EQ(getAlignmentColor(c.alignment), (c.r << 16) | (c.g << 8) | c.b);
    }
}

// Runs through what the name label falls back to and in which order it is changed. The cut comes
// before the pause mark, so a 60 letter nick with a limit of 50 ends up 50 + 9 = 59 characters
// long with " (paused)" whole.
TEST_F(PlayerDrawing, NameLabelShowsNickUnknownPausedAndTheCut) {
    const std::string sixty(60, 'n');
    struct Case {
        const char* what;
        std::string nick;
        int id;
        bool paused;
        bool npc;
        bool limit;
        std::string expected;  // empty: no name label
    } cases[] = {
        {"empty nick with an id", "", 5, false, false, false, "unknown"},
        {"empty nick without id", "", 0, false, false, false, ""},
        {"empty nick of an NPC", "", 5, false, true, false, ""},
        {"paused", "Bob", 5, true, false, false, "Bob (paused)"},
        {"paused without a name", "", 0, true, false, false, "(paused)"},
        {"long nick, no limit", sixty, 5, false, false, false, sixty},
        {"long nick cut", sixty, 5, false, false, true, sixty.substr(0, 50)},
        {"cut, then paused", sixty, 5, true, false, true, sixty.substr(0, 50) + " (paused)"},
    };
    // Chosen because its colour differs between the first and last byte, so a label that skipped
    // the change of byte order would show up as 0x0A0AFF.
    other.alignment = 27;
    other.localx = other.drawX = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        other.nick = TString(c.nick.c_str());
        other.id = c.id;
        other.paused = c.paused;
        other.isNPC = c.npc;
        clientOptions().limitNicknames = c.limit;
        clientOptions().nicknameLimit = 50;
        drawOther();
        const std::vector<Call> names = callsOf("text");
        // Rows without a label end here, as the checks below read names[0].
        if (c.expected.empty()) {
            EXPECT_TRUE(names.empty());
            continue;
        }
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(names[0].text, c.expected);
        // The ramp's 0x0A0AFF in the texts' byte order.
        EXPECT_EQ(names[0].colour, 0xFF0A0A);
        EXPECT_FALSE(names[0].deferred);
        // Centred over the head: x + 1.5 and the label line y - 1 lowered by 3.5, in world tiles.
        EXPECT_DOUBLE_EQ(names[0].x, 3 + 1.5 + 64);
        // With x 3 and y 20 the label is expected at 68.5, 150.5.
        EXPECT_DOUBLE_EQ(names[0].y, 20 - 1.0 + 3.5 + 128);
    }
}

TEST_F(PlayerDrawing, NoNameWhenHiddenOrTheViewerTurnedNamesOff) {
    other.nick = "Bob";
    drawOther();
    EXPECT_EQ(texts(), std::vector<std::string>{"Bob"});

    // Takes away the single bit for names (0xFFFF becomes 0xFDFF) and leaves the other features
    // on, so the missing label can be put down to that bit.
    viewer.enabledFeatures = 0xFFFF & ~0x200;
    drawOther();
    EXPECT_TRUE(texts().empty());

    // Names are switched on again first; otherwise the hidden player's missing label would prove
    // nothing.
    viewer.enabledFeatures = 0xFFFF;
    other.hidden = true;
    drawOther();
    EXPECT_TRUE(texts().empty());
}

// A countdown above 60 stands still and keeps the chat up. From 60 down each drawn frame takes one
// off: 60 shows for 60 frames, and the 61st draw finds no label and ends the loop.
TEST_F(PlayerDrawing, ChatAboveSixtyStaysAndAtSixtyGoesAfterSixtyFrames) {
    struct Case {
        int countdown;
        int framesShown;  // -1: still shown after 200 frames
    } cases[] = {{61, -1}, {60, 60}, {1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.countdown);
        other.chat = "hello";
        other.chatCountdown = c.countdown;
        int shown = 0;
        for (int frame = 0; frame < 200; ++frame) {
            drawOther();
            const int at = indexOf("text", -1, "hello");
            if (at < 0) break;
            // Chat is drawn deferred, unlike the name label, which the name test expects not to
            // be.
            EXPECT_TRUE(rec.calls[static_cast<size_t>(at)].deferred);
            ++shown;
        }
        if (c.framesShown < 0) {
            EXPECT_EQ(shown, 200);
            EXPECT_EQ(other.chatCountdown, c.countdown);
        } else {
            EXPECT_EQ(shown, c.framesShown);
            EXPECT_TRUE(other.chat.isEmpty());
        }
    }
}

// Rating, hit points and chat compete for one place above the name, in that order. A label that
// has to wait keeps its countdown, so it still gets its full time once the ones before it are
// done.
TEST_F(PlayerDrawing, RatingThenHitPointsThenChatOneLabelAFrame) {
    other.nick = "Bob";
    other.chat = "hi";
    other.chatCountdown = 60;
    // A counter of 0 still shows the rating once and then drops to -1, whereas the hit points
    // below, starting at 2, show for exactly two frames.
    other.ratingShowFrames = 0;
    other.hpShowFrames = 2;
    other.hp = 4.5;

    drawOther();  // the rating's last frame
    EXPECT_EQ(texts(), (std::vector<std::string>{"1500/350", "Bob"}));
    EXPECT_EQ(other.ratingShowFrames, -1);
    EXPECT_EQ(other.hpShowFrames, 2);

    for (int frame = 0; frame < 2; ++frame) {
        drawOther();
        EXPECT_EQ(texts(), (std::vector<std::string>{"4.5", "Bob"}));
        // The hit points come with a centred mark, sprite 139, half a tile above the label line:
        // 20 - 1 - 0.5 + 128 = 146.5.
        const std::vector<Call> marks = callsOf("centered");
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_EQ(marks[0].sprite, 139);
        EXPECT_DOUBLE_EQ(marks[0].y, 20 - 1.0 - 0.5 + 128);
    }
    // Hidden behind the hit points, the chat did not count down.
    EXPECT_EQ(other.chatCountdown, 60);

    drawOther();
    EXPECT_EQ(texts(), (std::vector<std::string>{"hi", "Bob"}));
    EXPECT_EQ(other.chatCountdown, 59);

    // Hit points of 0 print as "0"; the viewer's switch brings the rating back for good.
    other.hpShowFrames = 1;
    // Small enough to be printed as "0", without being zero itself.
    other.hp = 0.00001;
    drawOther();
    EXPECT_EQ(texts(), (std::vector<std::string>{"0", "Bob"}));
    rec.ratingDisplay = true;
    // Drawn twice because the rating's own counter is at -1 by now: the label must come from the
    // viewer's switch and still be there a frame later.
    drawOther();
    drawOther();
    EXPECT_EQ(texts(), (std::vector<std::string>{"1500/350", "Bob"}));
}

// Each row after the first changes one condition of the player that does get a rating, so a
// failing row names the condition that is no longer checked. 0xFFF7 is every feature bit except 8.
TEST_F(PlayerDrawing, NoRatingForNpcsWithoutIdOrWhileTheServerRunsTheRules) {
    rec.ratingDisplay = true;
    struct Case {
        const char* what;
        bool npc;
        int id;
        bool rulesOff;
        int features;
        bool rating;
    } cases[] = {
        {"a player", false, 5, false, 0xFFFF, true},
        {"an NPC", true, 5, false, 0xFFFF, false},
        {"no id", false, 0, false, 0xFFFF, false},
        {"rules off", false, 5, true, 0xFFFF, false},
        {"ratings not enabled", false, 5, false, 0xFFF7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        other.isNPC = c.npc;
        other.id = c.id;
        serverRules.set(c.rulesOff);
        viewer.enabledFeatures = c.features;
        drawOther();
        EXPECT_EQ(indexOf("text", -1, "1500/350") >= 0, c.rating);
    }
}

TEST_F(PlayerDrawing, TheLocalPlayerGetsNoLabels) {
    other.isLocalPlayer = true;
    other.nick = "Me";
    other.chat = "hi";
    other.hpShowFrames = 5;
    drawOther();
    EXPECT_TRUE(texts().empty());
    // The counter stands still as well: labels that are not drawn for the local player don't use
    // up their frames.
    EXPECT_EQ(other.hpShowFrames, 5);
}

TEST_F(PlayerDrawing, TalkMarkShowsWhileItsFramesRun) {
    statusimage = "status.png";
    other.talkFrames = 2;
    for (int frame = 0; frame < 3; ++frame) {
        drawOther();
        const int at = indexOf("image", -1, "status.png");
        if (frame < 2) {
            ASSERT_GE(at, 0) << frame;
            const Call& mark = rec.calls[static_cast<size_t>(at)];
            // The talk mark is a part of the status image, 14 by 14 pixels from 204, 60, in the
            // packed form the view records.
            EXPECT_EQ(mark.sprite, 204 * 1000 + 60);
            EXPECT_EQ(mark.colour, 14 * 1000 + 14);
            EXPECT_DOUBLE_EQ(mark.x, 10 + 64);
            EXPECT_DOUBLE_EQ(mark.y, 20 - 1.0 + 1.5 + 128);
        } else {
            EXPECT_LT(at, 0);
        }
    }
    EXPECT_EQ(other.talkFrames, 0);
}

// The body goes to the draw position, raised by z: x 12.25 + 64 = 76.25 and y 21.5 - 0.5 + 128 =
// 149. The standing place of 10, 20 must come out of the drawing unchanged, since the rest of the
// game goes on using it.
TEST_F(PlayerDrawing, DrawnAtTheDrawPositionAndPutBack) {
    other.drawX = 12.25;
    other.drawY = 21.5;
    other.z = 0.5;
    other.zGiven = true;
    drawOther();
    const int body = indexOf("image", -1, "body.png");
    ASSERT_GE(body, 0);
    EXPECT_DOUBLE_EQ(rec.calls[static_cast<size_t>(body)].x, 12.25 + 64);
    EXPECT_DOUBLE_EQ(rec.calls[static_cast<size_t>(body)].y, 21.5 - 0.5 + 128);
    EXPECT_EQ(other.localx, 10);
    EXPECT_EQ(other.localy, 20);
    EXPECT_EQ(other.drawX, 12.25);
    EXPECT_EQ(other.drawY, 21.5);
    // The sheet override is cleared before anything is drawn.
    ASSERT_FALSE(rec.calls.empty());
    EXPECT_EQ(rec.calls[0].kind, "sheet");
    EXPECT_EQ(rec.calls[0].text, "");
}

TEST_F(PlayerDrawing, ClassicSprite39FlagFollowsOtherPlayersBodies) {
    auto sprite39 = bodyAnimation("hurt39", 21);
    other.setAniObject(sprite39.get());
    drawOther();
    EXPECT_TRUE(other.classicSprite39);
    // The flag is worked out afresh at each draw, so going back to an ordinary pose clears it.
    other.setAniObject(idle.get());
    drawOther();
    EXPECT_FALSE(other.classicSprite39);

    // The viewer drawn for itself keeps its flag.
    viewer.setAniObject(sprite39.get());
    viewer.draw(viewerView);
    EXPECT_FALSE(viewer.classicSprite39);
}

TEST_F(PlayerDrawing, LiftedObjectIsBehindTheBodyOnlyFacingUp) {
    other.setAniObject(lift.get());
    other.carrySprite = 261;
    for (int dir = 0; dir < 4; ++dir) {
        SCOPED_TRACE(dir);
        other.dir = dir;
        drawOther();
        const int carried = indexOf("sprite", 261);
        const int body = indexOf("image", -1, "body.png");
        ASSERT_GE(carried, 0);
        ASSERT_GE(body, 0);
        // Direction 0 is facing up, where the body hides the object; in the other three the object
        // is drawn later and covers the body.
        EXPECT_EQ(carried < body, dir == 0);
        // The lifting shadow goes with it.
        EXPECT_GE(indexOf("sprite", 0), 0);
    }
}

// At step 2 the object is expected at 76, 147.5 and its shadow at 76.25, 150.25. The shadow stays
// on the ground while the object is on its way up.
TEST_F(PlayerDrawing, LiftedObjectRisesAlongTheCurve) {
    other.setAniObject(lift.get());
    other.carrySprite = 261;
    other.dir = 3;  // right
    other.stepTicks = 2;
    drawOther();
    const int carried = indexOf("sprite", 261);
    const int shadow = indexOf("sprite", 0);
    ASSERT_GE(carried, 0);
    ASSERT_GE(shadow, 0);
    // k = 2: x + 0.5 + 2 + 1.5 - 2, y + 1 - 1.5; the shadow on the ground at y + 1.
    EXPECT_DOUBLE_EQ(rec.calls[static_cast<size_t>(carried)].x, 10 + 2.0 + 64);
    EXPECT_DOUBLE_EQ(rec.calls[static_cast<size_t>(carried)].y, 20 - 0.5 + 128);
    EXPECT_DOUBLE_EQ(rec.calls[static_cast<size_t>(shadow)].x, 10 + 2.25 + 64);
    EXPECT_DOUBLE_EQ(rec.calls[static_cast<size_t>(shadow)].y, 20 + 1.0 + 1.25 + 128);
}

// Sprites 65 and 321 come from the first bomb sheet and 348 from the second, while 261 needs no
// sheet of its own. The idle row shows that a carry sprite alone is not enough without the lifting
// pose.
TEST_F(PlayerDrawing, CarriedSpritesNeedACarryingPoseAndBombsTakeTheirSheet) {
    bombImage1 = "bomb1.png";
    bombImage2 = "bomb2.png";
    struct Case {
        int carrySprite;
        TKelnoAni* animation;
        bool drawn;
        const char* sheet;  // null: no sheet before it
    } cases[] = {
        {261, lift.get(), true, nullptr},     {65, lift.get(), true, "bomb1.png"},
        {321, lift.get(), true, "bomb1.png"}, {348, lift.get(), true, "bomb2.png"},
        {261, idle.get(), false, nullptr},    {-1, lift.get(), false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.carrySprite);
        other.setAniObject(c.animation);
        other.carrySprite = c.carrySprite;
        drawOther();
        const int at = indexOf("sprite", c.carrySprite);
        if (!c.drawn) {
            EXPECT_TRUE(c.carrySprite < 0 || at < 0);
            continue;
        }
        // At least 1 because the entry before it is read next. The drawing opens with a sheet
        // entry, so index 0 is taken.
        ASSERT_GE(at, 1);
        const Call& before = rec.calls[static_cast<size_t>(at - 1)];
        if (c.sheet) {
            EXPECT_EQ(before.kind, "sheet");
            EXPECT_EQ(before.text, c.sheet);
        } else {
            EXPECT_NE(before.kind, "sheet");
        }
    }
}

// For the sideways directions 1 and 3 the drop fits 5 - phase / 2 with a ceiling of 3: phases 2
// and 4 give 3, phase 5 gives 2.5 and phase 8 gives 1. Facing up or down has its own drop, 0 and 7
// in phase 8.
TEST_F(PlayerDrawing, HopShadowOnlyInPhasesTwoToEight) {
    other.airborne = true;
    // Two tiles below the player's own y of 20, so a shadow placed by the body instead of the
    // ground would be off by 2.
    other.groundY = 22;
    struct Case {
        int phase;
        int dir;
        double drop;  // below 0: no shadow
    } cases[] = {
        {1, 1, -1},  {9, 1, -1},  {2, 1, 3.0}, {4, 3, 3.0}, {5, 1, 2.5},
        {7, 3, 1.5}, {8, 1, 1.0}, {8, 0, 0},   {8, 2, 7.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "phase " << c.phase << " dir " << c.dir);
        other.hopPhase = c.phase;
        other.dir = c.dir;
        drawOther();
        const int at = indexOf("sprite", 42);
        if (c.drop < 0) {
            EXPECT_LT(at, 0);
            continue;
        }
        ASSERT_GE(at, 0);
        EXPECT_DOUBLE_EQ(rec.calls[static_cast<size_t>(at)].x, 10 + 1.0 + 64);
        EXPECT_DOUBLE_EQ(rec.calls[static_cast<size_t>(at)].y, 22 + 128 + 2.0 + c.drop);
    }
}

TEST_F(PlayerDrawing, GroundEffectByKindAndAProbeOnlyAfterAMove) {
    other.level = &level;
    // No probe while the probe position is close: the kind stays.
    struct Case {
        int kind;
        int stepParity;
        int frame;
        int sprite;  // -1: none
    } cases[] = {
        {0, 1, 0, 23},  {1, 0, 0, 352},  {1, 1, 0, 353},  {2, 0, 2, 151}, {2, 0, 4, 150},
        {3, 0, 3, 355}, {3, 0, -1, 355}, {255, 0, 0, -1}, {-1, 0, 0, -1},
    };
    // The same x as the player's, so no probe runs and the kind each row sets is the one drawn. A
    // probe would replace it with the level's answer.
    other.groundProbeX = 10;
    other.groundProbeY = 20.5;  // 0.5 in y does not call for a probe
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " frame " << c.frame);
        other.groundKind = c.kind;
        other.stepParity = c.stepParity;
        viewer.frameCounter = c.frame;
        drawOther();
        EXPECT_EQ(other.groundKind, c.kind);
        const int at = c.sprite < 0 ? -1 : indexOf("sprite", c.sprite);
        if (c.sprite < 0) {
            // The idle body is recorded as an image, so an empty sprite list means that no ground
            // effect of any number was drawn.
            EXPECT_TRUE(callsOf("sprite").empty());
            continue;
        }
        ASSERT_GE(at, 0);
        EXPECT_DOUBLE_EQ(rec.calls[static_cast<size_t>(at)].x, 10 + 0.5 + 64);
        EXPECT_DOUBLE_EQ(rec.calls[static_cast<size_t>(at)].y, 20 + 2.0 + 128);
        // In front of the body.
        EXPECT_GT(at, indexOf("image", -1, "body.png"));
    }

    // 0.5 in x does: the level answers and the probe moves to the player.
    other.groundKind = 0;
    // Now 0.5 away from the player's x of 10. The probe asks the level at the feet, 75.5, 150 in
    // world tiles, and remembers 10, 20 as its new place.
    other.groundProbeX = 9.5;
    drawOther();
    EXPECT_EQ(other.groundKind, level.getGroundEffect(10 + 64 + 1.5, 20 + 128 + 2.0));
    // The kind was 0 before the draw, so an answer other than 0 proves that the level was really
    // asked.
    EXPECT_NE(other.groundKind, 0);
    EXPECT_EQ(other.groundProbeX, 10);
    EXPECT_EQ(other.groundProbeY, 20);

    // In the air, no effect.
    other.groundProbeX = 10;
    other.groundKind = 0;
    // Kind 0 would show sprite 23 on the ground, and hop phase 0 has no shadow of its own, so the
    // sprite list must come out empty.
    other.airborne = true;
    other.hopPhase = 0;
    drawOther();
    EXPECT_TRUE(callsOf("sprite").empty());
}

// Ground effect, lifted object and name are all set up to be drawn, so the empty sprite list is
// the work of the rules switch. A hidden player then loses its body too.
TEST_F(PlayerDrawing, WithTheServerRunningTheRulesOnlyBodyAndLabelsRemain) {
    other.level = &level;
    other.groundKind = 0;
    other.groundProbeX = 10;
    other.groundProbeY = 20;
    other.setAniObject(lift.get());
    other.carrySprite = 261;
    other.nick = "Bob";
    serverRules.set(true);
    drawOther();
    EXPECT_TRUE(callsOf("sprite").empty());
    EXPECT_GE(indexOf("image", -1, "body.png"), 0);
    EXPECT_EQ(texts(), std::vector<std::string>{"Bob"});

    other.hidden = true;
    drawOther();
    EXPECT_LT(indexOf("image", -1, "body.png"), 0);
}

TEST_F(PlayerDrawing, HidingRulesOfCharacterNpcsAndTheLocalPlayer) {
    auto hidden = bodyAnimation("hidden", kKindHidden);
    auto walk = bodyAnimation("walk", kKindWalk);
    // Declared after the animations it is given, so it is destroyed before them.
    Owned<FakeNpc> npc(7);
    npc.character = true;
    npc.setAniObject(hidden.get());
    npc.draw(viewerView);
    EXPECT_TRUE(npc.hidden);
    npc.setAniObject(walk.get());
    npc.draw(viewerView);
    EXPECT_FALSE(npc.hidden);

    // The local player shows again once its hide countdown ran out in action state 14, and only
    // then.
    world.animation("idle", kKindIdle);
    Owned<HidingLocal> me(1);
    me.isLocalPlayer = true;
    me.setAniObject(hidden.get());
    struct Case {
        const char* what;
        int countdown;
        int state;
        int carrySprite;
        bool shows;
    } cases[] = {
        {"ran out", -1, 14, -1, true},
        {"still counting", 3, 14, -1, false},
        {"another state", -1, 0, -1, false},
        {"carrying", -1, 14, 261, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set again for each row, as a row that shows the player has cleared it.
        me.hidden = true;
        me.countdown = c.countdown;
        me.state = c.state;
        me.carrySprite = c.carrySprite;
        rec.actionStates.clear();
        me.draw(viewerView);
        EXPECT_EQ(me.hidden, !c.shows);
        // Showing again also reports action state 0 through the network seam; rows that stay
        // hidden must report nothing.
        EXPECT_EQ(rec.actionStates, c.shows ? std::vector<int>{0} : std::vector<int>{});
        if (c.shows) {
            EXPECT_EQ(std::string(me.getAniName().text()), "idle");
        }
        // The row that shows the player has switched it to "idle", so the hidden pose is put back
        // for the next one.
        me.setAniObject(hidden.get());
    }
}

// The carried objects form a loop: other carries first, first carries second and second carries
// first again. The test passes by coming back from the draw at all.
TEST_F(PlayerDrawing, CarriedNpcsThatCarryEachOtherEndTheirDrawing) {
    Owned<FakeNpc> first(7), second(8);
    first.image = second.image = true;
    other.carriedNPC = &first;
    first.carriedNPC = &second;
    second.carriedNPC = &first;
    drawOther();  // returns: the chain is cut
    // The watched player outlives the two NPCs, which end with this test, so the links are undone
    // before they can point at destroyed objects.
    other.carriedNPC = nullptr;
    first.carriedNPC = second.carriedNPC = nullptr;
}

// In pixels the images are 10000, 14400 and 100. The first is listed, the second would bring the
// sum to 24400 and is passed over, and the third still fits at 10100: one that is too big does not
// end the list.
TEST_F(PlayerDrawing, ShowImagesListedWhileTheirPixelsStayUnderTheBudget) {
    FakeShowImg a(100, 100), b(120, 120), c(10, 10);
    for (FakeShowImg* showImg : {&a, &b, &c}) other.showImgs.add(showImg);
    struct FakeSizes : ShowImages {
        Point2I showImgPixelSize(TKelnoVar* showImg) override {
            return static_cast<FakeShowImg*>(showImg)->size;
        }
    } sizes;
    ScopedSeam<ShowImages> display{sizes};

    other.addDrawObjects(viewerView);
    EXPECT_EQ(a.listed, 1);
    EXPECT_EQ(b.listed, 0);
    EXPECT_EQ(c.listed, 1);

    rec.displayOptions = 0;
    other.addDrawObjects(viewerView);
    // With the option bit off nothing more is listed, so the sum stays at the 2 of the first
    // round.
    EXPECT_EQ(a.listed + b.listed + c.listed, 2);
    // The list belongs to the player, which outlives the three local images, so it must not keep
    // pointers to them.
    other.showImgs.clear();
}

// On land each step sounds, in water just those with parity 0. Riding, rules run by the server or
// attributes that have not arrived keep the player silent.
TEST_F(PlayerDrawing, StepSoundsOnLandAndInWater) {
    auto ride = bodyAnimation("ride", kKindRide);
    const double savedWater = waterheight;
    struct Case {
        const char* what;
        bool water;
        int stepParity;
        bool riding;
        bool rulesOff;
        bool received;
        const char* sound;  // null: none
    } cases[] = {
        {"land", false, 0, false, false, true, "steps.wav"},
        {"land, odd step", false, 1, false, false, true, "steps.wav"},
        {"riding", false, 0, true, false, true, nullptr},
        {"water", true, 0, false, false, true, "water.wav"},
        {"water, odd step", true, 1, false, false, true, nullptr},
        {"rules off", false, 0, false, true, true, nullptr},
        {"no attributes yet", false, 0, false, false, false, nullptr},
    };
    other.level = &level;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        waterheight = c.water ? 1.0 : -10.0;
        other.stepParity = c.stepParity;
        other.setAniObject(c.riding ? ride.get() : idle.get());
        serverRules.set(c.rulesOff);
        other.attributesReceived = c.received;
        rec.sounds.clear();
        other.playStepSound();
        if (!c.sound) {
            EXPECT_TRUE(rec.sounds.empty());
            continue;
        }
        ASSERT_EQ(rec.sounds.size(), 1u);
        EXPECT_EQ(rec.sounds[0].file, c.sound);
        // The sound comes from the feet, 75.5, 150 in world tiles, the same point the ground probe
        // asks the level about.
        EXPECT_DOUBLE_EQ(rec.sounds[0].x, 10 + 64 + 1.5);
        EXPECT_DOUBLE_EQ(rec.sounds[0].y, 20 + 128 + 2.0);
    }
    waterheight = savedWater;
}

}  // namespace
}  // namespace player_drawing_test
