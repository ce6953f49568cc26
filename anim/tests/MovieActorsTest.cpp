// Movie actors: key frames read by the kani reader, applied frame by frame to an actor object:
// gliding offsets (also at the int32 edges), layers, visibility, the CHAR look keys with and
// without playerlook, chat, sprite choices, text colour, zoom and styles, and the SOUND trigger.
#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <string>
#include <vector>

#include "anim/KaniRecords.h"
#include "anim/StandardAnimations.h"
#include "anim/TKaniObject.h"
#include "anim/TKelnoAni.h"
#include "base/FileIndex.h"
#include "base/FolderScan.h"
#include "base/TStringList.h"
#include "client/hooks.h"
#include "testing/ScopedSeam.h"
#include "testing/StringHelpers.h"

namespace {

// A movie read from lines, an owner playing it and an actor object for its first actor.
struct Stage {
    // Declared first so that it is destroyed last: owner and actor both hold plain pointers to
    // this animation or to its parts.
    TKelnoAni ani{"film"};
    TKaniObject owner;
    TKaniObject actor;

    // Inserts one MOVIE line before the first text that is not a sprite, so {"SPRITE 7 ...",
    // "ACTOR ..."} is loaded as SPRITE, MOVIE, ACTOR. With withOwner false the owner still gets
    // the animation, but the actor does not know of it.
    explicit Stage(std::initializer_list<const char*> texts, bool withOwner = true) {
        TStringList lines;
        // Sprites come before the movie part of a file.
        bool movie = false;
        for (const char* t : texts) {
            // rfind with position 0 is a prefix test: "ACTOR SPRITE s" contains the word but does
            // not start with it, so it opens the movie part.
            if (!movie && std::string(t).rfind("SPRITE", 0) != 0) {
                lines.add("MOVIE");
                movie = true;
            }
            lines.add(t);
        }
        ani.loadFromText(&lines);
        owner.setAniObject(&ani);
        if (ani.actorCount() > 0) actor.actorRecord = ani.actorAt(0);
        if (withOwner) actor.owner = &owner;
    }
    // Frames are applied to the same actor each time, so what an earlier call left behind is still
    // there. Tests rely on this, and the order of their calls matters.
    TKaniObject& at(int frame) {
        actor.applyActorFrame(frame);
        return actor;
    }
};

TEST(MovieActors, OffsetsGlideBetweenKeyFramesAndHoldAfterTheLast) {
    // Frame 3 is three tenths of the way from 0 to 10, which gives 20 * 3 / 10 = 6 and -10 * 3 /
    // 10 = -3. Frame 40 has no later key frame to glide to and keeps 20 and -10.
    Stage stage({"ACTOR CHAR hero", "FRAME 0 dx=0, dy=0", "FRAME 10 dx=20, dy=-10", "ACTOREND"});
    struct Case {
        int frame, x, y;
    };
    // -7 is floor(-7 + 0.0001): the small lift does not carry a negative whole value up.
    const Case cases[] = {{0, 0, 0}, {5, 10, -5}, {3, 6, -3}, {7, 14, -7}, {10, 20, -10}, {40, 20, -10}};
    for (const Case& c : cases) {
        stage.at(c.frame);
        EXPECT_EQ(stage.actor.actorOffsetX, c.x) << "frame " << c.frame;
        EXPECT_EQ(stage.actor.actorOffsetY, c.y) << "frame " << c.frame;
        // The frame asked for is stored unclamped, so it reads 40 although the last key frame is
        // 10.
        EXPECT_EQ(stage.actor.actorFrame, c.frame);
    }
}

TEST(MovieActors, OffsetsWithoutDyOrBeforeTheFirstKeyFrame) {
    Stage noDy({"ACTOR SPRITE s", "FRAME 2 dx=4", "ACTOREND"});
    // Marker values no key frame holds: if they survive frame 1, nothing was written before the
    // first key frame at 2.
    noDy.actor.actorOffsetX = 33;
    noDy.actor.actorOffsetY = 44;
    noDy.at(1);
    EXPECT_EQ(noDy.actor.actorOffsetX, 33);
    EXPECT_EQ(noDy.actor.actorOffsetY, 44);
    // On the key frame itself dx is taken over, while the missing dy puts -1 into the y offset
    // instead of keeping 44.
    noDy.at(2);
    EXPECT_EQ(noDy.actor.actorOffsetX, 4);
    EXPECT_EQ(noDy.actor.actorOffsetY, -1);

    // Without an actor record only the actor's own animation plays.
    TKaniObject loose;
    // The call ends before it stores the frame, so 6 stays and does not become 9.
    loose.actorFrame = 6;
    loose.applyActorFrame(9);
    EXPECT_EQ(loose.actorFrame, 6);
}

TEST(MovieActors, OffsetsAtTheInt32EdgesNeitherWrapNorOverflow) {
    // Differences of 2^32 - 1 and frame distances of 2^31 - 1: the products do not fit 32 bits.
    Stage wide({"ACTOR CHAR a", "FRAME 0 dx=-2147483648, dy=2147483647",
                "FRAME 2 dx=2147483647, dy=-2147483648", "ACTOREND"});
    // Halfway between the two int32 limits lies -0.5 on both axes, whichever end the glide starts
    // from, and rounding down gives -1.
    wide.at(1);
    EXPECT_EQ(wide.actor.actorOffsetX, -1);
    EXPECT_EQ(wide.actor.actorOffsetY, -1);

    Stage slow(
        {"ACTOR CHAR a", "FRAME 0 dx=0, dy=2147483647", "FRAME 2147483647 dx=2147483647, dy=0", "ACTOREND"});
    // The frame distance equals the offset distance, so x has to equal the frame number and y has
    // to be 2147483647 minus it. One frame before the end that is 2147483646 and 1, which a
    // calculation in single precision could not tell from the end values.
    slow.at(1073741824);
    EXPECT_EQ(slow.actor.actorOffsetX, 1073741824);
    EXPECT_EQ(slow.actor.actorOffsetY, 1073741823);
    slow.at(2147483646);
    EXPECT_EQ(slow.actor.actorOffsetX, 2147483646);
    EXPECT_EQ(slow.actor.actorOffsetY, 1);
}

// The result is the owner's layer plus the key minus 1: key 0 under an owner on layer 5 gives 4.
// Without an owner the base is 0, so key 3 gives 2.
TEST(MovieActors, LayersZeroToThreeFollowTheOwnerOthersAreIgnored) {
    struct Case {
        const char* frame;
        int ownerLayer;
        bool withOwner;
        int expected;
    };
    const Case cases[] = {
        {"FRAME 0 layer=2", 0, true, 1}, {"FRAME 0 layer=0", 5, true, 4},  {"FRAME 0 layer=3", 0, false, 2},
        {"FRAME 0 layer=4", 0, true, 7}, {"FRAME 0 layer=-1", 0, true, 7}, {"FRAME 0 layer=x", 0, true, 7},
        {"FRAME 0 dx=1", 0, true, 7},
    };
    for (const Case& c : cases) {
        Stage stage({"ACTOR TEXT t", c.frame, "ACTOREND"}, c.withOwner);
        // Set before the frame is applied, because that is when the owner's layer is read. The
        // actor starts on 7, a layer that none of the accepted rows produces, so a 7 afterwards
        // means the key was ignored.
        stage.owner.layer = c.ownerLayer;
        stage.actor.layer = 7;
        stage.at(0);
        EXPECT_EQ(stage.actor.layer, c.expected) << c.frame;
    }
}

TEST(MovieActors, VisibleOnlyFromAKeyFrameThatSaysSo) {
    // Key frames alone do not make an actor visible; without a visible key it stays hidden on,
    // between and after them.
    Stage never({"ACTOR CHAR a", "FRAME 0 dx=1", "ACTOREND"});
    for (int frame : {0, 5, 20}) EXPECT_FALSE(never.at(frame).actorVisible) << frame;

    Stage later(
        {"ACTOR SPRITE a", "FRAME 5 visible=1", "FRAME 8 visible=0", "FRAME 9 visible=TRUE", "ACTOREND"});
    // The last key frame reached decides, so 7 still shows what 5 said. The final step goes back
    // from 9 to 0, before any key frame: the actor must be hidden again and not keep the state of
    // the previous call.
    const std::pair<int, bool> frames[] = {{4, false}, {5, true}, {7, true},
                                           {8, false}, {9, true}, {0, false}};
    for (auto [frame, visible] : frames) EXPECT_EQ(later.at(frame).actorVisible, visible) << frame;
}

TEST(MovieActors, CharLookKeysAreSkippedWithPlayerlook) {
    // The brackets make it visible that the chat text went through the expander and that its
    // result was stored.
    struct Bracketing final : ClientActors {
        TString expandMessageCodes(const TString& text) override {
            TString out("[");
            out += text;
            out += "]";
            return out;
        }
    } bracketing;
    // Declared after the object it is given, so the seam ends before bracketing is destroyed.
    ScopedSeam<ClientActors> actors(bracketing);
    for (bool playerlook : {false, true}) {
        // The look keys share frame 3 with playerlook, so the flag must count for the keys of its
        // own frame. Both spellings are tried, a word for true and a digit for false.
        TString lookFrame("FRAME 3 playerlook=");
        lookFrame += playerlook ? "true" : "0";
        lookFrame += ", head=h.png, body=b.png, sword=s.png, shield=sh.png";
        Stage stage({"ACTOR CHAR hero", "FRAME 0 dir=1", "FRAME 2 chat=hi #n", lookFrame.text(), "ACTOREND"});
        TKaniObject& a = stage.actor;
        // Own images show whether the keys overwrote them. Sword and shield are left empty, so for
        // them an empty text means untouched.
        a.headimg = "own-head.png";
        a.bodyimg = "own-body.png";
        a.nickname = "stale";
        // No chat key is reached at frame 0, so the old nickname is cleared, not kept.
        a.applyActorFrame(0);
        EXPECT_EQ(a.getdir(), 1);
        EXPECT_EQ(a.nickname, "");
        // The step goes from 0 straight to 3, yet the chat of frame 2 must appear: key frames that
        // were jumped over still count.
        a.applyActorFrame(3);
        EXPECT_EQ(a.nickname, "[hi #n]");
        EXPECT_EQ(a.embedded, playerlook);
        EXPECT_EQ(a.headimg, playerlook ? "own-head.png" : "h.png");
        EXPECT_EQ(a.bodyimg, playerlook ? "own-body.png" : "b.png");
        EXPECT_EQ(a.sword, playerlook ? "" : "s.png");
        EXPECT_EQ(a.shield, playerlook ? "" : "sh.png");
        // Back at the start the chat goes, the look stays.
        a.applyActorFrame(0);
        EXPECT_EQ(a.nickname, "");
        EXPECT_EQ(a.embedded, playerlook);
    }
}

TEST(MovieActors, ChatIsShownAsIsWithoutTheCodeExpander) {
    // The seam is given no object here, so nobody expands the message codes and "#n" has to come
    // through unchanged.
    ScopedSeam<ClientActors> none;
    Stage stage({"ACTOR CHAR hero", "FRAME 1 chat=#n says hi", "ACTOREND"});
    EXPECT_EQ(stage.at(1).nickname, "#n says hi");
}

// One key fills three fields and resets those it does not choose to -1, or to null for the sprite.
// PARAM and ATTR count only in capitals and with a number behind them. A plain number is looked up
// in the owner's animation, so 7 finds nothing without an owner and 9 finds nothing because no
// such sprite is defined.
TEST(MovieActors, SpriteKeyPicksAParameterAnAttributeOrTheOwnersSprite) {
    struct Case {
        const char* value;
        bool withOwner;
        int param, attr;
        int sprite;  // -1: none
    };
    const Case cases[] = {
        {"PARAM2", true, 2, -1, -1},  {"ATTR3", true, -1, 3, -1}, {"7", true, -1, -1, 7},
        {"9", true, -1, -1, -1},      {"7", false, -1, -1, -1},   {"param2", true, -1, -1, -1},
        {"PARAMx", true, -1, -1, -1},
    };
    for (const Case& c : cases) {
        TString frame("FRAME 0 sprite #=");
        frame += c.value;
        Stage stage({"SPRITE 7 pics1.png 0 0 16 16", "ACTOR SPRITE spark", frame.text(), "ACTOREND"},
                    c.withOwner);
        TKaniObject& a = stage.actor;
        // The 5 is neither a result nor the reset value, so a field that was left alone would fail
        // the checks.
        a.actorSpriteParam = 5;
        a.actorSpriteAttr = 5;
        stage.at(0);
        EXPECT_EQ(a.actorSpriteParam, c.param) << c.value;
        EXPECT_EQ(a.actorSpriteAttr, c.attr) << c.value;
        EXPECT_EQ(a.actorSprite, c.sprite < 0 ? nullptr : stage.ani.getSprite(c.sprite)) << c.value;
        // If sprite 7 had not been loaded, both sides of the comparison above would be null and it
        // would pass; this check rules that out.
        if (c.sprite >= 0) {
            EXPECT_NE(a.actorSprite, nullptr);
        }
    }
}

// The text is written red, green, blue, but red ends up in the lowest byte: FF8000 is stored as
// 0x0080FF. A value that is no hex number gives white, not black.
TEST(MovieActors, TextColourIsStoredRedFirst) {
    struct Case {
        const char* value;
        int32_t stored;
    };
    const Case cases[] = {{"FF8000", 0x0080FF}, {"0000FF", 0xFF0000}, {"123456", 0x563412}, {"zz", 0xFFFFFF}};
    for (const Case& c : cases) {
        TString frame("FRAME 0 color=");
        frame += c.value;
        Stage stage({"ACTOR TEXT caption", frame.text(), "ACTOREND"});
        // Black beforehand, so that the white of the unreadable value must have been written.
        stage.actor.actorTextColor = 0;
        EXPECT_EQ(stage.at(0).actorTextColor, c.stored) << c.value;
    }
    // The same value once more, taken apart by byte: red 255 at the bottom, green 128 above it,
    // blue 0 on top.
    Stage orange({"ACTOR TEXT caption", "FRAME 0 color=FF8000", "ACTOREND"});
    const int32_t stored = orange.at(0).actorTextColor;
    EXPECT_EQ(stored & 0xFF, 255);
    EXPECT_EQ((stored >> 8) & 0xFF, 128);
    EXPECT_EQ((stored >> 16) & 0xFF, 0);
}

TEST(MovieActors, TextZoomGlidesAndTextsAndStylesJump) {
    Stage stage({"ACTOR TEXT caption", "FRAME 0 zoom=1.0, text= Hello , font= Mono ",
                 "FRAME 4 zoom=3.0, bold=1", "FRAME 5 wordwrap=false, shaded=0, italic=TRUE", "ACTOREND"});
    TKaniObject& a = stage.actor;
    // From 1.0 at frame 0 to 3.0 at frame 4 each frame adds 0.5, so frame 1 has 1.5 and frame 3
    // has 2.5. Frame 9 comes last on purpose: the text and style checks below need all three key
    // frames to have been reached.
    const std::pair<int, double> zooms[] = {{0, 1.0}, {1, 1.5}, {3, 2.5}, {4, 3.0}, {9, 3.0}};
    for (auto [frame, zoom] : zooms) EXPECT_DOUBLE_EQ(stage.at(frame).actorTextZoom, zoom) << frame;
    // Blanks around the values are trimmed. Bold comes from frame 4 and survives frame 5, which
    // does not mention it; keys that are absent leave a style as it was.
    EXPECT_EQ(a.actorText, "Hello");
    EXPECT_EQ(a.actorFont, "Mono");
    EXPECT_TRUE(a.actorTextStyle.bold);
    EXPECT_TRUE(a.actorTextStyle.italic);
    EXPECT_FALSE(a.actorTextStyle.wordwrap);
    EXPECT_FALSE(a.actorTextStyle.shaded);
    EXPECT_FALSE(a.actorTextStyle.underline);
}

struct PlayedSound {
    std::string file;
    double x, y;
};
// A class local to a function cannot use that function's local variables, so the recorder reaches
// the test's list through this pointer. It is set only while the sound test runs.
std::vector<PlayedSound>* playedSounds = nullptr;

TEST(MovieActors, SoundPlaysOnceOnEachVisitOfItsFirstKeyFrame) {
    std::vector<PlayedSound> played;
    playedSounds = &played;
    struct RecordingSounds : PlatformShell {
        void playSoundAtPosition(const TString& file, double x, double y) override {
            playedSounds->push_back({std::string(file.text(), file.length()), x, y});
        }
    } sounds;
    ScopedSeam<PlatformShell> shell(sounds);
    // Starts from an empty index and registers one file, so that the bare name in the key can be
    // resolved to its folder. The sound must be played with the full path.
    clearFileIndex();
    registerFile(nullptr, "/data/sfx/", "bang.wav", 1, 1, true);

    // The first key frame carries the file: it plays on the first pass already.
    Stage stage({"ACTOR SOUND bang", "FRAME 5 file= bang.wav ", "FRAME 8 file=other.wav", "ACTOREND"});
    TKaniObject& a = stage.actor;
    a.localx = 2;
    a.localy = 3;
    // The second 5 is still visible but adds no sound, since the frame has not been left in
    // between. Frame 8 has a file too, yet it is not the first key frame and neither shows nor
    // plays anything.
    const std::pair<int, bool> frames[] = {{4, false}, {5, true}, {5, true}, {6, false}, {8, false}};
    for (auto [frame, visible] : frames) EXPECT_EQ(stage.at(frame).actorVisible, visible) << frame;
    // Stops here on a wrong count, because the next lines read the first entry.
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].file, "/data/sfx/bang.wav");
    EXPECT_DOUBLE_EQ(played[0].x, 2);
    EXPECT_DOUBLE_EQ(played[0].y, 3);
    // A later visit reads the key again before the trigger.
    stage.at(5);
    ASSERT_EQ(played.size(), 2u);
    // Frame 8 named other.wav, so this shows that going back to frame 5 restored the file of its
    // own key.
    EXPECT_EQ(a.actorSoundFile, "bang.wav");
    EXPECT_EQ(played[1].file, "/data/sfx/bang.wav");

    // An actor with no key frame at all has nothing to trigger: it stays hidden and the count
    // stays at 2.
    Stage silent({"ACTOR SOUND s", "ACTOREND"});
    EXPECT_FALSE(silent.at(0).actorVisible);
    EXPECT_EQ(played.size(), 2u);
    clearFileIndex();
    playedSounds = nullptr;
}

// "ani" selects on its own key frame only. Selection goes through the loader's cache; in a tree
// without them the case cannot be seen and is skipped.
TEST(MovieActors, AniKeyActsOnlyOnItsKeyFrame) {
    TKelnoAni idle("idle");
    idle.appendStep(new TKelnoAniStep);
    // The cache is given the address of a local object, so it must be taken out again before the
    // test ends.
    animationCache().add(&idle);
    // Tries the selection by name once and compares pointers, to learn whether this tree finds
    // cached animations at all.
    TKaniObject probe;
    probe.setAni("idle");
    const bool selectionBuilt = probe.getAni() == &idle;
    if (selectionBuilt) {
        Stage stage({"ACTOR CHAR hero", "FRAME 12 ani=idle", "ACTOREND"});
        stage.at(11);
        EXPECT_EQ(stage.actor.getAni(), nullptr);
        stage.at(12);
        EXPECT_EQ(stage.actor.getAni(), &idle);
        // Takes the animation away after the key has acted. Frame 13 must not bring it back,
        // unlike offsets, which hold after their key frame.
        stage.actor.setAniObject(nullptr);
        stage.at(13);
        EXPECT_EQ(stage.actor.getAni(), nullptr);
    }
    probe.setAniObject(nullptr);
    animationCache().remove(&idle);
    // GTEST_SKIP returns from the test, so it has to come after the cleanup above.
    if (!selectionBuilt) GTEST_SKIP() << "animation selection is not built in this tree";
}

}  // namespace
