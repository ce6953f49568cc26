// The local player's emoticon (made through the display objects' seam, here a recording one that
// makes plain level objects), the emoticon keys and the character scripts read, the sword and
// shield images with the powers their names give, and the per-frame step of the player's own
// show-images.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/TServerWeapon.h"
#include "anim/TLevelObject.h"
#include "base/FileIndex.h"
#include "base/FolderScan.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "player/TPlayer.h"
#include "player/hooks.h"
#include "script/ScriptEvent.h"
#include "script/hooks.h"
#include "testing/ScopedSeam.h"
#include "testing/TempDir.h"
#include "testing/script/TestUniverse.h"

// Everything below is local to this file (the tests build in unity batches).
namespace player_emoticons_test {

namespace {

// Builds from pointer and length instead of looking for a terminator, so a zero byte inside the
// text would still count in a comparison.
std::string text(const TString& value) {
    return std::string(value.text(), static_cast<size_t>(value.length()));
}

// Compared with the numeric ids that EventRecordingPlayer stores, which is why it is a plain int
// and not a script_event.
constexpr int kEmoticonEventId = 9;

// Show-images as plain level objects, with what was asked of them.
struct EmoticonDisplay : PlayerDisplay {
    // Makes a new object on each call and counts it, so a test can tell a reused emoticon (made
    // stays 0) from a new one.
    TLevelObject* newShowImg(TServerLevel* level, TKaniObject* owner, int32_t index) override {
        ++made;
        madeOwner = owner;
        madeIndex = index;
        return new TLevelObject(level);
    }
    // Keeps just the address. The tests compare it later without dereferencing it, since the image
    // may be gone by then.
    void removeShowImgParticles(TLevelObject* showImg) override { particlesRemoved.push_back(showImg); }
    int made = 0;
    TKaniObject* madeOwner = nullptr;
    int32_t madeIndex = -1;
    std::vector<TLevelObject*> particlesRemoved;
};

struct ShowImageSteps : ShowImages {
    // Calls that hide an image are dropped, so the last entry is the image most recently made
    // visible.
    void setShowImgVisible(TKelnoVar* showImg, bool visible) override {
        if (visible) shown.push_back(showImg);
    }
    void playShowImage(TKelnoVar* showImage) override { played.push_back(showImage); }
    std::vector<TKelnoVar*> shown;
    std::vector<TKelnoVar*> played;
};

// A local player that records the built-in events raised on it.
class EventRecordingPlayer : public TPlayer {
public:
    using TPlayer::TPlayer;
    // Notes the id before passing the call on, so the player still reacts as usual. Overriding one
    // overload would hide the others, hence the using-declaration after it.
    void receiveEvent(const TString& function, script_event event, TKelnoVar* params) override {
        events.push_back(static_cast<int>(event));
        TPlayer::receiveEvent(function, event, params);
    }
    using TPlayer::receiveEvent;
    std::vector<int> events;
};

// Members are destroyed in reverse order, so the player goes first, while the recorders and their
// seams are still in place. Keep the player declared last. The script universe is opened and
// closed around the test body instead, inside the player's lifetime.
class PlayerEmoticons : public ::testing::Test {
protected:
    // Opens the universe before scripting is initialised in it. The position 30, 20 is the base of
    // the coordinates the tests expect: an image at 32, 15 lies 2 to the right and 5 up from it.
    void SetUp() override {
        universe_.open();
        machineServices().initScripting();
        player.setlocalx(30);
        player.setlocaly(20);
        player.setz(1.5);
    }
    void TearDown() override { universe_.close(); }

    // Returns "none" when there is no emoticon, so that case can't be mistaken for an emoticon
    // whose member is empty.
    std::string member(const char* name) {
        return player.emoticon ? text(player.emoticon->getMemberString(TString(name))) : "none";
    }

    EmoticonDisplay display;
    ScopedSeam<PlayerDisplay> displaySeam{display};
    ShowImageSteps steps;
    ScopedSeam<ShowImages> stepsSeam{steps};
    testing_support::TestUniverse universe_;
    EventRecordingPlayer player{1};
};

TEST_F(PlayerEmoticons, AnEmoticonIsAnImageOrAnAnimationAboveThePlayer) {
    struct Row {
        const char* name;
        const char* image;  // the member "image" ("" when none was set)
        const char* ani;    // the member "ani"
        double x, y;
    };
    // Two of the names become an animation: their folder is dropped and the case lowered, so
    // levels/Emoticon_Wave.PNG gives "emoticon,emoticon_wave.png" at the player's own position.
    // The others stay an image under the name as passed, folder included, and are drawn at the
    // offset position.
    const Row rows[] = {
        {"emoticon_zzz.png", "emoticon_zzz.png", "", 32, 15},
        {"emoticon_kiss.png", "", "emoticon,emoticon_kiss.png", 30, 20},
        {"levels/Emoticon_Wave.PNG", "", "emoticon,emoticon_wave.png", 30, 20},
        {"x/emoticon_zap.png", "x/emoticon_zap.png", "", 32, 15},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A row has to start without an emoticon, because an existing one is reused and made would
        // stay 0. The pointer is cleared too, or showEmoticon would work on the deleted object.
        delete player.emoticon;
        player.emoticon = nullptr;
        display.made = 0;
        player.showEmoticon(TString(row.name));
        ASSERT_NE(player.emoticon, nullptr);
        EXPECT_EQ(display.made, 1);
        EXPECT_EQ(display.madeOwner, &player);
        EXPECT_EQ(display.madeIndex, 0);
        EXPECT_EQ(member("image"), row.image);
        EXPECT_EQ(member("ani"), row.ani);
        auto* shown = dynamic_cast<TLevelObject*>(player.emoticon);
        ASSERT_NE(shown, nullptr);
        EXPECT_DOUBLE_EQ(shown->getlocalx(), row.x);
        EXPECT_DOUBLE_EQ(shown->getlocaly(), row.y);
        EXPECT_TRUE(shown->zGiven);
        EXPECT_EQ(player.emoticonFrames, TPlayer::kEmoticonFrames);
        // The list keeps growing from row to row, so only its last entry belongs to this one.
        EXPECT_EQ(steps.shown.back(), player.emoticon);
    }

    // A second emoticon reuses the object.
    display.made = 0;
    player.showEmoticon(TString("emoticon_kiss.png"));
    EXPECT_EQ(display.made, 0);
}

TEST_F(PlayerEmoticons, NothingShowsWithTheEmoticonFeatureOff) {
    // Clears one bit of the sixteen and leaves the rest set, so nothing but the emoticon feature
    // can be what holds the image back.
    player.setEnabledFeatures(0xFFFF & ~TPlayer::kFeatureEmoticons);
    // This is a global that outlives the fixture. Starting it at a space makes a stored key letter
    // visible.
    emoticonchar = ' ';
    player.showEmoticon(TString("emoticon_kiss.png"));
    player.emoticonKey('h');
    EXPECT_EQ(player.emoticon, nullptr);
    EXPECT_EQ(display.made, 0);
    EXPECT_EQ(emoticonchar, ' ');
    EXPECT_TRUE(player.events.empty());
}

TEST_F(PlayerEmoticons, AnEmoticonKeyWithoutAnImageStillRaisesTheEvent) {
    emoticonchar = ' ';
    // No image for this letter is registered here. The letter is remembered and the event raised
    // all the same; only the object is not made.
    player.showLetterEmoticon('h');
    EXPECT_EQ(player.emoticon, nullptr);
    EXPECT_EQ(emoticonchar, 'h');
    EXPECT_EQ(player.events, std::vector<int>{kEmoticonEventId});
}

TEST_F(PlayerEmoticons, WithoutDisplayObjectsNothingShows) {
    // An empty seam laid over the fixture's one: until the end of the scope no PlayerDisplay is
    // there to make the object.
    ScopedSeam<PlayerDisplay> none;
    player.showEmoticon(TString("emoticon_kiss.png"));
    EXPECT_EQ(player.emoticon, nullptr);
}

TEST_F(PlayerEmoticons, TheMicrophoneNeedsItsImage) {
    player.showMicrophoneEmoticon();
    // The frame count must stay 0 as well, or a countdown would run for an emoticon that doesn't
    // exist.
    EXPECT_EQ(player.emoticon, nullptr);
    EXPECT_EQ(player.emoticonFrames, 0);
}

TEST_F(PlayerEmoticons, KeysAndTheMicrophoneShowTheImagesTheIndexKnows) {
    testing_support::TempDir images;
    // The upper-case extension is deliberate: the key must find the file whatever its case, and
    // the member still reads emoticon_kiss.png.
    images.write("emoticon_kiss.PNG", "x");
    images.write("emoticonmicro.png", "x");
    // The index is shared by the whole process, so entries left by other tests are dropped before
    // these two are registered.
    clearFileIndex();
    registerFile(nullptr, TString(images.path().c_str()), "emoticon_kiss.PNG", 1, 1, false);
    registerFile(nullptr, TString(images.path().c_str()), "emoticonmicro.png", 1, 1, false);

    player.emoticonKey('k');
    EXPECT_EQ(member("ani"), "emoticon,emoticon_kiss.png");
    EXPECT_EQ(emoticonchar, 'k');
    EXPECT_EQ(player.events, std::vector<int>{kEmoticonEventId});

    player.showMicrophoneEmoticon();
    EXPECT_EQ(member("ani"), "emoticon,emoticonmicro.png");
    EXPECT_EQ(player.emoticonFrames, TPlayer::kMicrophoneEmoticonFrames);
    // Emptied again, because tests such as TheMicrophoneNeedsItsImage rely on these files not
    // being found.
    clearFileIndex();
}

TEST_F(PlayerEmoticons, SwordAndShieldImagesSetThePowersTheirNamesGive) {
    struct Row {
        const char* name;
        bool shield;
        const char* stored;
        int power;  // the power afterwards (it starts at 1)
    };
    // Two rules meet here. The stored name loses its folder and is lowered, while the power is
    // read from the name as passed. So "Sword2.png" is stored as "sword2.png" but leaves the power
    // at 1. Numbers past the known ones, sword5 and shield4, and names without an extension leave
    // it alone too.
    const Row rows[] = {
        {"sword2.png", false, "sword2.png", 2},
        {"Sword2.png", false, "sword2.png", 1},  // the test is exact: the power stays
        {"sword4.gif", false, "sword4.gif", 4},
        {"sword5.png", false, "sword5.png", 1},
        {"sword2", false, "sword2", 1},
        {"weapons/sword3.png", false, "sword3.png", 1},  // the name as passed must begin so
        {"shield3.png", true, "shield3.png", 3},
        {"shield4.png", true, "shield4.png", 1},
        {"SHIELD2.PNG", true, "shield2.png", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        player.setSwordPower(1);
        player.setShieldPower(1);
        // Cleared after the powers are set, since setting them may leave marks of its own.
        player.clearChanged(8);
        player.clearChanged(9);
        if (row.shield) {
            player.setShieldImage(TString(row.name));
            EXPECT_EQ(text(player.shield), row.stored);
            EXPECT_EQ(player.getShieldPower(), row.power);
            // The power starts at 1, so a mark is expected only in the rows whose name gave
            // another power.
            EXPECT_EQ(player.isChanged(9), row.power != 1);
        } else {
            player.setSwordImage(TString(row.name));
            EXPECT_EQ(text(player.sword), row.stored);
            EXPECT_EQ(player.getSwordPower(), row.power);
            EXPECT_EQ(player.isChanged(8), row.power != 1);
        }
    }

    // Scripts write the images through the same rule.
    player.setSwordPower(1);
    player.setMemberString(TString("swordimg"), TString("sword3.png"));
    EXPECT_EQ(text(player.sword), "sword3.png");
    EXPECT_EQ(player.getSwordPower(), 3);
    // The shield's power is still 1 from the last row of the table, so reading 2 afterwards shows
    // that this write changed it.
    player.setMemberString(TString("shieldimg"), TString("shield2.png"));
    EXPECT_EQ(player.getShieldPower(), 2);
    EXPECT_EQ(text(player.getMemberString(TString("shieldimg"))), "shield2.png");
}

TEST_F(PlayerEmoticons, TheFrameStepPlaysTheWeaponsShowImagesThenTheEmoticon) {
    auto* bow = dynamic_cast<TServerWeapon*>(player.addWeapon(TString("Bow"), TString()));
    auto* shield = dynamic_cast<TServerWeapon*>(player.addWeapon(TString("Shield"), TString()));
    ASSERT_NE(bow, nullptr);
    ASSERT_NE(shield, nullptr);
    auto* a = new TLevelObject;
    auto* b = new TLevelObject;
    auto* c = new TLevelObject;
    bow->showImgs.add(a);
    bow->showImgs.add(b);
    shield->showImgs.add(c);
    player.showEmoticon(TString("emoticon_kiss.png"));
    // Drops what was recorded while the weapons and the emoticon were set up, so the list holds a
    // single frame.
    steps.played.clear();
    player.playAnimation();
    // The order is that of the weapon list, then of the images within a weapon: a and b of the
    // bow, c of the shield, and the emoticon last.
    EXPECT_EQ(steps.played, (std::vector<TKelnoVar*>{a, b, c, player.emoticon}));

    // Deleting them: their particles first.
    player.deleteWeaponShowImgs();
    EXPECT_EQ(display.particlesRemoved, (std::vector<TLevelObject*>{a, b, c}));
    EXPECT_EQ(bow->showImgs.count(), 0);
    EXPECT_EQ(shield->showImgs.count(), 0);
    steps.played.clear();
    player.playAnimation();
    // The emoticon is in no weapon's list, so deleting the weapons' images leaves it playing.
    EXPECT_EQ(steps.played, (std::vector<TKelnoVar*>{player.emoticon}));
}

}  // namespace

}  // namespace player_emoticons_test
