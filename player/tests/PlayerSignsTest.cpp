// A sign's text made ready for reading: line breaks, trailing blanks, the player codes and the
// image codes with the show-images they make.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/TServerPlayer.h"
#include "anim/TLevelObject.h"
#include "client/hooks.h"
#include "player/TPlayer.h"
#include "player/hooks.h"
#include "script/hooks.h"
#include "testing/ScopedSeam.h"
#include "testing/script/TestUniverse.h"

// Everything below is local to this file (the tests build in unity batches).
namespace player_signs_test {

namespace {

// Built from pointer and length, so a zero byte inside the text would be compared too and not end
// the string.
std::string bytes(const TString& text) {
    return std::string(text.text(), static_cast<size_t>(text.length()));
}

// A show-image as a plain level object that counts its deletion.
struct SignImage : TLevelObject {
    // The counter belongs to the display and is only pointed to, so the display has to outlive
    // each image.
    explicit SignImage(TServerLevel* level, int* deleted) : TLevelObject(level), deleted(deleted) {}
    ~SignImage() override { ++*deleted; }
    int* deleted;
    TKaniObject* owner = nullptr;
    int32_t index = -1;
    std::vector<int32_t> part;
    bool visible = false;
};

// Stands in for the maker of show-images and records what the sign code asks of it. The images are
// handed out as plain pointers and not deleted here; the two counters let a test see whether the
// player gets rid of them.
struct SignDisplay : PlayerDisplay {
    TLevelObject* newShowImg(TServerLevel* level, TKaniObject* owner, int32_t index) override {
        auto* image = new SignImage(level, &deleted);
        image->owner = owner;
        image->index = index;
        ++made;
        return image;
    }
    // Relies on the image having come from newShowImg above. An image that never gets this call
    // keeps an empty part, which is how the table tells "no part set" from a rectangle.
    void setShowImgPartRect(TLevelObject* showImg, int32_t x, int32_t y, int32_t width,
                            int32_t height) override {
        static_cast<SignImage*>(showImg)->part = {x, y, width, height};
    }
    int made = 0;
    int deleted = 0;
};

// Visibility goes through another interface than creation and part rectangle, so the fixture has
// to install both seams.
struct SignShowImages : ShowImages {
    void setShowImgVisible(TKelnoVar* showImg, bool visible) override {
        static_cast<SignImage*>(showImg)->visible = visible;
    }
};

class PlayerSigns : public ::testing::Test {
protected:
    // The player is a member, so it already exists when the universe opens and still exists after
    // TearDown has closed it.
    void SetUp() override {
        universe_.open();
        machineServices().initScripting();
    }
    void TearDown() override { universe_.close(); }

    // Takes the i-th image in the order of the codes in the text. The index is not checked, so
    // callers compare the count first.
    SignImage* image(int i) { return static_cast<SignImage*>(player.inlineImages->get(i)); }

    SignDisplay display;
    ScopedSeam<PlayerDisplay> displaySeam{display};
    SignShowImages showImgs;
    ScopedSeam<ShowImages> showImgsSeam{showImgs};
    testing_support::TestUniverse universe_;
    // Declared last and so destroyed first, while the display with its counters and both seams are
    // still there.
    TPlayer player{1};
};

// What one image code made: its name and part rectangle (empty: none set).
struct MadeImage {
    std::string name;
    std::vector<int32_t> part;
};

TEST_F(PlayerSigns, TextsAreCutAndImageCodesBecomeMarkersWithShowImages) {
    struct Row {
        const char* name;
        std::string text;
        std::string stored;
        std::vector<MadeImage> images;
    };
    // An image code turns into "#i" plus one character, 32 + index. In "#i(a)#i(b)" the first
    // marker ends in character 32, a blank, and the second in 33, "!", which gives "#i #i!". That
    // blank belongs to the marker and must survive the cutting of trailing blanks, as the rows
    // storing "#i " show. "see #i(...) here" keeps two blanks: the marker's and the text's own.
    const std::vector<Row> rows = {
        {"line breaks and trailing blanks", "Hi#bthere  \r\n\n", "Hi\nthere", {}},
        {"a trailing #b is a blank line too", "one#b#b", "one", {}},
        {"blanks inside stay", "a  \n b", "a  \n b", {}},
        {"an image with a part",
         "see #i(a.png,0,16,16,16) here",
         "see #i  here",
         {{"a.png", {0, 16, 16, 16}}}},
        {"two numbers are ignored", "#i(a.png,4,5)", "#i ", {{"a.png", {}}}},
        {"without a comma the whole is the name", "#i(b c.png)x", "#i x", {{"b c.png", {}}}},
        {"the name is trimmed", "#i( b.png ,1,2,3,4)", "#i ", {{"b.png", {1, 2, 3, 4}}}},
        {"nested brackets of one kind", "#i(f(1).png)!", "#i !", {{"f(1).png", {}}}},
        {"indexes count up from 32", "#i(a)#i(b)", "#i #i!", {{"a", {}}, {"b", {}}}},
        {"a text ending in #i keeps it", "end #i", "end #i", {}},
        {"no bracket: the code goes", "#ix", "x", {}},
        {"an unclosed bracket: the code goes", "a#i(b.png", "a(b.png", {}},
        {"a lone bracket: the code goes", "a#i(", "a(", {}},
        {"other codes stay", "#h #4 ##", "#h #4 ##", {}},
        {"an empty bracket is an image without a name", "#i()", "#i ", {{"", {}}}},
    };
    // Made once and never deleted, so no destructor runs for it when the program ends.
    static const TString& kImage = *new TString("image");
    for (const Row& row : rows) {
        player.setSignText(TString(row.text.data(), static_cast<int>(row.text.size())), false, nullptr);
        EXPECT_EQ(bytes(player.signText), row.stored) << row.name;
        EXPECT_EQ(player.signLine, 1) << row.name;
        ASSERT_NE(player.inlineImages, nullptr);
        // Stops the test on a wrong count, since the loop below would otherwise read past the
        // list. The list has to exist even for rows without images.
        ASSERT_EQ(player.inlineImages->count(), static_cast<int>(row.images.size())) << row.name;
        for (size_t i = 0; i < row.images.size(); ++i) {
            SignImage* made = image(static_cast<int>(i));
            EXPECT_EQ(bytes(made->getMemberString(kImage)), row.images[i].name) << row.name;
            EXPECT_EQ(made->part, row.images[i].part) << row.name;
            // The image's index starts at 0, whereas the character in the text starts at 32.
            EXPECT_EQ(made->index, static_cast<int32_t>(i)) << row.name;
            EXPECT_EQ(made->layer, 10) << row.name;
            EXPECT_TRUE(made->visible) << row.name;
            EXPECT_EQ(made->owner, &player) << row.name;
        }
    }
}

// The deletions add up over the calls: none after the first text, 2 when "c.png" replaces the
// first two images, 3 when the empty text removes that one as well. The empty text also puts
// signLine back from 4 to 1.
TEST_F(PlayerSigns, EachCallDeletesTheImagesOfTheLast) {
    player.signLine = 4;
    player.setSignText(TString("#i(a.png)#i(b.png)"), false, nullptr);
    EXPECT_EQ(display.made, 2);
    EXPECT_EQ(display.deleted, 0);
    player.setSignText(TString("#i(c.png)"), false, nullptr);
    EXPECT_EQ(display.deleted, 2);
    EXPECT_EQ(player.inlineImages->count(), 1);
    player.signLine = 4;
    player.setSignText(TString(), false, nullptr);
    EXPECT_EQ(display.deleted, 3);
    EXPECT_EQ(player.inlineImages->count(), 0);
    EXPECT_EQ(bytes(player.signText), "");
    EXPECT_EQ(player.signLine, 1);
}

TEST_F(PlayerSigns, WithoutTheDisplayObjectsTheImageCodesGo) {
    // Hides the fixture's display for this test. The code then goes with its whole bracket,
    // "a#i(b.png)c" becoming "ac", unlike an unclosed bracket, where only "#i" is dropped and the
    // rest stays as text.
    ScopedSeam<PlayerDisplay> none;
    player.setSignText(TString("a#i(b.png)c"), false, nullptr);
    EXPECT_EQ(bytes(player.signText), "ac");
    EXPECT_EQ(player.inlineImages->count(), 0);
}

TEST_F(PlayerSigns, TheExpandFlagFillsInThePlayerCodes) {
    player.nick = "Reader";
    TServerPlayer other(7);
    other.nick = "Writer";
    struct Row {
        const char* name;
        bool expand;
        TServerPlayer* argument;
        const char* stored;
    };
    const std::vector<Row> rows = {
        {"off: the codes stay", false, nullptr, "Hi #n"},
        {"on: this player's values", true, nullptr, "Hi Reader"},
        {"on: the argument's values", true, &other, "Hi Writer"},
    };
    for (const Row& row : rows) {
        // The "#b" is handled with the flag on or off: it becomes a trailing line break and is
        // cut, so no row stores it. A null argument means the player itself supplies the values.
        player.setSignText(TString("Hi #n#b"), row.expand, row.argument);
        EXPECT_EQ(bytes(player.signText), row.stored) << row.name;
    }
}

}  // namespace

}  // namespace player_signs_test
